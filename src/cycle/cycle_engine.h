#pragma once
// The cycle of one Sample: five Segments of field steps in one or two passes, as the
// CycleStrategy says, ending with both field DACs at zero.
struct Context;
struct RunState;

bool hysteresis_wanted(const RunState& state);
bool remanence_wanted(const RunState& state);
// Whether point q of Segment s (3 or 5) shows the sign change that ends it.
bool turn_reached(const RunState& state, int segment, int point);

void run_sample_cycle(Context& ctx);
void run_pass(Context& ctx);
void finish_cycle(Context& ctx);
