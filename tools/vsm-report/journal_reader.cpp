#include "vsm-report/journal_reader.h"

#include <unistd.h>

#include <simdjson.h>
#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <utility>

#include "core/file_errors.h"
#include "core/program_exit.h"
#include "vsm-report/bounded_lines.h"
#include "vsm-report/regular_file.h"

namespace {
using simdjson::dom::array;
using simdjson::dom::element;
using simdjson::dom::object;

// The table bounds of the data model: Segments 1 to 5, points 0 to 20.
constexpr int kLastSegment = 5;
constexpr int kLastIndex = 20;

std::string quoted(std::string_view text) {
  return '"' + std::string(text) + '"';
}

// Reads the members of one line in the documented form; the first member that is not in
// it is kept in problem, and every later read gives none.
class LineForm {
 public:
  bool good() const { return problem.empty(); }

  std::optional<element> member(const object& o, const char* name, const char* where) {
    element value;
    if (!good()) return std::nullopt;
    if (o[name].get(value) != simdjson::SUCCESS) {
      fail(std::string("no ") + quoted(name) + where);
      return std::nullopt;
    }
    return value;
  }

  // A number in the single-precision range; none when absent (with absent_ok) or null.
  std::optional<double> number(const object& o, const char* name, const char* where = "",
                               bool absent_ok = false, bool null_ok = false) {
    const auto value = any_number(o, name, where, absent_ok, null_ok);
    if (value && std::fabs(*value) > FLT_MAX) {
      fail(quoted(name) + where + " is beyond the single-precision range");
      return std::nullopt;
    }
    return value;
  }

  // Any number JSON holds (a double), before a range is checked.
  std::optional<double> any_number(const object& o, const char* name, const char* where,
                                   bool absent_ok = false, bool null_ok = false) {
    if (!good()) return std::nullopt;
    element value;
    if (o[name].get(value) != simdjson::SUCCESS) {
      if (!absent_ok) fail(std::string("no ") + quoted(name) + where);
      return std::nullopt;
    }
    if (null_ok && value.is_null()) return std::nullopt;
    double number = 0;
    if (!value.is_number() || value.get_double().get(number) != simdjson::SUCCESS) {
      fail(quoted(name) + where + " is not a number");
      return std::nullopt;
    }
    return number;
  }

  // An error or a spread: a number not below 0.
  std::optional<double> error(const object& o, const char* name, const char* where = "",
                              bool null_ok = false) {
    const auto value = number(o, name, where, false, null_ok);
    if (value && *value < 0) {
      fail(quoted(name) + where + " is negative");
      return std::nullopt;
    }
    return value;
  }

  // A whole number from low to high.
  std::optional<int> whole(const object& o, const char* name, int low, int high,
                           const char* where) {
    const auto value = any_number(o, name, where);
    if (!value) return std::nullopt;
    if (*value != std::floor(*value) || *value < low || *value > high) {
      fail(quoted(name) + where + " is not a whole number from " + std::to_string(low) + " to " +
           std::to_string(high));
      return std::nullopt;
    }
    return static_cast<int>(*value);
  }

  std::string text(const object& o, const char* name) {
    std::string_view value;
    if (!good() || o[name].get_string().get(value) != simdjson::SUCCESS) return {};
    return std::string(value);
  }

  void fail(std::string message) {
    if (good()) problem = std::move(message);
  }

