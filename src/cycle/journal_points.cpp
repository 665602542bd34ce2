/*
 * Gathers the measured points of a Sample while its cycle runs. journal_step_started opens a step,
 * journal_moment appends a point copied from the step's shared values, and journal_fields_read
 * fills in the DAC words and fields, also in points the step has already appended. Repeats and
 * lateness are counted from marks that move on after each use, so the order of these calls decides
 * which point they are charged to.
 */
#include "cycle/journal_points.h"

#include <algorithm>
#include <cstdint>

#include "core/context.h"
#include "cycle/journal_time.h"

namespace {
// Both curve kinds at every point of all five Segments: 5 x 19 each.
constexpr std::size_t kMostPointsOfASample = 190;

constexpr double kNsPerUs = 1e3;

float lateness_us(std::int64_t lateness_ns) {
  return static_cast<float>(static_cast<double>(lateness_ns) / kNsPerUs);
}

// The step's DAC words and field readings, which every point of the step shares.
void take_step_readings(const JournalPoint& step, JournalPoint& point) {
  point.main_dac_code = step.main_dac_code;
  point.main_polarity = step.main_polarity;
  point.fine_dac_code = step.fine_dac_code;
  point.field_before_mt = step.field_before_mt;
  point.field_after_mt = step.field_after_mt;
  point.field_mt = step.field_mt;
  point.field_spread_mt = step.field_spread_mt;
}
}  // namespace

void start_sample_journal(Context& ctx) {
  SampleJournal& journal = ctx.state.sample_journal;
  journal = SampleJournal{};
  // Taken once, before the cycle: an abort during the cycle leaves it true, so stored_points still
  // lists what the tables hold.
  journal.cycle_run = ctx.state.aborted == 0;
  journal.points.reserve(kMostPointsOfASample);
  journal.start_time = journal_time(ctx.clock);
  journal.step_repeats_mark = ctx.state.repeated_sequences;
  ctx.state.pacer_watch.mark_kept_lateness();
}

void end_sample_journal(Context& ctx) {
  ctx.state.sample_journal.end_time = journal_time(ctx.clock);
}

void journal_step_started(RunState& state, float step_mt) {
  SampleJournal& journal = state.sample_journal;
  journal.step = JournalPoint{};
  journal.step.step_mt = step_mt;
  // Points from this position on belong to the step; journal_fields_read goes back to them.
  journal.step_first_point = journal.points.size();
  journal.step_repeats_mark = state.repeated_sequences;
  state.pacer_watch.mark_kept_lateness();
}

void journal_moment(Context& ctx, bool remanence, float attenuation_before, float measured) {
  const RunState& s = ctx.state;
  SampleJournal& journal = ctx.state.sample_journal;
  const int segment = static_cast<int>(s.segment_number);
  const int index = static_cast<int>(s.point_index);
  const PointTable& table = remanence ? s.remanence_table : s.hysteresis_table;

  // Before journal_fields_read has run for this step, the copy carries only step_mt and blank
  // readings; after it, the readings too.
  JournalPoint point = journal.step;
  point.remanence = remanence;
  point.segment = segment;
  point.index = index;
  point.pass = static_cast<int>(s.pass_number);
  point.time = journal_time(ctx.clock);
  point.amplitude_counts = s.moment_magnitude;
  point.phase_deg = s.moment_phase;
  point.signal_mean_counts = s.signal_mean;
  point.raw_moment_counts = s.moment_raw;
  point.raw_moment_error_counts = s.moment_raw_error;
  point.attenuation = s.attenuation;
  point.clipped = s.moment_clipped != 0;
  point.repeats = s.repeated_sequences - journal.step_repeats_mark;
  journal.step_repeats_mark = s.repeated_sequences;
  point.max_lateness_us = lateness_us(ctx.state.pacer_watch.kept_lateness_ns());
  ctx.state.pacer_watch.mark_kept_lateness();
  point.moment_measured_uam2 = measured;
  point.moment_error_uam2 = s.point_moment_error;
  point.moment_corrected_uam2 = s.point_moment;
  // The tables must already hold this point. The journal keeps their value of this moment, even if
  // symmetrize_point later rewrites the entry as a partner.
  point.moment_symmetrized_uam2 = table.moment[segment][index];
  point.moment_error_symmetrized_uam2 = table.moment_error[segment][index];
  journal.points.push_back(point);

  if (s.attenuation != attenuation_before)
    journal.attenuator_changes.push_back(
        {point.time, segment, index, attenuation_before, s.attenuation});
}

void journal_fields_read(RunState& state) {
  SampleJournal& journal = state.sample_journal;
  JournalPoint& step = journal.step;
  step.main_dac_code = state.main_dac_loaded;
  step.main_polarity = state.main_polarity;
  step.fine_dac_code = state.fine_dac_loaded;
  step.field_before_mt = state.field_before;
  step.field_after_mt = state.field_after;
  step.field_mt = state.field_mean;
  step.field_spread_mt = state.field_spread;
  // The hysteresis point measured between the readings takes them, and the repeats of the
  // second reading; without one, a remanence point that follows takes the repeats.
  if (journal.step_first_point == journal.points.size()) return;
  // With the mark at 10 when the step starts and 12 repeats counted at the moment, the point has 2
  // and the mark moves to 12; a second reading ending at 13 makes it 3.
  for (std::size_t i = journal.step_first_point; i < journal.points.size(); ++i) {
    JournalPoint& point = journal.points[i];
    take_step_readings(step, point);
    point.repeats += state.repeated_sequences - journal.step_repeats_mark;
    point.max_lateness_us =
        std::max(point.max_lateness_us, lateness_us(state.pacer_watch.kept_lateness_ns()));
  }
  // Moved only after the loop, which needs the old mark, so that a following remanence point does
  // not count these repeats again.
  journal.step_repeats_mark = state.repeated_sequences;
  state.pacer_watch.mark_kept_lateness();
}
