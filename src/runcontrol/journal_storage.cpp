#include "runcontrol/journal_storage.h"

#include <unistd.h>

#include <algorithm>
#include <string>

#include "core/context.h"
#include "core/file_errors.h"
#include "cycle/collection_file.h"
#include "cycle/journal_lines.h"
#include "cycle/journal_time.h"
#include "display/cp437.h"
#include "display/prompt_line.h"
#include "display/screen.h"
#include "runcontrol/keyboard_helpers.h"

namespace {
// As on the Collection file's error question: the message is cut to leave room for the name.
constexpr std::size_t kMaxMessageChars = 24;

// "Diario nao gravado (Disk full): DADOS.VSM.jsonl. <CR>", the file name cut to the line.
std::string failure_prompt(const std::string& message, const std::string& file) {
  const std::string head = "Diario nao gravado (" + message.substr(0, kMaxMessageChars) + "): ";
  const std::string tail = ". <CR>";
  const std::size_t room = static_cast<std::size_t>(Screen::kColumns) - head.size() - tail.size();
  return head + file.substr(0, room) + tail;
}
}  // namespace

std::string journal_file_name(const std::string& collection_file_name) {
  return collection_file_name + ".jsonl";
}

void begin_journal_session(Context& ctx) {
  JournalSession& session = ctx.state.journal_session;
  session.session_id = journal_time(ctx.clock) + "/" + std::to_string(::getpid());
  session.journals_begun.clear();
}

void store_sample_journal(Context& ctx) {
  RunState& state = ctx.state;
  JournalSession& session = state.journal_session;
  const std::string file = journal_file_name(state.collection_file_name);
  const bool session_due = std::find(session.journals_begun.begin(), session.journals_begun.end(),
                                     file) == session.journals_begun.end();
  std::string lines;
  if (session_due) lines = session_line(state);
  lines += sample_line(state);
  try {
    // The Collection file's own discipline: one write, flushed, cut back on failure; after
    // a line cut short (a journal written by another program, a disk once full) the new
    // lines start on a line of their own.
    append_record(file, lines, AppendStart::fresh_line);
  } catch (const FileError& error) {
    session.failures.push_back("the journal " + cp437_to_utf8(file) + " could not be written (" +
                               error.message + "): Sample \"" + cp437_to_utf8(state.sample_name) +
                               "\" is missing from it");
    show_prompt(ctx.screen, failure_prompt(error.message, file));
    wait_any_key(ctx);
    return;
  }
  if (session_due) session.journals_begun.push_back(file);
}

bool store_rescue_journal(Context& ctx, const std::string& rescue_file) {
  const std::string file = journal_file_name(rescue_file);
  // Only a journal of its own: an older file of that name is left alone.
  if (::access(file.c_str(), F_OK) == 0) return false;
  try {
    append_record(file, session_line(ctx.state) + sample_line(ctx.state));
  } catch (const FileError&) {
    return false;
  }
  return true;
}