  std::string problem;
};

void points_of(LineForm& form, const element& list, const char* where,
               std::vector<JournalRecordPoint>& points) {
  array entries;
  if (list.get_array().get(entries) != simdjson::SUCCESS) {
    form.fail(std::string("the list") + where + " is not a list");
    return;
  }
  for (const element entry : entries) {
    object o;
    if (entry.get_object().get(o) != simdjson::SUCCESS) {
      form.fail(std::string("a point") + where + " is not an object");
      return;
    }
    const auto segment = form.whole(o, "segment", 1, kLastSegment, where);
    const auto index = form.whole(o, "index", 0, kLastIndex, where);
    const auto field = form.number(o, "field_mt", where);
    const auto spread = form.error(o, "field_spread_mt", where);
    const auto moment = form.number(o, "moment_uam2", where);
    const auto error = form.error(o, "moment_error_uam2", where);
    if (!form.good()) return;
    points.push_back({*segment, *index, static_cast<float>(*field), static_cast<float>(*spread),
                      static_cast<float>(*moment), static_cast<float>(*error)});
  }
}

// Measured points without every member are left out: they only refine the errors. Those
// members that are there are checked all the same.
void measured_of(LineForm& form, const element& list,
                 std::map<std::tuple<char, int, int>, MeasuredError>& measured) {
  array entries;
  if (list.get_array().get(entries) != simdjson::SUCCESS) {
    form.fail("\"points\" is not a list");
    return;
  }
  constexpr const char* kWhere = " of a measured point";
  for (const element entry : entries) {
    object o;
    if (entry.get_object().get(o) != simdjson::SUCCESS) {
      form.fail("a measured point is not an object");
      return;
    }
    const std::string curve = form.text(o, "curve");
    element ignored;
    const bool whole = (curve == "HIS" || curve == "REM") &&
                       o["segment"].get(ignored) == simdjson::SUCCESS &&
                       o["index"].get(ignored) == simdjson::SUCCESS &&
                       o["moment_error_uam2"].get(ignored) == simdjson::SUCCESS &&
                       o["field_spread_mt"].get(ignored) == simdjson::SUCCESS;
    if (!whole) continue;
    const auto segment = form.whole(o, "segment", 1, kLastSegment, kWhere);
    const auto index = form.whole(o, "index", 0, kLastIndex, kWhere);
    const auto error = form.error(o, "moment_error_uam2", kWhere);
    const auto spread = form.error(o, "field_spread_mt", kWhere);
    if (!form.good()) return;
    measured[{curve[0], *segment, *index}] = {*error, *spread};
  }
}

std::string form_issue(const LineForm& form) {
  return "not a journal line of the documented form: " + form.problem + " (ignored)";
}

enum class LineKind { other, stored_sample };

// What one line is, and for a stored Sample the AMO line of its record in first_line.
// With sample, the rest of the line is checked and converted into it.
LineKind read_line(LineForm& form, const element& root, std::string& first_line,
                   JournalRecord* sample) {
  object o;
  if (root.get_object().get(o) != simdjson::SUCCESS) {
    form.fail("not a JSON object");
    return LineKind::other;
  }
  if (form.text(o, "type") != "sample") return LineKind::other;
  bool aborted = false;
  if (element value; o["aborted"].get(value) == simdjson::SUCCESS && value.is_bool())
    aborted = value.get_bool().value_unsafe();
  element collection_member;
  if (aborted || o["collection"].get(collection_member) != simdjson::SUCCESS ||
      collection_member.is_null())
    return LineKind::other;  // not stored in a Collection file
  object collection;
  std::string_view line_text;
  if (collection_member.get_object().get(collection) != simdjson::SUCCESS ||
      collection["first_line"].get_string().get(line_text) != simdjson::SUCCESS) {
    form.fail("\"collection\" is not an object with a text \"first_line\"");
    return LineKind::other;
  }
  first_line = std::string(line_text);
  if (sample == nullptr) return LineKind::stored_sample;

  JournalRecord record;
  const auto mass = form.number(o, "mass_g");
  const auto calibration_member = form.member(o, "calibration", "");
  const auto his = form.member(o, "his", "");
  const auto rem = form.member(o, "rem", "");
  object calibration;
  if (form.good() && calibration_member->get_object().get(calibration) != simdjson::SUCCESS)
    form.fail("\"calibration\" is not an object");
  // The scale's error is null when the program held no record of its calibration.
  const auto scale = form.number(calibration, "moment_scale", " of the calibration", true, true);
  const auto scale_error =
      form.good() && calibration["moment_scale_error"].error() == simdjson::SUCCESS
          ? form.error(calibration, "moment_scale_error", " of the calibration", true)
          : std::nullopt;
  if (form.good()) points_of(form, *his, " of \"his\"", record.his);
  if (form.good()) points_of(form, *rem, " of \"rem\"", record.rem);
  if (element points; form.good() && o["points"].get(points) == simdjson::SUCCESS)
    measured_of(form, points, record.measured);
  if (!form.good()) return LineKind::other;
  if (scale && scale_error && *scale > 0)
    record.moment_scale_relative_error = *scale_error / *scale;
  record.mass_g = static_cast<float>(*mass);
  record.mass_typed = form.text(o, "mass_typed");
  record.start_time = form.text(o, "start_time");
  *sample = std::move(record);
  return LineKind::stored_sample;
}
}  // namespace

// One parser for every line: it keeps its buffers from one line to the next.
class JournalReader::Parser {
 public:
  simdjson::dom::parser json;
};

std::string journal_path(const std::string& collection_path) {
  return collection_path + ".jsonl";
}

JournalReader::JournalReader(std::string path)
    : path_(std::move(path)), parser_(std::make_unique<Parser>()) {}

JournalReader::JournalReader(JournalReader&& other) noexcept
    : path_(std::move(other.path_)),
      fd_(std::exchange(other.fd_, -1)),
      text_(std::move(other.text_)),
      lines_(std::move(other.lines_)),
      parser_(std::move(other.parser_)),
      stored_(std::move(other.stored_)),
      issues_(std::move(other.issues_)),
      last_found_line_(other.last_found_line_) {}

