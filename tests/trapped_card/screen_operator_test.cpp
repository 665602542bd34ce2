// The card's operator acts on the questions of the screen log as they appear, whatever the
// pieces the pipe delivers them in.
#include "trapped-card/screen_operator.h"

#include <gtest/gtest.h>

#include <string>

#include "instrument/sim/bench_config.h"
#include "instrument/sim/sim_time.h"

namespace {

using trapped_card::ScreenOperator;

// One log entry: the given rows (1-based) filled in, the rest blank, 80 columns each.
std::string entry(const std::vector<std::pair<int, std::string>>& rows) {
  std::string text = "--- screen\n";
  for (int row = 1; row <= 30; ++row) {
    std::string line(80, ' ');
    for (const auto& [number, content] : rows)
      if (number == row) line.replace(0, content.size(), content);
    text += line + '\n';
  }
  return text;
}

TEST(ScreenOperator, MountsWhatTheQuestionsAskForWhenTheyAppear) {
  SimTime time;
  SimulatedInstrument instrument(time, default_bench(), 1);
  ScreenOperator screen_operator(instrument);

  screen_operator.take(entry({{30, "Colocar 'ATTENUATOR' em 100 e <CR>"}}));
  EXPECT_EQ(instrument.attenuator(), 100);
  screen_operator.take(entry({{30, "[Inic. 3/4] ATTENUATOR em 1 <CR>"}}));
  EXPECT_EQ(instrument.attenuator(), 1);
  screen_operator.take(entry({{30, "[Inic. 4/4] Colocar calibrador e <CR>"}}));
  EXPECT_EQ(instrument.arm_contents(), "calibrator");
  screen_operator.take(entry({{30, "Retirar calibrador e <CR>"}}));
  EXPECT_NE(instrument.arm_contents(), "calibrator");

  // The sample and holder as the StatusPanel shows them; the entry comes in three pieces.
  const std::string medid =
      entry({{4, "Amostra: ferrita"}, {7, "Porta-amostra: 3"}, {30, "[Medid. 4/4] <CR> inicia"}});
  screen_operator.take(medid.substr(0, 100));
  screen_operator.take(medid.substr(100, 1500));
  EXPECT_NE(instrument.arm_contents(), "FERRITA in holder 3");  // not before it is all there
  screen_operator.take(medid.substr(1600));
  EXPECT_EQ(instrument.arm_contents(), "FERRITA in holder 3");
  EXPECT_EQ(screen_operator.screens_read(), 5);
}

TEST(ScreenOperator, ReadsTheStatusPanelRows) {
  EXPECT_EQ(trapped_card::panel_sample_name("Amostra: FERRITA A1        |  graph"), "FERRITA A1");
  EXPECT_EQ(trapped_card::panel_sample_name("Amostra:                   "), "");
  EXPECT_EQ(trapped_card::panel_holder_digit("Porta-amostra: 7           "), '7');
  EXPECT_EQ(trapped_card::panel_holder_digit("Porta-amostra:             "), '0');
  EXPECT_EQ(trapped_card::panel_holder_digit(""), '0');
}

}  // namespace
