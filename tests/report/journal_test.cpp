// vsm-report with the journal beside a Collection file: the unrounded values, the mass as
// typed and the calibration's error; a journal that does not match is not used.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "numeric/number_text.h"
#include "numeric/numeric_value.h"
#include "numeric/round_decimals.h"
#include "support/worked_example.h"
#include "vsm-report/collection_report.h"
#include "vsm-report/journal_reader.h"
#include "vsm-report/loop_figures.h"
#include "vsm-report/measurement_errors.h"

namespace {
namespace fs = std::filesystem;

// The worked example's points, unrounded (each rounds to the record's value), as the
// journal's "his" and "rem" lists; Segment 4 and 5 partners measured with their own errors.
std::string sample_line(const std::string& first_line, double scale_error,
                        const std::string& his_m0 = "150.2149") {
  const auto p = [](int s, int i, const char* h, const char* dh, const std::string& m,
                    const char* dm) {
    return std::string("{\"segment\":") + std::to_string(s) + ",\"index\":" + std::to_string(i) +
           ",\"field_mt\":" + h + ",\"field_spread_mt\":" + dh + ",\"moment_uam2\":" + m +
           ",\"moment_error_uam2\":" + dm + "}";
  };
  return "{\"type\":\"sample\",\"journal_version\":1,\"name\":\"AMOSTRA 1\",\"mass_typed\":"
         "\"0.2512\",\"mass_g\":0.2512,\"aborted\":false,\"future_member\":[1,2],"
         "\"start_time\":\"1996-03-05T10:00:00+00:00\",\"calibration\":{\"moment_scale\":0.0441,"
         "\"moment_scale_error\":" +
         std::to_string(0.0441 * scale_error) +
         "},\"collection\":{\"file\":\"W.VSM\",\"first_line\":" + first_line + "},\"rem\":[" +
         p(1, 1, "0.001", "0.021", "0.0412", "0.0104") + "," +
         p(1, 2, "199.8712", "0.0312", "12.5013", "0.0214") + "," +
         p(2, 1, "499.6233", "0.0498", "40.0987", "0.0301") + "," +
         p(3, 1, "0.0213", "0.0123", "39.8712", "0.0213") + "," +
         p(3, 2, "-199.9087", "0.0413", "-5.2023", "0.0198") + "],\"his\":[" +
         p(1, 1, "0.0123", "0.0099", "1.2012", "0.0101") + "," +
         p(1, 2, "199.8487", "0.0201", "80.3012", "0.0213") + "," +
         p(2, 1, "499.7089", "0.0412", his_m0, "0.0301") + "," +
         p(2, 2, "199.9012", "0.0287", "95.4012", "0.0213") + "," +
         p(3, 1, "0.0012", "0.0213", "40.4987", "0.0112") + "," +
         p(3, 2, "-199.9013", "0.0312", "-60.1012", "0.0201") +
         "],\"points\":[{\"curve\":\"HIS\",\"segment\":2,\"index\":1,\"moment_error_uam2\":0.03,"
         "\"field_spread_mt\":0.04},{\"curve\":\"HIS\",\"segment\":4,\"index\":1,"
         "\"moment_error_uam2\":0.04,\"field_spread_mt\":0.04}]}\n";
}

const std::string kFirstLine = "\"\\\"AMO\\\",\\\"AMOSTRA 1\\\",.25,\\\"05/03/1996\\\"\"";

struct Journal : ::testing::Test {
  fs::path dir;
  Journal() {
    std::string pattern = (fs::temp_directory_path() / "vsm-journal-XXXXXX").string();
    dir = mkdtemp(pattern.data());
    std::ofstream(dir / "W.VSM", std::ios::binary) << kWorkedExample;
  }
  ~Journal() override { fs::remove_all(dir); }
  SampleReport report(const std::string& journal, std::vector<ReportIssue>& issues) const {
    std::ofstream(dir / "W.VSM.jsonl", std::ios::binary) << journal;
    auto records = read_collection((dir / "W.VSM").string(), 3, issues);
    EXPECT_EQ(records.size(), 1u);
    return records.empty() ? SampleReport{} : records[0];
  }
};

TEST_F(Journal, GivesTheUnroundedValuesTheTypedMassAndTheCalibrationsError) {
  std::vector<ReportIssue> issues;
  const SampleReport r = report(
      "{\"type\":\"session\",\"journal_version\":1}\nnot json\n" + sample_line(kFirstLine, 1e-3),
      issues);
  ASSERT_TRUE(r.from_journal) << r.journal_note;
  // A line that is not JSON is named and skipped.
  ASSERT_EQ(issues.size(), 1u);
  EXPECT_EQ(issues[0].line, 2);
  EXPECT_FLOAT_EQ(r.mass, 0.2512f);
  EXPECT_EQ(r.mass_typed, "0.2512");
  EXPECT_EQ(r.mass_sigma, 0);
  const CurvePoint& top = r.hysteresis.segment[2][0];
  EXPECT_FLOAT_EQ(top.moment, 150.2149f);
  // Combined with its partner of Segment 4, each measured with its own error.
  EXPECT_NEAR(top.moment_sigma, std::hypot(0.03, 0.04) / 2, 1e-9);
  const LoopFigures f = loop_figures(r);
  // The moment scale's relative error, 1e-3, is in every moment's error.
  ASSERT_TRUE(r.moment_scale_relative_error.has_value());
  EXPECT_NEAR(*r.moment_scale_relative_error, 1e-3, 2e-5);
  EXPECT_NEAR(f.moment_at_max.error,
              std::hypot(top.moment_sigma, 150.2149 * *r.moment_scale_relative_error), 1e-6);
  for (const std::string& note : f.notes)
    EXPECT_EQ(note.find("Collection file alone"), std::string::npos) << note;
}

TEST_F(Journal, AJournalThatIsNotTheRecordsIsNotUsed) {
  std::vector<ReportIssue> issues;
  // Another record's first line; then the right one with a point that does not round to
  // the record's 150.21.
  SampleReport r = report(sample_line("\"\\\"AMO\\\",\\\"OUTRA\\\",.25,\\\"05/03/1996\\\"\"", 0) +
                              sample_line(kFirstLine, 0, "150.4"),
                          issues);
  EXPECT_FALSE(r.from_journal);
  EXPECT_NE(r.journal_note.find("not its points"), std::string::npos) << r.journal_note;
  // A journal at odds with its file is a problem of the input.
  ASSERT_EQ(issues.size(), 1u);
  EXPECT_EQ(issues[0].line, 2);
  EXPECT_TRUE(issues[0].file.ends_with("W.VSM.jsonl")) << issues[0].file;
  EXPECT_FLOAT_EQ(r.hysteresis.segment[2][0].moment, 150.21f);
  issues.clear();
  r = report("", issues);
  EXPECT_TRUE(issues.empty());
  EXPECT_FALSE(r.from_journal);
  EXPECT_NE(r.journal_note.find("not in"), std::string::npos);
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const auto at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// Every line that is not of the documented form is named with its line and what is wrong,
// and the record is still found on the next line.
TEST_F(Journal, ADamagedLineIsNamedWithWhatIsWrong) {
  const std::string good = sample_line(kFirstLine, 1e-3);
  const std::string line = good.substr(0, good.size() - 1);
  struct Case {
    std::string bad;
    const char* says;
  };
  const Case cases[] = {
      {"not json", "not JSON"},
      {"[1,2]", "not a JSON object"},
      // A line cut short glued to the next session's first line.
      {line.substr(0, 300) + "{\"type\":\"session\",\"journal_version\":1}", "not JSON"},
      {replaced(line, "{\"segment\":1,\"index\":2", "{\"segment\":1e300,\"index\":2"),
       "\"segment\" of \"rem\" is not a whole number from 1 to 5"},
      {replaced(line, "\"index\":2", "\"index\":-2147483649"), "\"index\" of \"rem\""},
      {replaced(line, "\"field_mt\":199.8712", "\"field_mt\":1e39"),
       "\"field_mt\" of \"rem\" is beyond the single-precision range"},
      {replaced(line, "\"moment_scale_error\":", "\"moment_scale_error\":-"),
       "\"moment_scale_error\" of the calibration is negative"},
      {replaced(line, "\"moment_error_uam2\":0.0104", "\"moment_error_uam2\":-0.0104"),
       "\"moment_error_uam2\" of \"rem\" is negative"},
      {replaced(line, "\"mass_g\":0.2512,", ""), "no \"mass_g\""},
      {replaced(line, "\"curve\":\"HIS\",\"segment\":2", "\"curve\":\"HIS\",\"segment\":2.5"),
       "\"segment\" of a measured point is not a whole number"},
      {std::string(JournalReader::kLineLimit + 1, ' '), "a line of more than 4194304 bytes"},
  };
  for (const Case& c : cases) {
    std::vector<ReportIssue> issues;
    const SampleReport r = report(c.bad + "\n" + good, issues);
    EXPECT_TRUE(r.from_journal) << c.says << ": " << r.journal_note;
    ASSERT_EQ(issues.size(), 1u) << c.says;
    EXPECT_EQ(issues[0].line, 1);
    EXPECT_NE(issues[0].message.find(c.says), std::string::npos) << issues[0].message;
  }
  // The journal's last line cut short, with no line end; a last line of megabytes without
  // one, passed over as it is read.
  for (const auto& [last, says] : {std::pair{line.substr(0, 500), "ends in the middle of a line"},
                                   std::pair{std::string(9u << 20, 'x'), "a line of more than"}}) {
    std::vector<ReportIssue> issues;
    EXPECT_TRUE(report(good + last, issues).from_journal);
    ASSERT_EQ(issues.size(), 1u);
    EXPECT_EQ(issues[0].line, 2);
    EXPECT_NE(issues[0].message.find(says), std::string::npos) << issues[0].message;
  }
}

TEST_F(Journal, AMassThatIsNotTheRecordsIsNotUsed) {
  std::vector<ReportIssue> issues;
  const SampleReport r = report(
      replaced(sample_line(kFirstLine, 1e-3), "\"mass_g\":0.2512", "\"mass_g\":2.512"), issues);
  EXPECT_FALSE(r.from_journal);
  EXPECT_NE(r.journal_note.find("mass_g 2.512, not the record's mass .25"), std::string::npos)
      << r.journal_note;
  EXPECT_FLOAT_EQ(r.mass, 0.25f);
  ASSERT_EQ(issues.size(), 1u);
  EXPECT_EQ(issues[0].line, 1);
}

// The journal is indexed once: records in another order than their lines, a record missing
// from it, and the same AMO line twice are each found where they are.
TEST_F(Journal, RecordsAreFoundInTheJournalsOrder) {
  const std::string other = "\"\\\"AMO\\\",\\\"OUTRA\\\",.25,\\\"05/03/1996\\\"\"";
  JournalReader journal =
      JournalReader::from_text(sample_line(other, 0) + sample_line(kFirstLine, 1e-3) +
                                   "{\"type\":\"session\"}\n" + sample_line(kFirstLine, 2e-3),
                               "J.jsonl");
  const std::string amo = "\"AMO\",\"AMOSTRA 1\",.25,\"05/03/1996\"";
  EXPECT_FALSE(journal.find("\"AMO\",\"MISSING\",.25,\"05/03/1996\""));
  const auto first = journal.find(amo);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->line, 2);
  // Read on from the last one found: the other record lies before it.
  EXPECT_FALSE(journal.find("\"AMO\",\"OUTRA\",.25,\"05/03/1996\""));
  const auto second = journal.find(amo);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->line, 4);
  EXPECT_NEAR(*second->moment_scale_relative_error, 2e-3, 2e-5);
  EXPECT_FALSE(journal.find(amo));
  EXPECT_TRUE(journal.issues().empty());
}

