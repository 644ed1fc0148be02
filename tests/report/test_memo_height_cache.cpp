// The heights a layout cache keeps: any input record other than the one they were kept under
// drops them all.

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "report/TextHeightCache.h"

using namespace vemora;

TEST(TextHeightCache, AnyDifferentInputDropsWhatIsKept) {
  using Field = std::function<void(TfrxTextHeightInputs&)>;
  const std::vector<std::pair<const char*, Field>> fields = {
      {"FontName", [](TfrxTextHeightInputs& r) { r.FontName = u"Courier New"; }},
      {"FontHeight", [](TfrxTextHeightInputs& r) { r.FontHeight = -14; }},
      {"FontPixelsPerInch", [](TfrxTextHeightInputs& r) { r.FontPixelsPerInch = 120; }},
      {"FontColor", [](TfrxTextHeightInputs& r) { r.FontColor = 5; }},
      {"FontStyle", [](TfrxTextHeightInputs& r) { r.FontStyle = 2; }},
      {"FontCharset", [](TfrxTextHeightInputs& r) { r.FontCharset = 204; }},
      {"UseDefaultCharset", [](TfrxTextHeightInputs& r) { r.UseDefaultCharset = true; }},
      {"MonoFont", [](TfrxTextHeightInputs& r) { r.MonoFont = true; }},
      {"WordWrap", [](TfrxTextHeightInputs& r) { r.WordWrap = false; }},
      {"HTMLTags", [](TfrxTextHeightInputs& r) { r.HTMLTags = true; }},
      {"RTLReading", [](TfrxTextHeightInputs& r) { r.RTLReading = true; }},
      {"WordBreak", [](TfrxTextHeightInputs& r) { r.WordBreak = true; }},
      {"Clipped", [](TfrxTextHeightInputs& r) { r.Clipped = false; }},
      {"Wysiwyg", [](TfrxTextHeightInputs& r) { r.Wysiwyg = false; }},
      {"AutoWidth", [](TfrxTextHeightInputs& r) { r.AutoWidth = true; }},
      {"DropShadow", [](TfrxTextHeightInputs& r) { r.DropShadow = true; }},
      {"FrameTyp", [](TfrxTextHeightInputs& r) { r.FrameTyp = 3; }},
      {"Rotation", [](TfrxTextHeightInputs& r) { r.Rotation = 180; }},
      {"ParagraphGap", [](TfrxTextHeightInputs& r) { r.ParagraphGap = 0.5; }},
      {"CharSpacing", [](TfrxTextHeightInputs& r) { r.CharSpacing = 0.5; }},
      {"LineSpacing", [](TfrxTextHeightInputs& r) { r.LineSpacing = 2.5; }},
      {"GapX", [](TfrxTextHeightInputs& r) { r.GapX = 2.5; }},
      {"GapY", [](TfrxTextHeightInputs& r) { r.GapY = 1.5; }},
      {"FrameWidth", [](TfrxTextHeightInputs& r) { r.FrameWidth = 1.5; }},
      {"ShadowWidth", [](TfrxTextHeightInputs& r) { r.ShadowWidth = 4.5; }},
      {"Pos", [](TfrxTextHeightInputs& r) { r.Pos = 10.5; }},
      {"Size", [](TfrxTextHeightInputs& r) { r.Size = 203.5; }},
  };
  TfrxTextHeightInputs base;
  base.FontName = u"Arial";
  base.FontHeight = -13;
  base.FontPixelsPerInch = 96;
  base.FontCharset = 1;
  base.WordWrap = true;
  base.Clipped = true;
  base.Wysiwyg = true;
  base.LineSpacing = 2;
  base.GapX = 2;
  base.GapY = 1;
  base.FrameWidth = 1;
  base.ShadowWidth = 4;
  base.Pos = 10;
  base.Size = 203;
  TfrxWideStrings text;
  text.Add(u"abc");
  for (const auto& [name, change] : fields) {
    SCOPED_TRACE(name);
    TfrxTextHeightCache cache;
    ASSERT_EQ(cache.Find(base, text), nullptr);
    cache.Keep(42);
    const double* kept = cache.Find(base, text);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(*kept, 42);
    TfrxTextHeightInputs other = base;
    change(other);
    EXPECT_EQ(cache.Find(other, text), nullptr);
    EXPECT_EQ(cache.Count(), 0u);
    // The base record again is a change too: nothing from before comes back.
    EXPECT_EQ(cache.Find(base, text), nullptr);
  }
}
