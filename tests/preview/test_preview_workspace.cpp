// The preview workspace on the offscreen platform, over prepared pages and a preview that
// record what they are asked: painting, scrolling, dragging, clicks and double clicks.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/forms/Application.h"
#include "platform/forms/Form.h"
#include "platform/graphics/Canvas.h"
#include "preview/frxPreviewWorkspace.h"

using namespace vemora;

namespace {

struct FakePages : TfrxPreviewPagesLink {
  int PageCount = 3;
  struct Hit {
    int Index, X, Y;
    TMouseButton Button;
    TfrxMouseIntEvents Event;
    double OffsetX, OffsetY;
  };
  std::vector<Hit> Hits;
  std::vector<int> Drawn;
  TCursor CursorToSet = crDefault;  // crDefault: leave the cursor alone

  int Count() override { return PageCount; }
  TPoint GetPageSize(int Index) override { return Index >= 0 && Index < PageCount ? TPoint{794, 1123} : TPoint{}; }
  bool GetPageTopMargin(int Index, double& TopMargin) override {
    if (Index < 0 || Index >= PageCount) return false;
    TopMargin = 10;
    return true;
  }
  void DrawPage(int Index, TCanvas* Canvas, double, double, double OffsetX, double OffsetY) override {
    Drawn.push_back(Index);
    // A black mark in the page's corner shows where the page was drawn.
    Canvas->Brush().SetColor(clBlack);
    Canvas->FillRect(TRect{static_cast<int>(OffsetX) + 5, static_cast<int>(OffsetY) + 5,
                           static_cast<int>(OffsetX) + 15, static_cast<int>(OffsetY) + 15});
  }
  void ObjectOver(int Index, int X, int Y, TMouseButton Button, TShiftState, double, double OffsetX,
                  double OffsetY, TCursor& Cursor, TfrxMouseIntEvents MouseEvent) override {
    Hits.push_back({Index, X, Y, Button, MouseEvent, OffsetX, OffsetY});
    if (CursorToSet != crDefault) Cursor = CursorToSet;
  }
};

struct FakePreview : TfrxPreviewLink {
  int Page = 1;
  int Saved = -1;
  int Clicks = 0;
  int DblClicks = 0;
  bool MenuTakesRightClick = false;
  std::vector<int> PageWrites;
  int PageNo() override { return Page; }
  void SetPageNo(int Value) override {
    PageWrites.push_back(Value);
    Page = Value;
  }
  void SetCurrentPage(int Value) override { Page = Value; }
  int SavedPageNo() override { return Saved; }
  void DoClick() override { ++Clicks; }
  void DoDblClick() override { ++DblClicks; }
  bool RightClickTakenByMenu() override { return MenuTakesRightClick; }
  TfrxZoomMode ZoomMode() override { return zmDefault; }
  void SetZoomMode(TfrxZoomMode) override {}
  double Zoom() override { return 1; }
  void SetZoom(double) override {}
  TfrxReportLink* Report() override { return nullptr; }
  void SetReport(TfrxReportLink*) override {}
  TfrxPreviewPagesLink* PreviewPages() override { return nullptr; }
  void SetPreviewPages(TfrxPreviewPagesLink*) override {}
  void SetCalledFromPreview(bool) override {}
  TfrxPreviewWorkspace* Workspace() override { return nullptr; }
  TfrxPreviewWorkspace* Thumbnail() override { return nullptr; }
  void UpdateOutline() override {}
};

struct WorkspaceFixture : ::testing::Test {
  std::unique_ptr<TForm> Form = std::make_unique<TForm>();
  TfrxPreviewWorkspace* Ws = new TfrxPreviewWorkspace(Form.get());
  FakePages Pages;
  FakePreview Preview;
  uint32_t Tick = 100000;

  void SetUp() override {
    Form->SetBounds(0, 0, 600, 500);
    Ws->SetBounds(0, 0, 600, 500);
    Form->Show();
    ProcessMessages();
    Ws->SetPreview(&Preview);
    Ws->SetPreviewPages(&Pages);
    Ws->TickSource = [this] { return Tick; };
  }
  // The preview's page-layout update, reduced to what the workspace takes part in.
  void LayOut(double zoom) {
    Ws->SetZoom(zoom);
    Ws->ClearPageList();
    for (int i = 0; i < Pages.PageCount; ++i) Ws->AddPage(794, 1123);
    Ws->CalcPageBounds(Ws->ClientWidth());
    Ws->UpdateScrollRanges();
    Ws->SetPageNo(1);
  }
};

TColor PixelAt(TBitmapCanvas& c, int x, int y) { return c.Pixel(x, y); }

}  // namespace

