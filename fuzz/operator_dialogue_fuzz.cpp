// The operator at the keyboard, typing anything: the collection configuration and then
// sample after sample, with the keys of the input (a key file, or, when it is not one,
// its raw bytes with 0x00 starting an extended key) until they run out. Checked after
// every dialogue: the screen has not scrolled and nothing was written outside the
// PromptLine and the StatusPanel rows, the cursor stays on the PromptLine, and the
// answers stored are sane: printable, upper case, without a quotation mark, one of the
// offered letters, a holder number 0 to 9 that was only kept when its file fits.
#include <stdlib.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "display/screen.h"
#include "display/status_panel.h"
#include "fuzz_context.h"
#include "platform/key_script.h"
#include "runcontrol/collection_dialogue.h"
#include "runcontrol/sample_dialogue.h"

namespace {
constexpr int kSteps = 3;  // a holder measured over 3 steps: 6 HIS and 5 REM lines
constexpr int kFittingHolder = 3;
constexpr int kMostSamples = 8;

// A holder file with one fitting holder, in a private folder; the dialogue opens it by its
// full name, so the fuzzer's own paths are left alone.
const std::string& holder_file() {
  static const std::string path = [] {
    std::string folder = (std::filesystem::temp_directory_path() / "vsm-fuzz-XXXXXX").string();
    if (mkdtemp(folder.data()) == nullptr) fuzz::fail("a scratch folder");
    static const std::string made = folder;
    std::atexit([] { std::filesystem::remove_all(made); });
    const std::string file_path = folder + "/PORTAS.VSM";
    std::ofstream file(file_path, std::ios::binary);
    file << "\"AMO\",\"PORTA" << kFittingHolder << "\",.25,\"03/05/1996\"\r\n";
    for (int i = 0; i < 3 * kSteps - 3; ++i) file << "\"HIS\",10,.01,-.002,.0001\r\n";
    for (int i = 0; i < 2 * kSteps - 1; ++i) file << "\"REM\",10,.01,-.001,.0001\r\n";
    return file_path;
  }();
  return path;
}

std::deque<std::string> keys_of(std::string_view input) {
  std::deque<std::string> keys;
  try {
    for (ScriptKey& k : parse_key_script(input)) keys.push_back(std::move(k.key));
    return keys;
  } catch (const KeyScriptError&) {
  }
  for (std::size_t at = 0; at < input.size(); ++at) {
    if (input[at] == '\0' && at + 1 < input.size()) {
      keys.push_back(std::string(input.substr(at, 2)));
      ++at;
    } else {
      keys.push_back(std::string(1, input[at]));
    }
  }
  return keys;
}

void check_answer(const std::string& text, const char* what) {
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    fuzz::check(byte >= 0x20 && byte != 0x7f, what);
    fuzz::check(!(c >= 'a' && c <= 'z'), what);
    fuzz::check(c != '"', what);
  }
  fuzz::check(text.size() < static_cast<std::size_t>(Screen::kColumns), what);
}

void check_screen(const Screen& screen) {
  const std::string blank(Screen::kColumns, ' ');
  for (int row = 1; row < Screen::kRows; ++row) {
    const bool panel_row = row == status_row::kCollection || row == status_row::kSample ||
                           row == status_row::kMass || row == status_row::kHolder;
    if (!panel_row)
      fuzz::check(screen.row_text(row) == blank, "nothing written outside the dialogue");
  }
  fuzz::check(screen.cursor_row() == Screen::kRows, "the cursor stays on the PromptLine");
}

void check_configuration(const RunState& s) {
  fuzz::check(!s.collection_file_name.empty(), "a Collection name");
  check_answer(s.collection_file_name, "the Collection name");
  fuzz::check(s.cycle_kind == "R" || s.cycle_kind == "H" || s.cycle_kind == "A", "cycle_kind");
  fuzz::check(s.cycle_order.empty() || s.cycle_order == "P" || s.cycle_order == "S", "cycle_order");
  fuzz::check(s.cycle_start == "Z" || s.cycle_start == "M", "cycle_start");
  fuzz::check(s.cycle_turn == "M" || s.cycle_turn == "Z", "cycle_turn");
}

void check_sample(const RunState& s) {
  check_answer(s.sample_name, "the Sample name");
  fuzz::check(s.holder_number == 0 || s.holder_number == kFittingHolder,
              "only a fitting holder is kept");
  fuzz::check(std::isfinite(s.sample_mass), "a finite mass");
  fuzz::check((s.aborted == 0 && s.pass_number == 1) || (s.aborted == 1 && s.pass_number == 2),
              "aborted and pass_number agree");
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::FuzzContext f;
  f.state.holder_file_name = holder_file();
  f.state.step_count = kSteps;
  f.keyboard.keys = keys_of(fuzz::as_text(data, size));
  try {
    configure_collection(f.ctx);
    check_screen(f.screen);
    check_configuration(f.state);
    for (int sample = 0; sample < kMostSamples; ++sample) {
      enter_sample(f.ctx);
      check_screen(f.screen);
      check_sample(f.state);
    }
  } catch (const ProgramExit& exit) {
    fuzz::check(exit.status == 3, "only running out of keys ends the dialogue");
    if (f.keyboard.waits > 0) check_screen(f.screen);
  }
  return 0;
}
