// Reading the text of a bench file: sections, keys and values, each checked as it comes,
// with the line of the first mistake.
#include <charconv>
#include <cmath>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/program_exit.h"
#include "instrument/sim/bench_config.h"
#include "instrument/sim/bench_keys.h"

namespace {

using namespace bench_keys;

// A key or value in quotes, for messages.
std::string quoted(std::string_view text) {
  std::string result = "'";
  result += text;
  result += '\'';
  return result;
}

// The result is a view into the argument, valid only as long as that text is. Blank text gives an
// empty view. A carriage return is not trimmed; parse takes it off first.
std::string_view trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

// A comment starts with '#' or ';' at the start of the text or after a blank.
std::string_view without_comment(std::string_view text) {
  // The blank is required so that a mark inside a value survives: "a#b" stays whole, while "0.1 #
  // grams" is cut to "0.1 ". Position 0 counts too, so "key=#note" is left with no value.
  for (std::size_t i = 0; i < text.size(); ++i) {
    if ((text[i] == '#' || text[i] == ';') &&
        (i == 0 || text[i - 1] == ' ' || text[i - 1] == '\t')) {
      return text.substr(0, i);
    }
  }
  return text;
}

// Holds the state of one pass over one text. Number and switch settings go into config_ as they
// are read; a sample or holder is gathered in parameters_ and copied to config_ only when its
// section ends, since its checks need all its keys. Nothing resets config_ or sections_seen_, so
// each text needs a parser of its own.
class BenchParser {
 public:
  explicit BenchParser(std::string source_name) : source_name_(std::move(source_name)) {}

  BenchConfig parse(const std::string& text) {
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
      ++number;
      // getline removes only the line feed. With CRLF line ends the carriage return would
      // otherwise stay on the value, and "0.1\r" would be refused as a number.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      read_line(number, line);
    }
    // No header follows the last section, so it is checked and filed here. The empty holders come
    // after it, because that last section may be the [holder N] one of them refers to.
    finish_section();
    check_empty_holders();
    return config_;
  }

 private:
  enum class Section { none, bench, magnet, field_converter, pickup, sample, holder };

  // Every mistake ends the parse by this exception, so the caller gets a complete configuration or
  // none.
  [[noreturn]] void fail(int line, const std::string& what) const {
    throw FileError{"Bench file " + source_name_ + ", line " + std::to_string(line) + ": " + what};
  }

  void read_line(int number, std::string_view line) {
    const std::string_view text = trim(line);
    if (text.empty() || text.front() == '#' || text.front() == ';') return;
    if (text.front() == '[') {
      start_section(number, text);
      return;
    }
    // The first '=' divides the line; any later one belongs to the value.
    const auto equals = text.find('=');
    if (equals == std::string_view::npos) fail(number, "expected 'key = value' or a [section]");
    const std::string_view key = trim(text.substr(0, equals));
    const std::string_view value = trim(without_comment(text.substr(equals + 1)));
    if (key.empty()) fail(number, "a value without a key");
    if (value.empty()) fail(number, quoted(key) + " has no value");
    if (section_ == Section::none) fail(number, quoted(key) + " before any [section]");
    // The key is copied because the view points into the line buffer, which the next getline
    // overwrites. The line number stored with it lets finish_section point at this key later. A
    // repeated key is refused before its value is looked at.
    if (!given_.emplace(std::string(key), number).second) {
      fail(number, quoted(key) + " given twice in " + title_);
    }
    set(number, key, value);
  }

  void start_section(int number, std::string_view text) {
    // Must come before title_, given_ and parameters_ are replaced below: the checks of the
    // section just ended read them, and its messages name its title.
    finish_section();
    const auto close = text.find(']');
    if (close == std::string_view::npos) fail(number, "a section header without ']'");
    if (!trim(without_comment(text.substr(close + 1))).empty()) {
      fail(number, "text after the section header");
    }
    // The text starts with '[', so close is at least 1. For "[ sample  ABC 1 ]" the inside is
    // "sample  ABC 1", the type "sample" and the argument "ABC 1": only the first run of blanks
    // separates, and a name may contain more.
    const std::string_view inside = trim(text.substr(1, close - 1));
    const auto blank = inside.find_first_of(" \t");
    const std::string_view type = inside.substr(0, blank);
    const std::string_view argument =
        blank == std::string_view::npos ? std::string_view{} : trim(inside.substr(blank));
    title_ = std::string("[").append(inside).append("]");
    section_line_ = number;
    given_.clear();
    // Back to defaults, so that nothing set for the previous sample carries over to this one.
    parameters_ = SampleParameters{};
    kind_given_ = false;
    // Only samples and holders take an argument; "[magnet 2]" is refused as an unknown section.
    if (type == "sample" || type == "holder") {
      if (argument.empty()) fail(number, title_ + " needs a name");
    } else if (!argument.empty()) {
      fail(number, "unknown section " + title_);
    }
    if (type == "bench") {
      section_ = Section::bench;
    } else if (type == "magnet") {
      section_ = Section::magnet;
    } else if (type == "field_converter") {
      section_ = Section::field_converter;
    } else if (type == "pickup") {
      section_ = Section::pickup;
    } else if (type == "sample") {
      section_ = Section::sample;
      // "*" is kept as it stands because finish_section recognises the default sample by it.
      sample_name_ = argument == "*" ? std::string("*") : bench_sample_name(argument);
    } else if (type == "holder") {
      section_ = Section::holder;
      holder_ = parse_integer(number, "holder", argument, 1, 9);
    } else {
      fail(number, "unknown section " + title_);
    }
    // Built from the parsed name or number and not from the header's text, so "[holder 3]" and
    // "[holder 03]" count as the same section. The plain sections use their type, so their keys
    // cannot be spread over two headers.
    const std::string identity = section_ == Section::sample   ? "sample " + sample_name_
                                 : section_ == Section::holder ? "holder " + std::to_string(holder_)
                                                               : std::string(type);
    if (!sections_seen_.insert(identity).second) fail(number, title_ + " appears twice");
  }

