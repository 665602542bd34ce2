/*
 * Checks the note speed_note gives for a speed setting: the expected phrases are searched for as
 * substrings, so the wording around them may change without failing the test.
 */
#include "platform/start_notes.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(SpeedNote, SaysHowLongTheDemoTakesAtThisSpeedAndHowToChangeIt) {
  struct Case {
    SpeedSetting speed;
    std::string says, change;
  };
  // Durations scale from the 38 minutes of real time: at 200 times, 2280 s / 200 is about 11 s.
  const Case cases[] = {
      {{false, 1},
       "in real time: the demo's calibration and one Sample take about 38 minutes",
       "--speed 10"},
      {{true, 10, true},
       "runs up to 10 times faster than the real one, on its own time (a busy host slows it "
       "and changes no number), the demo's calibration and one Sample in about 4 minutes",
       "--speed realtime"},
      {{true, 200, true}, "in about 11 seconds", "--speed realtime"},
      {{false, 4},
       "on the wall clock 4 times faster than the real one (pacer periods can be "
       "lost), the demo's calibration and one Sample in about 9 minutes",
       "--speed realtime"},
  };
  for (const Case& c : cases) {
    const auto note = speed_note(c.speed);
    // Ends the test on an empty note, because the checks below dereference it.
    ASSERT_TRUE(note.has_value()) << c.says;
    EXPECT_NE(note->find(c.says), std::string::npos) << *note;
    EXPECT_NE(note->find(c.change), std::string::npos) << *note;
  }
  EXPECT_FALSE(speed_note({true, 1}).has_value());  // fast runs say nothing
}

}  // namespace
