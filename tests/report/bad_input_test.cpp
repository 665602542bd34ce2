// Damaged Collection files: each problem named with its file and line, the other records
// still reported, and no input that makes the reading fail.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "cycle_records.h"
#include "vsm-report/collection_report.h"
#include "vsm-report/csv_export.h"
#include "vsm-report/loop_figures.h"
#include "vsm-report/report_table.h"
#include "vsm-report/svg_plot.h"

namespace {
// With N steps a curve's Segments 1 and 3 have N - 1 points each. Segment 2 has one point in the
// remanence curve and N - 1 in the hysteresis curve, hence 3 + 1 + 3 REM and 3 + 3 + 3 HIS lines.
const std::vector<float> kSteps = {0, 100, 300, 500};  // N = 4: 7 REM and 9 HIS lines

std::string good_record(const std::string& name) {
  return cycle_record(kSteps, {}, name);
}

// The lines of a text, each with its CR LF.
std::vector<std::string> lines_of(const std::string& text) {
  // The text must end in CR LF, as the records do, because each step moves on from the line end it
  // finds. For "ab\r\ncd\r\n" the first end is 2, the piece is 4 characters long and the next
  // search starts at 4.
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find("\r\n", at);
    lines.push_back(text.substr(at, end - at + 2));
    at = end + 2;
  }
  return lines;
}

// Record B between two good ones, with its line `line` (1 = its AMO line) replaced.
std::string with_bad_line(int line, const std::string& replacement) {
  std::vector<std::string> b = lines_of(good_record("B"));
  // The replacement brings its own CR LF, so the lines after it keep their numbers.
  b[static_cast<std::size_t>(line - 1)] = replacement;
  std::string text = good_record("A");
  for (const std::string& l : b) text += l;
  return text + good_record("C");
}

TEST(BadInput, EachProblemIsNamedWithItsLineAndTheOtherRecordsAreReported) {
  constexpr int kRecordLines = 1 + 7 + 9;
  constexpr int kFirstLineOfB = kRecordLines + 1;
  struct Case {
    int line;  // within record B
    std::string replacement;
    std::string message;
  };
  const std::vector<Case> cases = {
      {9, "\"XYZ\",1,2,3,4\r\n", "tag \"XYZ\" where \"AMO\", \"REM\" or \"HIS\" was expected"},
      {9, "\"HIS\",1,2,3\r\n",
       "\"HIS\" line: expected 4 items after the tag (H, dH, M, dM), found 3"},
      {3, "\"REM\",1,2,3,4,5\r\n",
       "\"REM\" line: expected 4 items after the tag (H, dH, M, dM), "
       "found more: \"5\" after the last"},
      {12, "\"HIS\",1,2,1.2.3,4\r\n", "\"HIS\" line: item 3 (M) \"1.2.3\" is not a number"},
      {12, "\"HIS\",1,2,abc,4\r\n", "\"HIS\" line: item 3 (M) \"abc\" is not a number"},
      {12, "\"HIS\",1,2,,4\r\n", "\"HIS\" line: item 3 (M) \"\" is not a number"},
      {12, "\"HIS\",1,2,1e99,4\r\n", "item 3 (M) \"1e99\" is beyond the single-precision range"},
      {12, "\"HIS\",1 2,3,4\r\n", "\"HIS\" line: expected a comma after item 1 (H) \"1\""},
      {1, "\"AMO\",\"B\",x,\"05/03/1996\"\r\n",
       "\"AMO\" line: item 2 (mass) \"x\" is not a number"},
      {1, "\"AMO\",\"B\",.25\r\n",
       "\"AMO\" line: expected 3 items after the tag (name, mass, date), found 2"},
      {10, "\"REM\",1,2,3,4\r\n", "\"REM\" line after the record's \"HIS\" lines"},
      {5, ",1,2,3,4\r\n", "an item where the tag \"AMO\", \"REM\" or \"HIS\" was expected"},
  };
  for (const Case& c : cases) {
    std::vector<ReportIssue> issues;
    const auto records =
        read_collection_text(with_bad_line(c.line, c.replacement), "BAD.VSM", 4, issues);
    // A damaged line must not end or merge records, even when it is B's own AMO line: the name
    // comes before the bad item there, so it is still read.
    ASSERT_EQ(records.size(), 3u) << c.replacement;
    // A and C still have the line counts that 4 steps call for, so they are split by counts; B,
    // with a line unread, must not be split at all.
    EXPECT_EQ(records[0].split, SplitMethod::counts) << c.replacement;
    EXPECT_EQ(records[2].split, SplitMethod::counts) << c.replacement;
    EXPECT_TRUE(loop_figures(records[2]).coercive_field.has_value());
    EXPECT_EQ(records[1].name, "B");
    EXPECT_TRUE(records[1].damaged) << c.replacement;
    EXPECT_EQ(records[1].split, SplitMethod::none) << c.replacement;
    ASSERT_FALSE(issues.empty()) << c.replacement;
    EXPECT_EQ(issues[0].file, "BAD.VSM");
    EXPECT_EQ(issues[0].line, kFirstLineOfB + c.line - 1) << c.replacement;
    // Searched for, not compared whole, since some cases give just a part of the message. Only the
    // first issue is checked; later ones may follow from the same damage.
    EXPECT_NE(issues[0].message.find(c.message), std::string::npos)
        << c.replacement << " gave: " << issues[0].message;
  }
}

