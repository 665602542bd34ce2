/*
 * Derives the time of day and the date from one sum, the start time of day plus the simulated
 * seconds elapsed. The time is that sum wrapped at a day's length, and the date moves on by the
 * whole days in it, so both change at the same midnight. Pauses advance the shared simulated time,
 * which moves both.
 */
#include "instrument/sim/sim_clock.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace {
constexpr double seconds_per_day = 86400;
constexpr double ns_per_s = 1e9;

std::tm host_local_time() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local;
}

double time_of_day_of(const std::tm& t) {
  return t.tm_hour * 3600.0 + t.tm_min * 60.0 + t.tm_sec;
}

std::string date_of(const std::tm& t) {
  char text[40];
  std::snprintf(text, sizeof text, "%02d-%02d-%04d", t.tm_mon + 1, t.tm_mday, t.tm_year + 1900);
  return text;
}
}  // namespace

// The delegated values are placeholders; time and date then come from a single reading of the host
// clock, so they cannot straddle midnight.
SimClock::SimClock(SimTime& time) : SimClock(time, 0, "") {
  const std::tm now = host_local_time();
  start_time_of_day_s_ = time_of_day_of(now);
  date_text_ = date_of(now);
}

SimClock::SimClock(SimTime& time, double start_time_of_day_s, std::string date_text)
    : time_(time), start_time_of_day_s_(start_time_of_day_s), date_text_(std::move(date_text)) {}

double SimClock::time_of_day_s() {
  const double t = start_time_of_day_s_ + static_cast<double>(time_.now_ns()) / ns_per_s;
  return std::fmod(t, seconds_per_day);
}

std::string SimClock::date_text() {
  unsigned month = 0, day = 0;
  int year = 0;
  char rest = 0;
  // The trailing %c catches leftover text: "03-05-2024x" converts four items, not three, and is
  // returned as given.
  if (std::sscanf(date_text_.c_str(), "%2u-%2u-%4d%c", &month, &day, &year, &rest) != 3)
    return date_text_;
  const std::chrono::year_month_day start{std::chrono::year{year}, std::chrono::month{month},
                                          std::chrono::day{day}};
  // Rejects well-formed but impossible dates such as 02-30-2024.
  if (!start.ok()) return date_text_;
  const double t = start_time_of_day_s_ + static_cast<double>(time_.now_ns()) / ns_per_s;
  // Started at 86000 s, after 1000 s the sum is 87000 s: one midnight passed, and the time of day
  // reads 600 s.
  const auto midnights = static_cast<int>(std::floor(t / seconds_per_day));
  const std::chrono::year_month_day today{std::chrono::sys_days{start} +
                                          std::chrono::days{midnights}};
  char text[40];
  std::snprintf(text, sizeof text, "%02u-%02u-%04d", static_cast<unsigned>(today.month()),
                static_cast<unsigned>(today.day()), static_cast<int>(today.year()));
  return text;
}

void SimClock::bell() {
  ++bell_count_;
  if (ring_) ring_();
}

void SimClock::pause_s(double seconds) {
  // Written as a negation so that NaN returns too, as zero and negative pauses do.
  if (!(seconds > 0)) return;
  time_.advance_by_ns(std::llround(seconds * ns_per_s));
}
