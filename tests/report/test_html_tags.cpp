/*
 * Checks how text with inline tags becomes plain text plus one style record per remaining
 * character, and how those records serve line splitting and width measurement. Most tests go
 * through Parse, which sets the defaults, expands the text in place and flattens the records of
 * all lines into one vector. The split and width tests drive the tag list directly, because they
 * need its lines or a canvas. Defaults have to be set before a text is expanded, as the records
 * start from them.
 */
#include <gtest/gtest.h>

#include "platform/graphics/Canvas.h"
#include "platform/graphics/Colors.h"
#include "platform/graphics/FontEngine.h"
#include "platform/graphics/Graphic.h"
#include "report/HTMLTags.h"

using namespace vemora;

namespace {

// Styles are bit sets, so the style constant is a bit number and has to be shifted before it is
// compared with a record.
constexpr TFontStyles kBold = 1 << fsBold;

struct Parsed {
  UnicodeString text;
  std::vector<TfrxHTMLTag> records;
};

Parsed Parse(const char* utf8, bool allow = true, int32_t defSize = 10) {
  TfrxHTMLTagsList list;
  list.SetAllowTags(allow);
  list.SetDefaults(clBlack, defSize, 0);
  Parsed p{U8(utf8), {}};
  // The string is rewritten here: recognised tags vanish from it, while the records keep pointing
  // to places in the original text.
  list.ExpandHTMLTags(p.text);
  // The records are copied because the list that holds them ends with this function.
  for (int i = 0; i < list.Count(); ++i)
    for (int j = 0; j < list.GetItems(i)->Count(); ++j) p.records.push_back(*list.GetItems(i)->GetItems(j));
  return p;
}

}  // namespace

TEST(HTMLTags, BoldRunGivesPlainTextAndOneBoldRecord) {
  Parsed p = Parse("a<b>b</b>c");
  EXPECT_EQ(p.text, u"abc");
  ASSERT_EQ(p.records.size(), 3u);
  // Positions count from 1 in the text with its tags. In "a<b>b</b>c" the three letters stand at
  // 1, 5 and 10.
  EXPECT_EQ(p.records[0].Position, 1);
  EXPECT_TRUE(p.records[0].Default);
  EXPECT_EQ(p.records[0].Style, 0);
  EXPECT_EQ(p.records[1].Position, 5);
  EXPECT_FALSE(p.records[1].Default);
  EXPECT_EQ(p.records[1].Style, kBold);
  EXPECT_EQ(p.records[2].Position, 10);
  // After the closing tag the style is plain again, yet the record is not marked as default; only
  // the character before any tag is.
  EXPECT_FALSE(p.records[2].Default);
  EXPECT_EQ(p.records[2].Style, 0);
  // A run starts at a bold record whose predecessor is not bold, so neighbouring bold characters
  // count once.
  int boldRuns = 0;
  for (size_t i = 0; i < p.records.size(); ++i)
    if ((p.records[i].Style & kBold) && (i == 0 || !(p.records[i - 1].Style & kBold))) ++boldRuns;
  EXPECT_EQ(boldRuns, 1);
}

TEST(HTMLTags, RecognitionTable) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"<B>x</B>", "x"},
      {"<q>x", "<q>x"},                         // one-letter tags other than b, i, u are text
      {"<strike>x</strike>", "x"},
      {"<nowrap>x y</nowrap>", "x y"},
      {"<sub>2</sub><sup>3</sup>", "23"},
      {"<font color=red>x</font>", "x"},
      {"<font color=\"#FF0000\">x</font>", "x"},
      {"<font color=\"red\">x", "<font color=\"red\">x"},   // a quoted name is text
      {"<font size=3>x", "<font size=3>x"},                  // no other attribute exists
      {"<font color=red >x", "<font color=red >x"},          // trailing blank before ">"
      {"sub> <sub>x", "sub> <sub>x"},                        // earlier plain "sub>" hides the tag
      {"<b></b>", " "},                                      // tags only: one blank
      {"", ""},
  };
  // A tag that is not recognised stays in the text letter for letter.
  for (const Case& c : cases) EXPECT_EQ(UnicodeToUtf8(Parse(c.in).text), c.out) << c.in;
}