  // Words such as on, off, yes and no are handled here; whatever is left goes to the section's
  // number table, and a key that is not there either is an error.
  void set(int number, std::string_view key, std::string_view value) {
    switch (section_) {
      case Section::bench:
        if (key == "seed") {
          config_.seed = parse_seed(number, value);
        } else if (key == "default_holder") {
          // 0 is allowed here, unlike in a [holder N] header, because it stands for no holder.
          config_.default_holder = parse_integer(number, key, value, 0, 9);
        } else if (key == "calibrator") {
          if (value != "ferrous_sulphate" && value != "none") {
            fail(number, "calibrator must be ferrous_sulphate or none");
          }
          config_.calibrator.present = value == "ferrous_sulphate";
        } else if (!set_number(number, key, value, calibrator_keys, config_.calibrator)) {
          unknown_key(number, key);
        }
        return;
      case Section::magnet:
        if (key == "supply") {
          if (value != "on" && value != "off") fail(number, "supply must be on or off");
          config_.magnet.supply_on = value == "on";
        } else if (!set_number(number, key, value, magnet_keys, config_.magnet)) {
          unknown_key(number, key);
        }
        return;
      case Section::field_converter:
        if (!set_number(number, key, value, field_converter_keys, config_.field_converter)) {
          unknown_key(number, key);
        }
        return;
      case Section::pickup:
        if (key == "clip_always") {
          if (value != "yes" && value != "no") fail(number, "clip_always must be yes or no");
          config_.pickup.clip_always = value == "yes";
        } else if (!set_number(number, key, value, pickup_keys, config_.pickup)) {
          unknown_key(number, key);
        }
        return;
      case Section::sample:
      case Section::holder:
        set_sample_key(number, key, value);
        return;
      // Not reached: read_line refuses a key before any section.
      case Section::none:
        return;
    }
  }

  // Takes any sample key whatever the kind, since the kind line may come after the others. Whether
  // the key suits the kind is settled in finish_section.
  void set_sample_key(int number, std::string_view key, std::string_view value) {
    if (key == "kind") {
      bool known = false;
      for (const KindKeys& kind : kind_keys()) {
        if (value == kind_name(kind.kind)) {
          parameters_.kind = kind.kind;
          known = true;
        }
      }
      if (!known) {
        fail(number, "kind must be paramagnet, diamagnet, ferromagnet or empty_holder");
      }
      kind_given_ = true;
    } else if (key == "holder") {
      parameters_.holder_number = parse_integer(number, key, value, 1, 9);
    } else if (!set_number(number, key, value, sample_keys, parameters_)) {
      unknown_key(number, key);
    }
  }

  // Checks the finished sample or holder section and files it.
  void finish_section() {
    // The other sections have nothing left to check. This is also the path at the first header,
    // when no section is open.
    if (section_ != Section::sample && section_ != Section::holder) {
      section_ = Section::none;
      return;
    }
    if (!kind_given_) fail(section_line_, title_ + " needs a kind");
    const std::string kind = kind_name(parameters_.kind);
    // The kind key is certain to be in given_ here, because kind_given_ was tested above.
    if (section_ == Section::holder && parameters_.kind == SampleParameters::Kind::empty_holder) {
      fail(given_.at("kind"), "a holder cannot be of kind empty_holder");
    }
    for (const KindKeys& keys : kind_keys()) {
      if (keys.kind != parameters_.kind) continue;
      // A missing key has no line of its own, so the message gives the header's line; a key that
      // does not apply is reported at its own line below.
      for (const std::string_view required : keys.required) {
        if (!given_.contains(std::string(required))) {
          fail(section_line_, title_ + " needs " + quoted(required) + " for a " + kind);
        }
      }
      for (const auto& [key, line] : given_) {
        // The name is passed in: clang 14 cannot capture a structured binding.
        const auto takes = [](const std::vector<std::string_view>& list, std::string_view name) {
          for (const std::string_view k : list) {
            if (k == name) return true;
          }
          return false;
        };
        // The key "holder" is in the list of empty_holder alone, so giving it to a ferromagnet,
        // for example, fails here.
        if (key != "kind" && !takes(keys.required, key) && !takes(keys.optional, key)) {
          fail(line, quoted(key) + " does not apply to a " + kind);
        }
      }
    }
    // These sign checks rely on the loop above: both kinds require the susceptibility, so it has
    // an entry in given_ and at() finds it. A value of 0 is refused for either kind.
    if (parameters_.kind == SampleParameters::Kind::paramagnet &&
        !(parameters_.susceptibility_m3_per_kg > 0)) {
      fail(given_.at("susceptibility_m3_per_kg"), "a paramagnet's susceptibility must be above 0");
    }
    if (parameters_.kind == SampleParameters::Kind::diamagnet &&
        !(parameters_.susceptibility_m3_per_kg < 0)) {
      fail(given_.at("susceptibility_m3_per_kg"), "a diamagnet's susceptibility must be below 0");
    }
    if (section_ == Section::holder) {
      config_.holders[holder_] = parameters_;
    } else if (sample_name_ == "*") {
      config_.default_sample = parameters_;
    } else {
      config_.samples[sample_name_] = parameters_;
    }
    // Only noted for now, as the holder's section may come later in the text. The number is from 1
    // to 9, because this kind requires the holder key and set_sample_key checks its range.
    if (parameters_.kind == SampleParameters::Kind::empty_holder) {
      empty_holders_.push_back({section_line_, parameters_.holder_number});
    }
    section_ = Section::none;
  }

