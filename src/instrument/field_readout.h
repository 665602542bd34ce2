#pragma once
// The field converter: one gated conversion over twelve 60 Hz pacer periods, and the wait
// until two successive readings agree.
struct Context;

// Sets field_count and field_overflow; writes nothing to the screen.
void read_field(Context& ctx);
// Reads until two successive readings agree within one count without overflow, showing
// each reading on row 12 and pausing 0.3 s of time of day after each. Leaves the settled
// reading in field_count and the scatter of its readings in field_scatter.
void wait_field_stable(Context& ctx);
