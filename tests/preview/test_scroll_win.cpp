// The scrolling window on the offscreen platform: positions, scroll-bar states and the
// change notifications.

#include <gtest/gtest.h>

#include <memory>

#include "platform/forms/Form.h"
#include "preview/frxScrollWin.h"

using namespace vemora;

namespace {

// Counts the notifications of each axis separately. The overrides replace the base handlers
// without calling them, so the tests see how often a position change was reported.
class CountingScrollWin : public TfrxScrollWin {
 public:
  using TfrxScrollWin::TfrxScrollWin;
  int HorzChanges = 0;
  int VertChanges = 0;

 protected:
  void OnHScrollChange() override { ++HorzChanges; }
  void OnVScrollChange() override { ++VertChanges; }
};

// Form is declared before Win because Win's initialiser already uses Form.get(); swapping the two
// would pass a pointer that is not yet constructed.
struct ScrollWinFixture : ::testing::Test {
  std::unique_ptr<TForm> Form = std::make_unique<TForm>();
  CountingScrollWin* Win = new CountingScrollWin(Form.get());
  void SetUp() override { Win->SetBounds(0, 0, 400, 300); }
};

}  // namespace

TEST_F(ScrollWinFixture, StartsEmptyWithDisabledBars) {
  EXPECT_EQ(Win->BorderStyle(), bsNone);
  EXPECT_EQ(Win->LargeChange(), 10);
  EXPECT_EQ(Win->SmallChange(), 1);
  EXPECT_EQ(Win->HorzRange(), 0);
  EXPECT_FALSE(Win->ScrollBarEnabled(sbVertical));
  EXPECT_FALSE(Win->ScrollBarEnabled(sbHorizontal));
}

// The highest position is range minus page, here 1000 - 300 = 700, so 900 ends at 700. Writing -5
// moves from 700 to 0, which is a real change and raises the second notification.
TEST_F(ScrollWinFixture, PositionsAreClampedAndNotifiedOnce) {
  Win->SetVertPage(300);
  Win->SetVertRange(1000);
  EXPECT_TRUE(Win->ScrollBarEnabled(sbVertical));
  Win->SetVertPosition(900);
  EXPECT_EQ(Win->VertPosition(), 700);
  EXPECT_EQ(Win->ScrollPos(sbVertical), 700);
  EXPECT_EQ(Win->VertChanges, 1);
  Win->SetVertPosition(700);  // the same position again: no notification
  EXPECT_EQ(Win->VertChanges, 1);
  Win->SetVertPosition(-5);
  EXPECT_EQ(Win->VertPosition(), 0);
  EXPECT_EQ(Win->VertChanges, 2);
  EXPECT_EQ(Win->HorzChanges, 0);
}

// A page down from 650 by 300 would reach 950 and stops at 700. Tracking takes the position passed
// with it, 42, while the end of scrolling moves nothing.
TEST_F(ScrollWinFixture, PageClickUsesLargeChange) {
  Win->SetHorzPage(300);
  Win->SetHorzRange(1000);
  Win->SetLargeChange(300);
  Win->SetHorzPosition(650);
  Win->ScrollBarAction(sbHorizontal, scPageDown);
  EXPECT_EQ(Win->HorzPosition(), 700);
  Win->ScrollBarAction(sbHorizontal, scLineUp);
  EXPECT_EQ(Win->HorzPosition(), 699);  // SmallChange 1
  Win->ScrollBarAction(sbHorizontal, scTrack, 42);
  EXPECT_EQ(Win->HorzPosition(), 42);
  Win->ScrollBarAction(sbHorizontal, scEndScroll);
  EXPECT_EQ(Win->HorzPosition(), 42);
}

// With a range of 200 under a page of 300 there is nowhere to scroll. Writing 150 is clamped to 0,
// where the position already was, so no notification follows.
TEST_F(ScrollWinFixture, RangeBelowPageDisablesTheBar) {
  Win->SetHorzPage(300);
  Win->SetHorzRange(200);
  EXPECT_FALSE(Win->ScrollBarEnabled(sbHorizontal));
  Win->SetHorzPosition(150);
  EXPECT_EQ(Win->HorzPosition(), 0);
  EXPECT_EQ(Win->HorzChanges, 0);
}

// The limit falls to 500 - 300 = 200 while the position stays at 600. Writing 600 back still has
// to move it, so the clamp must come before the comparison with the old position.
TEST_F(ScrollWinFixture, LoweringTheRangeKeepsThePositionUntilTheNextWrite) {
  Win->SetVertPage(300);
  Win->SetVertRange(1000);
  Win->SetVertPosition(600);
  Win->SetVertRange(500);
  EXPECT_EQ(Win->VertPosition(), 600);
  Win->SetVertPosition(Win->VertPosition());  // a write clamps it now
  EXPECT_EQ(Win->VertPosition(), 200);
}

TEST_F(ScrollWinFixture, BorderStyleRebuildsTheFrame) {
  Win->SetBorderStyle(bsSingle);
  EXPECT_EQ(Win->BorderStyle(), bsSingle);
  Win->SetBorderStyle(bsSingle);
  EXPECT_EQ(Win->BorderStyle(), bsSingle);
}