  // Runs once all sections are filed, so samples and holders may stand in any order. The message
  // gives the line of the sample's header.
  void check_empty_holders() const {
    for (const auto& [line, holder] : empty_holders_) {
      if (!config_.holders[holder]) {
        fail(line, "empty holder " + std::to_string(holder) + " has no [holder " +
                       std::to_string(holder) + "] section");
      }
    }
  }

  [[noreturn]] void unknown_key(int number, std::string_view key) const {
    fail(number, "unknown key " + quoted(key) + " in " + title_);
  }

  // Returns false when the table lacks the key, leaving the message to the caller; a bad value
  // throws instead. Table and record share the Record type, so a table cannot be used on the wrong
  // record.
  template <class Record, std::size_t N>
  bool set_number(int number, std::string_view key, std::string_view value,
                  const NumberKey<Record> (&keys)[N], Record& record) const {
    for (const NumberKey<Record>& entry : keys) {
      if (entry.name != key) continue;
      record.*entry.field = parse_number(number, key, value, entry.bound);
      return true;
    }
    return false;
  }

  double parse_number(int number, std::string_view key, std::string_view value, Bound bound) const {
    std::string_view digits = value;
    // from_chars does not accept a leading plus sign.
    if (digits.starts_with('+')) digits.remove_prefix(1);
    double result = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), result);
    // from_chars stops at the first character it cannot use, so the end is compared to refuse
    // "12mm". It also reads "inf" and "nan", which the finiteness test turns away.
    if (error != std::errc() || end != digits.data() + digits.size() || !std::isfinite(result)) {
      fail(number, quoted(key) + " needs a number, not " + quoted(value));
    }
    if (bound == Bound::positive && !(result > 0)) {
      fail(number, quoted(key) + " must be above 0");
    }
    if (bound == Bound::non_negative && result < 0) {
      fail(number, quoted(key) + " must not be negative");
    }
    return result;
  }

  // Both limits are included. No plus sign is taken, and "3.5" fails because reading stops at the
  // point.
  int parse_integer(int number, std::string_view key, std::string_view value, int low,
                    int high) const {
    int result = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), result);
    if (error != std::errc() || end != value.data() + value.size() || result < low ||
        result > high) {
      fail(number, quoted(key) + " must be a whole number from " + std::to_string(low) + " to " +
                       std::to_string(high));
    }
    return result;
  }

  std::uint64_t parse_seed(int number, std::string_view value) const {
    std::uint64_t result = 0;
    // Into an unsigned type from_chars takes no minus sign, so "-1" is an error and does not wrap
    // round. A number beyond 64 bits is refused too.
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), result);
    if (error != std::errc() || end != value.data() + value.size()) {
      fail(number, "'seed' must be a whole number of 0 or more");
    }
    return result;
  }

  std::string source_name_;
  // Starts with the defaults of BenchConfig, which stand for every key the text leaves out.
  BenchConfig config_;
  Section section_ = Section::none;
  std::string title_;
  // The header's line, for mistakes that belong to the section as a whole.
  int section_line_ = 0;
  std::map<std::string, int> given_;  // keys of the present section, with their lines
  // Kept for the whole text, while given_ is emptied at each header.
  std::set<std::string> sections_seen_;
  std::string sample_name_;
  int holder_ = 0;
  // The sample or holder being read; its fields count only once finish_section has accepted them.
  SampleParameters parameters_;
  bool kind_given_ = false;
  std::vector<std::pair<int, int>> empty_holders_;  // section line, holder number
};

}  // namespace

// A new parser for each call, so no setting from one text reaches another. Empty text is valid and
// gives the defaults.
BenchConfig parse_bench_text(const std::string& text, const std::string& source_name) {
  return BenchParser(source_name).parse(text);
}