TEST_F(WorkspaceFixture, Defaults) {
  EXPECT_EQ(Ws->BackColor(), 8421504);
  EXPECT_EQ(Ws->FrameColor(), 6316128);
  EXPECT_EQ(Ws->ActiveFrameColor(), 3983359);
  EXPECT_DOUBLE_EQ(Ws->Zoom(), 1.0);
  EXPECT_EQ(Ws->LargeChange(), 300);
  EXPECT_EQ(Ws->SmallChange(), 8);
  EXPECT_EQ(Ws->BorderStyle(), bsNone);
  EXPECT_EQ(Ws->Cursor(), crHand);
  // The scroll pages follow the client size.
  EXPECT_EQ(Ws->HorzPage(), Ws->ClientWidth());
  EXPECT_EQ(Ws->VertPage(), Ws->ClientHeight());
}

TEST_F(WorkspaceFixture, PaintsBackgroundPagesAndTheCurrentFrame) {
  LayOut(0.25);  // pages 199 x 281: two fit side by side
  TBitmapCanvas canvas(Ws->ClientWidth(), Ws->ClientHeight());
  Ws->PaintTo(canvas);
  const TRect p0 = Ws->PageList().GetPageBounds(0, Ws->ClientWidth(), 0.25, false);
  EXPECT_EQ(PixelAt(canvas, 1, 1), 8421504);                         // background
  EXPECT_EQ(PixelAt(canvas, p0.Left + 50, p0.Top + 50), clWhite);     // the page's inside
  EXPECT_EQ(PixelAt(canvas, p0.Left, p0.Top + 50), 6316128);          // its outline
  EXPECT_EQ(PixelAt(canvas, p0.Left + 6, p0.Top + 6), clBlack);       // what DrawPage drew
  EXPECT_EQ(PixelAt(canvas, p0.Left - 1, p0.Top + 50), 3983359);      // the current page's frame
  EXPECT_EQ(Pages.Drawn, (std::vector<int>{0, 1, 2}));
  // Page 2 is not current: no frame beside it, only background.
  const TRect p1 = Ws->PageList().GetPageBounds(1, Ws->ClientWidth(), 0.25, false);
  EXPECT_EQ(PixelAt(canvas, p1.Right + 2, p1.Top + 50), 8421504);
}

TEST_F(WorkspaceFixture, LockedOrEmptyPaintsBackgroundOnly) {
  LayOut(0.25);
  Ws->SetLocked(true);
  TBitmapCanvas canvas(Ws->ClientWidth(), Ws->ClientHeight());
  Ws->PaintTo(canvas);
  const TRect p0 = Ws->PageList().GetPageBounds(0, Ws->ClientWidth(), 0.25, false);
  EXPECT_EQ(PixelAt(canvas, p0.Left + 50, p0.Top + 50), 8421504);
  EXPECT_TRUE(Pages.Drawn.empty());
}

TEST_F(WorkspaceFixture, OnlyPagesInViewAreDrawn) {
  Pages.PageCount = 40;
  LayOut(1.0);  // one page per row, 1133 apart
  Ws->SetVertPosition(10 * 1133 + 5);  // page 9 ends 5 pixels above the view
  Pages.Drawn.clear();
  TBitmapCanvas canvas(Ws->ClientWidth(), Ws->ClientHeight());
  Ws->PaintTo(canvas);
  // The view shows the top of page 10 only (the client is less than a page high).
  EXPECT_EQ(Pages.Drawn, (std::vector<int>{10}));
}

TEST_F(WorkspaceFixture, VerticalScrollMakesTheTopPageCurrent) {
  LayOut(1.0);
  Ws->SetVertPosition(918);  // page 2 begins at 1143, within a fifth of a page below 918
  ASSERT_FALSE(Preview.PageWrites.empty());
  EXPECT_EQ(Preview.PageWrites.back(), 2);
  Preview.Saved = 1;  // a host window keeps page 1 while it zooms
  Ws->SetVertPosition(2276);
  EXPECT_EQ(Preview.PageWrites.back(), 1);
}

TEST_F(WorkspaceFixture, ScrollToPageAndPositions) {
  LayOut(1.0);
  Ws->SetPageNo(2);
  Ws->ScrollToPage();
  EXPECT_EQ(Ws->VertPosition(), 1133);
  // 100 pixels below the 10 mm top margin of page 3 (top 2276): 2266 + 138.
  Ws->SetPosition(3, 100);
  EXPECT_EQ(Ws->VertPosition(), 2404);
  Preview.Page = 3;
  EXPECT_EQ(Ws->GetTopPosition(), 100);
  // No such page: nothing moves.
  Ws->SetPosition(9, 0);
  EXPECT_EQ(Ws->VertPosition(), 2404);
}

