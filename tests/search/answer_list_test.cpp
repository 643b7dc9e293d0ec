/*
 * Tests the order AnswerList keeps its items in and the comparison AnswerTextLess behind it. Texts
 * are compared byte by byte after lower case is folded to capitals, items with equal folded text
 * keep the order they were added in, and bytes above 127 sort last.
 */
#include <gtest/gtest.h>

#include "search/answer_list.h"

namespace orvex {
namespace {

std::vector<std::string> Texts(const AnswerList& list) {
  std::vector<std::string> out;
  for (const TAnswerItem& item : list.Items()) out.push_back(item.Text);
  return out;
}

// After folding, "apple" falls between "A" and "b", and '[' (0x5B) follows 'Z' (0x5A).
TEST(AnswerList, KeepsItemsInFoldedByteOrder) {
  AnswerList list;
  for (const char* t : {"b", "A", "_x", "Zeta", "apple", "\xC9tude", "Salt Lake City, UT", "SALEM, OR", "[z", "10"}) {
    list.Add(t);
  }
  // '_' (0x5F) and '[' (0x5B) sort after the capitals that lower case folds to;
  // bytes above 127 come last.
  EXPECT_EQ(Texts(list), (std::vector<std::string>{"10", "A", "apple", "b", "SALEM, OR", "Salt Lake City, UT",
                                                   "Zeta", "[z", "_x", "\xC9tude"}));
}

// The three spellings of Salem fold equal, so they keep their added order 1, 3, 4 after Marion.
TEST(AnswerList, EqualTextsKeepTheOrderAdded) {
  AnswerList list;
  list.Add("Salem, UT", 1);
  list.Add("Marion, AL", 2);
  list.Add("SALEM, UT", 3);
  list.Add("salem, ut", 4);
  ASSERT_EQ(list.Count(), 4u);
  EXPECT_EQ(list.Items()[1], (TAnswerItem{"Salem, UT", 1}));
  EXPECT_EQ(list.Items()[2], (TAnswerItem{"SALEM, UT", 3}));
  EXPECT_EQ(list.Items()[3], (TAnswerItem{"salem, ut", 4}));
}

// The texts differ only in the fifth digit, which here equals the record number, so sorting by
// text gives 0, 2, 7, 9.
TEST(AnswerList, ZipLinesInZipOrderWhateverTheOrderAdded) {
  AnswerList list;
  for (std::uint32_t r : {7u, 2u, 9u, 0u}) list.Add("8410" + std::to_string(r) + " Salt Lake City, UT", r);
  std::vector<std::uint32_t> numbers;
  for (const TAnswerItem& item : list.Items()) numbers.push_back(item.Number);
  EXPECT_EQ(numbers, (std::vector<std::uint32_t>{0, 2, 7, 9}));
  list.Clear();
  EXPECT_TRUE(list.Empty());
}

TEST(AnswerList, ShorterPrefixSortsFirst) {
  // A prefix sorts first, while texts differing only in case are neither less than the other.
  EXPECT_TRUE(AnswerTextLess("Sal", "SALEM"));
  EXPECT_FALSE(AnswerTextLess("SALEM", "salem"));
  EXPECT_FALSE(AnswerTextLess("salem", "SALEM"));
}

}  // namespace
}  // namespace orvex
