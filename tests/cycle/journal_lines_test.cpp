/*
 * Checks the JSON text of the journal's sample and session lines, built from a RunState filled by
 * hand. Some checks search the raw line, since parsing would hide how a number was written; the
 * others parse it and compare values.
 */
#include "cycle/journal_lines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <string>

#include "core/run_state.h"

namespace {
using Json = nlohmann::json;

TEST(JournalLines, NumbersAsHeldTextsInUtf8) {
  RunState s;
  s.sample_name = "FERRITA \x80";  // C cedilla in code page 437
  s.sample_mass = 0.1f;
  s.holder_number = 0;
  s.holder_mass = 2.5f;  // left by an earlier Sample's holder
  s.sample_journal.cycle_run = true;
  // Column 0 holds the Segment's point count; without it the point below would not be listed.
  s.hysteresis_table.moment[1][0] = 1;
  s.hysteresis_table.field[1][1] = 499.71f;
  // JSON has no NaN, so this moment must come out as null.
  s.hysteresis_table.moment[1][1] = NAN;
  s.sample_journal.collection_file = "DADOS.VSM";
  s.sample_journal.collection_first_line = "\"AMO\",\"FERRITA \x80\",.1,\"05/03/1996\"";

  const std::string line = sample_line(s);
  // The float must be written as 0.1, not as its longer double expansion 0.10000000149.
  EXPECT_NE(line.find("\"mass_g\":0.1,"), std::string::npos) << line;
  EXPECT_NE(line.find("\"field_mt\":499.71,"), std::string::npos) << line;
  const Json sample = Json::parse(line);
  EXPECT_EQ(static_cast<float>(sample["his"][0]["field_mt"].get<double>()), 499.71f);
  EXPECT_TRUE(sample["his"][0]["moment_uam2"].is_null());
  EXPECT_EQ(sample["name"], "FERRITA \u00c7");
  EXPECT_EQ(sample["collection"]["first_line"], "\"AMO\",\"FERRITA \u00c7\",.1,\"05/03/1996\"");
  // Number 0 means no holder, so the mass is 0 despite the 2.5 held.
  EXPECT_EQ(sample["holder"], Json({{"number", 0}, {"mass_g", 0}}));
}

TEST(JournalLines, TheSessionNamesTheFailedPartsOfTheCalibration) {
  RunState s;
  // Without a record of the calibration the journal claims no error of it.
  EXPECT_TRUE(Json::parse(session_line(s))["calibration"].is_null());
  EXPECT_TRUE(Json::parse(sample_line(s))["calibration"]["moment_scale_error"].is_null());

  s.calibration_record.done = true;
  s.calibration_record.moment_scale_error = 0.0002f;
  EXPECT_EQ(Json::parse(sample_line(s))["calibration"]["moment_scale_error"], 0.0002);
  s.calibration_record.main_dac_ok = false;
  s.calibration_record.moment_ok = false;
  const Json session = Json::parse(session_line(s));
  EXPECT_EQ(session["calibration"]["failed"], Json({"main_dac", "moment"}));
  EXPECT_EQ(session["instrument"], Json({{"kind", "ports"}}));
  EXPECT_EQ(session["journal_version"], 1);
}
}  // namespace
