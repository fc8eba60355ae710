/*
 * Converts between calendar records and a count of milliseconds since 1970-01-01. A date passes
 * through the two day-count helpers, which are inverses of each other, while the time of day is
 * plain arithmetic on the rest. now() builds a record from the local clock and sends it through
 * fromRecord, so its stamps follow the same rules as those made from a caller's record.
 */
#include "TimeStamp.h"

#include <ctime>
#include <sys/time.h>

namespace vsk {
namespace {

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d) {
  // Years are counted from March, which puts the leap day at the end: 1 March gives doy 0, and
  // January and February belong to the year before.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void civilFromDays(int64_t z, int64_t &y, unsigned &m, unsigned &d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  y = static_cast<int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y += m <= 2;
}

bool leap(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

unsigned daysInMonth(int64_t y, unsigned m) {
  static const unsigned days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && leap(y) ? 29 : days[m - 1];
}

constexpr int64_t kMsPerDay = 86400000;

}  // namespace

int64_t TimeStamp::now() {
  struct timeval tv;
  gettimeofday(&tv, nullptr);
  struct tm local;
  time_t seconds = tv.tv_sec;
  localtime_r(&seconds, &local);
  // A leap second, 60, is lowered to 59, because fromRecord would refuse it and the stamp would
  // stay 0.
  vsk_time record{static_cast<uint16_t>(local.tm_year + 1900), static_cast<uint16_t>(local.tm_mon + 1),
                  static_cast<uint16_t>(local.tm_mday), 0, static_cast<uint16_t>(local.tm_hour),
                  static_cast<uint16_t>(local.tm_min), static_cast<uint16_t>(local.tm_sec > 59 ? 59 : local.tm_sec),
                  static_cast<uint16_t>(tv.tv_usec / 1000)};
  int64_t stamp = 0;
  fromRecord(record, stamp);
  return stamp;
}

bool TimeStamp::toRecord(int64_t stamp, vsk_time &record) {
  static const int64_t lowest = daysFromCivil(1601, 1, 1) * kMsPerDay;
  static const int64_t highest = daysFromCivil(10000, 1, 1) * kMsPerDay - 1;
  if (stamp < lowest || stamp > highest) return false;
  // Rounds down for times before 1970 too, so ms is never negative: stamp -1 gives day -1 and ms
  // 86399999, which is 1969-12-31 23:59:59.999.
  int64_t days = stamp >= 0 ? stamp / kMsPerDay : -((-stamp + kMsPerDay - 1) / kMsPerDay);
  int64_t ms = stamp - days * kMsPerDay;
  int64_t y;
  unsigned m, d;
  civilFromDays(days, y, m, d);
  record.year = static_cast<uint16_t>(y);
  record.month = static_cast<uint16_t>(m);
  record.day = static_cast<uint16_t>(d);
  record.unused = 0;
  record.hour = static_cast<uint16_t>(ms / 3600000);
  record.minute = static_cast<uint16_t>(ms / 60000 % 60);
  record.second = static_cast<uint16_t>(ms / 1000 % 60);
  record.millisecond = static_cast<uint16_t>(ms % 1000);
  return true;
}

bool TimeStamp::fromRecord(const vsk_time &r, int64_t &stamp) {
  // The month is checked before daysInMonth uses it as an index. On refusal stamp keeps its old
  // value.
  if (r.year < 1601 || r.year > 9999 || r.month < 1 || r.month > 12 || r.day < 1 ||
      r.day > daysInMonth(r.year, r.month) || r.hour > 23 || r.minute > 59 || r.second > 59 ||
      r.millisecond > 999)
    return false;
  stamp = daysFromCivil(r.year, r.month, r.day) * kMsPerDay + r.hour * 3600000LL + r.minute * 60000LL +
          r.second * 1000LL + r.millisecond;
  return true;
}

}  // namespace vsk
