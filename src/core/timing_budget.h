#pragma once
// How late a converter sequence may be before its number is no longer what the instrument
// would have given: the budget of each kind of sequence, the lateness at which the
// number's worst-case error reaches a tenth of its own stated error for the instrument's
// usual signals (the demo bench's ferrite and calibration: those of a working session).
// A sequence over its budget is repeated as one that lost a pacer period.
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <numbers>

enum class SequenceKind : std::size_t { acquisition, field_reading, dac_load };
inline constexpr std::size_t kSequenceKinds = 3;

namespace timing_budget {

// Acquisition. A wait that returns L late starts the next point's conversion, and writes
// its drive code, L late: that one sample reads the 50 Hz pick-up signal of amplitude A
// (counts) L later, an error of at most A x 2 pi 50 Hz x L. It enters the mean components
// with the weight 2 / (16 x 256) of one of 4096 samples, so the amplitude moves by at most
// A x 2 pi 50 Hz x L / 2048. The usual signal: A = 1150 counts with a standard error of
// 0.067 counts (3 counts of noise per sample). A tenth of that error is reached at
// L = 0.1 x 0.067 x 2048 / (1150 x 2 pi 50 Hz) = 38 us. A lateness common to all samples
// moves drive and sampling together and changes nothing; one that differs from sample to
// sample acts as noise, which the cycles' scatter already puts into the stated error.
inline constexpr double kUsualAmplitudeCounts = 1150;
inline constexpr double kUsualAmplitudeErrorCounts = 0.067;
inline constexpr double kDriveHz = 50;
inline constexpr double kSampleWeight = 1.0 / 2048;
inline constexpr std::int64_t acquisition_ns = static_cast<std::int64_t>(
    0.1 * kUsualAmplitudeErrorCounts /
    (kUsualAmplitudeCounts * 2 * std::numbers::pi * kDriveHz * kSampleWeight) * 1e9);

// Field reading. The converter counts the field over the window actually open, 11.5
// periods of 60 Hz (191.7 ms): a window stretched by W reads the count C high by C x W /
// 191.7 ms. The usual field and its stated error: the calibration's first field, 275 mT,
// with a spread of 0.91 mT over its readings. A tenth of it, 0.091 mT, is reached at
// W = 0.1 x 0.91 / 275 x 191.7 ms = 63 us. (A tenth of the converter's one count would be
// 2.8 us at that field, less than the card's own access times on a trapped card.)
inline constexpr double kUsualFieldMt = 275;
inline constexpr double kUsualFieldSpreadMt = 0.91;
inline constexpr double kFieldWindowS = 11.5 / 60;
inline constexpr std::int64_t field_window_ns =
    static_cast<std::int64_t>(0.1 * kUsualFieldSpreadMt / kUsualFieldMt * kFieldWindowS * 1e9);

// DAC load: the shift register takes each bit at its clock edge and the word at the load
// pulse, so only the order of the accesses matters; lateness short of a lost period
// changes nothing, and there is no budget beyond that.
inline constexpr std::int64_t dac_load_ns = std::numeric_limits<std::int64_t>::max();

// The budget of a kind, as the largest lateness of a wait (for a field reading also the
// window's stretch).
constexpr std::int64_t budget_ns(SequenceKind kind) {
  constexpr std::array<std::int64_t, kSequenceKinds> budgets{acquisition_ns, field_window_ns,
                                                             dac_load_ns};
  return budgets[static_cast<std::size_t>(kind)];
}

}  // namespace timing_budget
