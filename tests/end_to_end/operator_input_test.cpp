// The real program, headless, under an operator who types what the dialogue does not
// expect: a 10 000-character answer at every line question, control characters and
// extended keys at every question and inside lines, and keys typed ahead during the cycle.
// The run must go on as if the stray keys were not there and the long answers had been
// cut at column 80, and end normally with the Sample stored once.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "headless_session.h"

namespace fs = std::filesystem;

namespace {
constexpr std::size_t kLongAnswer = 10000;
constexpr const char* kSettings =
    "SEQ.ETAPAS,0,50,100,200\r\nMASS.CALIBRADOR,.1\r\nARQ.PORTA-AMOSTRAS,PORTAS.VSM\r\n";
constexpr const char* kTitle = "PROGRAMA DE CONTROLE DO MAGNETOMETRO DE VIBRACAO (VSM)";
constexpr const char* kEndMenu = "P)rox. amostra";

// Control characters a key file can hold (no NUL, and CR and LF are Enter; Backspace and
// the brace are left out as they edit or escape), then extended keys.
std::vector<std::string> stray_key_list() {
  std::vector<std::string> keys;
  for (char byte = 0x01; byte <= 0x1f; ++byte)
    if (byte != '\n' && byte != '\r' && byte != '\b') keys.emplace_back(1, byte);
  keys.emplace_back("\x7f");
  for (const char* name :
       {"Up", "Down", "Left", "Right", "Home", "End", "PgUp", "PgDn", "Ins", "Del", "F1", "F10"})
    keys.push_back(std::string("{") + name + "}");
  return keys;
}
std::string stray_keys() {
  std::string text;
  for (const auto& key : stray_key_list()) text += key;
  return text;
}

// Calibrated and configured: every one-key prompt answered by a stray key, the Collection
// name 10 000 characters long, a folder, so the operator is asked for another file at once:
// that answer is 10 000 characters long as well; each choice after stray keys.
std::string start_and_configure() {
  return std::string("\x06")                              // Ctrl-F at the first question is not "F"
         + "\x1b\x7f{F1}\x01"                             // [Inic. 1/4] to [Inic. 4/4]
         + "{Del}"                                        // the calibrator removed
         + std::string(kLongAnswer, 'a') + "\n"           // [Config. 1/5]
         + "\x01" + std::string(kLongAnswer, 'c') + "\n"  // another file
         + stray_keys() + "\bh"                           // [Config. 2/5]
         + stray_keys() + "\b\n"                          // [Config. 4/5]: the default Z
         + stray_keys() + "\bm";                          // [Config. 5/5]
}

// [Medid. 1/4] to [Medid. 3/4]: a 10 000-character name; a stray key for the holder; a
// mass of 10 000 nines, refused, then 0.5 with stray keys inside.
std::string sample_questions() {
  return std::string(kLongAnswer, 'b') + "\n" + "\x02" + std::string(kLongAnswer, '9') + "\n" +
         "0." + stray_keys() + "5\n";
}

// Row 30 and the number of rows of every screen in the log; the title must be on row 1.
struct LoggedScreens {
  std::vector<std::string> prompts;
  bool title_always_on_row_1 = true;
};
LoggedScreens logged_screens(const std::string& log) {
  LoggedScreens screens;
  screens.prompts = prompt_rows(log);
  std::istringstream in(log);
  std::string line;
  bool first_row = false;
  while (std::getline(in, line)) {
    if (first_row && line.find(kTitle) != 11) screens.title_always_on_row_1 = false;
    first_row = line == "--- screen";
  }
  return screens;
}

int count_starting(const std::vector<std::string>& prompts, const std::string& start) {
  int n = 0;
  for (const auto& p : prompts) n += p.starts_with(start) ? 1 : 0;
  return n;
}

class OperatorInput : public testing::Test {
 protected:
  OperatorInput() : folder_("operator_input") {
    folder_.copy_demo_files();
    write_file(folder_ / "VSM.INI", kSettings);
  }
  VsmFolder folder_;
};

// The Collection "AAAAAAAA.VSM" is a folder here. Keys typed ahead during the cycle that
// the end menu would take ("P", "C", "R") are read one per point and discarded; the end
// menu takes only the "f" that follows them, after stray keys.
TEST_F(OperatorInput, LongAnswersStrayKeysAndKeysTypedAheadLeaveTheRunIntact) {
  fs::create_directory(folder_ / "AAAAAAAA.VSM");
  const std::string keys =
      start_and_configure() + sample_questions() + "{Right}"  // [Medid. 4/4]: the cycle starts
      + "{Ahead}p{Ahead}c{Ahead}r{Ahead}{Up}" + stray_keys() + "\n" + "f";  // the end menu
  const VsmFolder::Outcome outcome = folder_.run_with_keys(keys, {"--screen-log", "screen.txt"});
  ASSERT_EQ(outcome.status, 0) << folder_.stderr_text();

  const std::string record = read_file(folder_ / "CCCCCCCC.VSM");
  const std::string name(80 - std::string("[Medid. 1/4] Nome da amostra? ").size(), 'B');
  EXPECT_TRUE(record.starts_with("\"AMO\",\"" + name + "\",.5,\"")) << record.substr(0, 120);
  EXPECT_EQ(record.find("\"AMO\"", 1), std::string::npos);  // stored once
  EXPECT_NE(record.find("\"HIS\""), std::string::npos);

  const LoggedScreens screens = logged_screens(read_file(folder_ / "screen.txt"));
  EXPECT_TRUE(screens.title_always_on_row_1);
  for (const auto& prompt : screens.prompts) EXPECT_LE(prompt.size(), 80u) << prompt;
  EXPECT_EQ(count_starting(screens.prompts, "[Medid. 1/4]"), 1);
  EXPECT_EQ(count_starting(screens.prompts, "Redo from start"), 1);
  EXPECT_EQ(count_starting(screens.prompts, "Erro ("), 1);
  // The end menu was asked once, and waited for exactly the keys typed for it: the stray
  // ones, Enter and "f". A key typed ahead that reached it would add a wait or end it early.
  EXPECT_EQ(count_starting(screens.prompts, kEndMenu),
            static_cast<int>(stray_key_list().size()) + 2);
}

// An "a" typed ahead after another key aborts at the end of the second point: nothing is
// stored, and the end menu comes next and takes the "f".
TEST_F(OperatorInput, OnlyAnATypedAheadAbortsTheCycle) {
  const std::string keys =
      start_and_configure() + sample_questions() + "\n" + "{Ahead}x{Ahead}a" + "f";
  const VsmFolder::Outcome outcome = folder_.run_with_keys(keys, {"--screen-log", "screen.txt"});
  ASSERT_EQ(outcome.status, 0) << folder_.stderr_text();
  EXPECT_FALSE(fs::exists(folder_ / "AAAAAAAA.VSM"));  // nothing stored

  const LoggedScreens screens = logged_screens(read_file(folder_ / "screen.txt"));
  ASSERT_GE(screens.prompts.size(), 2u);
  EXPECT_TRUE(screens.prompts.back().starts_with(kEndMenu)) << screens.prompts.back();
  EXPECT_EQ(count_starting(screens.prompts, kEndMenu), 1);
}

}  // namespace
