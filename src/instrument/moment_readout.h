#pragma once
// The moment readout: drive the vibrator over 273 cycles of 16 points at 800 Hz, sample
// the pick-up, detect synchronously, range the ATTENUATOR when the signal nears the
// converter's limit, and project onto the reference phase.
struct Context;

void measure_moment(Context& ctx);
