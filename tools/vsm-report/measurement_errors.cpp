#include "vsm-report/measurement_errors.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "core/run_state.h"
#include "numeric/number_text.h"
#include "numeric/numeric_value.h"
#include "numeric/round_decimals.h"

namespace {
constexpr double kLastDecimal = 0.01;
const double kUniformSpread = 1 / std::sqrt(12.0);
constexpr int kSignificantDigits = 7;  // of the file's number form
// An error written 0 was below 0.005: uniform there, its root mean square.
const double kBelowLastDecimal = 0.005 / std::sqrt(3.0);
const double kPairFactor = 1 / std::sqrt(2.0);

// Below this magnitude a value of 2 decimals keeps them in the number form of 7 digits, and
// the float nearest to it is written back as that value (the floats there lie closer than
// the 7th digit's step).
constexpr double kTwoDecimalsKept = 1e5;
// The scaled magnitudes that round_decimals rounds (it returns larger ones as they are).
constexpr double kScaledRounded = 1e7;

bool rounds_to(float unrounded, float written) {
  return as_written(unrounded) == written;
}

bool same_points(const std::vector<CurvePoint>& record,
                 const std::vector<JournalRecordPoint>& journal) {
  if (record.size() != journal.size()) return false;
  for (std::size_t i = 0; i < record.size(); ++i) {
    const CurvePoint& r = record[i];
    const JournalRecordPoint& j = journal[i];
    if (!rounds_to(j.field, r.field) || !rounds_to(j.field_spread, r.field_spread) ||
        !rounds_to(j.moment, r.moment) || !rounds_to(j.moment_error, r.moment_error))
      return false;
  }
  return true;
}

// A field reading is a whole number of converter counts: two readings that agree (dH 0)
// still leave the field open within a count.
double field_count_error() {
  static const double error = RunState{}.field_scale * kUniformSpread;
  return error;
}

// A point's dH is half the difference of its two readings: its square is, on average, the
// square of their mean's error, but one pair alone often comes out far below it (two
// readings that happen to agree). The record's points together show the readings' scatter:
// the median of their squares over its value for one degree of freedom (0.455) is that
// error, and no point's dH is taken below it. The median leaves out the few steps whose
// field still moved while they were measured.
constexpr double kMedianOfOneDegree = 0.4549364;

double pooled_spread(std::vector<double> spreads) {
  // A value that is no number has no order: it says nothing of the scatter.
  std::erase_if(spreads, [](double s) { return std::isnan(s); });
  if (spreads.empty()) return 0;
  for (double& s : spreads) s *= s;
  const auto middle = spreads.begin() + static_cast<std::ptrdiff_t>(spreads.size() / 2);
  std::nth_element(spreads.begin(), middle, spreads.end());
  return std::sqrt(*middle / kMedianOfOneDegree);
}

// dH, no smaller than the record's pooled one, with the readings' counting.
double field_error(double spread, double pooled) {
  return std::hypot(std::max(spread, pooled), field_count_error());
}

// The error of a mean of two measurements of errors a and b.
double pair_error(double a, double b) {
  return std::sqrt(a * a + b * b) / 2;
}

// The pooled dH of the journal's measured points.
double measured_pooled_spread(const JournalRecord& sample) {
  std::vector<double> spreads;
  for (const auto& [where, m] : sample.measured) spreads.push_back(m.field_spread);
  return pooled_spread(std::move(spreads));
}

void take_points(std::vector<CurvePoint>& record, const std::vector<JournalRecordPoint>& journal,
                 const JournalRecord& sample, char curve, double pooled) {
  for (std::size_t i = 0; i < record.size(); ++i) {
    CurvePoint& r = record[i];
    const JournalRecordPoint& j = journal[i];
    r.field = j.field;
    r.field_spread = j.field_spread;
    r.moment = j.moment;
    r.moment_error = j.moment_error;
    r.moment_sigma = j.moment_error;
    r.field_sigma = field_error(j.field_spread, pooled);
    if (j.segment != 2 && j.segment != 3) continue;
    const auto own = sample.measured.find({curve, j.segment, j.index});
    const auto partner = sample.measured.find({curve, j.segment + 2, j.index});
    if (partner == sample.measured.end()) continue;  // Segment 5 ended before it: as measured
    if (own != sample.measured.end()) {
      r.moment_sigma = pair_error(own->second.moment_error, partner->second.moment_error);
      // Only the hysteresis field is combined; a remanence point keeps its measured field.
      if (curve == 'H')
        r.field_sigma = pair_error(field_error(own->second.field_spread, pooled),
                                   field_error(partner->second.field_spread, pooled));
    } else {
      r.moment_sigma = j.moment_error * kPairFactor;
      if (curve == 'H') r.field_sigma = field_error(j.field_spread, pooled) * kPairFactor;
    }
  }
  // The holder's moment taken off each point is its holder file's value, rounded to 2
  // decimals; both points of a combined pair had the same value taken off, so the mean
  // keeps its rounding whole.
  if (sample.holder_corrected)
    for (CurvePoint& r : record)
      r.moment_sigma = std::hypot(r.moment_sigma, kLastDecimal * kUniformSpread);
}

// The step of the last digit the file writes a value with: 0.01, or coarser where the
// number form's 7 significant digits end before the second decimal (110655.1).
double written_step(double value) {
  const double magnitude = std::fabs(value);
  if (!(magnitude > 0) || !std::isfinite(magnitude)) return kLastDecimal;
  return std::max(kLastDecimal,
                  std::pow(10.0, std::floor(std::log10(magnitude)) - (kSignificantDigits - 1)));
}

// An error as written; one written 0 was below half the last decimal.
double error_as_written(double written_error) {
  const double error = std::fabs(written_error);
  return error == 0 ? kBelowLastDecimal : error;
}

// The standard error of a written value whose written error is scaled by factor.
double with_rounding(double value, double written_error, double factor) {
  return std::hypot(error_as_written(written_error) * factor, written_step(value) * kUniformSpread);
}
}  // namespace

