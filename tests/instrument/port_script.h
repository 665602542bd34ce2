#pragma once
// Reading and scripting the instrument's port traffic in tests: the field converter's and
// the pick-up's bytes as the card would deliver them, and the recorded accesses turned
// back into protocol steps and into the converter sequences they form.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "support/recording_ports.h"

// One reading of the field converter: the status byte, then the high and the low byte of
// the sign-magnitude count (bit 15 set for a positive field).
void queue_field_reading(RecordingPorts& ports, int count, bool overflow = false);
void queue_field_readings(RecordingPorts& ports, const std::vector<int>& counts);

// The 8736 pick-up bytes of one acquisition, for drive cycles -8 to 264 and phase points 1
// to 16, from signal(cycle, point) in converter counts (rounded, clipped to 12 bits). The
// unused low 4 bits of every second byte carry noise.
void queue_pickup(RecordingPorts& ports, const std::function<double(int cycle, int point)>& signal);
// offset + amplitude x cos((point - 1) x 22.5 degrees - theta).
std::function<double(int, int)> sinusoid(double amplitude, double theta_deg, double offset = 0);

// The accesses as protocol steps: "cli", "sti", "out 306 5", "in 300 80", a read of 0x61
// answered by a write to 0x61 as "in 61", and one "wait" for every falling edge of bit 5
// that a run of other 0x61 reads went through.
std::vector<std::string> protocol_steps(const std::vector<PortAccess>& accesses);

// The converter sequences, one per masked stretch: "field", "moment", "fine -22371",
// "main +548", "main -458", "main 0" (the main DAC's sign from its polarity pulse).
std::vector<std::string> converter_sequences(const std::vector<PortAccess>& accesses);

// Number of "wait" steps in a list of protocol steps.
int wait_count(const std::vector<std::string>& steps);
