/*
 * Turns the program clock's date and time of day into ISO 8601 text, taking the UTC offset from
 * the host's time zone rules.
 */
#include "cycle/journal_time.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <string>

#include "core/clock.h"

namespace {
constexpr long kSecondsPerDay = 86400;
constexpr long kSecondsPerHour = 3600;
constexpr long kSecondsPerMinute = 60;

long host_utc_offset_s() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // Seconds east of UTC, negative to the west, with daylight saving included when it is in force.
  return local.tm_gmtoff;
}
}  // namespace

std::string journal_time_text(const std::string& date_mm_dd_yyyy, double time_of_day_s,
                              long utc_offset_s) {
  // Padding to ten characters keeps the substr calls below from throwing on a short or empty date.
  const std::string date = (date_mm_dd_yyyy + "          ").substr(0, 10);
  // Converting NaN or infinity to long is undefined, so those become midnight.
  long seconds = std::isfinite(time_of_day_s) ? static_cast<long>(std::floor(time_of_day_s)) : 0;
  // The second remainder brings negative times into the day: -1 gives 86399, or 23:59:59.
  seconds = ((seconds % kSecondsPerDay) + kSecondsPerDay) % kSecondsPerDay;
  // The sign is printed separately, so -12600 becomes -03:30.
  const long offset = std::labs(utc_offset_s);
  char text[48];
  std::snprintf(text, sizeof text, "%s-%s-%sT%02ld:%02ld:%02ld%c%02ld:%02ld",
                date.substr(6, 4).c_str(), date.substr(0, 2).c_str(), date.substr(3, 2).c_str(),
                seconds / kSecondsPerHour, seconds % kSecondsPerHour / kSecondsPerMinute,
                seconds % kSecondsPerMinute, utc_offset_s < 0 ? '-' : '+', offset / kSecondsPerHour,
                offset % kSecondsPerHour / kSecondsPerMinute);
  return text;
}

std::string journal_time(Clock& clock) {
  return journal_time_text(clock.date_text(), clock.time_of_day_s(), host_utc_offset_s());
}
