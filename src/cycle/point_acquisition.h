#pragma once
// One field step of a cycle: drive the field, wait for it, measure the moment in the field
// and/or at zero field after it, store, show, plot, and look once for the abort key.
struct Context;

// Drives the DACs for the signed StepSequence value sign x value (zeroing for 0).
void apply_step(Context& ctx, float sign, float value);
// Returns true when the operator pressed "A" (abort_requested).
bool measure_point(Context& ctx, float sign, bool want_hysteresis, bool want_remanence,
                   bool symmetrize);
