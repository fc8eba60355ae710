#pragma once

#include <cstdint>

namespace vsk {

class Database;

// The tables of a document and the numbers that tell an Arbora document and its version.
class Schema {
 public:
  static constexpr int32_t kApplicationId = 0x4F4C5644;  // "OLVD"
  // Version 2 seals a protected file's size, chunk count and content identity (entries.content)
  // and binds names to their lookup tokens; version 1 documents are refused.
  static constexpr int32_t kVersion = 2;
  static constexpr int64_t kRootId = 1;

  // Creates the tables, the root folder and the default settings in a new, empty database.
  static void create(Database &db, int defaultMethod, int defaultLevel);
  // True when db holds exactly the tables and indexes that create() makes.
  static bool matches(Database &db);
};

}  // namespace vsk
