/*
 * Checks that a month-day-year date, the seconds since midnight and a UTC offset in seconds become
 * one ISO 8601 text; the offset is appended as hours and minutes and does not shift the time.
 */
#include "cycle/journal_time.h"

#include <gtest/gtest.h>

#include <string>

namespace {
struct TimeCase {
  const char* date;
  double time_of_day_s;
  long offset_s;
  const char* text;
};

TEST(JournalTime, IsoLocalTimeWithItsOffset) {
  const TimeCase cases[] = {
      {"03-05-1996", 36000, 0, "1996-03-05T10:00:00+00:00"},
      {"12-24-2026", 29702.999, 0, "2026-12-24T08:15:02+00:00"},  // whole seconds, not rounded
      {"12-24-2026", 0, -3 * 3600, "2026-12-24T00:00:00-03:00"},
      {"07-01-2026", 86399.5, 5 * 3600 + 1800, "2026-07-01T23:59:59+05:30"},
      {"07-01-2026", 86400, 0, "2026-07-01T00:00:00+00:00"},  // the day's end wraps
  };
  for (const TimeCase& c : cases)
    EXPECT_EQ(journal_time_text(c.date, c.time_of_day_s, c.offset_s), c.text) << c.text;
}
}  // namespace
