/*
 * Checks the reading of Collection text on two levels: an ItemReader takes single items and
 * remembers the text and the end of the last one, and a CollectionReader on top of it groups them
 * into tagged lines. It works in two modes: item_rules takes missing items from the following
 * line, while line_by_line stays within the line and marks it as incomplete. The tests compare
 * both modes on well-formed, uneven and cut-off text.
 */
#include "runcontrol/collection_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/program_exit.h"
#include "holder_records.h"
#include "scratch_directory.h"

namespace {
// An exception from read_line passes through to the caller, which the test of the cut-off file
// relies on.
std::vector<CollectionLine> all_lines(const std::string& contents, CollectionReader::Mode mode) {
  ItemReader items(contents);
  CollectionReader reader(items, mode);
  std::vector<CollectionLine> lines;
  while (!reader.at_end()) lines.push_back(reader.read_line());
  return lines;
}

TEST(ItemReaderEnds, EachItemSaysWhatEndedItAndKeepsItsText) {
  ItemReader reader("\"A\",1 2,\"q\"x\r\n-3\r\n4");
  reader.read_text();
  // Each read replaces what is known of the last item, so its end must be asked for before the
  // next read.
  EXPECT_EQ(reader.last_item_end(), ItemEnd::comma);
  EXPECT_EQ(reader.read_number(), 1.0f);
  EXPECT_EQ(reader.last_item_end(), ItemEnd::other);  // a blank, then "2" on the same line
  EXPECT_EQ(reader.read_number(), 2.0f);
  EXPECT_EQ(reader.read_text(), "q");
  EXPECT_EQ(reader.last_item_end(), ItemEnd::other);  // text after the closing quote
  EXPECT_EQ(reader.read_text(), "x");
  EXPECT_EQ(reader.last_item_end(), ItemEnd::line_end);
  EXPECT_EQ(reader.read_number(), -3.0f);
  EXPECT_EQ(reader.last_item_text(), "-3");
  EXPECT_EQ(reader.line_number(), 3);
  EXPECT_EQ(reader.read_number(), 4.0f);
  EXPECT_EQ(reader.last_item_end(), ItemEnd::file_end);
}

TEST(CollectionReader, ReadsOurOwnRecordsWithTheirLinesInBothModes) {
  ScratchDirectory dir;
  append_holder("P.VSM", "PORTA 1", 0.5f, 3);
  const std::string contents = ScratchDirectory::read("P.VSM");
  for (const auto mode :
       {CollectionReader::Mode::item_rules, CollectionReader::Mode::line_by_line}) {
    const auto lines = all_lines(contents, mode);
    // One AMO line, then for three steps 2 + 1 + 2 REM and 2 + 2 + 2 HIS lines.
    ASSERT_EQ(lines.size(), 1u + 5 + 6);
    EXPECT_EQ(lines[0].kind, CollectionTag::sample);
    EXPECT_EQ(lines[0].name, "PORTA 1");
    EXPECT_EQ(lines[0].mass, 0.5f);
    EXPECT_EQ(lines[0].date, "05/03/1996");
    EXPECT_EQ(lines[1].kind, CollectionTag::remanence);
    EXPECT_EQ(lines[6].kind, CollectionTag::hysteresis);
    EXPECT_EQ(lines[6].line, 7);
    EXPECT_EQ(lines[6].values, (std::array<float, 4>{10, 0.01f, 101, 0.02f}));
    // The items do not include the tag, so items[2] is the text behind values[2].
    EXPECT_EQ(lines[6].items[2].text, "101");
    for (std::size_t i = 0; i < lines.size(); ++i) {
      EXPECT_EQ(lines[i].line, static_cast<int>(i) + 1);
      EXPECT_TRUE(lines[i].ended_cleanly()) << lines[i].line;
    }
  }
}

// The two modes differ only where a line lacks items or has too many.
TEST(CollectionReader, ItemRulesReadOnAcrossLinesWhereLineByLineStops) {
  const std::string contents =
      "\"HIS\",1,2\r\n"        // two numbers short
      "\"REM\",5,6,7,8,9\r\n"  // one too many
      "\"XYZ\"\r\n"            // another tag alone on its line
      "\"AMO\",\"S\",.5,\"d\"\r\n";
  const auto by_rules = all_lines(contents, CollectionReader::Mode::item_rules);
  // HIS takes "REM" (0) and 5 from the next line; then "6" is a tag whose rest of line is
  // read; "8" likewise; and so on, as the holder-file reader always read such a file.
  ASSERT_GE(by_rules.size(), 2u);
  EXPECT_EQ(by_rules[0].values, (std::array<float, 4>{1, 2, 0, 5}));
  EXPECT_EQ(by_rules[1].tag, "6");

  const auto by_lines = all_lines(contents, CollectionReader::Mode::line_by_line);
  ASSERT_EQ(by_lines.size(), 4u);
  EXPECT_FALSE(by_lines[0].all_items);
  // Only the items that were found are kept; the line's end stops the search for the other two.
  EXPECT_EQ(by_lines[0].items.size(), 2u);
  EXPECT_FALSE(by_lines[0].ended_cleanly());
  EXPECT_TRUE(by_lines[1].all_items);
  // The fifth number does not spoil the four before it; it is kept as text and makes the line
  // unclean.
  EXPECT_EQ(by_lines[1].left_over, "9");
  EXPECT_FALSE(by_lines[1].ended_cleanly());
  EXPECT_EQ(by_lines[2].kind, CollectionTag::other);
  // A tag of no known kind is no error in itself, and here nothing follows it.
  EXPECT_EQ(by_lines[2].left_over, "");
  EXPECT_EQ(by_lines[3].kind, CollectionTag::sample);
  EXPECT_EQ(by_lines[3].line, 4);
  EXPECT_TRUE(by_lines[3].ended_cleanly());
}

TEST(CollectionReader, LineNumbersOverEveryKindOfLineEnd) {
  const auto lines =
      all_lines("\"X\"\r\n\"Y\"\n\r\n\"Z\"\r\"W\"", CollectionReader::Mode::line_by_line);
  // CR LF, LF, an empty line with CR LF, a lone CR and the end of the file make five lines. The
  // empty one is returned too, so the numbers stay in step with the file.
  ASSERT_EQ(lines.size(), 5u);
  for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i].line, static_cast<int>(i) + 1);
  EXPECT_EQ(lines[2].kind, CollectionTag::empty);
}

TEST(CollectionReader, AFileEndingInsideALine) {
  const std::string contents = "\"AMO\",\"S\",.5";
  // An AMO line needs a third item, the date, and under the item rules the search for it runs past
  // the end of the file.
  EXPECT_THROW(all_lines(contents, CollectionReader::Mode::item_rules), FileError);
  const auto lines = all_lines(contents, CollectionReader::Mode::line_by_line);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_FALSE(lines[0].all_items);
  // The name and the mass; the missing date is simply not there.
  EXPECT_EQ(lines[0].items.size(), 2u);
  EXPECT_EQ(lines[0].items[1].end, ItemEnd::file_end);
}
}  // namespace
