// The preview's page arithmetic without any window: rows of pages, the page under a point,
// fitted zooms, wheel steps, scroll positions and the scroll axis. Each row says why its
// answer is right.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "preview/frxPreviewLayout.h"
#include "preview/frxScrollWin.h"

using namespace vemora;

namespace {

// All pages are added first, already scaled by the zoom, and CalcBounds then places them in rows
// for the client width. Before that call the items have sizes but no usable offsets.
TfrxPageList Pages(const std::vector<TPoint>& sizes, double zoom, int clientWidth) {
  TfrxPageList list;
  for (const TPoint& s : sizes) list.AddPage(s.X, s.Y, zoom);
  list.CalcBounds(clientWidth);
  return list;
}

// An A4 sheet of 210 x 297 mm in pixels at 96 dpi: 210 / 25.4 * 96 = 793.7 and 297 / 25.4 * 96 =
// 1122.5, both rounded up.
std::vector<TPoint> A4(int n) { return std::vector<TPoint>(static_cast<size_t>(n), TPoint{794, 1123}); }

struct PlacedPage {
  int left, top, width, height;
};

// maxWidth and maxBounds include the gap of 10 after the last page of a row and after the last
// row: two A4 pages side by side give 2 * 804 = 1608, and two rows give 2 * 1133 = 2266. The text
// in why is for the reader and is not checked.
struct LayoutRow {
  const char* name;
  std::vector<TPoint> sizes;
  double zoom;
  int clientWidth;
  std::vector<PlacedPage> expected;
  int maxWidth;
  TPoint maxBounds;
  const char* why;
};

}  // namespace

TEST(PreviewLayout, RowsOfPages) {
  const LayoutRow rows[] = {
      {"three A4 pages, client 2000", A4(3), 1.0, 2000,
       {{211, 10, 794, 1123}, {1015, 10, 794, 1123}, {613, 1143, 794, 1123}}, 1608, {1608, 2266},
       "two pages fit (804 + 794 = 1598 <= 2000), a third would need 2402; row one is 1608 wide with "
       "its trailing gap and starts at (2000 - 1608 + 10) / 2 + 10 = 211, the second page 804 further; "
       "row two starts 10 below the first row's 1123 and centres one 804-wide page: "
       "(2000 - 804 + 10) / 2 + 10 = 613; the scroll ranges are these extents plus 10: 1618 x 2276"},
      {"single column", A4(3), 1.0, 900,
       {{63, 10, 794, 1123}, {63, 1143, 794, 1123}, {63, 2276, 794, 1123}}, 804, {804, 3399},
       "a second page would need 1598 > 900, so every page has its own row, centred at "
       "(900 - 804 + 10) / 2 + 10 = 63; tops step by 1123 + 10"},
      {"page wider than the client", {{794, 1123}}, 1.0, 500, {{10, 10, 794, 1123}}, 804, {804, 1133},
       "an empty row always takes a page; the centring shift (500 - 804 + 10) / 2 is negative, so 0, "
       "plus the gap of 10"},
      {"half zoom, two per row", A4(4), 0.5, 900,
       {{58, 10, 397, 562}, {465, 10, 397, 562}, {58, 582, 397, 562}, {465, 582, 397, 562}}, 814, {814, 1144},
       "794 * 0.5 = 397; 1123 * 0.5 = 561.5 rounds to the even 562; 407 + 397 = 804 fits in 900, a third "
       "page (1211) does not; (900 - 814 + 10) / 2 + 10 = 58 and 58 + 407 = 465"},
      {"landscape after portrait", {{794, 1123}, {1123, 794}}, 1.0, 1000,
       {{113, 10, 794, 1123}, {10, 1143, 1123, 794}}, 1133, {1133, 1937},
       "804 + 1123 > 1000, so the landscape page starts a row; it is wider than the client, "
       "(1000 - 1133 + 10) / 2 cuts to -61, negative, so it sits at the gap, 10"},
      {"no pages", {}, 1.0, 1000, {}, 0, {0, 0}, "an empty list has no extent at all"},
  };
  for (const LayoutRow& r : rows) {
    SCOPED_TRACE(r.name);
    const TfrxPageList list = Pages(r.sizes, r.zoom, r.clientWidth);
    // This one is an ASSERT because the loop below indexes the expected pages by the list's count;
    // a longer list would read past their end.
    ASSERT_EQ(list.Count(), static_cast<int>(r.expected.size()));
    (void)r.why;
    EXPECT_EQ(list.MaxWidth(), r.maxWidth);
    EXPECT_EQ(list.GetMaxBounds(), r.maxBounds);
    for (int i = 0; i < list.Count(); ++i) {
      SCOPED_TRACE("page " + std::to_string(i));
      const TfrxPageItem& p = list.GetItems(i);
      EXPECT_EQ(p.Width, r.expected[static_cast<size_t>(i)].width);
      EXPECT_EQ(p.Height, r.expected[static_cast<size_t>(i)].height);
      EXPECT_EQ(p.OffsetY, r.expected[static_cast<size_t>(i)].top);
      EXPECT_EQ(p.OffsetX, r.expected[static_cast<size_t>(i)].left);
    }
  }
}

