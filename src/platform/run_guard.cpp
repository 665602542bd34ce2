#include "platform/run_guard.h"

#include <exception>
#include <new>

#include "core/context.h"
#include "core/program_exit.h"
#include "display/prompt_line.h"
#include "display/screen.h"
#include "instrument/field_output.h"
#include "platform/stop_request.h"

namespace {

constexpr std::string_view kReturnToSystem = ". Hit any key to return to system";

// The error and the request for a key on the one PromptLine; a long message is cut so the
// request always shows.
void report_file_error(Context& ctx, const std::string& message) {
  const std::size_t room = static_cast<std::size_t>(Screen::kColumns) - kReturnToSystem.size();
  show_prompt(ctx.screen, message.substr(0, room) + std::string(kReturnToSystem));
  try {
    ctx.keyboard.wait_key(KeyWait::question);
  } catch (const ProgramExit&) {
    // No key will come (keys run out, window closed): the program ends all the same.
  } catch (const std::exception&) {
    // The screen log failed: the program ends all the same.
  }
}

}  // namespace

void zero_field_dacs(Context& ctx) {
  const StopShield shield;
  // A load that keeps losing pacer periods asks the operator for a key. When none can come
  // (keys run out, window closed, no memory left for the question) the word has been
  // shifted and loaded four times all the same, and the other DAC still gets its 0.
  for (void (*write_dac)(Context&, float) : {write_fine_dac, write_main_dac}) {
    try {
      write_dac(ctx, 0);
    } catch (const ProgramExit&) {
    } catch (const std::bad_alloc&) {
    }
  }
}

RunOutcome run_guarded(Context& ctx, const std::function<void(Context&)>& program) {
  RunOutcome outcome;
  std::string screen_message;  // a file error's message as the screen shows it
  try {
    program(ctx);
    return outcome;
  } catch (const ProgramExit& e) {
    if (e.status == 0) return outcome;
    outcome.status = e.status;
  } catch (const FileError& e) {
    outcome = {1, named_file_error(e)};
    screen_message = e.message;
  } catch (const std::exception& e) {
    outcome = {1, e.what()};
  }
  try {
    zero_field_dacs(ctx);
  } catch (const std::exception& e) {
    return {1,
            outcome.message + (outcome.message.empty() ? "" : "; ") +
                "zeroing the field DACs failed: " + e.what(),
            false};
  }
  if (!screen_message.empty()) report_file_error(ctx, screen_message);
  return outcome;
}
