// The journal read with several worker threads gives what one gives: the same records found
// at the same lines, the same lines left out with the same words in the same order.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "vsm-report/journal_reader.h"

namespace {
namespace fs = std::filesystem;

constexpr int kRecords = 500;

std::string amo_line(int record) {
  char text[64];
  std::snprintf(text, sizeof text, "\"AMO\",\"S%04d\",.1,\"24/12/2026\"", record);
  return text;
}

// A stored Sample's line for a record: its first point's moment tells the records apart.
std::string sample_line(int record, const char* scale_error = "0.00004") {
  std::string first_line;
  for (const char c : amo_line(record))
    first_line += c == '"' ? std::string("\\\"") : std::string(1, c);
  const std::string moment = std::to_string(record) + ".5";
  return "{\"type\":\"sample\",\"mass_g\":0.1,\"mass_typed\":\"0.1\",\"calibration\":"
         "{\"moment_scale\":0.04,\"moment_scale_error\":" +
         std::string(scale_error) + "},\"collection\":{\"file\":\"W.VSM\",\"first_line\":\"" +
         first_line +
         "\"},\"his\":[{\"segment\":1,\"index\":1,\"field_mt\":1.5,\"field_spread_mt\":0.02,"
         "\"moment_uam2\":" +
         moment +
         ",\"moment_error_uam2\":0.01,\"dac\":[1,2,3]},{\"segment\":2,\"index\":1,\"field_mt\":"
         "499.5,\"field_spread_mt\":0.04,\"moment_uam2\":9.5,\"moment_error_uam2\":0.02}],"
         "\"rem\":[],\"points\":[{\"curve\":\"HIS\",\"segment\":1,\"index\":1,"
         "\"moment_error_uam2\":0.01,\"field_spread_mt\":0.02,\"counts\":1103.9}]}";
}

// Records in order, with what a real journal may hold between them: two records missing,
// 200 records of another file, one record twice, sessions' lines, an empty line, a line that
// is not JSON, one too long to read, one not of the documented form, one whose record is
// damaged, and the last line cut short without its line end.
std::string journal_text() {
  std::string text;
  for (int r = 1; r <= kRecords; ++r) {
    if (r == 480 || r == 490) continue;
    if (r % 50 == 1) text += "{\"type\":\"session\",\"journal_version\":1}\n";
    text += sample_line(r, r == 470 ? "-0.00004" : "0.00004") + "\n";
    if (r == 100)
      for (int other = 1000; other < 1200; ++other) text += sample_line(other) + "\n";
    if (r == 130) text += sample_line(r) + "\n";
    if (r == 475) text += sample_line(1300) + "\n";
    if (r == 200) text += "\n{\"type\":\"sample\",\"collection\":{\"first_line\":3}}\n";
    if (r == 250) text += "not json\n";
    if (r == 350) text += std::string(JournalReader::kLineLimit + 10, ' ') + "\n";
  }
  return text + sample_line(kRecords + 1).substr(0, 200);
}

struct Found {
  int line = 0;
  float moment = 0;
  std::size_t measured = 0;
  std::optional<double> scale_error;
  bool operator==(const Found&) const = default;
};

struct Reading {
  std::vector<std::optional<Found>> found;
  std::vector<std::pair<int, std::string>> issues;
};

// Every record looked for in order (the one journalled twice, twice), then the rest.
Reading read_all(JournalReader journal) {
  Reading reading;
  for (int r = 1; r <= kRecords + 1; ++r)
    for (int look = 0; look < (r == 130 ? 2 : 1); ++look) {
      const auto record = journal.find(amo_line(r));
      if (!record) {
        reading.found.emplace_back();
        continue;
      }
      reading.found.push_back(Found{record->line, record->his.empty() ? 0 : record->his[0].moment,
                                    record->measured.size(), record->moment_scale_relative_error});
    }
  journal.read_to_end();
  for (const JournalIssue& issue : journal.issues())
    reading.issues.emplace_back(issue.line, issue.message);
  return reading;
}

TEST(JournalWorkers, GiveWhatOneWorkerGives) {
  const std::string text = journal_text();
  std::string pattern = (fs::temp_directory_path() / "vsm-journal-workers-XXXXXX").string();
  const fs::path dir = mkdtemp(pattern.data());
  std::ofstream(dir / "W.VSM.jsonl", std::ios::binary) << text;
  const std::string collection = (dir / "W.VSM").string();

  const Reading one = read_all(JournalReader::from_text(text, "W.VSM.jsonl", 1));
  // The journal holds what it is meant to: records found and missing, every kind of line
  // left out.
  std::vector<int> missing;
  for (std::size_t i = 0; i < one.found.size(); ++i)
    if (!one.found[i]) missing.push_back(static_cast<int>(i));
  // Records 470 (damaged), 480, 490 and the one cut short; from 130 on, record r is the
  // r-th looked for (from 0), as 130 is looked for twice.
  EXPECT_EQ(missing, (std::vector<int>{470, 480, 490, 501}));
  ASSERT_TRUE(one.found[100]);
  EXPECT_FLOAT_EQ(one.found[100]->moment, 101.5f);
  EXPECT_EQ(one.found[100]->measured, 1u);
  ASSERT_EQ(one.issues.size(), 5u);
  for (const char* says :
       {"not a journal line of the documented form: \"collection\"", "not JSON (ignored)",
        "a line of more than", "\"moment_scale_error\" of the calibration is negative",
        "the journal ends in the middle of a line"}) {
    bool named = false;
    for (const auto& [line, message] : one.issues)
      named = named || message.find(says) != std::string::npos;
    EXPECT_TRUE(named) << says;
  }

  for (const int workers : {2, 3, 8}) {
    for (const bool from_file : {false, true}) {
      const Reading many =
          read_all(from_file ? *JournalReader::open(collection, workers)
                             : JournalReader::from_text(text, "W.VSM.jsonl", workers));
      EXPECT_TRUE(many.found == one.found) << workers << " workers, from a file: " << from_file;
      EXPECT_EQ(many.issues, one.issues) << workers << " workers, from a file: " << from_file;
    }
  }
  fs::remove_all(dir);
}

// A report stopped after its first record: the lines read ahead are dropped and the
// workers stop.
TEST(JournalWorkers, StopWithTheReader) {
  for (const int workers : {2, 8}) {
    JournalReader journal = JournalReader::from_text(journal_text(), "W.VSM.jsonl", workers);
    const auto first = journal.find(amo_line(1));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->line, 2);
    // Passing over the whole journal for a record it lacks, then one found again at its
    // line, with the lines after it parsed ahead.
    EXPECT_FALSE(journal.find(amo_line(480)));
    const auto next = journal.find(amo_line(2));
    ASSERT_TRUE(next);
    EXPECT_FLOAT_EQ(next->his[0].moment, 2.5f);
  }
}
}  // namespace
