/*
 * Checks the growing array TDynaDataArrayBase, the pointer list TObjList, and the rounding of
 * TAutoBytes. The array tests look at contents, capacity and the treatment of indexes outside the
 * range. The list tests count destructor calls to show who frees an element and when.
 */
#include <gtest/gtest.h>

#include <vector>

#include "TAutoBuffer.h"
#include "TObjList.h"

namespace {

std::vector<int> Contents(TDynaDataArrayBase<int> &array) {
  std::vector<int> values;
  for (int i = 0; i < array.Count(); ++i) values.push_back(array.At(i));
  return values;
}

// An index below 0 inserts at the front and one beyond the count appends, so 99 lands at 1. The
// fifth element takes the capacity from 4 to 8, and Pack returns the 3 cells it gave up.
TEST(TDynaDataArrayBase, InsertClampsTheIndexAndGrowsByWholeSteps) {
  TDynaDataArrayBase<int> array(-1, 4);
  EXPECT_EQ(array.Insert(-5, 1), 0);
  EXPECT_EQ(array.Insert(99, 3), 1);
  EXPECT_EQ(array.Insert(1, 2), 1);
  EXPECT_EQ(Contents(array), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(array.Capacity(), 4);
  array.Add(4);
  array.Add(5);
  EXPECT_EQ(array.Capacity(), 8);
  EXPECT_EQ(array.Pack(), 3);
  EXPECT_EQ(array.Capacity(), 5);
}

// A grow step of 0 is raised to 1. Reading outside gives the default -1 again even after a write
// there, so the scratch cell is refreshed on each access. Compare is the exception and throws.
TEST(TDynaDataArrayBase, OutsideIndexesAreHarmless) {
  TDynaDataArrayBase<int> array(-1, 0);
  EXPECT_EQ(array.GrowStep(), 1);
  array.Add(7);
  EXPECT_EQ(array.At(5), -1);
  array.At(5) = 42;  // writes the scratch cell only
  EXPECT_EQ(array.At(-1), -1);
  EXPECT_FALSE(array.Set(1, 3));
  EXPECT_FALSE(array.Delete(1));
  array.Move(3, 0);
  array.Swap(0, 4);
  EXPECT_EQ(Contents(array), (std::vector<int>{7}));
  EXPECT_THROW(array.Compare(1, 2), int);
}

struct MoveCase {
  int from, to;
  std::vector<int> result;
};

class MoveTest : public testing::TestWithParam<MoveCase> {};

TEST_P(MoveTest, MovesWithinTheArray) {
  TDynaDataArrayBase<int> array;
  for (int v : {0, 1, 2, 3, 4}) array.Add(v);
  array.Move(GetParam().from, GetParam().to);
  EXPECT_EQ(Contents(array), GetParam().result);
}

// The target is clamped, so 99 means the last place and -7 the first; a source outside the array
// changes nothing.
INSTANTIATE_TEST_SUITE_P(Cases, MoveTest,
                         testing::Values(MoveCase{0, 4, {1, 2, 3, 4, 0}},
                                         MoveCase{4, 0, {4, 0, 1, 2, 3}},
                                         MoveCase{1, 99, {0, 2, 3, 4, 1}},
                                         MoveCase{3, -7, {3, 0, 1, 2, 4}},
                                         MoveCase{-1, 2, {0, 1, 2, 3, 4}}));

TEST(TDynaDataArrayBase, DeleteResetAndClear) {
  TDynaDataArrayBase<int> array(0, 8);
  for (int v : {5, 6, 7}) array.Add(v);
  EXPECT_TRUE(array.Delete(0));
  EXPECT_EQ(Contents(array), (std::vector<int>{6, 7}));
  EXPECT_EQ(array.IndexOf(7), 1);
  EXPECT_EQ(array.IndexOf(5), -1);
  // Reset(false) empties the array but reports the 8 cells still held.
  EXPECT_EQ(array.Reset(false), 8);
  EXPECT_EQ(array.Count(), 0);
  EXPECT_EQ(array.Reserve(0, true), 0);
  // The result is three steps of 8, one more than 9 elements need.
  EXPECT_EQ(array.Reserve(9, true), 24);
  array.Clear();
  EXPECT_EQ(array.Capacity(), 0);
  EXPECT_EQ(array.GrowStep(), 32);
}

// The counter lives outside the object, so it can still be read after the object is gone.
struct Counted {
  explicit Counted(int *deletions) : m_deletions(deletions) {}
  ~Counted() { ++*m_deletions; }
  int *m_deletions;
};

// Six objects are made in all. Delete and Set free one each, the list's end frees the three it
// still holds, which makes 5, and the extracted one is left to the caller.
TEST(TObjList, OwningListFreesEachElementOnceButNotExtractedOnes) {
  int deletions = 0;
  Counted *extracted = nullptr;
  {
    TObjList<Counted *> list(true, 2);
    for (int i = 0; i < 5; ++i) list.Add(new Counted(&deletions));
    extracted = list.Extract(2);
    EXPECT_TRUE(list.Owns());
    EXPECT_EQ(list.Count(), 4);
    EXPECT_TRUE(list.Delete(0));
    EXPECT_EQ(deletions, 1);
    list.Set(0, new Counted(&deletions));  // frees the one it replaces
    EXPECT_EQ(deletions, 2);
  }
  EXPECT_EQ(deletions, 5);
  delete extracted;
  EXPECT_EQ(deletions, 6);
}

// The elements are locals, which a list must not delete; the count is read before they go out of
// scope themselves.
TEST(TObjList, ListThatDoesNotOwnFreesNothing) {
  int deletions = 0;
  Counted a(&deletions), b(&deletions);
  {
    TObjList<Counted *> list(false);
    list.Add(&a);
    list.Add(&b);
    list.Delete(0);
    list.Reset(true);
  }
  EXPECT_EQ(deletions, 0);
}

// A size of 0 allocates nothing and gives a null pointer; 100 in steps of 64 becomes 128, and an
// exact multiple stays as it is.
TEST(TAutoBytes, CapacityIsRoundedUpToWholeSteps) {
  EXPECT_EQ(TAutoBytes(0, 32).Capacity(), 0);
  EXPECT_EQ(TAutoBytes(0, 32).Data(), nullptr);
  EXPECT_EQ(TAutoBytes(1, 32).Capacity(), 32);
  EXPECT_EQ(TAutoBytes(32768, 32).Capacity(), 32768);
  EXPECT_EQ(TAutoBytes(100, 64).Capacity(), 128);
}

}  // namespace
