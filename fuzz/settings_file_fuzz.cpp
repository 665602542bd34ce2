// VSM.INI as the program reads it at every re-initialisation, from any bytes: the reader
// ends normally or with the platform's file error, and what it stores stays within the
// StepSequence's capacity and is a real number.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_context.h"
#include "runcontrol/item_reader.h"
#include "runcontrol/settings_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::FuzzContext f;
  // The message about a mistake in the file waits for a key.
  f.keyboard.endless_enter = true;
  f.state.step_values[1] = 7;
  f.state.step_count = 1;
  f.state.reference_mass = 0.5f;
  try {
    ItemReader reader{std::string(fuzz::as_text(data, size))};
    read_settings_from(f.ctx, reader);
  } catch (const FileError&) {
    return 0;  // a file that ends in the middle of a record
  }
  const RunState& s = f.state;
  fuzz::check(s.step_count >= 0 && s.step_count <= 20 && s.step_count == std::floor(s.step_count),
              "step_count is a whole number from 0 to 20");
  fuzz::check(s.step_values[0] == 0, "position 0 of the StepSequence is never written");
  for (float value : s.step_values) fuzz::check(std::isfinite(value), "finite step values");
  fuzz::check(std::isfinite(s.reference_mass), "finite reference mass");
  fuzz::check(s.holder_file_name.find_first_of("\r\n") == std::string::npos,
              "the holder file name is one line");
  fuzz::check(f.keyboard.waits <= 1, "at most one message waits for a key");
  fuzz::check(
      f.keyboard.waits == 0 ||
          f.screen.row_text(Screen::kRows).find("corrigir VSM.INI e <CR>.") != std::string::npos,
      "the key is waited for under the message of the mistake");
  return 0;
}
