#include "runcontrol/sample_storage.h"

#include <unistd.h>

#include <string>

#include "core/context.h"
#include "core/program_exit.h"
#include "cycle/collection_file.h"
#include "display/prompt_line.h"
#include "display/screen.h"
#include "display/status_panel.h"
#include "runcontrol/journal_storage.h"
#include "runcontrol/other_file_question.h"
#include "runcontrol/rescue_file.h"

namespace {
// dd/mm/yyyy from the system date mm-dd-yyyy.
std::string record_date(const std::string& system_date) {
  const std::string date = (system_date + "          ").substr(0, 10);
  return date.substr(3, 2) + "/" + date.substr(0, 2) + "/" + date.substr(6, 4);
}

std::string fitted(std::string text) {
  if (text.size() > static_cast<std::size_t>(Screen::kColumns)) text.resize(Screen::kColumns);
  return text;
}

// Where the Sample was kept when its Collection file first failed.
struct Rescue {
  bool tried = false;
  std::string file;  // empty when no rescue file could be written
  bool journal = false;
};

// The Sample kept in a rescue file, and its line in the rescue file's own journal, before
// the operator is asked for another file: a kill at the question loses nothing.
Rescue keep_in_rescue_file(Context& ctx, const std::string& record) {
  RunState& state = ctx.state;
  Rescue rescue{true, write_rescue_file(record), false};
  if (rescue.file.empty()) return rescue;
  state.sample_journal.collection_file = rescue.file;
  state.sample_journal.collection_first_line = record.substr(0, record.find("\r\n"));
  rescue.journal = store_rescue_journal(ctx, rescue.file);
  return rescue;
}

// The run is being stopped at the question: the Sample stays in its rescue file.
void note_rescue(RunState& state, const Rescue& rescue) {
  if (rescue.file.empty()) {
    state.exit_notes.push_back("the Sample " + state.sample_name +
                               " could not be saved in any rescue file");
    return;
  }
  state.exit_notes.push_back("the Sample " + state.sample_name + " was saved in the rescue file " +
                             rescue.file +
                             (rescue.journal ? "" : "; its journal line could not be written"));
}

// Stored under the name given at the question: the rescue copy goes, so that no Sample is
// kept twice.
void drop_rescue(const Rescue& rescue) {
  if (rescue.file.empty()) return;
  ::unlink(rescue.file.c_str());
  if (rescue.journal) ::unlink(journal_file_name(rescue.file).c_str());
}
}  // namespace

// The Sample is written whole to the Collection file. A file that cannot be written is
// left as it was, the Sample is kept in a rescue file at once, and the operator names
// another file (or retries the same) until the record is stored there, when the rescue
// copy goes: a measured Sample is never dropped, however the run ends at the question.
void save_sample(Context& ctx) {
  RunState& state = ctx.state;
  const std::string record = sample_record(state, record_date(ctx.clock.date_text()));
  std::string file = state.collection_file_name;
  Rescue rescue;
  for (;;) {
    show_prompt(ctx.screen,
                fitted("Gravando amostra: " + state.sample_name + " no arquivo: " + file));
    try {
      append_record(file, record);
      state.sample_journal.collection_file = file;
      state.sample_journal.collection_first_line = record.substr(0, record.find("\r\n"));
      break;
    } catch (const FileError& error) {
      if (!rescue.tried) rescue = keep_in_rescue_file(ctx, record);
      try {
        file = ask_other_file(ctx, error, file);
      } catch (const ProgramExit&) {
        note_rescue(state, rescue);
        throw;
      }
    }
  }
  drop_rescue(rescue);
  if (file != state.collection_file_name) {
    state.collection_file_name = file;
    show_collection_row(ctx.screen, file);
  }
}
