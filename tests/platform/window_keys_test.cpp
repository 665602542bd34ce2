/*
 * Checks how SDL key presses and typed UTF-8 text become the strings the program takes as keys.
 * The two inputs share the keyboard: key_for_key_press answers for control, arrow and function
 * keys and gives nullopt where text will bring the character, which keys_for_text then converts.
 * The stop key is decided apart from both, from the key and its modifiers.
 */
#include <gtest/gtest.h>

#include "platform/window_front_end.h"

namespace {

std::string x(unsigned char scan) {
  // The braces list two characters, so the leading NUL stays in the string: x(0x48) is the bytes
  // 00 48, length 2.
  return std::string{'\0', static_cast<char>(scan)};
}

TEST(WindowKeys, KeyPressesGiveTheProgramsKeys) {
  const std::vector<std::pair<SDL_Keycode, std::string>> cases = {
      {SDLK_RETURN, "\r"},      {SDLK_KP_ENTER, "\r"},     {SDLK_BACKSPACE, "\b"},
      {SDLK_ESCAPE, "\x1b"},    {SDLK_TAB, "\t"},          {SDLK_UP, x(0x48)},
      {SDLK_DOWN, x(0x50)},     {SDLK_LEFT, x(0x4B)},      {SDLK_RIGHT, x(0x4D)},
      {SDLK_HOME, x(0x47)},     {SDLK_END, x(0x4F)},       {SDLK_PAGEUP, x(0x49)},
      {SDLK_PAGEDOWN, x(0x51)}, {SDLK_INSERT, x(0x52)},    {SDLK_DELETE, x(0x53)},
      {SDLK_F1, x(0x3B)},       {SDLK_F5, x(0x3F)},        {SDLK_F10, x(0x44)},
      {SDLK_KP_8, x(0x48)},     {SDLK_KP_PERIOD, x(0x53)},
  };
  for (const auto& [key, expected] : cases)
    EXPECT_EQ(key_for_key_press(key, KMOD_NONE), expected) << SDL_GetKeyName(key);
  // Letters come as text, F11 is no key of the program, a keypad digit types with Num Lock.
  EXPECT_EQ(key_for_key_press(SDLK_a, KMOD_NONE), std::nullopt);
  EXPECT_EQ(key_for_key_press(SDLK_F11, KMOD_NONE), std::nullopt);
  EXPECT_EQ(key_for_key_press(SDLK_KP_8, KMOD_NUM), std::nullopt);
}

TEST(WindowKeys, CtrlCAloneIsTheStopKey) {
  EXPECT_TRUE(is_stop_key(SDLK_c, KMOD_LCTRL));
  EXPECT_TRUE(is_stop_key(SDLK_c, KMOD_RCTRL | KMOD_CAPS));
  EXPECT_FALSE(is_stop_key(SDLK_c, KMOD_NONE));
  EXPECT_FALSE(is_stop_key(SDLK_c, KMOD_SHIFT));
  EXPECT_FALSE(is_stop_key(SDLK_d, KMOD_LCTRL));
}

TEST(WindowKeys, TypedTextBecomesCodePage437Keys) {
  EXPECT_EQ(keys_for_text("aZ 1"), (std::vector<std::string>{"a", "Z", " ", "1"}));
  EXPECT_EQ(keys_for_text("\xc3\xa7\xc2\xb1"), (std::vector<std::string>{"\x87", "\xf1"}));  // ç ±
  // Code page 437 has no euro sign, so it gives no key, not a substitute.
  EXPECT_EQ(keys_for_text("\xe2\x82\xac"), std::vector<std::string>{});                      // €
}

}  // namespace
