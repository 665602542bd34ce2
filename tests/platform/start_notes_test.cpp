/*
 * Checks the note on how long the demo takes at a given speed.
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
  // The times agree with the 38 minutes of real time: 38 / 10 = 3.8, shown as 4 minutes, and 2280
  // s / 200 = 11.4, shown as 11 seconds.
  const Case cases[] = {
      {{false, 1},
       "in real time: the demo's calibration and one Sample take about 38 minutes",
       "--speed 10"},
      {{false, 10},
       "runs 10 times faster than the real one, the demo's calibration and one "
       "Sample in about 4 minutes",
       "--speed realtime"},
      {{false, 200}, "in about 11 seconds", "--speed realtime"},
  };
  for (const Case& c : cases) {
    const auto note = speed_note(c.speed);
    // Fatal, because the lines below dereference the optional.
    ASSERT_TRUE(note.has_value()) << c.says;
    EXPECT_NE(note->find(c.says), std::string::npos) << *note;
    EXPECT_NE(note->find(c.change), std::string::npos) << *note;
  }
  EXPECT_FALSE(speed_note({true, 1}).has_value());  // fast runs say nothing
}

}  // namespace
