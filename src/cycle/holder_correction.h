#pragma once
// The sample-holder correction and the symmetrization that fold Segments 4 and 5 onto
// Segments 2 and 3.
#include "core/point_table.h"

struct RunState;

enum class CurveKind { hysteresis, remanence };

// The moment less the holder's own moment at the same point of the cycle (plus it in
// Segments 4 and 5); unchanged when holder_number is 0.
float correct_for_holder(const RunState& state, CurveKind kind, int segment, int point,
                         float moment);
// Stores value/error at [segment][point] (segment 4 or 5) combined with the partner point
// [segment - 2][point], and rewrites the partner as the mirror image.
void symmetrize_point(PointTable::Column& values, PointTable::Column& errors, int segment,
                      int point, float value, float error);
