/*
 * Checks how TFindEntries filters and stores entries by calling EntryCallback directly, without an
 * engine. A table of cases pairs masks and kinds with one entry each and tells whether it must be
 * collected. Further tests cover the defaults, the null context, the order of entries and Clear.
 */
#include "TFindEntries.h"

#include <gtest/gtest.h>

namespace {

TEST(TFindEntries, StartsEmptyWithMaskDroppingRemovedAndBothKinds) {
  TFindEntries entries;
  // Every bit but the one of value 4, since ~4 is -5; the 3 below is files (1) plus folders (2).
  EXPECT_EQ(entries.Mask, -5);
  EXPECT_EQ(entries.Kinds, 3);
  EXPECT_TRUE(entries.FileNames.empty() && entries.FolderNames.empty());
}

TEST(TFindEntries, NullContextStopsTheEnumeration) {
  EXPECT_EQ(TFindEntries::EntryCallback(1, "A", "", 0, nullptr), 0);
}

// The field what becomes part of the test's name, so it must be unique and made of letters, digits
// and underscores.
struct FilterCase {
  const char *what;
  int32_t mask;
  int32_t kinds;
  uint8_t isFolder;
  int32_t attr;
  bool collected;
};

class EntryCallbackFilter : public ::testing::TestWithParam<FilterCase> {};

TEST_P(EntryCallbackFilter, CollectsOnlyWhatMaskAndKindsLetThrough) {
  const FilterCase &c = GetParam();
  TFindEntries entries;
  entries.Mask = c.mask;
  entries.Kinds = c.kinds;
  // The result is 1 even for a skipped entry, because 0 would stop the enumeration.
  EXPECT_EQ(TFindEntries::EntryCallback(c.isFolder, "name", "hint", c.attr, &entries), 1);
  const auto &names = c.isFolder ? entries.FolderNames : entries.FileNames;
  const auto &hints = c.isFolder ? entries.FolderHints : entries.FileHints;
  const auto &others = c.isFolder ? entries.FileNames : entries.FolderNames;
  EXPECT_TRUE(others.empty());
  // ASSERT rather than EXPECT: a wrong size must end the test before element 0 is read.
  ASSERT_EQ(names.size(), c.collected ? 1u : 0u);
  ASSERT_EQ(hints.size(), names.size());
  if (c.collected) {
    EXPECT_EQ(names[0].Text, "name");
    EXPECT_EQ(names[0].Value, c.attr);
    EXPECT_EQ(hints[0].Text, "hint");
    EXPECT_EQ(hints[0].Value, 0);
  }
}

// The mask cases follow from the bits: 4 & -5 is 0, so the entry is dropped; (4 | 1) & -5 is 1, so
// it stays. Attributes 0 pass even a mask of 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, EntryCallbackFilter,
    ::testing::Values(FilterCase{"removed_dropped", -5, 3, 1, 4, false},
                      FilterCase{"removed_kept_under_minus_one", -1, 3, 1, 4, true},
                      FilterCase{"removed_plus_bit1_shares_a_bit", -5, 3, 1, 4 | 1, true},
                      FilterCase{"no_bits_always_pass", -5, 3, 1, 0, true},
                      FilterCase{"no_bits_pass_even_mask_zero", 0, 3, 0, 0, true},
                      FilterCase{"file_skipped_when_kinds_2", -1, 2, 0, 0, false},
                      FilterCase{"folder_skipped_when_kinds_1", -1, 1, 1, 0, false},
                      FilterCase{"file_collected_when_kinds_1", -5, 1, 0, 0, true},
                      FilterCase{"removed_file_dropped", -5, 1, 0, 4, false}),
    [](const auto &info) { return std::string(info.param.what); });

TEST(TFindEntries, KeepsTheEngineOrderAndClearEmptiesAllLists) {
  TFindEntries entries;
  // These names are in no sorted order, with or without regard to case, so any sorting would show.
  for (const char *name : {"b", "a", "C"}) TFindEntries::EntryCallback(1, name, "", 0, &entries);
  TFindEntries::EntryCallback(0, "f", "", 0, &entries);
  ASSERT_EQ(entries.FolderNames.size(), 3u);
  EXPECT_EQ(entries.FolderNames[0].Text, "b");
  EXPECT_EQ(entries.FolderNames[2].Text, "C");
  entries.Clear();
  EXPECT_TRUE(entries.FolderNames.empty() && entries.FolderHints.empty() &&
              entries.FileNames.empty() && entries.FileHints.empty());
}

}  // namespace