TEST(HTMLTags, ColoursAndSubscripts) {
  Parsed named = Parse("<font color=red>x");
  Parsed hex = Parse("<font color=\"#FF0000\">x");
  EXPECT_EQ(named.records[0].Color, clRed);
  EXPECT_EQ(hex.records[0].Color, clRed);
  Parsed nested = Parse("<font color=red><font color=blue>x</font>y");
  // A closing font tag goes back to the default colour, not to the enclosing red, so "y" is black.
  EXPECT_EQ(nested.records[1].Color, clBlack);
  // The closing tag is that of a superscript, and it ends the subscript as well: "c" is back at
  // size 10.
  Parsed sub = Parse("a<sub>b</sup>c");
  EXPECT_EQ(sub.records[1].Size, 7);
  EXPECT_EQ(sub.records[1].AddY, 1);
  EXPECT_EQ(sub.records[1].SubType, ssSubscript);
  EXPECT_TRUE(sub.records[1].Small);
  EXPECT_EQ(sub.records[2].Size, 10);
  EXPECT_EQ(sub.records[2].SubType, ssNormal);
  Parsed zero = Parse("<sub>x", true, 0);
  // With a default size of 0 there is nothing to reduce, so the record is not marked small though
  // it is still a subscript.
  EXPECT_EQ(zero.records[0].Size, 0);
  EXPECT_FALSE(zero.records[0].Small);
  EXPECT_EQ(zero.records[0].SubType, ssSubscript);
}

TEST(HTMLTags, NotAllowedGivesDefaultRecordsForEveryCharacter) {
  Parsed p = Parse("<b>x", false);
  EXPECT_EQ(p.text, u"<b>x");
  // With tags switched off "<b>x" is four ordinary characters, each with its own record.
  ASSERT_EQ(p.records.size(), 4u);
  for (const auto& r : p.records) EXPECT_TRUE(r.Default);
}

TEST(HTMLTags, BadHexColourRaisesConversionError) {
  EXPECT_THROW(Parse("<font color=\"#ZZ\">x"), EConvertError);
}

TEST(HTMLTags, SplitLastLineMovesRecordsAndAddsHyphenRecord) {
  TfrxHTMLTagsList list;
  list.SetDefaults(clBlack, 10, 0);
  UnicodeString s = u"abcdef";
  list.ExpandHTMLTags(s);
  // Three records stay on the first line and three move to a new one; the flag adds a fourth to
  // the first line for the hyphen.
  list.SplitLastLine(3, true);
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list.GetItems(0)->Count(), 4);  // a b c and the hyphen
  EXPECT_EQ(list.GetItems(1)->Count(), 3);
  EXPECT_EQ(list.GetItems(1)->GetItems(0)->Position, 4);
  list.SplitLastLine(1, false);
  // The new line's first record is overwritten by the old line's last (position included).
  EXPECT_EQ(list.GetItems(2)->GetItems(0)->Position, 4);
}

// A line without style records is measured in the canvas font exactly as one whose records
// change nothing: per character or running, with the spacing added to every character.
TEST(HTMLTags, CharWidthsWithoutRecordsMatchPlainRecords) {
  // The bitmap is needed only for its canvas; nothing is drawn, so one pixel is enough.
  TBitmap bmp(1, 1);
  TCanvas& canvas = bmp.Canvas();
  canvas.Font().SetName(u"Arial");
  canvas.Font().SetHeight(-75);
  const UnicodeString text = U8("Лоток кабельный W 12");
  for (bool cumulative : {false, true})
    for (int32_t spacing : {0, 3}) {
      TfrxHTMLTagsList plain;
      plain.SetAllowTags(false);
      plain.SetDefaults(clBlack, 10, 0);
      UnicodeString s = text;
      // Even with tags off this call is needed, since it creates the records that the first
      // measurement reads.
      plain.ExpandHTMLTags(s);
      std::vector<int32_t> withRecords(text.size()), without(text.size());
      const int32_t a = plain.FillCharWidths(withRecords.data(), text, canvas, 0, spacing, cumulative, true);
      TfrxHTMLTagsList none;
      // This list was never given a text, and -1 in place of a line index measures without
      // records.
      const int32_t b = none.FillCharWidths(without.data(), text, canvas, -1, spacing, cumulative, true);
      EXPECT_EQ(a, b);
      EXPECT_EQ(withRecords, without) << cumulative << " " << spacing;
      // Running widths must end at the returned total; single widths must start with the first
      // character's own width plus the spacing.
      EXPECT_EQ(cumulative ? without.back() : without.front(),
                cumulative ? a : canvas.FontInstance().CharWidth(text[0]) + spacing);
    }
}
