#include "vsm-report/measurement_errors.h"

#include <cmath>

#include "numeric/round_decimals.h"

namespace {
constexpr double kLastDecimal = 0.01;
const double kRoundingError = kLastDecimal / std::sqrt(12.0);
// An error written 0 was below 0.005: uniform there, its root mean square.
const double kBelowLastDecimal = 0.005 / std::sqrt(3.0);
const double kPairFactor = 1 / std::sqrt(2.0);

bool rounds_to(float unrounded, float written) {
  return round_decimals(unrounded, 2) == written;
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

// The error of a mean of two measurements of errors a and b.
double pair_error(double a, double b) {
  return std::sqrt(a * a + b * b) / 2;
}

void take_points(std::vector<CurvePoint>& record, const std::vector<JournalRecordPoint>& journal,
                 const JournalRecord& sample, char curve) {
  for (std::size_t i = 0; i < record.size(); ++i) {
    CurvePoint& r = record[i];
    const JournalRecordPoint& j = journal[i];
    r.field = j.field;
    r.field_spread = j.field_spread;
    r.moment = j.moment;
    r.moment_error = j.moment_error;
    r.moment_sigma = j.moment_error;
    r.field_sigma = j.field_spread;
    if (j.segment != 2 && j.segment != 3) continue;
    const auto own = sample.measured.find({curve, j.segment, j.index});
    const auto partner = sample.measured.find({curve, j.segment + 2, j.index});
    if (partner == sample.measured.end()) continue;  // Segment 5 ended before it: as measured
    if (own != sample.measured.end()) {
      r.moment_sigma = pair_error(own->second.moment_error, partner->second.moment_error);
      // Only the hysteresis field is combined; a remanence point keeps its measured field.
      if (curve == 'H')
        r.field_sigma = pair_error(own->second.field_spread, partner->second.field_spread);
    } else {
      r.moment_sigma = j.moment_error * kPairFactor;
      if (curve == 'H') r.field_sigma = j.field_spread * kPairFactor;
    }
  }
}

double with_rounding(double written_error, double factor) {
  return std::hypot(rounding_error(written_error) * factor, kRoundingError);
}
}  // namespace

double rounding_error(double written_error) {
  const double error = std::fabs(written_error);
  return error == 0 ? kBelowLastDecimal : error;
}

bool take_journal_values(SampleReport& sample, const JournalRecord& journal) {
  if (!same_points(sample.hysteresis_points, journal.his) ||
      !same_points(sample.remanence_points, journal.rem)) {
    sample.journal_note = "journal line " + std::to_string(journal.line) +
                          " has the record's first line but not its points: not used";
    return false;
  }
  take_points(sample.hysteresis_points, journal.his, journal, 'H');
  take_points(sample.remanence_points, journal.rem, journal, 'R');
  sample.from_journal = true;
  sample.mass = journal.mass_g;
  sample.mass_sigma = 0;
  sample.mass_typed = journal.mass_typed;
  sample.start_time = journal.start_time;
  sample.moment_scale_relative_error = journal.moment_scale_relative_error;
  return true;
}

void take_collection_errors(SampleReport& sample) {
  sample.mass_sigma = kRoundingError;
  for (auto [curve, combined_field] :
       {std::pair{&sample.hysteresis, true}, {&sample.remanence, false}}) {
    for (int s = 1; s <= 3; ++s) {
      const double pair = s == 1 ? 1 : kPairFactor;
      for (CurvePoint& p : curve->segment[s]) {
        p.moment_sigma = with_rounding(p.moment_error, pair);
        p.field_sigma = with_rounding(p.field_spread, combined_field ? pair : 1);
      }
    }
  }
}
