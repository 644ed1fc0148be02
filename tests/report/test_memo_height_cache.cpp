// The heights a layout cache keeps: any input record other than the one they were kept under
// drops them all.

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "report/TextHeightCache.h"

using namespace vemora;

// Each row changes one input of the base record. A new input needs a row here, with a value that
// differs from the base, as -14 differs from -13 for FontHeight; otherwise Find would still hit
// and the row would fail.
TEST(TextHeightCache, AnyDifferentInputDropsWhatIsKept) {
  using Field = std::function<void(TfrxTextHeightInputs&)>;
  const std::vector<std::pair<const char*, Field>> fields = {
      {"FontName", [](TfrxTextHeightInputs& r) { r.FontName = u"Courier New"; }},
      {"FontHeight", [](TfrxTextHeightInputs& r) { r.Values.FontHeight = -14; }},
      {"FontPixelsPerInch", [](TfrxTextHeightInputs& r) { r.Values.FontPixelsPerInch = 120; }},
      {"FontColor", [](TfrxTextHeightInputs& r) { r.Values.FontColor = 5; }},
      {"FontStyle", [](TfrxTextHeightInputs& r) { r.Values.FontStyle = 2; }},
      {"FontCharset", [](TfrxTextHeightInputs& r) { r.Values.FontCharset = 204; }},
      {"UseDefaultCharset", [](TfrxTextHeightInputs& r) { r.Values.UseDefaultCharset = true; }},
      {"MonoFont", [](TfrxTextHeightInputs& r) { r.Values.MonoFont = true; }},
      {"WordWrap", [](TfrxTextHeightInputs& r) { r.Values.WordWrap = false; }},
      {"HTMLTags", [](TfrxTextHeightInputs& r) { r.Values.HTMLTags = true; }},
      {"RTLReading", [](TfrxTextHeightInputs& r) { r.Values.RTLReading = true; }},
      {"WordBreak", [](TfrxTextHeightInputs& r) { r.Values.WordBreak = true; }},
      {"Clipped", [](TfrxTextHeightInputs& r) { r.Values.Clipped = false; }},
      {"Wysiwyg", [](TfrxTextHeightInputs& r) { r.Values.Wysiwyg = false; }},
      {"AutoWidth", [](TfrxTextHeightInputs& r) { r.Values.AutoWidth = true; }},
      {"DropShadow", [](TfrxTextHeightInputs& r) { r.Values.DropShadow = true; }},
      {"FrameTyp", [](TfrxTextHeightInputs& r) { r.Values.FrameTyp = 3; }},
      {"Rotation", [](TfrxTextHeightInputs& r) { r.Values.Rotation = 180; }},
      {"ParagraphGap", [](TfrxTextHeightInputs& r) { r.Values.ParagraphGap = 0.5; }},
      {"CharSpacing", [](TfrxTextHeightInputs& r) { r.Values.CharSpacing = 0.5; }},
      {"LineSpacing", [](TfrxTextHeightInputs& r) { r.Values.LineSpacing = 2.5; }},
      {"GapX", [](TfrxTextHeightInputs& r) { r.Values.GapX = 2.5; }},
      {"GapY", [](TfrxTextHeightInputs& r) { r.Values.GapY = 1.5; }},
      {"FrameWidth", [](TfrxTextHeightInputs& r) { r.Values.FrameWidth = 1.5; }},
      {"ShadowWidth", [](TfrxTextHeightInputs& r) { r.Values.ShadowWidth = 4.5; }},
      {"Pos", [](TfrxTextHeightInputs& r) { r.Values.Pos = 10.5; }},
      {"Size", [](TfrxTextHeightInputs& r) { r.Values.Size = 203.5; }},
  };
  // A plain set of inputs that all rows start from. The text stays "abc" throughout, so a miss can
  // only come from the changed record.
  TfrxTextHeightInputs base;
  base.FontName = u"Arial";
  base.Values.FontHeight = -13;
  base.Values.FontPixelsPerInch = 96;
  base.Values.FontCharset = 1;
  base.Values.WordWrap = true;
  base.Values.Clipped = true;
  base.Values.Wysiwyg = true;
  base.Values.LineSpacing = 2;
  base.Values.GapX = 2;
  base.Values.GapY = 1;
  base.Values.FrameWidth = 1;
  base.Values.ShadowWidth = 4;
  base.Values.Pos = 10;
  base.Values.Size = 203;
  TfrxWideStrings text;
  text.Add(u"abc");
  for (const auto& [name, change] : fields) {
    // Names the changed input in a failure message, since all rows run through the same checks.
    SCOPED_TRACE(name);
    TfrxTextHeightCache cache;
    // The miss has to come first: it tells the cache which record and text the next Keep belongs
    // to.
    ASSERT_EQ(cache.Find(base, text), nullptr);
    cache.Keep(42);
    // The pointer is read at once, before the next Find with another record empties the cache.
    const double* kept = cache.Find(base, text);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(*kept, 42);
    TfrxTextHeightInputs other = base;
    change(other);
    // The lookup itself drops the kept heights, although it finds nothing and no Keep follows.
    // That is why the count is already zero on the next line.
    EXPECT_EQ(cache.Find(other, text), nullptr);
    EXPECT_EQ(cache.Count(), 0u);
    // The base record again is a change too: nothing from before comes back.
    EXPECT_EQ(cache.Find(base, text), nullptr);
  }
}

// One missed Find allows exactly one Keep. Of the values offered, 1 comes before any lookup, 3
// comes after the miss has been answered and 4 follows a hit, so only 2 is stored and is still
// there at the end.
TEST(TextHeightCache, KeepsOnlyWhatAFindJustMissed) {
  TfrxTextHeightInputs inputs;
  TfrxWideStrings text;
  text.Add(u"abc");
  TfrxTextHeightCache cache;
  cache.Keep(1);  // nothing was looked up
  EXPECT_EQ(cache.Count(), 0u);
  // This miss opens the way for the Keep(2) below.
  ASSERT_EQ(cache.Find(inputs, text), nullptr);
  cache.Keep(2);
  cache.Keep(3);  // the miss was already answered
  EXPECT_EQ(cache.Count(), 1u);
  ASSERT_NE(cache.Find(inputs, text), nullptr);
  cache.Keep(4);  // a hit leaves nothing to keep
  EXPECT_EQ(cache.Count(), 1u);
  EXPECT_EQ(*cache.Find(inputs, text), 2);
}
