/*
 * Turns a failed write into the next file name to try: notes the failure, then asks again until
 * the typed line holds no quotation mark.
 */
#include "runcontrol/other_file_question.h"

#include "core/context.h"
#include "core/program_exit.h"
#include "display/prompt_line.h"
#include "runcontrol/collection_name.h"
#include "runcontrol/keyboard_helpers.h"

namespace {
// The error message is cut so that the question leaves room for a file name.
constexpr std::size_t kMaxMessageChars = 24;
}  // namespace

std::string ask_other_file(Context& ctx, const FileError& error, const std::string& file) {
  std::vector<std::string>& notes = ctx.state.exit_notes;
  const std::string note = "cannot write the Collection file " + named_file_error(error);
  // Only the last note is compared, so repeated retries with the same error leave one note.
  if (notes.empty() || notes.back() != note) notes.push_back(note);
  const std::string question =
      "Erro (" + error.message.substr(0, kMaxMessageChars) + "). Outro arquivo (<CR> repete)";
  std::string answer;
  do {
    clear_prompt_line(ctx.screen);
    answer = input_line(ctx, question);
  } while (answer.find('"') != std::string::npos);
  // Blanks alone also count as Enter, since input_line drops leading ones.
  return answer.empty() ? file : collection_file_name_from(answer);
}
