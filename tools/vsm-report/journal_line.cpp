#include "vsm-report/journal_line.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <initializer_list>
#include <map>
#include <nlohmann/json.hpp>
#include <tuple>
#include <utility>
#include <vector>

namespace {
using nlohmann::json;

// The table bounds of the data model: Segments 1 to 5, points 0 to 20.
constexpr int kLastSegment = 5;
constexpr int kLastIndex = 20;

std::string quoted(std::string_view text) {
  return '"' + std::string(text) + '"';
}

// The member of an object, or none; an object's first member of that name counts.
const json* member_of(const json& o, const char* name) {
  const auto found = o.find(name);
  return found == o.end() ? nullptr : &*found;
}

// Reads the members of one line in the documented form; the first member that is not in
// it is kept in problem, and every later read gives none.
class LineForm {
 public:
  bool good() const { return problem.empty(); }

  const json* member(const json& o, const char* name, const char* where) {
    if (!good()) return nullptr;
    const json* value = member_of(o, name);
    if (value == nullptr) fail(std::string("no ") + quoted(name) + where);
    return value;
  }

  // A number in the single-precision range; none when absent (with absent_ok) or null.
  std::optional<double> number(const json& o, const char* name, const char* where = "",
                               bool absent_ok = false, bool null_ok = false) {
    const auto value = any_number(o, name, where, absent_ok, null_ok);
    if (value && std::fabs(*value) > FLT_MAX) {
      fail(quoted(name) + where + " is beyond the single-precision range");
      return std::nullopt;
    }
    return value;
  }

  // Any number JSON holds (a double), before a range is checked.
  std::optional<double> any_number(const json& o, const char* name, const char* where,
                                   bool absent_ok = false, bool null_ok = false) {
    if (!good()) return std::nullopt;
    const json* value = member_of(o, name);
    if (value == nullptr) {
      if (!absent_ok) fail(std::string("no ") + quoted(name) + where);
      return std::nullopt;
    }
    if (null_ok && value->is_null()) return std::nullopt;
    if (!value->is_number()) {
      fail(quoted(name) + where + " is not a number");
      return std::nullopt;
    }
    return value->get<double>();
  }

  // An error or a spread: a number not below 0.
  std::optional<double> error(const json& o, const char* name, const char* where = "",
                              bool null_ok = false) {
    const auto value = number(o, name, where, false, null_ok);
    if (value && *value < 0) {
      fail(quoted(name) + where + " is negative");
      return std::nullopt;
    }
    return value;
  }

  // A whole number from low to high.
  std::optional<int> whole(const json& o, const char* name, int low, int high, const char* where) {
    const auto value = any_number(o, name, where);
    if (!value) return std::nullopt;
    if (*value != std::floor(*value) || *value < low || *value > high) {
      fail(quoted(name) + where + " is not a whole number from " + std::to_string(low) + " to " +
           std::to_string(high));
      return std::nullopt;
    }
    return static_cast<int>(*value);
  }

  std::string text(const json& o, const char* name) {
    const json* value = good() ? member_of(o, name) : nullptr;
    return value != nullptr && value->is_string() ? value->get<std::string>() : std::string{};
  }

  void fail(std::string message) {
    if (good()) problem = std::move(message);
  }

