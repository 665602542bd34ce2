#include "runcontrol/holder_file.h"

#include <string>

#include "numeric/number_text.h"
#include "runcontrol/context.h"
#include "runcontrol/item_reader.h"
#include "runcontrol/upper_case.h"

namespace {
constexpr int kCurveCapacity = 60;  // positions 1..60 of each holder curve

// Appends a value to a holder curve. Values beyond the capacity are counted but not
// stored: a count above 60 never fits a StepSequence, so the holder is refused.
void append_value(std::array<float, 61>& curve, float& count, float value) {
  count += 1;
  const int position = static_cast<int>(count);
  if (position <= kCurveCapacity) curve[position] = value;
}
}  // namespace

void load_holder_curve(Context& ctx) {
  RunState& state = ctx.state;
  ItemReader reader = ItemReader::open(state.holder_file_name);
  state.holder_mass = 0;
  state.holder_hysteresis_count = 0;
  state.holder_remanence_count = 0;
  const std::string holder_text = number_text(state.holder_number);

  // HIS and REM lines belong to the most recent AMO line; before the first one they
  // belong to no holder.
  bool holder_lines = false;
  while (!reader.at_end()) {
    const std::string tag = upper_case(reader.read_text());
    if (tag == "AMO") {
      const std::string name = reader.read_text();
      const float mass = reader.read_number();
      reader.read_text();  // the date
      holder_lines = name.find(holder_text) != std::string::npos;
      if (holder_lines) state.holder_mass = mass;
    } else if (tag == "HIS" || tag == "REM") {
      reader.read_number();  // H
      reader.read_number();  // dH
      const float moment = reader.read_number();
      reader.read_number();  // dM
      if (!holder_lines) continue;
      if (tag == "HIS")
        append_value(state.holder_hysteresis_moments, state.holder_hysteresis_count, moment);
      else
        append_value(state.holder_remanence_moments, state.holder_remanence_count, moment);
    } else if (!tag.empty()) {
      reader.read_rest_of_line();
    }
  }
}