TEST_F(WorkspaceFixture, SmallDragIsAClickLargeDragIsNot) {
  LayOut(1.0);
  Ws->SetVertPosition(100);
  Ws->SimulateMouseDown(mbLeft, ssLeft, 300, 200);
  Ws->SimulateMouseMove(ssLeft, 300, 197);  // 3 pixels
  EXPECT_FALSE(Ws->MouseMoved());
  EXPECT_EQ(Ws->VertPosition(), 103);  // the pages follow the mouse
  Ws->SimulateMouseMove(ssLeft, 300, 194);  // 6 pixels from the press
  EXPECT_TRUE(Ws->MouseMoved());
  EXPECT_EQ(Ws->VertPosition(), 106);
  Ws->SimulateMouseUp(mbLeft, 0, 300, 194);
  // No hover hit tests while dragging; the release reaches the hit test as up and click.
  ASSERT_EQ(Pages.Hits.size(), 2u);
  EXPECT_EQ(Pages.Hits[0].Event, meMouseUp);
  EXPECT_EQ(Pages.Hits[1].Event, meClick);
  EXPECT_EQ(Preview.Clicks, 1);
  // A new press clears the moved flag.
  Ws->SimulateMouseDown(mbLeft, ssLeft, 300, 200);
  EXPECT_FALSE(Ws->MouseMoved());
}

TEST_F(WorkspaceFixture, ReleasesWithinTheDoubleClickTime) {
  LayOut(1.0);
  auto release = [&] {
    Ws->SimulateMouseDown(mbLeft, ssLeft, 300, 200);
    Ws->SimulateMouseUp(mbLeft, 0, 300, 200);
  };
  release();
  Tick += 100;
  release();
  Tick += 100;
  release();
  std::vector<TfrxMouseIntEvents> clicks;
  for (const auto& h : Pages.Hits)
    if (h.Event == meClick || h.Event == meDbClick) clicks.push_back(h.Event);
  // The double click resets the tick to 0, so the third release is a click again.
  EXPECT_EQ(clicks, (std::vector<TfrxMouseIntEvents>{meClick, meDbClick, meClick}));
  // The page under the mouse became the current one.
  EXPECT_EQ(Preview.PageWrites.back(), 1);
}

TEST_F(WorkspaceFixture, RightButtonReachesTheHitTestUnlessAMenuTakesIt) {
  LayOut(1.0);
  Ws->SimulateMouseUp(mbRight, 0, 300, 200);
  ASSERT_FALSE(Pages.Hits.empty());
  EXPECT_EQ(Pages.Hits[0].Button, mbRight);
  Pages.Hits.clear();
  Preview.MenuTakesRightClick = true;
  Ws->SimulateMouseUp(mbRight, 0, 300, 200);
  EXPECT_TRUE(Pages.Hits.empty());
}

TEST_F(WorkspaceFixture, HoverAsksTheHitTestForTheCursor) {
  LayOut(1.0);
  const TRect p0 = Ws->PageList().GetPageBounds(0, Ws->ClientWidth(), 1.0, false);
  Pages.CursorToSet = crHandPoint;
  Ws->SimulateMouseMove(0, p0.Left + 20, 50);
  ASSERT_EQ(Pages.Hits.size(), 1u);
  EXPECT_EQ(Pages.Hits[0].Event, meMouseMove);
  EXPECT_DOUBLE_EQ(Pages.Hits[0].OffsetX, p0.Left);
  EXPECT_EQ(Ws->Cursor(), crHandPoint);
  Pages.CursorToSet = crDefault;
  Ws->SimulateMouseMove(0, p0.Left + 21, 50);
  EXPECT_EQ(Ws->Cursor(), crHand);  // no object asks: the default hand
}

TEST_F(WorkspaceFixture, ThumbnailClickOnlySelectsThePage) {
  Ws->SetIsThumbnail(true);
  LayOut(0.1);
  const TRect p2 = Ws->PageList().GetPageBounds(2, Ws->ClientWidth(), 0.1, false);
  Ws->SimulateMouseUp(mbLeft, 0, p2.Left + 5, p2.Top + 5);
  EXPECT_EQ(Preview.PageWrites.back(), 3);
  EXPECT_TRUE(Pages.Hits.empty());
  EXPECT_EQ(Preview.Clicks, 0);  // the preview's OnClick is the main workspace's only
}
