#pragma once
// The calibration against the ferrous-sulphate reference: fine-DAC counts per mT, the
// main-DAC model, the reference phase and the moment scale.
struct Context;

void calibrate(Context& ctx);
