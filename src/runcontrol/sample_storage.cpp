#include "runcontrol/sample_storage.h"

#include <string>

#include "core/context.h"
#include "core/program_exit.h"
#include "cycle/collection_file.h"
#include "display/prompt_line.h"
#include "display/screen.h"
#include "display/status_panel.h"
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

// The run is being stopped at the question: the Sample goes to a rescue file first.
void rescue_sample(RunState& state, const std::string& record) {
  const std::string rescue = write_rescue_file(record);
  state.exit_notes.push_back(
      rescue.empty()
          ? "the Sample " + state.sample_name + " could not be saved in any rescue file"
          : "the Sample " + state.sample_name + " was saved in the rescue file " + rescue);
}
}  // namespace

// The Sample is written whole to the Collection file. A file that cannot be written is
// left as it was, and the operator names another one (or retries the same) until the
// record is stored; a stop at that question writes it to a rescue file first: a measured
// Sample is never dropped.
void save_sample(Context& ctx) {
  RunState& state = ctx.state;
  const std::string record = sample_record(state, record_date(ctx.clock.date_text()));
  std::string file = state.collection_file_name;
  for (;;) {
    show_prompt(ctx.screen,
                fitted("Gravando amostra: " + state.sample_name + " no arquivo: " + file));
    try {
      append_record(file, record);
      state.sample_journal.collection_file = file;
      state.sample_journal.collection_first_line = record.substr(0, record.find("\r\n"));
      break;
    } catch (const FileError& error) {
      try {
        file = ask_other_file(ctx, error, file);
      } catch (const ProgramExit&) {
        rescue_sample(state, record);
        throw;
      }
    }
  }
  if (file != state.collection_file_name) {
    state.collection_file_name = file;
    show_collection_row(ctx.screen, file);
  }
}