// A line whose members come in another order than the program writes them (its point
// lists before its record's AMO line) gives the same record.
TEST_F(Journal, AHolderCorrectedSampleCarriesTheHolderFilesRounding) {
  // The holder's moment taken off every point is its Collection file value, to 2 decimals.
  const double rounding = 0.01 / std::sqrt(12.0);
  for (const auto& [holder, extra] : {std::pair{"", 0.0},
                                      {"\"holder\":{\"number\":0,\"mass_g\":0},", 0.0},
                                      {"\"holder\":{\"number\":3,\"mass_g\":0.28},", rounding}}) {
    SCOPED_TRACE(holder);
    std::vector<ReportIssue> issues;
    const SampleReport r = report(replaced(sample_line(kFirstLine, 1e-3), "\"aborted\":false,",
                                           std::string("\"aborted\":false,") + holder),
                                  issues);
    ASSERT_TRUE(r.from_journal) << r.journal_note;
    EXPECT_NEAR(r.hysteresis.segment[2][0].moment_sigma,
                std::hypot(std::hypot(0.03, 0.04) / 2, extra), 1e-9);
    EXPECT_NEAR(r.remanence.segment[1][0].moment_sigma, std::hypot(0.0104, extra), 1e-7);
  }
}

TEST(JournalReader, TakesTheMembersInAnyOrder) {
  const std::string line = sample_line(kFirstLine, 1e-3);
  const std::string collection =
      "\"collection\":{\"file\":\"W.VSM\",\"first_line\":" + kFirstLine + "},";
  std::string moved = replaced(line, collection, "");
  moved.insert(moved.rfind('}'), "," + collection.substr(0, collection.size() - 1));
  const std::string amo = "\"AMO\",\"AMOSTRA 1\",.25,\"05/03/1996\"";
  for (const std::string& text : {line, moved}) {
    JournalReader journal = JournalReader::from_text(text, "J.jsonl");
    const auto record = journal.find(amo);
    ASSERT_TRUE(record) << text;
    EXPECT_EQ(record->his.size(), 6u);
    EXPECT_EQ(record->rem.size(), 5u);
    EXPECT_EQ(record->measured.size(), 2u);
    EXPECT_FLOAT_EQ(record->his[2].moment, 150.2149f);
    EXPECT_TRUE(journal.issues().empty());
  }
}

