/*
 * Turns the program's state into the two kinds of journal line: one for a calibration with the
 * settings around it, one for a Sample with its strategy, stored tables and measured points. Small
 * builders each return an ordered JSON value, whose keys keep the order they are written in; the
 * two public functions join these and hand the whole to line_of for the text. Floats go through
 * exact or, for codes and counts, through whole, and code page 437 texts through text. Nothing
 * here changes the state or writes a file, so the state must be complete before the call.
 */
#include "cycle/journal_lines.h"

#include <algorithm>
#include <charconv>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>

#include "core/run_state.h"
#include "cycle/collection_file.h"
#include "display/cp437.h"
#include "vsm_version.h"

using Json = nlohmann::ordered_json;

namespace {
constexpr int kStoredSegments = 3;
constexpr int kMaxSteps = 20;

// A single-precision value as the shortest decimal that reads back to it: 0.1f is written
// 0.1, not 0.10000000149011612. Not a number and infinities become null.
Json exact(float value) {
  // The shortest text of a float, with sign and exponent, takes about 15 characters, so 32 always
  // hold it.
  char text[32];
  const auto written = std::to_chars(text, text + sizeof text, value);
  double wide = 0;
  // Parsing the short text gives the double nearest to that decimal; converting the float directly
  // would bring its binary tail into the output. An infinity or NaN survives the round trip, and
  // the library then prints it as null.
  std::from_chars(text, written.ptr, wide);
  return wide;
}

// Drops the fraction toward zero: 2.9 becomes 2 and -2.9 becomes -2. The value must be finite and
// fit a long, as the cast is undefined otherwise.
long whole(float value) {
  return static_cast<long>(value);
}

// The program's texts are code page 437; the journal is UTF-8.
Json text(const std::string& cp437) {
  return cp437_to_utf8(cp437);
}

// Lists entries 1 to step_count, leaving out entry 0. The count is held within 0 to 20: 25 gives
// 20 entries, a negative count an empty array.
Json step_values(const RunState& s) {
  Json steps = Json::array();
  const int n = std::clamp(static_cast<int>(s.step_count), 0, kMaxSteps);
  for (int k = 1; k <= n; ++k) steps.push_back(exact(s.step_values[k]));
  return steps;
}

Json moment_of_calibration(const CalibrationMoment& m) {
  return {{"field_mt", exact(m.field_mt)},
          {"amplitude_counts", exact(m.amplitude_counts)},
          {"phase_deg", exact(m.phase_deg)},
          {"raw_moment_counts", exact(m.raw_moment_counts)},
          {"raw_moment_error_counts", exact(m.raw_moment_error_counts)},
          {"attenuation", exact(m.attenuation)}};
}

// null when no calibration has left its record: zeros would read as a perfect calibration.
Json calibration(const RunState& s) {
  const CalibrationRecord& c = s.calibration_record;
  if (!c.done) return nullptr;
  // Names the sections whose ok flag is false, so a reader can test one list: with only moment_ok
  // false it holds "moment", and with all three true it is empty rather than absent.
  Json failed = Json::array();
  if (!c.fine_dac_ok) failed.push_back("fine_dac");
  if (!c.main_dac_ok) failed.push_back("main_dac");
  if (!c.moment_ok) failed.push_back("moment");
  // All values come from the calibration record except field_scale, which is taken from the state
  // as it stands when the line is built.
  return {{"fine_dac",
           {{"ok", c.fine_dac_ok},
            {"field_before_mt", exact(c.field_before_mt)},
            {"field_before_spread_mt", exact(c.field_before_spread_mt)},
            {"field_after_mt", exact(c.field_after_mt)},
            {"field_after_spread_mt", exact(c.field_after_spread_mt)},
            {"old_fine_dac_per_mt", exact(c.old_fine_dac_per_mt)},
            {"new_fine_dac_per_mt", exact(c.new_fine_dac_per_mt)}}},
          {"main_dac",
           {{"ok", c.main_dac_ok},
            {"field_1_mt", exact(c.field_1_mt)},
            {"field_1_spread_mt", exact(c.field_1_spread_mt)},
            {"field_2_mt", exact(c.field_2_mt)},
            {"field_2_spread_mt", exact(c.field_2_spread_mt)},
            {"old_linear", exact(c.old_main_dac_linear)},
            {"new_linear", exact(c.new_main_dac_linear)},
            {"old_quadratic", exact(c.old_main_dac_quadratic)},
            {"new_quadratic", exact(c.new_main_dac_quadratic)}}},
          {"moment",
           {{"ok", c.moment_ok},
            {"positive", moment_of_calibration(c.positive)},
            {"negative", moment_of_calibration(c.negative)},
            {"old_moment_scale", exact(c.old_moment_scale)},
            {"new_moment_scale", exact(c.new_moment_scale)},
            {"moment_scale_error", exact(c.moment_scale_error)},
            {"old_reference_phase_deg", exact(c.old_reference_phase_deg)},
            {"new_reference_phase_deg", exact(c.new_reference_phase_deg)},
            {"reference_phase_error_deg", exact(c.reference_phase_error_deg)}}},
          {"field_scale", exact(s.field_scale)},
          {"failed", failed}};
}

// For an instrument that is not simulated the bench, seed and speed keys are absent rather than
// null, so a reader must look at kind first. bench_file is not converted from code page 437; bytes
// in it that are not UTF-8 are replaced in line_of.
Json instrument(const InstrumentDescription& d) {
  if (!d.simulated) return {{"kind", "ports"}};
  return {{"kind", "sim"},
          {"bench_file", d.bench_file},
          {"bench_crc32", d.bench_crc32},
          {"seed", d.seed},
          {"speed", d.speed}};
}

// The points of Segments 1 to 3 that the record holds, in its order. A Sample abandoned
// before its cycle has none: the tables still hold the previous Sample's. Points, thousands
// in a session, are built member by member: a braced list would build each member as a pair
// first.
Json stored_points(const SampleJournal& journal, const PointTable& table) {
  Json points = Json::array();
  if (!journal.cycle_run) return points;
  // Index 0 of a moment column holds the Segment's count, so points start at 1. With counts 0, 19
  // and 12 the array gets 31 points. stored_count is also the bound sample_record uses, which
  // keeps the journal and the Collection file to the same points.
  for (int s = 1; s <= kStoredSegments; ++s)
    for (int p = 1; p <= stored_count(table, s); ++p) {
      Json point = Json::object();
      point["segment"] = s;
      point["index"] = p;
      point["field_mt"] = exact(table.field[s][p]);
      point["field_spread_mt"] = exact(table.field_spread[s][p]);
      point["moment_uam2"] = exact(table.moment[s][p]);
      point["moment_error_uam2"] = exact(table.moment_error[s][p]);
      points.push_back(std::move(point));
    }
  return points;
}

// Writes one point as journal_moment and journal_fields_read left it, from raw counts to the
// symmetrized moment. Unlike stored_points it also shows Segments 4 and 5 as points of their own.
// A member added to JournalPoint reaches the journal only through a line added here.
Json measured_point(const JournalPoint& p) {
  Json point = Json::object();
  point["curve"] = p.remanence ? "REM" : "HIS";
  point["segment"] = p.segment;
  point["index"] = p.index;
  point["pass"] = p.pass;
  point["time"] = p.time;
  point["step_mt"] = exact(p.step_mt);
  // Printed through exact, a code of 2048 would read 2048.0; whole makes it a JSON integer.
  point["main_dac_code"] = whole(p.main_dac_code);
  point["main_polarity"] = whole(p.main_polarity);
  point["fine_dac_code"] = whole(p.fine_dac_code);
  point["field_before_mt"] = exact(p.field_before_mt);
  point["field_after_mt"] = exact(p.field_after_mt);
  point["field_mt"] = exact(p.field_mt);
  point["field_spread_mt"] = exact(p.field_spread_mt);
  point["amplitude_counts"] = exact(p.amplitude_counts);
  point["phase_deg"] = exact(p.phase_deg);
  point["signal_mean_counts"] = exact(p.signal_mean_counts);
  point["raw_moment_counts"] = exact(p.raw_moment_counts);
  point["raw_moment_error_counts"] = exact(p.raw_moment_error_counts);
  point["attenuation"] = exact(p.attenuation);
  point["clipped"] = p.clipped;
  point["repeats"] = whole(p.repeats);
  point["max_lateness_us"] = exact(p.max_lateness_us);
  point["moment_measured_uam2"] = exact(p.moment_measured_uam2);
  point["moment_error_uam2"] = exact(p.moment_error_uam2);
  point["moment_corrected_uam2"] = exact(p.moment_corrected_uam2);
  point["moment_symmetrized_uam2"] = exact(p.moment_symmetrized_uam2);
  point["moment_error_symmetrized_uam2"] = exact(p.moment_error_symmetrized_uam2);
  return point;
}

// Indent -1 keeps the object on one line, and the library escapes a line feed inside a text, so
// the LF added here is the only one and each line is one object.
std::string line_of(const Json& object) {
  // Invalid UTF-8 (a host path in another encoding) is replaced rather than refused.
  return object.dump(-1, ' ', false, Json::error_handler_t::replace) + '\n';
}
}  // namespace

