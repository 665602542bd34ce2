// The sample-holder file (a Collection file) from any bytes, read for each holder number
// 1 to 9: the reader ends normally or with the platform's file error, never stores beyond
// the 60 positions of a holder curve, and keeps position 0 unwritten.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_context.h"
#include "runcontrol/holder_file.h"
#include "runcontrol/item_reader.h"

namespace {
void check_curve(const std::array<float, 61>& curve, float count) {
  fuzz::check(count >= 0 && count == std::floor(count), "a holder count is a whole number");
  fuzz::check(curve[0] == 0, "position 0 of a holder curve is never written");
  for (float value : curve) fuzz::check(std::isfinite(value), "finite holder moments");
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(fuzz::as_text(data, size));
  fuzz::FuzzContext f;
  for (int holder = 1; holder <= 9; ++holder) {
    f.state = RunState{};
    f.state.holder_number = static_cast<float>(holder);
    try {
      ItemReader reader{text};
      load_holder_curve_from(f.ctx, reader);
    } catch (const FileError&) {
      continue;  // a file that ends in the middle of a record
    }
    const RunState& s = f.state;
    fuzz::check(std::isfinite(s.holder_mass), "finite holder mass");
    check_curve(s.holder_hysteresis_moments, s.holder_hysteresis_count);
    check_curve(s.holder_remanence_moments, s.holder_remanence_count);
    fuzz::check(f.keyboard.waits == 0, "reading the holder file asks nothing");
  }
  return 0;
}
