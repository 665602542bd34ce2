/*
 * Turns the text behind an ItemReader into one CollectionLine per call: the tag is read first and
 * decides which items follow. Each item is stored with what ended it, and that record later
 * decides whether another item may be read, whether a remainder is collected and whether the line
 * counts as clean.
 */
#include "runcontrol/collection_reader.h"

#include "runcontrol/upper_case.h"

namespace {
constexpr const char* kSampleTag = "AMO";
constexpr const char* kRemanenceTag = "REM";
constexpr const char* kHysteresisTag = "HIS";
constexpr int kPointValues = 4;  // H, dH, M, dM

// Whether another item follows on the same line.
bool continues_line(ItemEnd end) {
  return end == ItemEnd::comma || end == ItemEnd::other;
}

bool ends_line(ItemEnd end) {
  return end == ItemEnd::line_end || end == ItemEnd::file_end;
}

// With no items read, the tag itself is the last thing on the line.
ItemEnd last_end(const CollectionLine& line) {
  return line.items.empty() ? line.tag_end : line.items.back().end;
}
}  // namespace

bool CollectionLine::ended_cleanly() const {
  if (kind == CollectionTag::other) return false;
  // The line-end test is needed beside left_over: "REM,1,2,3,4," leaves nothing over, yet its last
  // item ended in a comma.
  if (!all_items || !left_over.empty() || !ends_line(last_end(*this))) return false;
  if (!items.empty() && tag_end != ItemEnd::comma) return false;
  for (std::size_t i = 0; i + 1 < items.size(); ++i)
    if (items[i].end != ItemEnd::comma) return false;
  return true;
}

CollectionReader::CollectionReader(ItemReader& reader, Mode mode) : reader_(reader), mode_(mode) {}

bool CollectionReader::can_read_item(const CollectionLine& line) const {
  // No check here, so a missing item is taken from the next line or ItemReader throws at the end
  // of the file.
  if (mode_ == Mode::item_rules) return true;
  return line.all_items && continues_line(last_end(line)) && !reader_.at_end();
}

std::string CollectionReader::read_text_item(CollectionLine& line) {
  if (!can_read_item(line)) {
    line.all_items = false;
    return {};
  }
  std::string text = reader_.read_text();
  line.items.push_back({text, reader_.last_item_end()});
  return text;
}

float CollectionReader::read_number_item(CollectionLine& line) {
  if (!can_read_item(line)) {
    // Later items of the line are refused too, since last_end no longer changes: "REM,1,2" gives
    // values 1, 2, 0, 0.
    line.all_items = false;
    return 0;
  }
  const float value = reader_.read_number();
  line.items.push_back({reader_.last_item_text(), reader_.last_item_end()});
  return value;
}

void CollectionReader::read_left_over(CollectionLine& line) {
  // After a line end the reader already stands on the next line, which read_rest_of_line would
  // swallow.
  if (continues_line(last_end(line)) && !reader_.at_end())
    line.left_over = reader_.read_rest_of_line();
}

CollectionLine CollectionReader::read_line() {
  CollectionLine line;
  // Taken before the tag is read, because reading it may move past the line end.
  line.line = reader_.line_number();
  if (mode_ == Mode::line_by_line && reader_.at_end()) return line;
  line.tag = upper_case(reader_.read_text());
  line.tag_end = reader_.last_item_end();

  if (line.tag == kSampleTag) {
    line.kind = CollectionTag::sample;
    line.name = read_text_item(line);
    line.mass = read_number_item(line);
    line.date = read_text_item(line);
  } else if (line.tag == kRemanenceTag || line.tag == kHysteresisTag) {
    line.kind = line.tag == kRemanenceTag ? CollectionTag::remanence : CollectionTag::hysteresis;
    for (int i = 0; i < kPointValues; ++i) line.values[i] = read_number_item(line);
  } else if (line.tag.empty()) {
    line.kind = CollectionTag::empty;
  } else {
    line.kind = CollectionTag::other;
    // By the item rules the rest of the line follows the tag, even when that is the whole
    // next line; line by line only what stands on the tag's own line.
    if (mode_ == Mode::item_rules) {
      // Throws when the tag was the last thing in the file.
      line.left_over = reader_.read_rest_of_line();
      return line;
    }
  }
  if (mode_ == Mode::line_by_line) read_left_over(line);
  return line;
}
