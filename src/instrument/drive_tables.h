#pragma once
// The start-up tables of the moment readout: the 16-point drive waveform and the sine and
// cosine tables of the synchronous detection, positions 1 to 16.
struct RunState;

void fill_drive_tables(RunState& state);
