#include "runcontrol/holder_file.h"

#include <string>

#include "core/context.h"
#include "numeric/number_text.h"
#include "runcontrol/collection_reader.h"
#include "runcontrol/item_reader.h"

namespace {
constexpr int kCurveCapacity = 60;  // positions 1..60 of each holder curve
constexpr int kMoment = 2;          // of the values H, dH, M, dM

// Appends a value to a holder curve. Values beyond the capacity are counted but not
// stored: a count above 60 never fits a StepSequence, so the holder is refused.
void append_value(std::array<float, 61>& curve, float& count, float value) {
  count += 1;
  const int position = static_cast<int>(count);
  if (position <= kCurveCapacity) curve[position] = value;
}
}  // namespace

void load_holder_curve(Context& ctx) {
  ItemReader reader = ItemReader::open(ctx.state.holder_file_name);
  load_holder_curve_from(ctx, reader);
}

void load_holder_curve_from(Context& ctx, ItemReader& reader) {
  RunState& state = ctx.state;
  state.holder_mass = 0;
  state.holder_hysteresis_count = 0;
  state.holder_remanence_count = 0;
  const std::string holder_text = number_text(state.holder_number);

  // HIS and REM lines belong to the most recent AMO line; before the first one they
  // belong to no holder.
  bool holder_lines = false;
  CollectionReader lines(reader);
  while (!lines.at_end()) {
    const CollectionLine line = lines.read_line();
    switch (line.kind) {
      case CollectionTag::sample:
        holder_lines = line.name.find(holder_text) != std::string::npos;
        if (holder_lines) state.holder_mass = line.mass;
        break;
      case CollectionTag::hysteresis:
        if (holder_lines)
          append_value(state.holder_hysteresis_moments, state.holder_hysteresis_count,
                       line.values[kMoment]);
        break;
      case CollectionTag::remanence:
        if (holder_lines)
          append_value(state.holder_remanence_moments, state.holder_remanence_count,
                       line.values[kMoment]);
        break;
      case CollectionTag::empty:
      case CollectionTag::other:
        break;
    }
  }
}
