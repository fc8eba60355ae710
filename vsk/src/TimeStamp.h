#pragma once

#include <cstdint>

#include "vsk/vsk.h"

namespace vsk {

// Times are stored as the writer's local wall-clock time counted in milliseconds since
// 1970-01-01 00:00 as if that wall clock were UTC, so a record reads back exactly as written,
// whatever the reader's time zone.
class TimeStamp {
 public:
  static int64_t now();
  // False when the stored value is outside the years 1601 to 9999.
  static bool toRecord(int64_t stamp, vsk_time &record);
  // False when the record is not a valid date and time.
  static bool fromRecord(const vsk_time &record, int64_t &stamp);
};

}  // namespace vsk
