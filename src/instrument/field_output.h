#pragma once
// The two serially loaded field DACs and the zeroing of the field.
struct Context;

// Fine DAC: value clamped to -32700..32700, two's complement code.
void write_fine_dac(Context& ctx, float value);
// Main DAC: value clamped to -21000..21000; its sign sets the polarity relay by a pulse
// before the load (no pulse for 0).
void write_main_dac(Context& ctx, float value);
// Walks the main DAC down to near zero field, then nulls the rest with the fine DAC.
void zero_field(Context& ctx);
