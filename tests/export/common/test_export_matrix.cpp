/*
 * Checks the grid that turns report views into a table of columns, rows, objects and shared
 * styles. A test adds views, calls Prepare where boundaries and cells matter, and reads the result
 * back by cell or by object index. The GridTest fixture owns the views and one grid, so a test
 * that tries several cases clears that grid between them. The GridStreamTest tests fill two grids
 * from the same views, one held whole and one laid out by windows of rows, and compare them; there
 * LoadRow comes before the cells of a row are read.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "export/common/frxExportMatrix.h"
#include "export/common/frxOfficeOpen.h"
#include "platform/graphics/Colors.h"
#include "platform/graphics/Recording.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Exception.h"
#include "report/frxFill.h"
#include "report/frxHighlight.h"
#include "report/frxLineView.h"
#include "report/frxMemoView.h"
#include "report/frxView.h"

using namespace vemora;

namespace {

constexpr TfrxFrameTypes kTop = frxFrameTypeBit(ftTop);
constexpr TfrxFrameTypes kLeft = frxFrameTypeBit(ftLeft);
constexpr TfrxFrameTypes kBottom = frxFrameTypeBit(ftBottom);
constexpr TfrxFrameTypes kRight = frxFrameTypeBit(ftRight);
// The sides are single bits of one set, so expected frames below are written by joining them, and
// a missing side shows as a missing bit.
constexpr TfrxFrameTypes kAll = kTop | kLeft | kBottom | kRight;

// Views live as long as the test: the grid keeps no pointer to them.
class GridTest : public ::testing::Test {
 protected:
  GridTest() : grid(false, u"/tmp") { grid.SetShowProgress(false); }

  // Makes a text view that the fixture owns and returns a plain pointer for further changes. The
  // name takes the number of views made so far, so the first memo of a test is Memo0. The pointer
  // stays good when the vector grows, because growth moves the owning pointers and not the views.
  TfrxMemoView* Memo(double l, double t, double w, double h, const UnicodeString& text = u"x") {
    auto m = std::make_unique<TfrxMemoView>(nullptr);
    m->SetName(u"Memo" + IntToStr(static_cast<int64_t>(views.size())));
    m->SetBounds(l, t, w, h);
    m->SetText(text);
    auto* p = m.get();
    views.push_back(std::move(m));
    return p;
  }
  // Does the same for other view classes, which must be constructible from a null owner. No name
  // or text is set, but the view still counts towards the number in the next memo's name.
  template <class T>
  T* View(double l, double t, double w, double h) {
    auto v = std::make_unique<T>(nullptr);
    v->SetBounds(l, t, w, h);
    auto* p = v.get();
    views.push_back(std::move(v));
    return p;
  }
  // Collects the column boundaries, not the column widths. Width() counts boundaries, so three
  // columns give four values and the last one is the right edge of the table.
  std::vector<double> Columns() {
    std::vector<double> r;
    for (int i = 0; i < grid.Width(); ++i) r.push_back(grid.GetCellXPos(i));
    return r;
  }
  std::vector<double> Rows() {
    std::vector<double> r;
    for (int i = 0; i < grid.Height(); ++i) r.push_back(grid.GetCellYPos(i));
    return r;
  }
  // Lists objects in the order the grid numbers them. It works before Prepare too, which lets a
  // test see what AddObject alone has made.
  std::vector<UnicodeString> Names() {
    std::vector<UnicodeString> r;
    for (int i = 0; i < grid.ObjectsCount(); ++i) r.push_back(grid.GetObjectById(i)->Name());
    return r;
  }

  // Declared before the grid, so the views are destroyed after it.
  std::vector<std::unique_ptr<TfrxView>> views;
  TfrxIEMatrix grid;
};

TEST_F(GridTest, CloseBoundariesMergeIntoTheLastOfTheRun) {
  struct Case {
    double inaccuracy;
    std::vector<double> columns;
  };
  // The three left edges lie 0.3 apart, within 0.5 of their neighbours, though the first and last
  // are 0.6 apart. They still merge into one boundary, at 10.6. With an inaccuracy of 0 all three
  // stay. The right edges meet at 100 in both cases.
  for (const Case& c : {Case{0.5, {10.6, 100}}, Case{0, {10.0, 10.3, 10.6, 100}}}) {
    grid.Clear();
    grid.SetInaccuracy(c.inaccuracy);
    for (double l : {10.0, 10.3, 10.6}) grid.AddObject(Memo(l, 0, 100 - l, 20));
    grid.Prepare();
    EXPECT_EQ(Columns(), c.columns) << c.inaccuracy;
  }
}

TEST_F(GridTest, LongRowsAndColumnsAreSplitAtTheLimit) {
  grid.SetMaxCellWidth(500);
  grid.SetMaxCellHeight(500);
  grid.AddObject(Memo(0, 0, 1200, 1200, u"big"));
  grid.Prepare();
  // 1200 is cut at each 500: two full steps and a rest of 200. The same limit holds for rows, so
  // the one object spans three by three cells, and all nine carry its index 0.
  EXPECT_EQ(Columns(), (std::vector<double>{0, 500, 1000, 1200}));
  EXPECT_EQ(Rows(), (std::vector<double>{0, 500, 1000, 1200}));
  int x, y, dx, dy;
  grid.GetObjectPos(0, x, y, dx, dy);
  EXPECT_EQ((std::vector<int>{x, y, dx, dy}), (std::vector<int>{0, 0, 3, 3}));
  for (int yy = 0; yy < 3; ++yy)
    for (int xx = 0; xx < 3; ++xx) EXPECT_EQ(grid.GetCell(xx, yy), 0);
  // Boundary 3 is the right edge at 1200, where no cell begins, so the lookup gives -1.
  EXPECT_EQ(grid.GetCell(3, 0), -1);
}

TEST_F(GridTest, ObjectsOverBoundariesSpanColumnsAndEmptyCellsStayEmpty) {
  grid.AddObject(Memo(0, 0, 300, 20, u"wide"));
  grid.AddObject(Memo(0, 20, 100, 20, u"a"));
  grid.AddObject(Memo(100, 20, 100, 20, u"b"));
  grid.Prepare();
  // The edges 0, 100, 200 and 300 make four boundaries for three columns, and 0, 20 and 40 make
  // three for two rows.
  EXPECT_EQ(grid.Width(), 4);
  EXPECT_EQ(grid.Height(), 3);
  int x, y, dx, dy;
  grid.GetObjectPos(0, x, y, dx, dy);
  EXPECT_EQ((std::vector<int>{x, y, dx, dy}), (std::vector<int>{0, 0, 3, 1}));
  // The second row is filled from 0 to 200 only; the cell from 200 to 300 belongs to no object.
  EXPECT_EQ(grid.GetCell(2, 1), -1);
  EXPECT_EQ(grid.GetObject(1, 1)->Memo()->Get(0), u"b");
  // Outside the matrix.
  EXPECT_EQ(grid.GetCell(-1, 0), -1);
  EXPECT_EQ(grid.GetCell(0, 3), -1);
  // Bad indexes are answered in different ways: one past the last object gives null, while a
  // negative object index or a boundary past the end throws. Callers looping over objects can rely
  // on null only at the upper end.
  EXPECT_EQ(grid.GetObjectById(grid.ObjectsCount()), nullptr);
  EXPECT_THROW(grid.GetObjectById(-1), EListError);
  EXPECT_THROW(grid.GetCellXPos(4), EListError);
}

TEST_F(GridTest, CoveredObjectsAreCutAndTextGoesWithAPieceInTheFirstTwoThirds) {
  // Right part covered: the piece over the left part starts at the object's corner and takes the text.
  grid.AddObject(Memo(0, 0, 300, 30, u"left"));
  grid.AddObject(Memo(200, 0, 100, 30, u"cover"));
  grid.Prepare();
  // The cover takes 200 to 300, so the cell at the left now belongs to a new object 200 wide whose
  // parent is the memo that was cut.
  TfrxIEMObject* piece = grid.GetObject(0, 0);
  ASSERT_NE(piece, nullptr);
  EXPECT_EQ(piece->Parent(), grid.GetObjectById(0));
  EXPECT_EQ(piece->Memo()->Get(0), u"left");
  // The text is moved and not copied: the parent is left with no lines, so it cannot be written
  // twice.
  EXPECT_EQ(grid.GetObjectById(0)->Memo()->Count(), 0);
  EXPECT_EQ(piece->Width(), 200);

  // Left part covered up to beyond two thirds: the remaining piece stays without text.
  grid.Clear();
  grid.AddObject(Memo(0, 0, 300, 30, u"under"));
  grid.AddObject(Memo(0, 0, 250, 30, u"cover"));
  grid.Prepare();
  // The cover ends at 250, so the rest begins there, past 200, which is two thirds of the width of
  // 300. The text stays with the parent, which holds no cell any more.
  TfrxIEMObject* rest = grid.GetObject(1, 0);
  ASSERT_NE(rest, nullptr);
  EXPECT_NE(rest->Parent(), nullptr);
  EXPECT_EQ(rest->Memo()->Count(), 0);
  EXPECT_EQ(grid.GetObjectById(0)->Memo()->Get(0), u"under");
}

TEST_F(GridTest, PiecesKeepOnlyTheFrameSidesOnTheParentsEdges) {
  TfrxMemoView* framed = Memo(0, 0, 300, 30, u"f");
  framed->Frame()->SetTyp(kAll);
  grid.AddObject(framed);
  grid.AddObject(Memo(200, 0, 100, 30, u"cover"));
  grid.Prepare();
  // The piece runs from 0 to 200 of a parent 300 wide. Its right edge lies inside the parent, so
  // the right side is dropped while the other three still lie on the parent's edges. The parent's
  // own style must stay as it was, so the piece needs a style of its own.
  EXPECT_EQ(grid.GetObject(0, 0)->Style()->FrameTyp, kTop | kLeft | kBottom);
  EXPECT_EQ(grid.GetObjectById(0)->Style()->FrameTyp, kAll);
}

TEST_F(GridTest, TransparentTextTakesTheColourBelowUnlessItIsTheFontColour) {
  struct Case {
    int32_t below;
    int32_t expected;
  };
  // The text has a black font. Over yellow the transparent memo takes yellow; over black it would
  // turn into black on black, so it keeps clNone.
  for (const Case& c : {Case{clYellow, clYellow}, Case{clBlack, clNone}}) {
    grid.Clear();
    TfrxMemoView* rect = Memo(0, 0, 100, 30, u"");
    rect->SetColor(c.below);
    TfrxMemoView* text = Memo(0, 0, 100, 30, u"t");
    text->SetColor(clNone);
    text->Font()->SetColor(clBlack);
    grid.AddObject(rect);
    grid.AddObject(text);
    grid.Prepare();
    EXPECT_EQ(grid.GetStyle(0, 0)->Color, c.expected);
  }
}

TEST_F(GridTest, FramesOptimizationDropsTheLowerCellsDoubledTop) {
  grid.SetFramesOptimization(true);
  TfrxMemoView* a = Memo(0, 0, 100, 20, u"a");
  TfrxMemoView* b = Memo(0, 20, 100, 20, u"b");
  a->Frame()->SetTyp(kAll);
  b->Frame()->SetTyp(kAll);
  grid.AddObject(a);
  grid.AddObject(b);
  grid.Prepare();
  // The bottom of a and the top of b are the same line at 20. The upper cell keeps it, and the
  // lower one loses only its top side.
  EXPECT_EQ(grid.GetStyle(0, 0)->FrameTyp, kAll);
  EXPECT_EQ(grid.GetStyle(0, 1)->FrameTyp, kLeft | kRight | kBottom);
}

TEST_F(GridTest, EmptyRowsAreRemovedWhenEmptyLinesIsOff) {
  grid.SetEmptyLines(false);
  grid.AddObject(Memo(0, 0, 100, 20, u"a"));
  grid.AddObject(Memo(0, 50, 100, 20, u"b"));
  grid.Prepare();
  // The empty row from 20 to 50 is taken out, so b moves up by 30: it begins at 20 instead of 50
  // and ends at 40 instead of 70.
  EXPECT_EQ(Rows(), (std::vector<double>{0, 20, 40}));
  EXPECT_EQ(grid.GetObject(0, 1)->Memo()->Get(0), u"b");
}

TEST_F(GridTest, AreaFillAloneGivesOneObject) {
  grid.SetAreaFill(true);
  grid.Prepare();
  // No view was added, so the single object can only come from the area fill.
  EXPECT_EQ(grid.ObjectsCount(), 1);
  EXPECT_EQ(grid.GetStyleById(grid.GetObjectById(0)->StyleIndex())->Color, clWhite);
}

TEST_F(GridTest, DropShadowGivesTheShrunkViewAndTwoStrips) {
  TfrxMemoView* m = Memo(10, 10, 100, 40, u"s");
  m->Frame()->SetDropShadow(true);
  m->Frame()->SetShadowWidth(4);
  m->Frame()->SetShadowColor(clGray);
  grid.AddObject(m);
  // Prepare has not been called: AddObject itself splits the view into three objects, the view
  // first, then the right strip and the bottom one.
  EXPECT_EQ(Names(), (std::vector<UnicodeString>{u"Memo0", u"Shadow", u"Shadow"}));
  TfrxIEMObject* view = grid.GetObjectById(0);
  // The shadow is taken out of the view's own size: 100 - 4 = 96 wide and 40 - 4 = 36 high.
  EXPECT_EQ(view->Width(), 96);
  EXPECT_EQ(view->Height(), 36);
  TfrxIEMObject* right = grid.GetObjectById(1);
  // The right strip starts where the shrunk view ends, 10 + 96 = 106, and one shadow width below
  // its top, 10 + 4 = 14.
  EXPECT_EQ((std::vector<double>{right->Left(), right->Top(), right->Width(), right->Height()}),
            (std::vector<double>{106, 14, 4, 36}));
  EXPECT_EQ(right->Style()->Color, clGray);
  TfrxIEMObject* bottom = grid.GetObjectById(2);
  // The bottom strip is shifted the other way: left 10 + 4 = 14 and top 10 + 36 = 46. Both strips
  // reach the corner at 110, 50, so they overlap in the last 4 by 4 square.
  EXPECT_EQ((std::vector<double>{bottom->Left(), bottom->Top(), bottom->Width(), bottom->Height()}),
            (std::vector<double>{14, 46, 96, 4}));
  // The view itself is restored.
  EXPECT_EQ(m->Width(), 100);
  EXPECT_TRUE(m->Frame()->DropShadow());
}

TEST_F(GridTest, RectanglesBecomeFourLinesOrOneFramedCell) {
  auto* empty = View<TfrxShapeView>(0, 0, 100, 50);
  empty->SetColor(clNone);
  grid.AddObject(empty);
  // Without a fill the rectangle becomes four objects with one frame side each, the top and then
  // the left coming first.
  EXPECT_EQ(Names(), (std::vector<UnicodeString>(4, u"Line")));
  EXPECT_EQ(grid.GetObjectById(0)->Style()->FrameTyp, kTop);
  EXPECT_EQ(grid.GetObjectById(1)->Style()->FrameTyp, kLeft);

  grid.Clear();
  auto* filled = View<TfrxShapeView>(0, 0, 100, 50);
  filled->SetColor(clRed);
  grid.AddObject(filled);
  // With a fill it stays one object, which carries the colour and all four sides in its style.
  ASSERT_EQ(Names(), (std::vector<UnicodeString>{u"Rect"}));
  EXPECT_EQ(grid.GetObjectById(0)->Style()->FrameTyp, kAll);
  EXPECT_EQ(grid.GetObjectById(0)->Style()->Color, clRed);
}

TEST_F(GridTest, StraightLinesGetAThicknessOfOne) {
  auto* h = View<TfrxLineView>(0, 10, 100, 0);
  auto* v = View<TfrxLineView>(50, 0, 0, 80);
  grid.AddObject(h);
  grid.AddObject(v);
  TfrxIEMObject* ho = grid.GetObjectById(0);
  TfrxIEMObject* vo = grid.GetObjectById(1);
  // A line of no height would have its top and bottom on the same boundary and fill no cell. The
  // thickness of 1 gives it one, and the line itself is drawn as a frame side: the top for a
  // horizontal line, the left for a vertical one.
  EXPECT_EQ(ho->Height(), 1);
  EXPECT_EQ(ho->Style()->FrameTyp, kTop);
  EXPECT_EQ(vo->Width(), 1);
  EXPECT_EQ(vo->Style()->FrameTyp, kLeft);
  EXPECT_TRUE(ho->IsText());
  EXPECT_EQ(ho->Style()->Font->Name(), u"Arial");
}

TEST_F(GridTest, NegativeLeftIsPlacedAtZeroWithItsFullWidth) {
  grid.AddObject(Memo(-20, 5, 100, 20));
  TfrxIEMObject* o = grid.GetObjectById(0);
  // The view is shifted, not clipped: it now ends at 100, where its own right edge was at 80.
  EXPECT_EQ(o->Left(), 0);
  EXPECT_EQ(o->Width(), 100);
}

TEST_F(GridTest, EqualAttributesShareOneStyle) {
  grid.AddObject(Memo(0, 0, 10, 10));
  grid.AddObject(Memo(10, 0, 10, 10));
  EXPECT_EQ(grid.StylesCount(), 1);
  TfrxMemoView* format = Memo(20, 0, 10, 10);
  format->DisplayFormat()->SetFormatStr(u"%2.2f");
  grid.AddObject(format);
  TfrxMemoView* gap = Memo(30, 0, 10, 10);
  gap->SetGapX(5);
  grid.AddObject(gap);
  // Four memos give three styles: one shared by the two plain memos, one for the display format
  // and one for the gap.
  EXPECT_EQ(grid.StylesCount(), 3);
  EXPECT_EQ(grid.GetObjectById(0)->StyleIndex(), grid.GetObjectById(1)->StyleIndex());
}

// Each case changes one memo of two otherwise equal ones; the style list decides by what the
// styles compare, not by every field they hold.
TEST_F(GridTest, StylesAreSharedByWhatTheyCompare) {
  struct Case {
    const char* name;
    // A plain function pointer is enough, since the lambdas in the table capture nothing.
    void (*change)(TfrxMemoView*);
    bool shared;
  };
  const Case cases[] = {
      {"same size at another resolution",
       [](TfrxMemoView* m) {
         // The size is read before the resolution changes and set again after it, so that the two
         // memos agree in size and differ in resolution alone.
         const int32_t size = m->Font()->Size();
         m->Font()->SetPixelsPerInch(120);
         m->Font()->SetSize(size);
       },
       true},
      {"default character set realised as Russian", [](TfrxMemoView* m) { m->Font()->SetCharset(204); }, true},
      {"thousand separator", [](TfrxMemoView* m) { m->DisplayFormat()->SetThousandSeparator(u" "); }, true},
      {"other character set", [](TfrxMemoView* m) { m->Font()->SetCharset(0); }, false},
      {"other font size", [](TfrxMemoView* m) { m->Font()->SetSize(m->Font()->Size() + 1); }, false},
      {"other frame line colour", [](TfrxMemoView* m) { m->Frame()->BottomLine()->SetColor(clRed); }, false},
      {"other alignment", [](TfrxMemoView* m) { m->SetHAlign(haRight); }, false},
      {"active highlight",
       [](TfrxMemoView* m) {
         TfrxHighlight* h = m->Highlights()->Add();
         h->SetActive(true);
         // The memo's font is copied first, so that the highlight differs from it by the red
         // colour and not by some default of its own.
         h->Font()->Assign(m->Font());
         h->Font()->SetColor(clRed);
         // The fill can be of another kind, so the colour is set only when it is a brush fill.
         if (auto* fill = dynamic_cast<TfrxBrushFill*>(h->Fill())) fill->SetBackColor(clYellow);
       },
       false},
  };
  for (const Case& c : cases) {
    // Clearing per case makes the style numbers start from 0 again, which the checks on the
    // indexes rely on.
    grid.Clear();
    grid.AddObject(Memo(0, 0, 10, 10));
    TfrxMemoView* other = Memo(10, 0, 10, 10);
    c.change(other);
    grid.AddObject(other);
    // A third memo like the first finds the first style again.
    grid.AddObject(Memo(20, 0, 10, 10));
    // A shared style leaves one for all three memos. Otherwise the changed memo adds style 1, and
    // the third memo must go back to style 0 and not add another.
    EXPECT_EQ(grid.StylesCount(), c.shared ? 1 : 2) << c.name;
    EXPECT_EQ(grid.GetObjectById(0)->StyleIndex(), 0) << c.name;
    EXPECT_EQ(grid.GetObjectById(1)->StyleIndex(), c.shared ? 0 : 1) << c.name;
    EXPECT_EQ(grid.GetObjectById(2)->StyleIndex(), 0) << c.name;
  }
}

TEST_F(GridTest, AClearedGridStartsItsStylesAndObjectsAfresh) {
  TfrxMemoView* red = Memo(0, 0, 10, 10, u"first page");
  red->SetColor(clRed);
  grid.AddObject(red);
  grid.Prepare();
  // A value other than zero, so that a counter carried over to the next page's object would be
  // seen below.
  grid.GetObjectById(0)->SetCounter(1);
  grid.Clear();
  // Neither the object nor the style of the first page is met again: the red memo's style is
  // the second of this page.
  grid.AddObject(View<TfrxLineView>(0, 0, 10, 0));
  TfrxMemoView* again = Memo(0, 10, 10, 10, u"second page");
  again->SetColor(clRed);
  grid.AddObject(again);
  grid.Prepare();
  ASSERT_EQ(grid.ObjectsCount(), 2);
  EXPECT_EQ(grid.StylesCount(), 2);
  TfrxIEMObject* line = grid.GetObjectById(0);
  EXPECT_EQ(line->Memo()->Count(), 0);
  EXPECT_EQ(line->Counter(), 0);
  EXPECT_EQ(line->Style()->FrameTyp, kTop);
  TfrxIEMObject* memo = grid.GetObjectById(1);
  // Text() puts a line break after the last line as well, hence the break after a single line.
  EXPECT_EQ(memo->Memo()->Text(), u"second page\r\n");
  EXPECT_EQ(memo->Counter(), 0);
  EXPECT_EQ(memo->StyleIndex(), 1);
  EXPECT_EQ(memo->Style()->Color, clRed);
  EXPECT_EQ(memo->Style()->FrameTyp, 0);
}

TEST_F(GridTest, DotMatrixExportsEveryFontAtSizeNine) {
  grid.SetDotMatrix(true);
  TfrxMemoView* m = Memo(0, 0, 10, 10);
  m->Font()->SetSize(14);
  grid.AddObject(m);
  // The style is complete once AddObject returns, so the mode has to be set before the view is
  // added; the memo itself asks for size 14.
  EXPECT_EQ(grid.GetObjectById(0)->Style()->Font->Size(), 9);
}

TEST_F(GridTest, PageBackgroundIsAdmittedOnlyWhenAsked) {
  struct Case {
    bool background, printable, viewPrintable;
    int expected;
  };
  // With the background switched on the view gets in. With it switched off, it gets in when the
  // grid's and the view's printable flags are both false, and stays out when the view is
  // printable.
  for (const Case& c : {Case{false, true, true, 0}, Case{true, true, true, 1}, Case{false, false, false, 1},
                        Case{false, false, true, 0}}) {
    grid.Clear();
    grid.SetBackground(c.background);
    grid.SetPrintable(c.printable);
    TfrxMemoView* bg = Memo(0, 0, 10, 10);
    bg->SetName(u"_pagebackground");
    bg->SetPrintable(c.viewPrintable);
    grid.AddObject(bg);
    EXPECT_EQ(grid.ObjectsCount(), c.expected) << c.background << c.printable << c.viewPrintable;
  }
}

TEST_F(GridTest, PicturesAreRenderedIntoTheCacheOrLeftEmptyWithoutImages) {
  auto* ellipse = View<TfrxShapeView>(0, 0, 40, 30);
  ellipse->SetShape(skEllipse);
  ellipse->SetColor(clRed);
  ellipse->Frame()->SetTyp(kAll);

  // The same ellipse is added three times under different settings. The settings take effect when
  // the view is added, so each round clears the grid and changes them first.
  grid.SetImages(false);
  grid.AddObject(ellipse);
  TfrxIEMObject* empty = grid.GetObjectById(0);
  EXPECT_TRUE(empty->IsText());
  EXPECT_EQ(empty->Style()->FrameTyp, kAll);
  EXPECT_EQ(empty->Style()->Color, clRed);
  // With images off the object keeps its place and style but holds neither a bitmap nor a
  // metafile, and it counts as text.
  EXPECT_EQ(empty->Image(), nullptr);
  EXPECT_TRUE(empty->Metafile()->Empty());

  grid.Clear();
  grid.SetImages(true);
  grid.AddObject(ellipse);
  grid.AddObject(Memo(50, 0, 10, 10));
  grid.Prepare();
  // The memo added beside the ellipse puts nothing in the cache.
  EXPECT_EQ(grid.PictureCache().Count(), 1);
  TfrxIEMObject* picture = grid.GetObjectById(0);
  EXPECT_FALSE(picture->IsText());
  ASSERT_NE(picture->Image(), nullptr);
  // The bitmap is one pixel larger than the view each way: 41 by 31 for a view of 40 by 30.
  EXPECT_EQ(picture->Image()->Width(), 41);
  EXPECT_EQ(picture->Image()->Height(), 31);
  // Some pixel of the ellipse is red (the bitmap holds what the view drew).
  EXPECT_EQ(picture->Image()->Canvas().Pixel(20, 15), clRed);
  // Drawing the picture must leave the view's own frame as it was.
  EXPECT_EQ(ellipse->Frame()->Width(), 1);

  grid.Clear();
  grid.SetEMFPictures(true);
  grid.AddObject(ellipse);
  TfrxIEMObject* vector = grid.GetObjectById(0);
  // A metafile picture has no bitmap: the two forms exclude each other here, so a caller must look
  // at the right one.
  EXPECT_EQ(vector->Image(), nullptr);
  EXPECT_FALSE(vector->Metafile()->Empty());
  ASSERT_NE(vector->Metafile()->Recording(), nullptr);
  EXPECT_FALSE(vector->Metafile()->Recording()->Records().empty());
}

TEST_F(GridTest, PagesStackAndMirroredMarginsSwapOnEvenPages) {
  grid.AddObject(Memo(0, 10, 100, 50));
  grid.AddPage(poPortrait, 210, 297, 10, 5, 20, 6, true, 0);
  grid.AddObject(Memo(0, 10, 100, 50));
  grid.AddPage(poLandscape, 297, 210, 10, 5, 20, 6, true, 1);
  // The first page ends at its lowest object, 10 + 50 = 60. The second page's views are moved down
  // by that, so a top of 10 becomes 70 and the second break falls at 120.
  EXPECT_EQ(grid.GetObjectById(1)->Top(), 70);
  EXPECT_EQ(grid.PagesCount(), 2);
  EXPECT_EQ(grid.GetPageBreak(0), 60);
  EXPECT_EQ(grid.GetPageBreak(1), 120);
  EXPECT_EQ(grid.GetPageLMargin(0), 10);
  // The mirror flag was passed as true for both pages, yet it reads false here: it is reported for
  // the page whose margins were swapped.
  EXPECT_FALSE(grid.GetPageMirrorMargin(0));
  // Index 1 is the second page. Its margins went in as 10 on the left and 20 on the right and come
  // out exchanged.
  EXPECT_EQ(grid.GetPageLMargin(1), 20);
  EXPECT_EQ(grid.GetPageRMargin(1), 10);
  EXPECT_TRUE(grid.GetPageMirrorMargin(1));
  EXPECT_EQ(grid.GetPageOrientation(1), poLandscape);
  // Page indexes out of range, on either side, give zero or null and do not throw, unlike the
  // object and boundary lookups.
  EXPECT_EQ(grid.GetPageWidth(2), 0);
  EXPECT_EQ(grid.GetPageLMargin(-1), 0);
  EXPECT_EQ(grid.GetIEPages(2), nullptr);
}

TEST_F(GridTest, ABoundaryIsStoredAgainAfterMoreThanAHundredOthers) {
  grid.AddObject(Memo(0, 0, 1, 1));
  for (int i = 1; i <= 101; ++i) grid.AddObject(Memo(0, i * 10, 1, 1));
  grid.AddObject(Memo(0, 0, 1, 1));
  // Row boundaries: 0, 1, then 10i and 10i + 1 for 101 values, then 0 again (more than 100 back).
  grid.SetInaccuracy(0);
  grid.Prepare();
  // The last memo repeats the top of the first after 203 other values were stored, too far back to
  // be found. So 0 stands twice, as a row without height, and everything below is numbered one
  // higher.
  EXPECT_EQ(grid.GetCellYPos(0), 0);
  EXPECT_EQ(grid.GetCellYPos(1), 0);
  EXPECT_EQ(grid.GetCellYPos(2), 1);
}

}  // namespace

namespace {

TEST_F(GridTest, AMetafilePictureWaitsInTheCacheAndComesBackWithTheSamePixels) {
  auto* ellipse = View<TfrxShapeView>(10, 5, 40, 30);
  ellipse->SetShape(skEllipse);
  ellipse->SetColor(clRed);
  // What the view draws, recorded as the grid records it.
  TMetafile direct;
  {
    TRecordingCanvas canvas(40, 30);
    // The offsets undo the view's position of 10, 5, so that it is drawn from the corner of the 40
    // by 30 canvas.
    ellipse->Draw(&canvas, 1, 1, -10, -5);
    direct.SetSize(40, 30);
    direct.SetRecording(canvas.TakeRecording());
    direct.SetSize(40, 30);
  }
  grid.SetEMFPictures(true);
  grid.AddObject(ellipse);
  TfrxIEMObject* picture = grid.GetObjectById(0);
  // Stored away at once; its size is known without loading it.
  EXPECT_EQ(grid.PictureCache().Count(), 1);
  EXPECT_EQ(picture->MetafileSize().cx, 40);
  EXPECT_EQ(picture->MetafileSize().cy, 30);
  // Both metafiles go through the same renderer, so a difference can only come from storing the
  // picture and loading it again.
  const TPlainBitmap want = frxRenderGraphic(direct);
  const TPlainBitmap got = frxRenderGraphic(*picture->Metafile());
  ASSERT_EQ(got.Width, want.Width);
  ASSERT_EQ(got.Height, want.Height);
  int differ = 0, painted = 0;
  for (int y = 0; y < want.Height; ++y)
    for (int x = 0; x < want.Width; ++x) {
      differ += got.Pixel(x, y) != want.Pixel(x, y);
      // Counts pixels whose top byte is set, that is, those not left blank.
      painted += (want.Pixel(x, y) >> 24) != 0;
    }
  EXPECT_EQ(differ, 0);
  // An ellipse of 40 by 30 covers about 940 pixels. The bound keeps two blank pictures from
  // passing as equal.
  EXPECT_GT(painted, 500);
}

// Adds the pages' views, a page at a time, with pictures kept as metafiles, and lays the grid out.
void FillPages(TfrxIEMatrix& grid, const std::vector<std::vector<TfrxView*>>& pages) {
  grid.SetShowProgress(false);
  grid.SetEMFPictures(true);
  for (size_t p = 0; p < pages.size(); ++p) {
    // AddPage closes the page after its views are in, and the views added next are placed below
    // it. Calling it first would stack the pages wrongly.
    for (TfrxView* v : pages[p]) grid.AddObject(v);
    grid.AddPage(poPortrait, 210, 297, 0, 0, 0, 0, false, static_cast<int32_t>(p));
  }
  // Called once, after the last page, because the layout needs the boundaries of all pages.
  grid.Prepare();
}

}  // namespace

namespace {

// A grid laid out a window of rows at a time, Chunk objects read back at once, filled by Fill.
std::unique_ptr<TfrxIEMatrix> Windowed(int32_t Chunk, const std::function<void(TfrxIEMatrix&)>& Fill) {
  auto grid = std::make_unique<TfrxIEMatrix>(false, u"/tmp");
  // Streaming and the chunk are set before Fill, since Fill adds the objects and lays the grid
  // out. A chunk of 0 means a page's worth of objects at a time.
  grid->SetStreaming(true);
  grid->SetStreamChunk(Chunk);
  Fill(*grid);
  return grid;
}

}  // namespace

// The grid laid out a window of rows at a time gives the whole grid's rows, cells, placements,
// pieces, styles and pictures, however few objects it reads back at a time, with the empty rows
// kept or deleted.
TEST(GridStreamTest, RowsLaidOutByWindowsEqualTheWholeGrid) {
  std::vector<std::unique_ptr<TfrxView>> views;
  // Takes over a view and returns a plain pointer to it, which stays valid while the vector grows.
  auto keep = [&views](std::unique_ptr<TfrxView> v) {
    views.push_back(std::move(v));
    return views.back().get();
  };
  auto memo = [&](double l, double t, double w, double h, const UnicodeString& text) {
    auto m = std::make_unique<TfrxMemoView>(nullptr);
    m->SetBounds(l, t, w, h);
    m->SetText(text);
    return static_cast<TfrxMemoView*>(keep(std::move(m)));
  };
  // Each page: a framed object cut by a cover, transparent text over a colour, an object
  // spanning many rows, a picture, and objects added out of their row order.
  std::vector<std::vector<TfrxView*>> pages;
  for (int p = 0; p < 3; ++p) {
    std::vector<TfrxView*> page;
    // Added first but placed at 200, so the object with the page's lowest index sits well below
    // those that follow it.
    page.push_back(memo(0, 200, 300, 20, u"footer " + IntToStr(p)));
    TfrxMemoView* framed = memo(0, 0, 300, 40, u"framed");
    framed->Frame()->SetTyp(kAll);
    page.push_back(framed);
    page.push_back(memo(200, 10, 100, 20, u"cover"));
    // Reaches from 0 to 190 and so stays in use over many windows. The transparent memo below
    // covers a part of it and has to pick up its yellow even when the two are read back at
    // different times.
    TfrxMemoView* tall = memo(300, 0, 50, 190, u"tall");
    tall->SetColor(clYellow);
    page.push_back(tall);
    TfrxMemoView* clear = memo(300, 60, 50, 20, u"on yellow");
    clear->SetColor(clNone);
    page.push_back(clear);
    // The widths grow from 100 to 150, which adds a column boundary per memo, and the wider ones
    // run into the ellipse that starts at 100.
    for (int r = 0; r < 6; ++r) page.push_back(memo(0, 50 + 20 * r, 100 + 10 * r, 20, IntToStr(r)));
    auto shape = std::make_unique<TfrxShapeView>(nullptr);
    shape->SetBounds(100, 100, 60, 70);
    shape->SetShape(skEllipse);
    shape->SetColor(clRed);
    page.push_back(keep(std::move(shape)));
    // Below a gap of empty rows, at boundaries that do not add up exactly, a framed object cut
    // by one added after a further gap; then a picture.
    TfrxMemoView* low = memo(0, 262.37, 120.5, 33.9, u"low " + IntToStr(p));
    low->Frame()->SetTyp(kAll);
    page.push_back(low);
    // Lies inside the framed memo on all sides, at 60 to 90 across and 280.11 to 287.41 down, so
    // what is left of that memo surrounds it.
    page.push_back(memo(60, 280.11, 30, 7.3, u"over"));
    page.push_back(memo(0, 331.7, 80, 13.13, u"last"));
    auto ellipse = std::make_unique<TfrxShapeView>(nullptr);
    ellipse->SetBounds(90, 351.9, 40, 30);
    ellipse->SetShape(skEllipse);
    ellipse->SetColor(clBlue);
    page.push_back(keep(std::move(ellipse)));
    pages.push_back(page);
  }
  bool emptyLines = true;
  // Reads emptyLines by reference, so changing the variable switches the mode for the next grid
  // that is filled.
  auto fill = [&](TfrxIEMatrix& grid) {
    grid.SetEmptyLines(emptyLines);
    FillPages(grid, pages);
  };
  for (const bool empty : {true, false}) {
  emptyLines = empty;
  TfrxIEMatrix whole(false, u"/tmp");
  fill(whole);
  // Streaming was not asked for, so this grid is the reference the windowed ones are measured
  // against.
  ASSERT_FALSE(whole.Streaming());
  for (int32_t chunk : {1, 3, 0}) {
    SCOPED_TRACE(testing::Message() << "empty lines " << empty << ", chunk " << chunk);
    const std::unique_ptr<TfrxIEMatrix> windowed = Windowed(chunk, fill);
    ASSERT_TRUE(windowed->Streaming());
    TfrxIEMatrix& grid = *windowed;
    ASSERT_EQ(grid.Width(), whole.Width());
    ASSERT_EQ(grid.Height(), whole.Height());
    // The boundaries to the last bit: each deletion moves the rows below as the whole grid does.
    for (int32_t y = 0; y < whole.Height(); ++y) ASSERT_EQ(grid.GetCellYPos(y), whole.GetCellYPos(y)) << y;
    ASSERT_EQ(grid.StylesCount(), whole.StylesCount()) << chunk;
    for (int32_t i = 0; i < whole.StylesCount(); ++i)
      EXPECT_TRUE(grid.GetStyleById(i)->Equals(*whole.GetStyleById(i))) << chunk << " style " << i;
    int32_t pictures = 0;
    for (int32_t y = 0; y < whole.Height(); ++y) {
      // The windowed grid must bring a row in before its cells and objects are asked for. The rows
      // are visited from top to bottom, as an export writes them.
      grid.LoadRow(y);
      EXPECT_EQ(grid.RowEmpty(y), whole.RowEmpty(y)) << y;
      for (int32_t x = 0; x < whole.Width(); ++x) {
        const int32_t k = whole.GetCell(x, y);
        ASSERT_EQ(grid.GetCell(x, y), k) << chunk << " cell " << x << "," << y;
        if (k < 0) continue;
        int32_t a[4], b[4];
        whole.GetObjectPos(k, a[0], a[1], a[2], a[3]);
        grid.GetObjectPos(k, b[0], b[1], b[2], b[3]);
        EXPECT_EQ(std::vector<int32_t>(a, a + 4), std::vector<int32_t>(b, b + 4)) << k;
        TfrxIEMObject* w = whole.GetObjectById(k);
        const UnicodeString text = w->Memo()->Text();
        const int32_t style = w->StyleIndex();
        const bool picture = w->HasPicture();
        TfrxIEMObject* o = grid.GetObjectById(k);
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(o->Memo()->Text(), text) << k;
        EXPECT_EQ(o->StyleIndex(), style) << k;
        EXPECT_EQ(o->HasPicture(), picture) << k;
        // An object is met again in each cell it spans. Taking the picture at its top left cell
        // alone compares and counts it once.
        if (picture && x == a[0] && y == a[1]) {
          ++pictures;
          EXPECT_EQ(o->PicturePixels().Pixels, whole.GetObjectById(k)->PicturePixels().Pixels) << k;
        }
      }
    }
    EXPECT_EQ(grid.ObjectsCount(), whole.ObjectsCount());
    // Two ellipses on each of three pages.
    EXPECT_EQ(pictures, 6);
    // The pictures' places, known before the rows, are those of the whole grid's objects.
    std::vector<int32_t> expected, rows;
    for (int32_t k = 0; k < whole.ObjectsCount(); ++k) {
      if (!whole.GetObjectById(k)->HasPicture()) continue;
      expected.push_back(k);
      int32_t x, y, dx, dy;
      whole.GetObjectPos(k, x, y, dx, dy);
      rows.push_back(y);
    }
    std::vector<int32_t> places, placeRows;
    for (const auto& place : grid.PicturePlaces()) {
      places.push_back(place.Index);
      placeRows.push_back(place.y);
    }
    // Compared as lists, so the places must also come in the order of the object indexes.
    EXPECT_EQ(places, expected) << chunk;
    EXPECT_EQ(placeRows, rows) << chunk;
  }
  }
  // Deleting took rows away, and the rows left are filled.
  TfrxIEMatrix kept(false, u"/tmp"), deleted(false, u"/tmp");
  emptyLines = true;
  fill(kept);
  emptyLines = false;
  fill(deleted);
  // Each page leaves four stretches empty: 190 to 200, 220 to 262.37, 296.27 to 331.7 and 344.83
  // to 351.9. Over three pages that is twelve rows, well over the six asked for.
  EXPECT_LT(deleted.Height() + 6, kept.Height());
  // The loop stops one short because the last entry is the bottom boundary, below which there is
  // no row.
  for (int32_t y = 0; y + 1 < deleted.Height(); ++y) EXPECT_FALSE(deleted.RowEmpty(y)) << y;
}

// Every field an object keeps comes back from the one-sheet grid's temporary file as the
// whole grid holds it: geometry (runs of equal tops and heights among them), line spacing,
// link, name, texts of no, one and several lines, the flags and the picture.
TEST(GridStreamTest, EveryFieldOfAnObjectComesBackFromTheTemporaryFile) {
  std::vector<std::unique_ptr<TfrxView>> views;
  auto memo = [&views](double l, double t, double w, double h, const UnicodeString& text) {
    auto m = std::make_unique<TfrxMemoView>(nullptr);
    m->SetBounds(l, t, w, h);
    m->SetText(text);
    views.push_back(std::move(m));
    return static_cast<TfrxMemoView*>(views.back().get());
  };
  std::vector<std::vector<TfrxView*>> pages;
  for (int p = 0; p < 2; ++p) {
    std::vector<TfrxView*> page;
    TfrxMemoView* link = memo(0, 0, 100, 20, u"link " + IntToStr(p));
    link->Hyperlink()->SetKind(hkURL);
    link->Hyperlink()->SetValue(u"https://example.org/?a=1&b=" + IntToStr(p));
    link->SetName(u"Link" + IntToStr(p));
    page.push_back(link);
    // Four memos with the same top and height, holding no, one, two and three characters.
    for (int c = 0; c < 4; ++c) page.push_back(memo(100 + 50 * c, 0, 50, 20, UnicodeString(c, u'x')));
    // Four lines, the third one empty: blank lines inside a text must survive the trip through the
    // file.
    page.push_back(memo(0, 20, 120, 60, u"first\r\nsecond\r\n\r\nfourth"));
    page.push_back(memo(120, 20, 80, 60, u""));
    // Long text outside the Latin letters, and a height with no exact binary form, so a loss of
    // characters or of digits would show.
    TfrxMemoView* rtl = memo(200, 20, 100, 33.3333333333, u"\u0421\u0442\u0440\u043e\u043a\u0430 " + UnicodeString(300, u'\u044f'));
    rtl->SetRTLReading(true);
    rtl->SetLineSpacing(7.5);
    rtl->SetAllowHTMLTags(true);
    page.push_back(rtl);
    auto line = std::make_unique<TfrxLineView>(nullptr);
    line->SetBounds(0, 90, 300, 0);
    views.push_back(std::move(line));
    page.push_back(views.back().get());
    auto shape = std::make_unique<TfrxShapeView>(nullptr);
    shape->SetBounds(10, 100, 60, 40);
    shape->SetShape(skEllipse);
    views.push_back(std::move(shape));
    page.push_back(views.back().get());
    pages.push_back(page);
  }
  auto fill = [&](TfrxIEMatrix& grid) {
    grid.SetDeleteHTMLTags(false);
    FillPages(grid, pages);
  };
  struct TFields {
    double Left, Top, Width, Height, LineSpacing;
    UnicodeString URL, Anchor, Name, Text;
    int32_t Lines, Style, Counter;
    bool IsText, IsRich, RTL, HTMLTags, IsMetafile, Picture;
    // Compared as an address, which works because both grids are filled from the same views.
    const void* Link;
    // The generated comparison takes in all fields and compares the doubles exactly, so a rounded
    // value fails. A field added to the struct is compared without further work.
    bool operator==(const TFields&) const = default;
  };
  auto fields = [](TfrxIEMObject& o) {
    // The values are matched to the fields by position. A new one has to go in at the same place
    // here and in the struct.
    return TFields{o.Left(), o.Top(), o.Width(), o.Height(), o.LineSpacing(), o.URL(), o.Anchor(), o.Name(),
                   o.Memo()->Text(), o.Memo()->Count(), o.StyleIndex(), o.Counter(), o.IsText(), o.IsRichText(),
                   o.RTL(), o.HTMLTags(), o.IsMetafile(), o.HasPicture(), o.Link()};
  };
  TfrxIEMatrix whole(false, u"/tmp");
  fill(whole);
  // Read back one object, three, or a page at a time.
  for (int32_t chunk : {1, 3, 0}) {
    const std::unique_ptr<TfrxIEMatrix> windows = Windowed(chunk, fill);
    TfrxIEMatrix& grid = *windows;
    ASSERT_TRUE(grid.Streaming());
    ASSERT_EQ(grid.ObjectsCount(), whole.ObjectsCount());
    int32_t compared = 0, lines = 0, links = 0;
    for (int32_t y = 0; y < whole.Height(); ++y) {
      grid.LoadRow(y);
      for (int32_t x = 0; x < whole.Width(); ++x) {
        const int32_t k = whole.GetCell(x, y);
        int32_t px, py, pdx, pdy;
        // Pieces are left out, since this test compares the objects made straight from the views.
        if (k < 0 || whole.IsPiece(k)) continue;
        whole.GetObjectPos(k, px, py, pdx, pdy);
        if (x != px || y != py) continue;
        // Taken as a copy of the values, so nothing here depends on how long an object stays
        // loaded.
        const TFields want = fields(*whole.GetObjectById(k));
        TfrxIEMObject* o = grid.GetObjectById(k);
        ASSERT_NE(o, nullptr) << k;
        EXPECT_TRUE(fields(*o) == want) << chunk << " object " << k;
        ++compared;
        // Only the text of four lines counts here, one per page; the link is likewise one per
        // page. The two totals below make sure these cases were really met.
        lines += want.Lines > 1;
        links += !want.URL.empty();
      }
    }
    // Each of the two pages holds ten views that do not overlap, so 20 means that none was
    // skipped.
    EXPECT_GE(compared, 20) << chunk;
    EXPECT_EQ(lines, 2) << chunk;
    EXPECT_EQ(links, 2) << chunk;
  }
}

// Laid out a window at a time, the rows at the top are cut (making the frame sides' styles)
// before the objects further down are read (making a colour's style); the whole grid makes
// every colour before any sides, and its order of styles is the one kept.
TEST(GridStreamTest, StylesComeInTheWholeGridsOrderWhenCutsComeBeforeColours) {
  std::vector<std::unique_ptr<TfrxMemoView>> views;
  auto memo = [&views](double l, double t, double w, double h, int32_t color) {
    views.push_back(std::make_unique<TfrxMemoView>(nullptr));
    views.back()->SetBounds(l, t, w, h);
    views.back()->SetText(u"x");
    views.back()->SetColor(color);
    return views.back().get();
  };
  TfrxMemoView* framed = memo(0, 0, 300, 40, clWhite);
  // The memo added next covers part of this one, and the pieces left over keep different sides,
  // each set needing its own style.
  framed->Frame()->SetTyp(kAll);
  // The transparent memo differs from the blue one below it: its blue style is a new one.
  TfrxMemoView* clear = memo(0, 100, 100, 20, clNone);
  // With the same alignment the memo would share the style of the blue one once it took the
  // colour, and the order of styles would not be tested.
  clear->SetHAlign(haRight);
  const std::vector<TfrxView*> page = {framed, memo(200, 10, 100, 20, clWhite), memo(0, 100, 100, 20, clBlue), clear};
  auto fill = [&page](TfrxIEMatrix& grid) {
    grid.SetShowProgress(false);
    for (TfrxView* v : page) grid.AddObject(v);
    grid.AddPage(poPortrait, 210, 297, 0, 0, 0, 0, false, 0);
    grid.Prepare();
  };
  TfrxIEMatrix whole(false, u"/tmp");
  fill(whole);
  // One object at a time makes the cuts at the top run long before the blue memos are read; a page
  // at a time is the other extreme.
  for (int32_t chunk : {1, 0}) {
    const std::unique_ptr<TfrxIEMatrix> windowed = Windowed(chunk, fill);
    ASSERT_TRUE(windowed->Streaming());
    TfrxIEMatrix& grid = *windowed;
    ASSERT_EQ(grid.StylesCount(), whole.StylesCount()) << chunk;
    for (int32_t i = 0; i < whole.StylesCount(); ++i)
      EXPECT_TRUE(grid.GetStyleById(i)->Equals(*whole.GetStyleById(i))) << chunk << " style " << i;
    for (int32_t y = 0; y < whole.Height(); ++y) {
      grid.LoadRow(y);
      for (int32_t x = 0; x < whole.Width(); ++x) {
        const int32_t k = whole.GetCell(x, y);
        ASSERT_EQ(grid.GetCell(x, y), k) << x << "," << y;
        // The numbers themselves are compared, so styles that are equal but listed in another
        // order would fail.
        if (k >= 0) EXPECT_EQ(grid.GetObjectById(k)->StyleIndex(), whole.GetObjectById(k)->StyleIndex()) << k;
      }
    }
  }
}

// Thousands of rows at heights that do not add up exactly, every third one empty: deleted one
// by one, the rows below move up by each height in turn, and the windowed grid's boundaries
// are the whole grid's to the last bit, across every power of two they pass.
TEST(GridStreamTest, DeletedRowsMoveTheBoundariesBelowAsTheWholeGridDoes) {
  std::vector<std::unique_ptr<TfrxMemoView>> views;
  // A memo of no width fills no cell: the rows at the top go too.
  views.push_back(std::make_unique<TfrxMemoView>(nullptr));
  views.back()->SetBounds(10, 0, 0, 9.3);
  views.back()->SetText(u"x");
  // The first memo ends at 9.3, so the stretch from there down to 20.37 is empty as well.
  double top = 20.37;
  for (int i = 0; i < 1500; ++i) {
    // The remainder runs through 0 to 12, giving heights from 3.7 to 11.02 that change from row to
    // row, so rounding errors do not repeat in step.
    const double height = 3.7 + (i * 7919 % 13) * 0.61;
    if (i % 3 != 2) {
      views.push_back(std::make_unique<TfrxMemoView>(nullptr));
      views.back()->SetBounds(i % 2 ? 0 : 40.3, top, 80.1, height);
      views.back()->SetText(u"x");
    }
    // The position moves on for a skipped memo too, which is what leaves the empty row.
    top += height;
  }
  auto fill = [&views](TfrxIEMatrix& grid) {
    grid.SetShowProgress(false);
    grid.SetEmptyLines(false);
    for (size_t i = 0; i < views.size(); ++i) {
      grid.AddObject(views[i].get());
      // There are 1001 views, so pages close after views 199, 399 and so on up to 999, and the
      // last view is added after the fifth page without one of its own.
      if (i % 200 == 199) grid.AddPage(poPortrait, 210, 297, 0, 0, 0, 0, false, static_cast<int32_t>(i / 200));
    }
    grid.Prepare();
  };
  TfrxIEMatrix whole(false, u"/tmp");
  fill(whole);
  // The thousand rows left average about 7.4 in height, some 7400 in all. Passing 4096 makes sure
  // the boundaries cross many powers of two, where the spacing of doubles changes.
  ASSERT_GT(whole.GetCellYPos(whole.Height() - 1), 4096);
  // The rows above the first filled one were deleted, so the table starts near 0 and not at 20.37.
  EXPECT_LT(whole.GetCellYPos(0), 1);
  for (int32_t chunk : {1, 0}) {
    const std::unique_ptr<TfrxIEMatrix> windowed = Windowed(chunk, fill);
    ASSERT_TRUE(windowed->Streaming());
    TfrxIEMatrix& grid = *windowed;
    ASSERT_EQ(grid.Height(), whole.Height());
    int32_t differ = 0;
    // Differences are counted, so a fault gives one message instead of one per row. The values are
    // compared exactly, without a tolerance.
    for (int32_t y = 0; y < whole.Height(); ++y) differ += grid.GetCellYPos(y) != whole.GetCellYPos(y);
    EXPECT_EQ(differ, 0) << chunk;
    for (int32_t y = 0; y < whole.Height(); ++y) {
      // The cells are checked as well, since equal boundaries alone would not show an object
      // placed in the wrong row.
      grid.LoadRow(y);
      for (int32_t x = 0; x < whole.Width(); ++x) ASSERT_EQ(grid.GetCell(x, y), whole.GetCell(x, y)) << x << "," << y;
    }
  }
}
