#pragma once
// The moment readout: drive the vibrator over 273 cycles of 16 points at 800 Hz, sample
// the pick-up, detect synchronously, range the ATTENUATOR when the signal nears the
// converter's limit or reaches it, and project onto the reference phase. Sets
// moment_clipped when the accepted acquisition still reached a limit (at ATTENUATOR 1000).
struct Context;

void measure_moment(Context& ctx);
