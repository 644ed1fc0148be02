/*
 * Checks how text is split into directional runs, put into display order and turned into glyphs.
 * ItemizeBidi and VisualOrder are fed literal text and levels, while the shaping tests first
 * obtain a TTextShaper from ForFont and stop if it is null. Expected glyph numbers, advances and
 * metrics belong to particular fonts, so the results depend on which font file a family name
 * resolves to.
 */
#include <gtest/gtest.h>

#include "platform/graphics/TextShaping.h"

namespace vemora {
namespace {

TEST(TextShaping, ItemizesDirectionalRuns) {
  struct Case {
    const char16_t* text;
    bool rtl;
    std::vector<std::tuple<int, int, int>> runs;  // start, length, level
  };
  // In the third case the base direction is right to left: two letters and the space form units 0
  // to 2 at level 1, and the digits at 3 and 4 get level 2, because numbers still read left to
  // right.
  const Case cases[] = {
      {u"abc def", false, {{0, 7, 0}}},
      {u"ab \u05D0\u05D1 cd", false, {{0, 3, 0}, {3, 2, 1}, {5, 3, 0}}},
      {u"\u05D0\u05D1 12", true, {{0, 3, 1}, {3, 2, 2}}},
      {u"\u05D0 ab \u05D1", true, {{0, 2, 1}, {2, 2, 2}, {4, 2, 1}}},
      {u"x 12", false, {{0, 4, 0}}},
  };
  for (const auto& c : cases) {
    auto runs = ItemizeBidi(c.text, c.rtl);
    // A wrong count must end the test here, because the loop indexes both lists with the same i.
    ASSERT_EQ(runs.size(), c.runs.size()) << UnicodeToUtf8(c.text);
    for (size_t i = 0; i < runs.size(); ++i) {
      EXPECT_EQ(runs[i].Start, std::get<0>(c.runs[i]));
      EXPECT_EQ(runs[i].Length, std::get<1>(c.runs[i]));
      EXPECT_EQ(runs[i].Level, std::get<2>(c.runs[i]));
    }
  }
}

TEST(TextShaping, ReordersRunsVisually) {
  EXPECT_EQ(VisualOrder({0, 1, 0}), (std::vector<int32_t>{0, 1, 2}));
  // Reversing the level 2 run alone changes nothing; reversing everything from level 1 up then
  // gives 2, 1, 0.
  EXPECT_EQ(VisualOrder({1, 2, 1}), (std::vector<int32_t>{2, 1, 0}));
  EXPECT_EQ(VisualOrder({1, 2}), (std::vector<int32_t>{1, 0}));
  EXPECT_EQ(VisualOrder({}), (std::vector<int32_t>{}));
}

TEST(TextShaping, ShapesAtThousandUnitsPerEm) {
  auto shaper = TTextShaper::ForFont(u"Arial", 0);
  ASSERT_TRUE(shaper);
  EXPECT_NE(shaper->FileName().find("LiberationSans-Regular"), std::string::npos);
  auto glyphs = shaper->Shape(u"AV \u0416", false);
  ASSERT_EQ(glyphs.size(), 4u);
  // Liberation Sans: A and V are 1366 of 2048 units, space 569; no kerning between A and V.
  EXPECT_EQ(glyphs[0].Advance, 667);
  // 1366 * 1000 / 2048 is 666.99 and 569 * 1000 / 2048 is 277.8, both rounded to the nearest unit.
  EXPECT_EQ(glyphs[1].Advance, 667);
  EXPECT_EQ(glyphs[2].Advance, 278);
  EXPECT_EQ(glyphs[0].Glyph, 36);
  EXPECT_EQ(glyphs[2].Glyph, 3);
  EXPECT_GT(glyphs[3].Glyph, 0);
  EXPECT_FALSE(glyphs[0].Diacritic);
  // "fi" stays two glyphs.
  EXPECT_EQ(shaper->Shape(u"fi", false).size(), 2u);
  EXPECT_TRUE(shaper->Shape(u"", false).empty());
  const TOutlineMetrics& m = shaper->Metrics();
  EXPECT_EQ(m.Weight, 400);
  EXPECT_EQ(m.CellHeight, 905 + 212);
  // The cell height of 1117 less the 1000 units of the em.
  EXPECT_EQ(m.InternalLeading, 117);
  EXPECT_LT(m.Descent, 0);
}

TEST(TextShaping, RightToLeftRunsComeInVisualOrder) {
  auto shaper = TTextShaper::ForFont(u"DejaVu Sans", 0);
  ASSERT_TRUE(shaper);
  auto forward = shaper->Shape(u"\u05D0\u05D1", false);
  ASSERT_EQ(forward.size(), 2u);
  // Hebrew is right to left even in left-to-right text: alef is shown last.
  auto alef = shaper->Shape(u"\u05D0", false);
  ASSERT_EQ(alef.size(), 1u);
  EXPECT_EQ(forward[1].Glyph, alef[0].Glyph);
}

TEST(TextShaping, MarksAreClassed) {
  auto shaper = TTextShaper::ForFont(u"DejaVu Sans", 0);
  ASSERT_TRUE(shaper);
  // q with an acute has no precomposed form: the accent stays a mark glyph.
  auto glyphs = shaper->Shape(u"q\u0301", false);
  ASSERT_EQ(glyphs.size(), 2u);
  EXPECT_FALSE(glyphs[0].Diacritic);
  EXPECT_TRUE(glyphs[1].Diacritic);
  EXPECT_EQ(glyphs[1].Advance, 0);
}

TEST(TextShaping, DataWithoutFaceGivesNoShaper) {
  EXPECT_FALSE(TTextShaper::FromData({}, 0));
  EXPECT_FALSE(TTextShaper::FromData(std::vector<uint8_t>(64, 0), 0));
}

}  // namespace
}  // namespace vemora
