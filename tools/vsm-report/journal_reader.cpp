/*
 * Finds the records of stored Samples in a journal of one JSON object per line and converts them
 * to JournalRecord. JournalReader::find reads on from where the last match ended, so a caller has
 * to ask for Samples in the order in which the journal holds them. Each line read goes through the
 * JSON parser and then stored_sample, which also tells lines that are merely something else from
 * those that are unreadable. A search without a match puts the position back, so that the next one
 * starts from the same place.
 */
#include "vsm-report/journal_reader.h"

#include <nlohmann/json.hpp>

namespace {
using nlohmann::json;

// A member of the documented type, or none; unknown members are ignored.
std::optional<double> number_at(const json& object, const char* name) {
  const auto it = object.find(name);
  if (it == object.end() || !it->is_number()) return std::nullopt;
  return it->get<double>();
}

// A missing member and one that is not a string both give the empty text.
std::string text_at(const json& object, const char* name) {
  const auto it = object.find(name);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string{};
}

bool points_of(const json& list, std::vector<JournalRecordPoint>& points) {
  if (!list.is_array()) return false;
  for (const json& entry : list) {
    if (!entry.is_object()) return false;
    const auto segment = number_at(entry, "segment"), index = number_at(entry, "index");
    const auto field = number_at(entry, "field_mt"), spread = number_at(entry, "field_spread_mt");
    const auto moment = number_at(entry, "moment_uam2");
    const auto error = number_at(entry, "moment_error_uam2");
    // Unlike in measured_of, one incomplete point rejects the whole list. The points already added
    // stay in the vector, but stored_sample then drops the record that holds them.
    if (!segment || !index || !field || !spread || !moment || !error) return false;
    points.push_back({static_cast<int>(*segment), static_cast<int>(*index),
                      static_cast<float>(*field), static_cast<float>(*spread),
                      static_cast<float>(*moment), static_cast<float>(*error)});
  }
  return true;
}

// Measured points without every member are left out: they only refine the errors.
void measured_of(const json& list, std::map<std::tuple<char, int, int>, MeasuredError>& measured) {
  if (!list.is_array()) return;
  for (const json& entry : list) {
    if (!entry.is_object()) continue;
    const std::string curve = text_at(entry, "curve");
    const auto segment = number_at(entry, "segment"), index = number_at(entry, "index");
    const auto error = number_at(entry, "moment_error_uam2");
    const auto spread = number_at(entry, "field_spread_mt");
    if ((curve != "HIS" && curve != "REM") || !segment || !index || !error || !spread) continue;
    // Assignment through [] lets a later entry replace an earlier one of the same key; curve
    // "HIS", Segment 2, index 5 is kept under ('H', 2, 5).
    measured[{curve[0], static_cast<int>(*segment), static_cast<int>(*index)}] = {*error, *spread};
  }
}

// The Sample of a stored record, or none for any other line.
std::optional<JournalRecord> stored_sample(const json& object, bool& readable) {
  // readable is the second result: none with readable true means a sound line that is not wanted,
  // such as another type or an aborted Sample, and none with readable false puts the line on the
  // unreadable list.
  readable = object.is_object();
  if (!readable || text_at(object, "type") != "sample") return std::nullopt;
  const auto aborted = object.find("aborted");
  if (aborted != object.end() && aborted->is_boolean() && aborted->get<bool>()) return std::nullopt;
  JournalRecord sample;
  const auto mass = number_at(object, "mass_g");
  const auto calibration = object.find("calibration");
  const auto his = object.find("his"), rem = object.find("rem");
  // The order matters: the iterators are compared with end() before points_of dereferences them.
  readable = mass && calibration != object.end() && calibration->is_object() &&
             his != object.end() && rem != object.end() && points_of(*his, sample.his) &&
             points_of(*rem, sample.rem);
  if (!readable) return std::nullopt;
  // The scale's error is null when the program held no record of its calibration.
  const auto scale = number_at(*calibration, "moment_scale");
  const auto scale_error = number_at(*calibration, "moment_scale_error");
  // An error of 0.02 on a scale of 2 gives 0.01. Without both numbers, or with a scale not above
  // 0, the relative error stays unknown, which is different from 0.
  if (scale && scale_error && *scale > 0)
    sample.moment_scale_relative_error = *scale_error / *scale;
  sample.mass_g = static_cast<float>(*mass);
  sample.mass_typed = text_at(object, "mass_typed");
  sample.start_time = text_at(object, "start_time");
  if (const auto points = object.find("points"); points != object.end())
    measured_of(*points, sample.measured);
  return sample;
}
}  // namespace

std::string journal_path(const std::string& collection_path) {
  return collection_path + ".jsonl";
}

std::optional<JournalReader> JournalReader::open(const std::string& collection_path) {
  const std::string path = journal_path(collection_path);
  // Binary mode leaves line ends untranslated, which is why find strips a '\r' itself.
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return JournalReader(path, std::move(in));
}

std::optional<JournalRecord> JournalReader::find(const std::string& amo_line) {
  const std::streampos start = in_.tellg();
  const int start_line = line_;
  for (std::string text; std::getline(in_, text);) {
    // Blank lines are counted too, so that line numbers agree with the file.
    ++line_;
    const bool first_pass = line_ > furthest_line_;
    furthest_line_ = std::max(furthest_line_, line_);
    if (!text.empty() && text.back() == '\r') text.pop_back();
    if (text.empty()) continue;
    // The last argument turns exceptions off: malformed text comes back as a discarded value.
    const json object = json::parse(text, nullptr, false);
    bool readable = !object.is_discarded();
    std::optional<JournalRecord> sample;
    if (readable) sample = stored_sample(object, readable);
    if (!readable && first_pass) unreadable_.push_back(line_);
    if (!sample) continue;
    const auto collection = object.find("collection");
    // The record may belong to another Sample; it is passed over and the search goes on.
    if (collection == object.end() || !collection->is_object() ||
        text_at(*collection, "first_line") != amo_line)
      continue;
    sample->line = line_;
    return sample;
  }
  // Reading to the end set the stream's fail bit, and seekg does nothing until that is cleared.
  in_.clear();
  in_.seekg(start);
  line_ = start_line;
  return std::nullopt;
}
