/*
 * Draws status rows on a test screen and reads them back as text and cursor positions. A
 * table-driven test checks the filled templates, a second test that redrawn labels wipe old values
 * and spare other rows, and a third where the cursor stands afterwards. Row texts are compared at
 * full screen width, so leftovers to the right of a value count as a mismatch.
 */
#include "display/status_panel.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "display/screen.h"
#include "support/test_screen.h"

namespace {

// Trailing blanks in an expected text make no difference after this: shorter texts are filled up
// to the screen width, longer ones would be cut.
std::string padded(std::string text) {
  text.resize(Screen::kColumns, ' ');
  return text;
}

TEST(StatusPanel, RowsShowTheirFilledTemplates) {
  struct Case {
    std::string name;
    std::function<void(Screen&)> show;
    int row;
    std::string text;
  };
  // The mass has room for five characters: 0.5 fits with a leading blank, while 123.4 needs six
  // and is expected whole behind a % sign. The moment text is split after \xF1 because the hex
  // escape would take the following 0 as another of its digits.
  const std::vector<Case> cases = {
      {"collection cut to 12", [](Screen& s) { show_collection_row(s, "AMOSTRAS_DE_MAIO.VSM"); }, 3,
       "Colecao: AMOSTRAS_DE_      "},
      {"calibration collection", [](Screen& s) { show_collection_row(s, "VSM.INI"); }, 3,
       "Colecao: VSM.INI           "},
      {"sample", [](Screen& s) { show_sample_row(s, "FE2O3"); }, 4, "Amostra: FE2O3             "},
      {"calibration sample", [](Screen& s) { show_sample_row(s, "CALIBRAD"); }, 4,
       "Amostra: CALIBRAD          "},
      {"mass", [](Screen& s) { show_mass_row(s, 0.5f); }, 5, "Massa [g]:  0.50           "},
      {"mass overflow", [](Screen& s) { show_mass_row(s, 123.4f); }, 5,
       "Massa [g]: %123.40           "},
      {"holder", [](Screen& s) { show_holder_row(s, 3); }, 7, "Porta-amostra: 3           "},
      {"attenuation", [](Screen& s) { show_attenuation_row(s, 1000); }, 9,
       "Atenuacao: 1000            "},
      {"segment 1", [](Screen& s) { show_segment_row(s, 1); }, 11, "Trecho: 1/5 (H0 -> Hmax)   "},
      {"segment 4", [](Screen& s) { show_segment_row(s, 4); }, 11, "Trecho: 4/5 (Hmin -> H0)   "},
      {"field", [](Screen& s) { show_field_row(s, 0.5f, 0); }, 12,
       "H [mT]:     0.50\xF1.00       "},
      {"field calibration", [](Screen& s) { show_field_calibration_row(s, -12.5f, 0.05f); }, 12,
       "H [mT]:   -12.50\xF1.05      "},
      {"field settling", [](Screen& s) { show_field_settling_row(s, 12.5f, -0.25f); }, 12,
       "H [mT]:   +12.50\xF1 -0.25   "},
      {"moment", [](Screen& s) { show_moment_row(s, -1.5f, 0.02f); }, 13,
       "M [uAm2]:     -1.50\xF1"
       "0.02   "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestScreen t;
    c.show(t.screen);
    EXPECT_EQ(t.screen.row_text(c.row), padded(c.text));
  }
}

TEST(StatusPanel, EmptyLabelsCoverWhatRowsShowed) {
  TestScreen t;
  show_title(t.screen);
  // Long values go in first, so a label that failed to blank the rest of its row would leave
  // digits behind.
  show_mass_row(t.screen, 123.4f);
  show_moment_row(t.screen, 12345.67f, 1.23f);
  show_all_status_labels(t.screen);
  EXPECT_EQ(t.screen.row_text(1),
            padded("           PROGRAMA DE CONTROLE DO MAGNETOMETRO DE VIBRACAO (VSM)"));
  const std::vector<std::pair<int, std::string>> rows = {
      {3, "Colecao:"},       {4, "Amostra:"}, {5, "Massa [g]:"}, {6, ""},
      {7, "Porta-amostra:"}, {8, ""},         {9, "Atenuacao:"}, {10, ""},
      {11, "Trecho:"},       {12, "H [mT]:"}, {13, "M [uAm2]:"}, {14, ""},
  };
  for (const auto& [row, label] : rows) EXPECT_EQ(t.screen.row_text(row), padded(label)) << row;

  show_holder_row(t.screen, 2);
  show_attenuation_row(t.screen, 10);
  // The attenuation row, not in this list, must keep its 10.
  show_status_labels(t.screen, {status_row::kHolder});
  EXPECT_EQ(t.screen.row_text(7), padded("Porta-amostra:"));
  EXPECT_EQ(t.screen.row_text(9), padded("Atenuacao:   10"));

  // Row 6 has no label and the segments end at 5, so both calls must throw.
  EXPECT_THROW(show_status_labels(t.screen, {6}), std::invalid_argument);
  EXPECT_THROW(show_segment_row(t.screen, 6), std::invalid_argument);
}

TEST(StatusPanel, OnlyTheAttenuationAndSettlingRowsEndTheLine) {
  TestScreen t;
  show_attenuation_row(t.screen, 1);
  EXPECT_EQ(t.screen.cursor_row(), 10);
  EXPECT_EQ(t.screen.cursor_column(), 1);
  show_field_settling_row(t.screen, 0, 0);
  EXPECT_EQ(t.screen.cursor_row(), 13);
  EXPECT_EQ(t.screen.cursor_column(), 1);
  // The template's 27 characters leave the cursor in column 28; the calibration row is one blank
  // shorter and stops at 27.
  show_field_row(t.screen, 0, 0);
  EXPECT_EQ(t.screen.cursor_row(), 12);
  EXPECT_EQ(t.screen.cursor_column(), 28);
  show_field_calibration_row(t.screen, 0, 0);
  EXPECT_EQ(t.screen.cursor_column(), 27);
}

}  // namespace