JournalReader& JournalReader::operator=(JournalReader&& other) noexcept {
  if (this == &other) return *this;
  if (fd_ >= 0) ::close(fd_);
  path_ = std::move(other.path_);
  fd_ = std::exchange(other.fd_, -1);
  text_ = std::move(other.text_);
  lines_ = std::move(other.lines_);
  parser_ = std::move(other.parser_);
  stored_ = std::move(other.stored_);
  issues_ = std::move(other.issues_);
  last_found_line_ = other.last_found_line_;
  return *this;
}

JournalReader::~JournalReader() {
  if (fd_ >= 0) ::close(fd_);
}

std::optional<JournalReader> JournalReader::open(const std::string& collection_path) {
  JournalReader reader(journal_path(collection_path));
  if (::access(reader.path_.c_str(), F_OK) != 0 && errno == ENOENT) return std::nullopt;
  reader.fd_ = open_regular_file(reader.path_);
  reader.lines_ = std::make_unique<BoundedLines>(reader.fd_, reader.path_, kLineLimit);
  return reader;
}

JournalReader JournalReader::from_text(std::string text, std::string label) {
  JournalReader reader(std::move(label));
  reader.text_ = std::move(text);
  reader.lines_ = std::make_unique<BoundedLines>(reader.text_, kLineLimit);
  return reader;
}

// A line of the record looked for (none: to the end) is converted from the one parse that
// read it; every other stored Sample's line is indexed by its AMO line, so that it is read
// again only when its record comes later.
std::optional<JournalRecord> JournalReader::read_on(const std::string* amo_line) {
  const std::string limit = std::to_string(kLineLimit);
  for (BoundedLines::Line line; lines_->next(line);) {
    if (line.too_long) {
      issues_.push_back({line.number, "a line of more than " + limit + " bytes (not read)"});
      continue;
    }
    if (line.text.empty()) continue;
    element root;
    if (parser_->json.parse(line.text.data(), line.text.size()).get(root) != simdjson::SUCCESS) {
      issues_.push_back({line.number, line.ended ? "not JSON (ignored)"
                                                 : "the journal ends in the middle of a line "
                                                   "that is not whole JSON (ignored)"});
      continue;
    }
    LineForm form;
    std::string first_line;
    if (read_line(form, root, first_line, nullptr) != LineKind::stored_sample) {
      if (!form.good()) issues_.push_back({line.number, form_issue(form)});
      continue;
    }
    if (amo_line == nullptr || first_line != *amo_line) {
      stored_[first_line].push_back({line.number, line.offset, line.length});
      continue;
    }
    JournalRecord record;
    if (read_line(form, root, first_line, &record) == LineKind::stored_sample) {
      last_found_line_ = record.line = line.number;
      return record;
    }
    issues_.push_back({line.number, form_issue(form)});
  }
  return std::nullopt;
}

void JournalReader::read_to_end() {
  read_on(nullptr);
}

std::optional<JournalRecord> JournalReader::find(const std::string& amo_line) {
  const auto found = stored_.find(amo_line);
  if (found == stored_.end()) return read_on(&amo_line);
  std::vector<Entry>& entries = found->second;
  auto entry = std::upper_bound(entries.begin(), entries.end(), last_found_line_,
                                [](int line, const Entry& e) { return line < e.line; });
  for (; entry != entries.end(); ++entry) {
    if (entry->damaged) continue;
    std::string bytes;
    if (fd_ >= 0) {
      bytes.resize(entry->length);
      std::size_t done = 0;
      while (done < bytes.size()) {
        const ssize_t got = ::pread(fd_, bytes.data() + done, bytes.size() - done,
                                    static_cast<off_t>(entry->offset + done));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) throw file_error(errno, path_);
        if (got == 0) break;
        done += static_cast<std::size_t>(got);
      }
      bytes.resize(done);
    } else {
      bytes = text_.substr(entry->offset, entry->length);
    }
    element root;
    LineForm form;
    std::string first_line;
    JournalRecord record;
    const bool parsed = parser_->json.parse(bytes).get(root) == simdjson::SUCCESS;
    if (parsed && read_line(form, root, first_line, &record) == LineKind::stored_sample &&
        first_line == amo_line) {
      last_found_line_ = record.line = entry->line;
      return record;
    }
    entry->damaged = true;
    issues_.push_back({entry->line, form.good() ? "changed while the journal was read (ignored)"
                                                : form_issue(form)});
  }
  return read_on(&amo_line);
}
