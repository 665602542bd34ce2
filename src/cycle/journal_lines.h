#pragma once
// The lines of the measurement journal (JSON Lines beside the Collection file, described in
// docs/journal.md): a session line after each calibration and a sample line per Sample.
#include <string>

struct RunState;

constexpr int kJournalVersion = 1;

// The session line of the calibration in force, ended by LF.
std::string session_line(const RunState& state);
// The sample line of the current Sample, stored or aborted, ended by LF.
std::string sample_line(const RunState& state);