  std::string problem;
};

void points_of(LineForm& form, const json& list, const char* where,
               std::vector<JournalRecordPoint>& points) {
  if (!list.is_array()) {
    form.fail(std::string("the list") + where + " is not a list");
    return;
  }
  for (const json& o : list) {
    if (!o.is_object()) {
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
void measured_of(LineForm& form, const json& list,
                 std::map<std::tuple<char, int, int>, MeasuredError>& measured) {
  if (!list.is_array()) {
    form.fail("\"points\" is not a list");
    return;
  }
  constexpr const char* kWhere = " of a measured point";
  for (const json& o : list) {
    if (!o.is_object()) {
      form.fail("a measured point is not an object");
      return;
    }
    const std::string curve = form.text(o, "curve");
    const bool whole = (curve == "HIS" || curve == "REM") && o.contains("segment") &&
                       o.contains("index") && o.contains("moment_error_uam2") &&
                       o.contains("field_spread_mt");
    if (!whole) continue;
    const auto segment = form.whole(o, "segment", 1, kLastSegment, kWhere);
    const auto index = form.whole(o, "index", 0, kLastIndex, kWhere);
    const auto error = form.error(o, "moment_error_uam2", kWhere);
    const auto spread = form.error(o, "field_spread_mt", kWhere);
    if (!form.good()) return;
    measured[{curve[0], *segment, *index}] = {*error, *spread};
  }
}

enum class LineKind { other, stored_sample };

// What one line is, and for a stored Sample the AMO line of its record in first_line.
LineKind line_kind(LineForm& form, const json& o, std::string& first_line) {
  if (!o.is_object()) {
    form.fail("not a JSON object");
    return LineKind::other;
  }
  if (form.text(o, "type") != "sample") return LineKind::other;
  const json* aborted = member_of(o, "aborted");
  const json* collection = member_of(o, "collection");
  if ((aborted != nullptr && aborted->is_boolean() && aborted->get<bool>()) ||
      collection == nullptr || collection->is_null())
    return LineKind::other;  // not stored in a Collection file
  const json* line_text = collection->is_object() ? member_of(*collection, "first_line") : nullptr;
  if (line_text == nullptr || !line_text->is_string()) {
    form.fail("\"collection\" is not an object with a text \"first_line\"");
    return LineKind::other;
  }
  first_line = line_text->get<std::string>();
  return LineKind::stored_sample;
}

// The rest of a stored Sample's line, checked and converted into its record.
std::optional<JournalRecord> record_of(LineForm& form, const json& o) {
  JournalRecord record;
  const auto mass = form.number(o, "mass_g");
  const json* calibration = form.member(o, "calibration", "");
  const json* his = form.member(o, "his", "");
  const json* rem = form.member(o, "rem", "");
  if (form.good() && !calibration->is_object()) form.fail("\"calibration\" is not an object");
  const json& calibration_members = form.good() ? *calibration : json::object();
  // The scale's error is null when the program held no record of its calibration.
  const auto scale =
      form.number(calibration_members, "moment_scale", " of the calibration", true, true);
  const auto scale_error =
      form.good() && calibration_members.contains("moment_scale_error")
          ? form.error(calibration_members, "moment_scale_error", " of the calibration", true)
          : std::nullopt;
  if (form.good()) points_of(form, *his, " of \"his\"", record.his);
  if (form.good()) points_of(form, *rem, " of \"rem\"", record.rem);
  if (const json* points = member_of(o, "points"); form.good() && points != nullptr)
    measured_of(form, *points, record.measured);
  if (!form.good()) return std::nullopt;
  if (scale && scale_error && *scale > 0)
    record.moment_scale_relative_error = *scale_error / *scale;
  if (const json* holder = member_of(o, "holder"); holder != nullptr && holder->is_object()) {
    const json* number = member_of(*holder, "number");
    record.holder_corrected = number != nullptr && number->is_number() && *number != 0;
  }
  record.mass_g = static_cast<float>(*mass);
  record.mass_typed = form.text(o, "mass_typed");
  record.start_time = form.text(o, "start_time");
  return record;
}

// Where an object or list stands in a line, for the members kept of it.
enum class Place {
  line,
  collection,
  calibration,
  point_list,
  point,
  measured_list,
  measured,
  kept
};

// A SAX handler that builds, of one line, only the members read above: a journal line is
// mostly members the report has no use for (a measured point's counts, DAC codes, times).
// The point lists, the bulk of what is kept, are kept only when wanted: always, or once
// the line's first_line is known to be the one looked for.
class KeptMembers {
 public:
  void start(bool lists, const std::string* looked_for) {
    line_ = json();
    stack_.clear();
    skip_depth_ = 0;
    skip_next_ = first_line_next_ = lists_left_out_ = false;
    lists_ = lists;
    looked_for_ = looked_for;
  }
  const json& line() const { return line_; }
  // A point list came before the line's first_line and was not kept.
  bool lists_left_out() const { return lists_left_out_; }

  bool null() { return value(nullptr); }
  bool boolean(bool b) { return value(b); }
  bool number_integer(json::number_integer_t n) { return value(n); }
  bool number_unsigned(json::number_unsigned_t n) { return value(n); }
  // A number beyond a double's range is not a number JSON can hold here.
  bool number_float(json::number_float_t n, const json::string_t&) {
    return std::isfinite(n) && value(n);
  }
  bool string(json::string_t& s) {
    if (first_line_next_ && skip_depth_ == 0 && looked_for_ != nullptr && s == *looked_for_)
      lists_ = true;
    first_line_next_ = false;
    return value(s);
  }
  bool binary(json::binary_t&) { return true; }
  bool start_object(std::size_t) { return open(json::value_t::object); }
  bool start_array(std::size_t) { return open(json::value_t::array); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }
  bool key(json::string_t& name) {
    if (skip_depth_ > 0) return true;
    const Frame& frame = stack_.back();
    const std::optional<Place> place = member_place(frame.place, name);
    if (place && (*place == Place::point_list || *place == Place::measured_list) && !lists_) {
      lists_left_out_ = true;
      skip_next_ = true;
      return true;
    }
    skip_next_ = !place || frame.container->contains(name);
    if (skip_next_) return true;
    next_place_ = *place;
    first_line_next_ = frame.place == Place::collection;
    key_ = std::move(name);
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) {
    return false;
  }

 private:
  struct Frame {
    json* container;
    Place place;
  };

  // Where a member of an object at this place stands; none when it is not read.
  static std::optional<Place> member_place(Place of, std::string_view name) {
    const auto any_of = [&](std::initializer_list<std::string_view> names) {
      return std::find(names.begin(), names.end(), name) != names.end();
    };
    switch (of) {
      case Place::line:
        if (name == "collection") return Place::collection;
        if (name == "calibration") return Place::calibration;
        if (name == "his" || name == "rem") return Place::point_list;
        if (name == "points") return Place::measured_list;
        if (any_of({"type", "aborted", "mass_g", "mass_typed", "start_time", "holder"}))
          return Place::kept;
        return std::nullopt;
      case Place::collection:
        if (name == "first_line") return Place::kept;
        return std::nullopt;
      case Place::calibration:
        if (name == "moment_scale" || name == "moment_scale_error") return Place::kept;
        return std::nullopt;
      case Place::point:
        if (any_of({"segment", "index", "field_mt", "field_spread_mt", "moment_uam2",
                    "moment_error_uam2"}))
          return Place::kept;
        return std::nullopt;
      case Place::measured:
        if (any_of({"curve", "segment", "index", "moment_error_uam2", "field_spread_mt"}))
          return Place::kept;
        return std::nullopt;
      case Place::kept:
      case Place::point_list:
      case Place::measured_list:
        return Place::kept;
    }
    return std::nullopt;
  }

  // Puts a value where it stands: the line itself, the member named last, or the list's
  // next entry.
  json* put(json&& v) {
    if (stack_.empty()) {
      line_ = std::move(v);
      return &line_;
    }
    json& container = *stack_.back().container;
    if (container.is_array()) {
      container.push_back(std::move(v));
      return &container.back();
    }
    return &(container[key_] = std::move(v));
  }

  // Nothing is built of a value passed over.
  template <typename Value>
  bool value(const Value& v) {
    if (skip_depth_ > 0) return true;
    if (std::exchange(skip_next_, false)) return true;
    put(json(v));
    return true;
  }

  bool open(json::value_t type) {
    first_line_next_ = false;
    if (skip_depth_ > 0 || std::exchange(skip_next_, false)) {
      ++skip_depth_;
      return true;
    }
    Place place = Place::kept;
    if (stack_.empty()) {
      if (type != json::value_t::object) {
        // Not a journal line: only its kind is needed.
        line_ = json(type);
        ++skip_depth_;
        return true;
      }
      place = Place::line;
    } else if (const Frame& parent = stack_.back(); parent.container->is_object()) {
      place = next_place_;
    } else if (type == json::value_t::object && parent.place == Place::point_list) {
      place = Place::point;
    } else if (type == json::value_t::object && parent.place == Place::measured_list) {
      place = Place::measured;
    }
    stack_.push_back({put(json(type)), place});
    return true;
  }

  bool close() {
    if (skip_depth_ > 0)
      --skip_depth_;
    else
      stack_.pop_back();
    return true;
  }

  json line_;
  std::vector<Frame> stack_;
  std::string key_;
  Place next_place_ = Place::kept;
  int skip_depth_ = 0;  // of the objects and lists passed over, the current one included
  bool skip_next_ = false;
  bool first_line_next_ = false;
  bool lists_ = false;
  bool lists_left_out_ = false;
  const std::string* looked_for_ = nullptr;
};
}  // namespace

std::string journal_form_issue(const std::string& problem) {
  return "not a journal line of the documented form: " + problem + " (ignored)";
}

class JournalLineReader::Handler : public KeptMembers {
 public:
  // Parses one line; its point lists are kept with lists, or when its first_line is
  // looked_for. False when it is not whole JSON.
  bool parse(std::string_view text, bool lists, const std::string* looked_for = nullptr) {
    start(lists, looked_for);
    return json::sax_parse(text.data(), text.data() + text.size(), this);
  }
};

JournalLineReader::JournalLineReader() : handler_(std::make_unique<Handler>()) {}
JournalLineReader::JournalLineReader(JournalLineReader&&) noexcept = default;
JournalLineReader& JournalLineReader::operator=(JournalLineReader&&) noexcept = default;
JournalLineReader::~JournalLineReader() = default;

JournalLine JournalLineReader::read(std::string_view text, bool every, const std::string* wanted) {
  JournalLine out;
  // The point lists, the bulk of a line, are built at once only when every record is
  // converted; otherwise only once the line is seen to be the record wanted.
  if (!handler_->parse(text, every, wanted)) {
    out.kind = JournalLine::Kind::not_json;
    return out;
  }
  LineForm form;
  if (line_kind(form, handler_->line(), out.first_line) != LineKind::stored_sample) {
    out.kind = form.good() ? JournalLine::Kind::other : JournalLine::Kind::left_out;
    out.problem = std::move(form.problem);
    return out;
  }
  out.kind = JournalLine::Kind::stored_sample;
  if (!every && (wanted == nullptr || out.first_line != *wanted)) return out;
  // A point list before the line's first_line was passed over: the line is read again whole.
  if (handler_->lists_left_out()) handler_->parse(text, true);
  out.converted = true;
  out.record = record_of(form, handler_->line());
  if (!out.record) out.problem = std::move(form.problem);
  return out;
}
