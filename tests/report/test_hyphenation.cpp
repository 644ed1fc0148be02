/*
 * Checks two helpers for hyphenating Russian words, one giving the cut positions in a word and the
 * other telling whether a part of it has a vowel, and a helper that spreads a number of pixels
 * over a range of array elements.
 */
#include <gtest/gtest.h>

#include "report/DrawText.h"

using namespace vemora;

TEST(Hyphenation, RussianCutPositions) {
  struct Case {
    const char* word;
    std::vector<int> cuts;
  } cases[] = {
      {"МОЛОКО", {2, 4}}, {"КАССА", {3}}, {"ЖУРНАЛ", {2, 3}}, {"КРАЙНИЙ", {4}}, {"ЛОТОК", {2}},
      {"ДОМ", {}},        // three letters or fewer: no cut
      {"MILK", {}},       // Latin words have none
  };
  for (const Case& c : cases) EXPECT_EQ(frxHyphenPositions(U8(c.word)), c.cuts) << c.word;
}

TEST(Hyphenation, PartHasVowel) {
  EXPECT_FALSE(frxPartHasVowel(U8("О")));   // too short
  EXPECT_FALSE(frxPartHasVowel(U8("СТР")));
  EXPECT_TRUE(frxPartHasVowel(U8("СТО")));
}

TEST(SpreadPixels, HalvesEvenly) {
  std::vector<int32_t> v(8, 0);
  frxSpreadPixels(v.data(), 0, 7, 1, 1);
  EXPECT_EQ(v, (std::vector<int32_t>{0, 0, 0, 1, 0, 0, 0, 0}));
  v.assign(8, 0);
  // Three steps of -1 over elements 0 to 7 must add up to -3. Only the sum is checked, so where
  // they land is left open.
  frxSpreadPixels(v.data(), 0, 7, 3, -1);
  int sum = 0;
  for (int x : v) sum += x;
  EXPECT_EQ(sum, -3);
  v.assign(4, 0);
  frxSpreadPixels(v.data(), 0, 3, 4, 1);
  EXPECT_EQ(v, (std::vector<int32_t>{1, 1, 1, 1}));
  frxSpreadPixels(v.data(), 0, 3, 0, 1);  // nothing
  EXPECT_EQ(v, (std::vector<int32_t>{1, 1, 1, 1}));
}
