#pragma once
// Times of the measurement journal: ISO 8601 local time with its offset from UTC, from the
// program's clock (simulated time of day on the host's date with the simulated instrument).
#include <string>

class Clock;

// "2026-12-24T08:15:02+00:00": the clock's date and whole seconds of its time of day, with
// the host's present offset from UTC.
std::string journal_time(Clock& clock);
// The same from a date "mm-dd-yyyy", seconds since midnight and an offset in seconds.
std::string journal_time_text(const std::string& date_mm_dd_yyyy, double time_of_day_s,
                              long utc_offset_s);
