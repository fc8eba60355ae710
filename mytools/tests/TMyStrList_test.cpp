/*
 * Checks a list of strings: splitting a text into pieces and joining them again, finding entries
 * with or without regard to case, and owning copies of what is stored. The choice made at
 * construction governs both the search and the separator match in a split.
 */
#include "TMyStrList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct SplitCase {
  const char *text;
  const char *separator;
  bool caseSensitive;
  std::vector<std::string> pieces;
};

class SplitTest : public testing::TestWithParam<SplitCase> {};

TEST_P(SplitTest, GivesThePieces) {
  const SplitCase &c = GetParam();
  TMyStrList list(c.caseSensitive);
  list.Add("left over");
  // Split must drop what the list held, or the entry added above would appear before the pieces.
  list.Split(c.text, c.separator);
  std::vector<std::string> pieces;
  for (int i = 0; i < list.Count(); ++i) pieces.emplace_back(list.Get(i));
  EXPECT_EQ(pieces, c.pieces);
}

// A separator ends a piece, so a trailing one adds no empty piece: a;; gives a and one empty
// string, not two.
INSTANTIATE_TEST_SUITE_P(Texts, SplitTest,
                         testing::Values(SplitCase{"x\r\n\r\ny\r\n", "\r\n", true, {"x", "", "y"}},
                                         SplitCase{"", "\r\n", true, {}},
                                         SplitCase{"\r\n", "\r\n", true, {""}},
                                         SplitCase{"abc", "\r\n", true, {"abc"}},
                                         SplitCase{"aXbxc", "x", true, {"aXb", "c"}},
                                         SplitCase{"aXbxc", "x", false, {"a", "b", "c"}},
                                         SplitCase{"a;;", ";", true, {"a", ""}}));

TEST(TMyStrList, CopiesWhatItStores) {
  char text[] = "abc";
  TMyStrList list;
  list.Add(text);
  text[0] = 'z';
  EXPECT_STREQ(list.Get(0), "abc");
  list.Set(0, text);
  EXPECT_STREQ(list.Get(0), "zbc");
}

TEST(TMyStrList, FindsWithOrWithoutCase) {
  TMyStrList exact(true), folded(false);
  for (TMyStrList *list : {&exact, &folded}) {
    list->Add("Alpha");
    list->Add("beta");
  }
  EXPECT_EQ(exact.IndexOf("alpha"), -1);
  EXPECT_EQ(folded.IndexOf("ALPHA"), 0);
  EXPECT_EQ(folded.IndexOf("Beta"), 1);
  EXPECT_EQ(folded.IndexOf("gamma"), -1);
}

TEST(TMyStrList, JoinSkipsMissingStrings) {
  TMyStrList list;
  list.Add("a");
  list.Add(static_cast<const char *>(nullptr));
  list.Add("b");
  // The null entry takes no separator either, so a and b are joined by just one.
  EXPECT_EQ(list.Join("\r\n"), "a\r\nb");
  EXPECT_EQ(list.Join(",", true), "a,b,");
}

}  // namespace
