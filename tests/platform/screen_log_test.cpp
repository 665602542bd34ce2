/*
 * Checks the screen log: an entry is a header line and the 30 rows of 80 columns as UTF-8, and a
 * keyboard wrapper writes one to a stream at certain kinds of wait.
 */
#include "platform/screen_log.h"

#include <gtest/gtest.h>

#include <sstream>

#include "support/scripted_keyboard.h"
#include "support/test_screen.h"

namespace {

TEST(ScreenLog, EntryIsThirtyFullRowsInUtf8) {
  TestScreen t;
  t.screen.locate(12, 1);
  t.screen.print("H [mT]: \xf1");
  const std::string entry = screen_log_entry(t.screen);
  std::istringstream lines(entry);
  std::string line;
  std::getline(lines, line);
  EXPECT_EQ(line, "--- screen");
  int rows = 0;
  while (std::getline(lines, line)) {
    ++rows;
    if (rows == 12) {
      // The label's 8 characters and the sign make 9 columns, so 71 spaces fill the row, although
      // the sign takes two bytes.
      EXPECT_EQ(line, "H [mT]: \u00b1" + std::string(71, ' '));
    } else {
      EXPECT_EQ(line, std::string(80, ' ')) << "row " << rows;
    }
  }
  EXPECT_EQ(rows, 30);
}

TEST(ScreenLog, WritesAnEntryWhenAQuestionOrALineStarts) {
  TestScreen t;
  ScriptedKeyboard keys("abcd");
  std::ostringstream out;
  {
    ScreenLogKeyboard log(keys, t.screen, out);
    t.screen.locate(30, 1);
    t.screen.print("first");
    log.wait_key(KeyWait::question);
    log.wait_key(KeyWait::line_start);
    t.screen.print("x");
    log.wait_key(KeyWait::line_continue);
    EXPECT_EQ(log.look_key(), "");
    t.screen.locate(30, 1);
    t.screen.print("second");
    log.wait_key(KeyWait::lost_periods);
  }
  const std::string text = out.str();
  std::size_t entries = 0;
  for (auto at = text.find("--- screen\n"); at != std::string::npos;
       at = text.find("--- screen\n", at + 1))
    ++entries;
  // The question, the line start and the lost periods write one each; line_continue and look_key
  // write none.
  EXPECT_EQ(entries, 3u);
  // The text is all ASCII here, so bytes equal columns: 11 for the header and 81 for a row, line
  // ends included.
  EXPECT_EQ(text.size(), 3 * (11 + 30 * 81));
  EXPECT_NE(text.find("second" + std::string(74, ' ') + "\n"), std::string::npos);
  EXPECT_EQ(text.find("firstx"), std::string::npos);  // no entry for line_continue
}

}  // namespace
