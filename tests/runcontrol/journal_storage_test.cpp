/*
 * Checks the journal of JSON lines kept beside each Collection file. The fixture opens a journal
 * session and starts a Sample; the tests then store the Sample and read the file back, parsed line
 * by line. A session line is owed to each file after every begin_journal_session and is written
 * with the next Sample stored there, so the tests follow the order of session and sample lines.
 * Failed writes must leave the old contents as they were, tell the operator, and let the run go
 * on.
 */
#include "runcontrol/journal_storage.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "cycle/journal_points.h"
#include "scratch_directory.h"
#include "support/file_size_limit.h"
#include "support/test_context.h"

namespace {
using Json = nlohmann::json;

// Json::parse throws on a broken line, so a journal with a half-written line fails the test that
// reads it.
std::vector<Json> journal_lines(const std::string& file) {
  std::vector<Json> lines;
  std::istringstream text(ScratchDirectory::read(file));
  for (std::string line; std::getline(text, line);) lines.push_back(Json::parse(line));
  return lines;
}

std::vector<std::string> types(const std::vector<Json>& lines) {
  std::vector<std::string> out;
  for (const Json& line : lines) out.push_back(line["type"]);
  return out;
}

// The row comes padded with blanks. For a blank row find_last_not_of gives npos, which plus 1 is
// 0, so the result is empty.
std::string prompt(TestContext& t) {
  const std::string text = t.ctx.screen.row_text(30);
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

// The names are set before the session and the Sample begin. No line is expected in the file until
// a test calls store_sample_journal.
struct JournalStorageTest : ::testing::Test {
  ScratchDirectory dir;
  TestContext t;
  JournalStorageTest() {
    t.state.collection_file_name = "A.VSM";
    t.state.sample_name = "FE3O4";
    t.state.cycle_kind = "H";
    begin_journal_session(t.ctx);
    start_sample_journal(t.ctx);
  }
};

// The first two stores give A.VSM one session line and two samples. B.VSM gets its own session
// line with the same id, and going back to A.VSM adds only a sample. The new session then brings a
// second session line to A.VSM, six lines in all.
TEST_F(JournalStorageTest, ASessionLineBeginsEachJournalAfterEachCalibration) {
  EXPECT_EQ(journal_file_name("DADOS.VSM"), "DADOS.VSM.jsonl");
  store_sample_journal(t.ctx);
  store_sample_journal(t.ctx);
  t.state.collection_file_name = "B.VSM";  // another Collection, the same calibration
  store_sample_journal(t.ctx);
  t.state.collection_file_name = "A.VSM";
  store_sample_journal(t.ctx);
  // Session ids begin with the clock's time, so ten minutes more give the second session a
  // different one.
  t.clock.now_s += 600;
  begin_journal_session(t.ctx);  // "R" and a new calibration
  store_sample_journal(t.ctx);

  const std::vector<Json> a = journal_lines("A.VSM.jsonl");
  const std::vector<Json> b = journal_lines("B.VSM.jsonl");
  EXPECT_EQ(types(a), (std::vector<std::string>{"session", "sample", "sample", "sample", "session",
                                                "sample"}));
  EXPECT_EQ(types(b), (std::vector<std::string>{"session", "sample"}));
  EXPECT_NE(a[0]["session_id"], a[4]["session_id"]);
  EXPECT_EQ(b[0]["session_id"], a[0]["session_id"]);
  for (std::size_t i : {1, 2, 3}) EXPECT_EQ(a[i]["session_id"], a[0]["session_id"]);
  EXPECT_EQ(a[5]["session_id"], a[4]["session_id"]);
  EXPECT_EQ(a[0]["session_id"].get<std::string>().rfind("1996-03-05T10:00:00", 0), 0u);
  EXPECT_TRUE(t.keyboard.waits.empty());
  EXPECT_TRUE(t.state.journal_session.failures.empty());
}

TEST_F(JournalStorageTest, AFailedWriteIsCutBackShownAndTriedWholeNextTime) {
  store_sample_journal(t.ctx);
  const std::string former = ScratchDirectory::read("A.VSM.jsonl");
  t.clock.now_s += 600;
  begin_journal_session(t.ctx);  // the next write begins with a session line
  // Typed in advance, because the failed store shows its message and waits for a key.
  t.keyboard.type("\r");
  {
    // Room for 40 more bytes lets the write begin but not finish, so there is a partial line to
    // cut back. The limit ends with this block, before the store that must succeed.
    FileSizeLimit limit(former.size() + 40);
    store_sample_journal(t.ctx);
  }
  EXPECT_EQ(ScratchDirectory::read("A.VSM.jsonl"), former);
  EXPECT_EQ(prompt(t), "Diario nao gravado (File too large): A.VSM.jsonl. <CR>");
  EXPECT_TRUE(t.keyboard.empty());  // the operator has seen it
  ASSERT_EQ(t.state.journal_session.failures.size(), 1u);
  EXPECT_EQ(t.state.journal_session.failures[0],
            "the journal A.VSM.jsonl could not be written (File too large): Sample \"FE3O4\" is "
            "missing from it");

  // The session line that was lost with the failed write comes again with the next one.
  store_sample_journal(t.ctx);
  const std::vector<Json> lines = journal_lines("A.VSM.jsonl");
  EXPECT_EQ(types(lines), (std::vector<std::string>{"session", "sample", "session", "sample"}));
  EXPECT_NE(lines[2]["session_id"], lines[0]["session_id"]);
}

TEST_F(JournalStorageTest, AJournalThatCannotBeOpenedLeavesTheRunGoing) {
  // A folder under the journal's name makes the open itself fail, whatever the user's permissions.
  std::filesystem::create_directory("A.VSM.jsonl");
  t.keyboard.type("x");
  store_sample_journal(t.ctx);
  EXPECT_EQ(prompt(t).rfind("Diario nao gravado (", 0), 0u);
  EXPECT_EQ(t.state.journal_session.failures.size(), 1u);
  EXPECT_TRUE(std::filesystem::is_directory("A.VSM.jsonl"));
}

// moment[1][0] holds the number of points in Segment 1, so the 2 claims points that this Sample
// never measured. The abort is set before the Sample starts and ends, and the stored line must
// then have empty curves and no collection.
TEST_F(JournalStorageTest, ASampleAbandonedBeforeItsCycleHasNoPoints) {
  // The tables still hold the previous Sample's points.
  t.state.hysteresis_table.moment[1][0] = 2;
  t.state.aborted = 1;
  start_sample_journal(t.ctx);
  end_sample_journal(t.ctx);
  store_sample_journal(t.ctx);
  // The sample line is the last one; the session line comes before it.
  const Json sample = journal_lines("A.VSM.jsonl").back();
  EXPECT_TRUE(sample["aborted"].get<bool>());
  EXPECT_TRUE(sample["collection"].is_null());
  EXPECT_TRUE(sample["his"].empty());
  EXPECT_TRUE(sample["rem"].empty());
  EXPECT_TRUE(sample["points"].empty());
}
}  // namespace