// A FIFO as the journal or as the Collection file is refused at once instead of waiting
// for a writer.
TEST_F(Journal, AFifoIsRefused) {
  ASSERT_EQ(mkfifo((dir / "W.VSM.jsonl").c_str(), 0600), 0);
  std::vector<ReportIssue> issues;
  const auto records = read_collection((dir / "W.VSM").string(), 3, issues);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_FALSE(records[0].from_journal);
  ASSERT_EQ(issues.size(), 1u);
  EXPECT_EQ(issues[0].message, "Not a regular file (the records are read without it)");
  issues.clear();
  EXPECT_TRUE(read_collection((dir / "W.VSM.jsonl").string(), 3, issues).empty());
  ASSERT_EQ(issues.size(), 1u);
  EXPECT_EQ(issues[0].message, "Not a regular file");
  issues.clear();
  EXPECT_TRUE(read_collection("/dev/zero", 3, issues).empty());
  ASSERT_EQ(issues.size(), 1u);
  EXPECT_EQ(issues[0].message, "Not a regular file");
}

// A journal's value is matched to the file's by writing it as the file does: the direct
// way gives what rounding, the number form and reading back give, at every magnitude.
TEST(AsWritten, IsTheFilesRoundingWrittenAndReadBack) {
  const auto slow = [](float x) { return numeric_value(number_text(round_decimals(x, 2))); };
  std::vector<float> values = {0.0f,      -0.0f,     0.005f,     -0.005f, 0.125f,   0.015f,
                               2.675f,    99999.99f, 99999.995f, 1e5f,    -1e5f,    110655.12f,
                               9999999.f, 1e7f,      3.4e38f,    1e-30f,  -12.345f, 0.0049999f};
  std::mt19937 random(24);
  std::uniform_real_distribution<double> power(-4, 8);
  for (int i = 0; i < 20000; ++i)
    values.push_back(static_cast<float>((i % 2 ? -1 : 1) * std::pow(10.0, power(random))));
  for (const float x : values) EXPECT_EQ(as_written(x), slow(x)) << x;
}
}  // namespace