TEST(PreviewLayout, ScrollRangesAddOneGap) {
  // The extents of three A4 pages at 2000 (1608 x 2266) plus the 10 pixel gap after them.
  EXPECT_EQ(frxScrollRanges(Pages(A4(3), 1.0, 2000)), (TPoint{1618, 2276}));
  // Nothing laid out: only the gap is left to scroll over.
  EXPECT_EQ(frxScrollRanges(TfrxPageList()), (TPoint{10, 10}));
}

TEST(PreviewLayout, PageUnderAPoint) {
  // The rows below hold pointers to these two lists, so both have to stay alive and unchanged for
  // the whole test.
  const TfrxPageList column = Pages(A4(3), 1.0, 900);   // tops 10, 1143, 2276; left 63
  const TfrxPageList twoUp = Pages(A4(3), 1.0, 2000);   // row one: 211 and 1015, row two: 613
  // An x of 0 means that no x is given: the last page whose top is at or above y plus a fifth of a
  // page wins. With an x, the page holding the point is tried first, and the fallback search uses
  // no allowance.
  struct Row {
    const char* name;
    const TfrxPageList* list;
    int y, x, expected;
    const char* why;
  } rows[] = {
      {"top of the view", &column, 0, 0, 0, "page 0 begins at 10, within a fifth of a page (225) of 0"},
      {"one pixel before the switch", &column, 917, 0, 0, "page 1 begins at 1143 > 917 + 225"},
      {"the switch", &column, 918, 0, 1, "918 + 225 reaches page 1's top, 1143"},
      {"above every page", &column, -300, 0, -1, "-300 + 225 is still above page 0's top"},
      {"last page and beyond", &column, 99999, 0, 2, "the last page whose top is above the point"},
      {"in a page", &column, 1150, 100, 1, "(100, 1150) lies inside page 1 (63..857, 1143..2266)"},
      {"in the gap between pages", &column, 1140, 100, 0,
       "no page holds (100, 1140); without an allowance the last top above 1140 is page 0's"},
      {"beside the pages", &column, 1150, 20, 1, "x = 20 is left of every page: the top search answers"},
      {"left page of a row", &twoUp, 500, 300, 0, "both pages of row one begin above 500; the point test "
                                                   "picks the left one, which holds x = 300"},
      {"right page of a row", &twoUp, 500, 1100, 1, "x = 1100 is inside the right page (1015..1809)"},
      {"row without x", &twoUp, 500, 0, 1, "without x the last page of the row whose top is above wins"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    (void)r.why;
    EXPECT_EQ(r.list->FindPage(r.y, r.x), r.expected);
  }
}

TEST(PreviewLayout, PageBounds) {
  const TfrxPageList twoUp = Pages(A4(3), 1.0, 2000);
  // Rectangles are left, top, right, bottom, so page 1 ends at 1015 + 794 = 1809 and 10 + 1123 =
  // 1133. An index outside the list, negative or too large, gives a default A4 page that is
  // centred or, if too wide, put at the gap.
  struct Row {
    const char* name;
    int index, clientWidth;
    double scale;
    bool rtl;
    TRect expected;
    const char* why;
  } rows[] = {
      {"laid-out page", 1, 2000, 1.0, false, {1015, 10, 1809, 1133}, "the item's offsets and size"},
      {"mirrored page", 0, 2000, 1.0, true, {995, 10, 1789, 1133}, "2000 - 794 - 211 = 995"},
      {"past the end at half scale", 5, 1000, 0.5, false, {302, 5, 699, 567},
       "(1000 - 397) / 2 = 301.5 rounds to the even 302; top 10 * 0.5; 1123 * 0.5 = 561.5 -> 562"},
      {"past the end, wider than the client", -1, 700, 1.0, false, {10, 10, 804, 1133},
       "794 > 700, so the default page sits at the gap"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    (void)r.why;
    EXPECT_EQ(twoUp.GetPageBounds(r.index, r.clientWidth, r.scale, r.rtl), r.expected);
  }
}

TEST(PreviewLayout, FittedZoom) {
  struct Row {
    const char* name;
    TfrxZoomMode mode;
    double current;
    int width, height, pages;
    double expected;
    const char* why;
  } rows[] = {
      {"whole page, one page", zmWholePage, 0.7, 820, 1149, 1, 1.0,
       "one page needs no scroll bar: 820 - 26 = 794 and 1149 - 26 = 1123, exactly the page"},
      {"whole page, two pages", zmWholePage, 0.7, 820, 1149, 2, 777.0 / 794.0,
       "with two pages the scroll bar (17) is kept free: 777 wide, and the width binds"},
      {"whole page, height binds", zmWholePage, 0.7, 2000, 600, 1, 574.0 / 1123.0,
       "1974 is ample for the width; 574 / 1123 is the smaller ratio"},
      {"whole page, no room", zmWholePage, 0.7, 10, 10, 1, 1.0 / 1123.0,
       "both sides are raised to 1; the height binds; no lower bound on fitted zooms"},
      {"page width", zmPageWidth, 0.7, 1000, 300, 1, 957.0 / 794.0,
       "the scroll bar's width is always kept free: 1000 - 17 - 26 = 957"},
      {"set by hand", zmDefault, 1.5, 1000, 1000, 3, 1.5, "the zoom set stays"},
      {"many pages", zmManyPages, 0.5, 1000, 1000, 3, 0.5, "the zoom set stays; the rows do the rest"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    (void)r.why;
    // The last three arguments are the scroll bar's width and the page's size at zoom 1. The
    // fitted modes ignore the current zoom of 0.7, while the other two return it unchanged.
    EXPECT_DOUBLE_EQ(frxFitZoom(r.mode, r.current, r.width, r.height, r.pages, 17, 794, 1123), r.expected);
  }
}

// Two lower limits are at work: 0.25 for a zoom that is set and 0.3 for one reached by the wheel.
// The wheel functions look at the sign of the delta and not at its size.
TEST(PreviewLayout, ZoomLimitsAndWheel) {
  EXPECT_DOUBLE_EQ(frxLimitZoom(0.1), 0.25);   // a written zoom is floored at 0.25
  EXPECT_DOUBLE_EQ(frxLimitZoom(0.3), 0.3);
  EXPECT_DOUBLE_EQ(frxWheelZoom(0.35, -120), 0.3);  // 0.25 is below the wheel's floor of 0.3
  EXPECT_DOUBLE_EQ(frxWheelZoom(0.3, -1), 0.3);     // further steps down stay there
  EXPECT_DOUBLE_EQ(frxWheelZoom(1.0, 360), 1.1);    // one step whatever the delta's size
  EXPECT_DOUBLE_EQ(frxWheelZoom(1.0, 0), 1.0);      // no delta, no step
  EXPECT_EQ(frxWheelScroll(-360), 20);  // a negative delta scrolls down, always by 20
  EXPECT_EQ(frxWheelScroll(-120), 20);
  EXPECT_EQ(frxWheelScroll(120), -20);
  EXPECT_EQ(frxWheelScroll(0), 0);
  // 1000 - 17 - 26 leaves out the scroll bar and the gaps, the same width the page-width row of
  // the FittedZoom test starts from.
  EXPECT_EQ(frxLayoutWidth(1000, 17), 957);
}

// The arguments are the page's top in the view, a position below the top margin, that margin in
// millimetres, and the zoom. The two functions are inverses up to rounding, which the pairs below
// show by going there and back.
TEST(PreviewLayout, PositionsInsideAPage) {
  // Top 0 shows the page's top with the gap above it.
  EXPECT_EQ(frxPositionInPage(1143, 0, 10.0, 1.0), 1133);
  // 100 pixels below a 10 mm margin: 100 + 37.7953 = 137.7953 -> 138, from 1133.
  EXPECT_EQ(frxPositionInPage(1143, 100, 10.0, 1.0), 1271);
  // The way back: 1271 - 1133 = 138, less the margin of 37.7953 is 100.2, rounded to 100.
  EXPECT_EQ(frxTopInPage(1271, 1143, 10.0, 1.0), 100);
  // At zoom 2: 275.5906 -> 276; back: 138 - 37.7953 = 100.2 -> 100.
  EXPECT_EQ(frxPositionInPage(1143, 100, 10.0, 2.0), 1409);
  EXPECT_EQ(frxTopInPage(1409, 1143, 10.0, 2.0), 100);
  // The scroll position leaves the gap of 10 visible above the page, so it equals the position for
  // top 0 inside the page.
  EXPECT_EQ(frxScrollTopForPage(1143), 1133);
}

TEST(PreviewLayout, CandidatePages) {
  // The rows are 1133 apart and the first begins at 10, so 10 + n * 1133 is exactly the top of
  // page n.
  const TfrxPageList many = Pages(A4(500), 1.0, 900);  // one page per row, 1133 apart
  // The view's top lies in page 100: 60 before and 340 after it are looked at.
  TfrxPageRange r = frxCandidatePages(many, 10 + 100 * 1133);
  EXPECT_EQ(r.First, 40);
  EXPECT_EQ(r.Last, 440);
  // Near the end the range stops at the last page; at the start at page 0.
  r = frxCandidatePages(many, 10 + 480 * 1133);
  // Without the limit the range would end at 480 + 340 = 820.
  EXPECT_EQ(r.Last, 499);
  r = frxCandidatePages(many, 0);
  EXPECT_EQ(r.First, 0);
  EXPECT_EQ(r.Last, 340);
  r = frxCandidatePages(TfrxPageList(), 0);
  // For an empty list the last index lies before the first, so a loop from First to Last does not
  // run at all.
  EXPECT_LT(r.Last, r.First);
  // A page touching the client area's edges counts as shown.
  EXPECT_TRUE(frxPageInView(TRect{0, -50, 10, 0}, 400));
  EXPECT_TRUE(frxPageInView(TRect{0, 400, 10, 500}, 400));
  // One pixel below the bottom edge is already out of view, while a top at exactly 400 still
  // counts.
  EXPECT_FALSE(frxPageInView(TRect{0, 401, 10, 500}, 400));
}

TEST(ScrollAxis, Clamping) {
  // The three values are the scroll range, the visible page and the current position. Valid
  // positions run from 0 to range - page, here 700.
  TfrxScrollAxis a{1000, 300, 0};
  EXPECT_EQ(a.Clamp(900), 700);  // lowered to range - page
  EXPECT_EQ(a.Clamp(-5), 0);     // raised to 0
  EXPECT_EQ(a.BarMax(), 1000);
  TfrxScrollAxis small{200, 300, 0};
  EXPECT_EQ(small.Clamp(50), 0);  // range below page: nothing to scroll
  EXPECT_EQ(small.BarMax(), 0);   // and the bar's maximum is 0
}

TEST(ScrollAxis, ScrollBarActions) {
  TfrxScrollAxis a{1000, 300, 650};
  struct Row {
    const char* name;
    TScrollCode code;
    int expected;
  } rows[] = {
      {"line up", scLineUp, 642}, {"line down", scLineDown, 658}, {"page up", scPageUp, 350},
      {"page down past the end", scPageDown, 700},  // 950 asked, clamped to 700
      {"thumb track", scTrack, 123}, {"thumb position", scPosition, 123}, {"top", scTop, 0},
      {"bottom", scBottom, 700},  // the range, clamped
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // The arguments after the code are the line step, the page step and the thumb's position.
    // Requested may return a value outside the range, such as 650 + 300 = 950, so the caller has
    // to clamp it before use.
    const std::optional<int> p = a.Requested(r.code, 8, 300, 123);
    ASSERT_TRUE(p.has_value());
    EXPECT_EQ(a.Clamp(*p), r.expected);
  }
  // The end of a scroll asks for no position, which is why the result is optional; returning 0
  // would make the view jump to the top.
  EXPECT_FALSE(a.Requested(scEndScroll, 8, 300, 123).has_value());
}
