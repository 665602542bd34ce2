/*
 * Checks how the curves of one sample holder are loaded from a Collection file into the state.
 * Each test puts records into a scratch directory, and load sets the file name and holder number
 * before calling load_holder_curve. A Sample belongs to the holder when its name contains the
 * digit; the moments of each such Sample are added from index 1 on, and the last matching mass
 * stays.
 */
#include "runcontrol/holder_file.h"

#include <gtest/gtest.h>

#include <string>

#include "core/program_exit.h"
#include "holder_records.h"
#include "scratch_directory.h"
#include "support/test_context.h"

namespace {
struct HolderFileTest : ::testing::Test {
  ScratchDirectory dir;
  TestContext t;
  void load(float holder) {
    t.state.holder_file_name = "PORTAS.VSM";
    t.state.holder_number = holder;
    load_holder_curve(t.ctx);
  }
};

TEST_F(HolderFileTest, LoadsTheCurvesOfTheHolderFromOurOwnRecords) {
  append_holder("PORTAS.VSM", "PORTA 1", 0.75f, 4, 0.5f);
  // The wanted holder stands between two others whose moments are shifted by 0.5, so a value from
  // the wrong record would show.
  append_holder("PORTAS.VSM", "PORTA 3", 0.5f, 4);
  append_holder("PORTAS.VSM", "PORTA 2", 0.25f, 4, 0.5f);
  load(3);
  EXPECT_EQ(t.state.holder_mass, 0.5f);
  // Four steps give 3 x 3 = 9 HIS and 3 + 1 + 3 = 7 REM lines.
  ASSERT_EQ(t.state.holder_hysteresis_count, 9);
  ASSERT_EQ(t.state.holder_remanence_count, 7);
  // In file order: Segment 1 points 1..3, Segment 2 ..., Segment 3 ...
  EXPECT_EQ(t.state.holder_hysteresis_moments[1], 101);
  // The moments tell their place: 201 is Segment 2, point 1, which follows the three points of
  // Segment 1.
  EXPECT_EQ(t.state.holder_hysteresis_moments[4], 201);
  EXPECT_EQ(t.state.holder_hysteresis_moments[9], 303);
  EXPECT_EQ(t.state.holder_remanence_moments[4], 201);
  EXPECT_EQ(t.state.holder_remanence_moments[5], 301);
  // Entry 0 is not used.
  EXPECT_EQ(t.state.holder_hysteresis_moments[0], 0);
}

TEST_F(HolderFileTest, ANameContainingTheDigitMatchesAndTheLastMassWins) {
  append_holder("PORTAS.VSM", "PORTA 3", 0.5f, 3);
  append_holder("PORTAS.VSM", "PORTA13", 0.25f, 3);
  load(3);
  EXPECT_EQ(t.state.holder_mass, 0.25f);
  // 2 x 6 HIS lines; the REM lines give 2 x 5 = 10.
  EXPECT_EQ(t.state.holder_hysteresis_count, 12);  // both records, one after the other
  EXPECT_EQ(t.state.holder_remanence_count, 10);
}

TEST_F(HolderFileTest, NoMatchingSampleLeavesTheMassAtZero) {
  append_holder("PORTAS.VSM", "PORTA 1", 0.5f, 3);
  // A leftover value, to show that loading resets the mass even when nothing matches.
  t.state.holder_mass = 7;
  load(2);
  EXPECT_EQ(t.state.holder_mass, 0);
  EXPECT_EQ(t.state.holder_hysteresis_count, 0);
  EXPECT_EQ(t.state.holder_remanence_count, 0);
}

TEST_F(HolderFileTest, TagsInAnyCaseLinesBeforeTheFirstSampleAndOtherLines) {
  ScratchDirectory::write("PORTAS.VSM",
                          "\"HIS\",1,2,3,4\r\n"  // before any AMO: no holder's
                          "\"amo\",\"P5\",.4,\"01/01/1990\"\r\n"
                          "\"his\",1,2,33,4\r\n"
                          "\r\n"                            // empty line: nothing read
                          "\"XYZ\",anything, \"here\"\r\n"  // other tag: line skipped
                          "\"REM\",1,2,44,4\r\n");
  load(5);
  EXPECT_EQ(t.state.holder_mass, 0.4f);
  ASSERT_EQ(t.state.holder_hysteresis_count, 1);
  // The moment is the third number of a line. The count of 1 shows that the HIS line before the
  // first AMO was left out.
  EXPECT_EQ(t.state.holder_hysteresis_moments[1], 33);
  ASSERT_EQ(t.state.holder_remanence_count, 1);
  EXPECT_EQ(t.state.holder_remanence_moments[1], 44);
}

TEST_F(HolderFileTest, MoreThan60ValuesAreCountedButNeverStoredPastTheCapacity) {
  append_holder("PORTAS.VSM", "PORTA 4", 0.5f, 20);
  append_holder("PORTAS.VSM", "PORTA 4", 0.5f, 20, 0.25f);
  load(4);
  // For 20 steps each record has 3 x 19 = 57 HIS and 19 + 1 + 19 = 39 REM lines, so two give 114
  // and 78. A count can thus exceed the number of stored values.
  EXPECT_EQ(t.state.holder_hysteresis_count, 114);
  EXPECT_EQ(t.state.holder_remanence_count, 78);
  // Entry 60 is the last one filled: 60 - 57 = 3, and the second record's moments are shifted by
  // 0.25.
  EXPECT_EQ(t.state.holder_hysteresis_moments[60], 103.25f);  // second record, Segment 1, point 3
}

TEST_F(HolderFileTest, MissingOrTruncatedFileIsAFileError) {
  try {
    // Nothing has been written to the directory yet.
    load(1);
    ADD_FAILURE();
  } catch (const FileError& error) {
    EXPECT_EQ(error.message, "File not found");
  }
  // The AMO line lacks its date, so the reader runs into the end of the file while looking for it.
  ScratchDirectory::write("PORTAS.VSM", "\"AMO\",\"P1\",.5\r\n");
  try {
    load(1);
    ADD_FAILURE();
  } catch (const FileError& error) {
    EXPECT_EQ(error.message, "Input past end of file");
  }
}
}  // namespace