// The float nearest to the value rounded to 2 decimals is what round_decimals, the number
// form and numeric_value give together: found directly from the rounded digits, it takes a
// journal of 10 000 Samples in a fraction of a second instead of many seconds.
float as_written(float unrounded) {
  const double magnitude = std::fabs(static_cast<double>(unrounded));
  const double scaled = std::floor(magnitude * 100 + 0.5);
  if (scaled < kScaledRounded) {
    char digits[32];
    const auto hundredths = static_cast<long long>(scaled);
    const int length = std::snprintf(digits, sizeof digits, "%s%lld.%02lld",
                                     unrounded < 0 ? "-" : "", hundredths / 100, hundredths % 100);
    float value = 0;
    std::from_chars(digits, digits + length, value);
    if (std::fabs(value) < kTwoDecimalsKept) return value;
  }
  return numeric_value(number_text(round_decimals(unrounded, 2)));
}

bool take_journal_values(SampleReport& sample, const JournalRecord& journal) {
  if (!same_points(sample.hysteresis_points, journal.his) ||
      !same_points(sample.remanence_points, journal.rem)) {
    sample.journal_note = "journal line " + std::to_string(journal.line) +
                          " has the record's first line but not its points: not used";
    return false;
  }
  if (!rounds_to(journal.mass_g, sample.mass)) {
    sample.journal_note = "journal line " + std::to_string(journal.line) + " has mass_g " +
                          number_text(journal.mass_g) + ", not the record's mass " +
                          number_text(sample.mass) + ": not used";
    return false;
  }
  const double pooled = measured_pooled_spread(journal);
  take_points(sample.hysteresis_points, journal.his, journal, 'H', pooled);
  take_points(sample.remanence_points, journal.rem, journal, 'R', pooled);
  sample.from_journal = true;
  sample.mass = journal.mass_g;
  sample.mass_sigma = 0;
  sample.mass_typed = journal.mass_typed;
  sample.start_time = journal.start_time;
  sample.moment_scale_relative_error = journal.moment_scale_relative_error;
  return true;
}

void take_collection_errors(SampleReport& sample) {
  sample.mass_sigma = written_step(sample.mass) * kUniformSpread;
  std::vector<double> spreads;
  for (const Curve* curve : {&sample.hysteresis, &sample.remanence})
    for (int s = 1; s <= 3; ++s)
      for (const CurvePoint& p : curve->segment[s])
        spreads.push_back(error_as_written(p.field_spread));
  const double pooled = pooled_spread(std::move(spreads));
  for (auto [curve, combined_field] :
       {std::pair{&sample.hysteresis, true}, {&sample.remanence, false}}) {
    for (int s = 1; s <= 3; ++s) {
      const double pair = s == 1 ? 1 : kPairFactor;
      for (CurvePoint& p : curve->segment[s]) {
        p.moment_sigma = with_rounding(p.moment, p.moment_error, pair);
        const double field_pair = combined_field ? pair : 1;
        const double spread = std::max(error_as_written(p.field_spread), pooled);
        p.field_sigma = std::hypot(with_rounding(p.field, spread, field_pair),
                                   field_count_error() * field_pair);
      }
    }
  }
}