// The start and end times come from the calibration record even when done is false and the
// calibration member is null.
std::string session_line(const RunState& s) {
  const CalibrationRecord& c = s.calibration_record;
  const Json line = {
      {"type", "session"},
      {"journal_version", kJournalVersion},
      {"session_id", s.journal_session.session_id},
      {"program", {{"name", "vsm"}, {"version", kVsmVersion}, {"revision", kVsmRevision}}},
      {"instrument", instrument(s.journal_session.instrument)},
      {"settings",
       {{"steps_mt", step_values(s)},
        {"reference_mass_g", exact(s.reference_mass)},
        {"holder_file", text(s.holder_file_name)}}},
      {"calibration", calibration(s)},
      {"start_time", c.start_time},
      {"end_time", c.end_time}};
  return line_of(line);
}

std::string sample_line(const RunState& s) {
  const SampleJournal& j = s.sample_journal;
  const bool aborted = s.aborted != 0;
  // Number 0 means no holder, as in correct_for_holder; the mass is then written as 0 whatever
  // holder_mass contains.
  const bool holder = s.holder_number != 0;

  Json changes = Json::array();
  for (const AttenuatorChange& change : j.attenuator_changes)
    changes.push_back({{"time", change.time},
                       {"segment", change.segment},
                       {"index", change.index},
                       {"from", exact(change.from)},
                       {"to", exact(change.to)}});
  // Stays null for an aborted Sample or an empty file name, so a reader finds a file and first
  // line only where both conditions hold.
  Json collection = nullptr;
  if (!aborted && !j.collection_file.empty())
    collection = {{"file", text(j.collection_file)}, {"first_line", text(j.collection_first_line)}};
  // Points already measured are listed for an aborted Sample too; aborted tells the reader that
  // the list may stop short.
  Json points = Json::array();
  for (const JournalPoint& point : j.points) points.push_back(measured_point(point));

  // The arrays built above are moved in to spare a copy of every point, so they must not be read
  // afterwards. The his and rem members read the tables as they stand now, so the line must be
  // built before the next cycle resets their counts.
  const Json line = {
      {"type", "sample"},
      {"journal_version", kJournalVersion},
      {"session_id", s.journal_session.session_id},
      {"name", text(s.sample_name)},
      {"mass_typed", text(s.sample_mass_typed)},
      {"mass_g", exact(s.sample_mass)},
      {"holder",
       {{"number", whole(s.holder_number)}, {"mass_g", exact(holder ? s.holder_mass : 0)}}},
      {"strategy",
       {{"kind", s.cycle_kind},
        {"order", s.cycle_order},
        {"start", s.cycle_start},
        {"turn", s.cycle_turn}}},
      {"steps_mt", step_values(s)},
      {"start_time", j.start_time},
      {"end_time", j.end_time},
      {"aborted", aborted},
      {"calibration",
       {{"moment_scale", exact(s.moment_scale)},
        {"moment_scale_error", s.calibration_record.done
                                   ? exact(s.calibration_record.moment_scale_error)
                                   : Json(nullptr)},
        {"reference_phase_deg", exact(s.reference_phase)},
        {"field_scale", exact(s.field_scale)}}},
      {"attenuator_changes", std::move(changes)},
      {"collection", std::move(collection)},
      {"his", stored_points(j, s.hysteresis_table)},
      {"rem", stored_points(j, s.remanence_table)},
      {"points", std::move(points)}};
  return line_of(line);
}
