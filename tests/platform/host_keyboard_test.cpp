#include "platform/host_keyboard.h"

#include <gtest/gtest.h>

#include "core/program_exit.h"
#include "platform/key_script.h"
#include "platform/stop_request.h"

namespace {

HostKeyboard headless(const std::string& text) {
  return HostKeyboard(parse_key_script(text), nullptr);
}

int exit_status_of_wait(Keyboard& keyboard, KeyWait why = KeyWait::question) {
  try {
    keyboard.wait_key(why);
  } catch (const ProgramExit& e) {
    return e.status;
  }
  return -1;
}

TEST(HostKeyboard, PlainKeysAreTypedOnlyWhenTheProgramWaits) {
  HostKeyboard keyboard = headless("ab");
  EXPECT_EQ(keyboard.look_key(), "");
  EXPECT_EQ(keyboard.wait_key(KeyWait::question), "a");
  EXPECT_EQ(keyboard.look_key(), "");
  EXPECT_EQ(keyboard.wait_key(KeyWait::line_start), "b");
  EXPECT_EQ(exit_status_of_wait(keyboard), 3);  // headless, keys run out
}

TEST(HostKeyboard, AheadKeysEnterTheBufferWhenTheKeyBeforeIsTaken) {
  // Three points each look once: the third look takes the A (the abort).
  HostKeyboard points = headless("{Ahead}x{Ahead}x{Ahead}A");
  EXPECT_EQ(points.look_key(), "x");
  EXPECT_EQ(points.look_key(), "x");
  EXPECT_EQ(points.look_key(), "A");
  EXPECT_EQ(points.look_key(), "");

  // The ahead key waits behind the plain key before it.
  HostKeyboard after_plain = headless("a{Ahead}b{Up}");
  EXPECT_EQ(after_plain.look_key(), "");
  EXPECT_EQ(after_plain.wait_key(KeyWait::question), "a");
  EXPECT_EQ(after_plain.look_key(), "b");
  EXPECT_EQ(after_plain.look_key(), "");
  EXPECT_EQ(after_plain.wait_key(KeyWait::question), std::string("\0H", 2));

  // A wait takes a buffered key first.
  HostKeyboard wait_first = headless("{Ahead}xy");
  EXPECT_EQ(wait_first.wait_key(KeyWait::question), "x");
  EXPECT_EQ(wait_first.wait_key(KeyWait::question), "y");
}

TEST(HostKeyboard, TheOperatorsKeysComeAfterTheWholeFile) {
  KeyQueue live;
  live.push("z");
  HostKeyboard keyboard(parse_key_script("a"), &live);
  EXPECT_EQ(keyboard.look_key(), "");  // the file still has a key
  EXPECT_EQ(keyboard.wait_key(KeyWait::question), "a");
  EXPECT_EQ(keyboard.look_key(), "z");
  live.push("q");
  EXPECT_EQ(keyboard.wait_key(KeyWait::question), "q");
}

// The question after lost pacer periods comes whenever the host is loaded: the file's keys,
// typed ahead or not, stay for the dialogue they were written for, and the question gets the
// empty key (nobody to answer); once the file has run out the operator answers it, and a
// headless run ends as at any other wait.
TEST(HostKeyboard, TheQuestionAfterLostPeriodsTakesNoKeyOfTheFile) {
  KeyQueue live;
  HostKeyboard keyboard(parse_key_script("a{Ahead}b"), &live);
  EXPECT_EQ(keyboard.wait_key(KeyWait::lost_periods), "");
  EXPECT_EQ(keyboard.wait_key(KeyWait::question), "a");
  EXPECT_EQ(keyboard.wait_key(KeyWait::lost_periods), "");  // b waits in the buffer
  EXPECT_EQ(keyboard.look_key(), "b");
  live.push("z");
  EXPECT_EQ(keyboard.wait_key(KeyWait::lost_periods), "z");

  HostKeyboard ran_out = headless("");
  EXPECT_EQ(exit_status_of_wait(ran_out, KeyWait::lost_periods), 3);

  // While the ended run's DACs are zeroed, the file's keys answer it, and then run out.
  HostKeyboard ending = headless("a");
  {
    const StopShield shield;
    EXPECT_EQ(ending.wait_key(KeyWait::lost_periods), "a");
    EXPECT_EQ(exit_status_of_wait(ending, KeyWait::lost_periods), 3);
  }

  HostKeyboard stopped = headless("a");
  request_stop();
  EXPECT_EQ(exit_status_of_wait(stopped, KeyWait::lost_periods), 3);
  clear_stop_request();
}

TEST(HostKeyboard, AStopRequestEndsAWaitOrALook) {
  KeyQueue live;
  HostKeyboard keyboard({}, &live);
  request_stop();
  EXPECT_EQ(exit_status_of_wait(keyboard), 3);
  EXPECT_THROW(keyboard.look_key(), ProgramExit);
  {
    const StopShield shield;
    EXPECT_EQ(keyboard.look_key(), "");
  }
  clear_stop_request();
  EXPECT_EQ(keyboard.look_key(), "");
}

// Whether a key waits, without taking it: the file's next key does (a wait would type it),
// then the operator's; a headless run whose keys ran out ends as a wait would.
TEST(HostKeyboard, AKeyWaitsWithoutBeingTaken) {
  KeyQueue live;
  HostKeyboard keyboard(parse_key_script("a"), &live);
  EXPECT_TRUE(keyboard.key_waiting());
  EXPECT_EQ(keyboard.wait_key(KeyWait::question), "a");
  EXPECT_FALSE(keyboard.key_waiting());
  live.push("z");
  EXPECT_TRUE(keyboard.key_waiting());
  EXPECT_EQ(keyboard.wait_key(KeyWait::question), "z");

  HostKeyboard ran_out = headless("b");
  EXPECT_TRUE(ran_out.key_waiting());
  EXPECT_EQ(ran_out.wait_key(KeyWait::question), "b");
  EXPECT_THROW(ran_out.key_waiting(), ProgramExit);
}

}  // namespace
