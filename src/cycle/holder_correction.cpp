#include "cycle/holder_correction.h"

#include "core/run_state.h"

namespace {

// Where point p of Segment s finds the holder's value at the same field in the holder's
// SampleRecord: hysteresis lists N - 1 points for each of Segments 1 to 3, remanence N - 1
// for Segment 1, the single point of Segment 2, then N - 1 for Segment 3. Segments 4 and 5
// take the value stored for their partner in Segment 2 or 3.
float holder_position(CurveKind kind, float segment, float point, float step_count) {
  const float n = step_count;
  const float base = segment > 3 ? segment - 2 : segment;
  if (kind == CurveKind::hysteresis) {
    if (base == 1) return point;
    if (base == 2) return n - 1 + point;
    return 2 * (n - 1) + point;
  }
  if (base == 1) return point;
  if (base == 2) return n;
  return n + point;
}

}  // namespace

float correct_for_holder(const RunState& state, CurveKind kind, int segment, int point,
                         float moment) {
  if (state.holder_number == 0) return moment;
  const auto& curve = kind == CurveKind::hysteresis ? state.holder_hysteresis_moments
                                                    : state.holder_remanence_moments;
  const float position = holder_position(kind, static_cast<float>(segment),
                                         static_cast<float>(point), state.step_count);
  const float holder = curve[static_cast<int>(position)];
  // The holder value of Segments 4 and 5 was measured at the opposite field.
  return segment > 3 ? moment + holder : moment - holder;
}

void symmetrize_point(PointTable::Column& values, PointTable::Column& errors, int segment,
                      int point, float value, float error) {
  const int partner = segment - 2;
  // The partner's measured values are read before they are overwritten with the mirror.
  values[segment][point] =
      static_cast<float>((static_cast<double>(value) - values[partner][point]) / 2);
  errors[segment][point] =
      static_cast<float>((static_cast<double>(errors[partner][point]) + error) / 2);
  values[partner][point] = -values[segment][point];
  errors[partner][point] = errors[segment][point];
}