TEST(BadInput, ProblemsOutsideARecordAndOfTheFileAsAWhole) {
  struct Case {
    std::string text;
    int records;
    int line;
    std::string message;
  };
  const std::string good = good_record("A");
  // Takes off the CR LF and three more characters, which leaves the last HIS line short of its
  // fourth item.
  const std::string cut_short = good.substr(0, good.size() - 5);  // inside the last line
  const std::string no_line_end = good.substr(0, good.size() - 2);
  const std::vector<Case> cases = {
      {"\"HIS\",1,2,3,4\r\n" + good, 1, 1, "\"HIS\" line before the first \"AMO\" line"},
      {"\"AMO\",\"E\",1,\"01/01/2000\"\r\n" + good, 2, 1,
       "record \"E\" has no \"REM\" or \"HIS\" lines"},
      {good + "\"AMO\",\"E\",1,\"01/01/2000\"\r\n", 2, 18, "has no \"REM\" or \"HIS\" lines"},
      {cut_short, 1, 17, "found 3 (the file ends there)"},
      {no_line_end, 1, 17, "the file ends without a line end: the line may be cut short"},
      {good + "\r\n" + good, 2, 18, "empty line: a Collection file has none (ignored)"},
  };
  for (const Case& c : cases) {
    std::vector<ReportIssue> issues;
    const auto records = read_collection_text(c.text, "F.VSM", 4, issues);
    EXPECT_EQ(records.size(), static_cast<std::size_t>(c.records)) << c.message;
    ASSERT_FALSE(issues.empty()) << c.message;
    EXPECT_EQ(issues[0].line, c.line) << c.message;
    EXPECT_NE(issues[0].message.find(c.message), std::string::npos) << issues[0].message;
  }
  // An empty line between records harms neither.
  std::vector<ReportIssue> issues;
  const auto records = read_collection_text(good + "\r\n" + good, "F.VSM", 4, issues);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[1].split, SplitMethod::counts);
}

TEST(BadInput, AFileThatCannotBeReadIsOneIssue) {
  std::vector<ReportIssue> issues;
  EXPECT_TRUE(read_collection("/nonexistent/NADA.VSM", 4, issues).empty());
  ASSERT_EQ(issues.size(), 1u);
  // The problem belongs to the file and not to a line, so the text has no line number between path
  // and message.
  EXPECT_EQ(issue_text(issues[0]), "/nonexistent/NADA.VSM: Path not found");
}

// Any bytes, mostly the file's own characters: reading, splitting, figures and every
// output end without fault (the sanitizers check the rest).
TEST(BadInput, AnyBytesAreReportedWithoutFault) {
  // The fixed seed gives the same 300 texts in each run, so a failure can be repeated.
  std::mt19937 random(2024);
  const std::string good = good_record("A") + good_record("B");
  // Quotes and commas are listed twice to be drawn more often. The last two bytes are Ctrl-Z,
  // which ends a Collection file, and a byte beyond ASCII.
  const std::string alphabet = "\"\",,\r\n0123456789.-+eEAMORHIS \x1a\xf1";
  for (int round = 0; round < 300; ++round) {
    std::string text = good;
    // 0 to 5 edits, so some rounds read the text undamaged.
    for (int edits = static_cast<int>(random() % 6); edits > 0; --edits) {
      // The + 1 lets an insertion fall at the very end and keeps the divisor above 0 for an empty
      // text. Erasing and overwriting need a character at that place, hence their checks.
      const std::size_t at = random() % (text.size() + 1);
      switch (random() % 3) {
        case 0:
          text.insert(at, 1, alphabet[random() % alphabet.size()]);
          break;
        case 1:
          // Up to 8 characters go, fewer near the end, where erase stops by itself; a CR LF may go
          // with them and join two lines.
          if (at < text.size()) text.erase(at, 1 + random() % 8);
          break;
        default:
          if (at < text.size()) text[at] = static_cast<char>(random() % 256);
          break;
      }
    }
    std::vector<ReportIssue> issues;
    // Even rounds tell the reader the number of steps, odd rounds leave it to do without.
    const std::optional<int> steps = round % 2 == 0 ? std::optional<int>(4) : std::optional<int>();
    const auto records = read_collection_text(text, "R.VSM", steps, issues);
    for (const SampleReport& r : records) {
      const LoopFigures f = loop_figures(r);
      // A figure may be absent for a damaged record, but a value that is given must be a number.
      if (f.squareness.has_value()) {
        EXPECT_FALSE(std::isnan(*f.squareness.value));
      }
    }
    // Each output must have some text whatever the edits left, even if no record remains.
    EXPECT_FALSE(report_table(records).empty());
    EXPECT_FALSE(points_csv(records).empty());
    EXPECT_FALSE(summary_csv(records).empty());
    EXPECT_FALSE(svg_plot(records).empty());
    // Line numbers count from 1, and in a text already in memory each problem has a line.
    for (const ReportIssue& issue : issues) EXPECT_GE(issue.line, 1);
  }
}
}  // namespace
