// The flat combo box and the tool-bar panel of the standalone preview window: colour mixing,
// list sizes and scrolling, typing with completion, read-only use, and the looks as drawn.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "platform/forms/Application.h"
#include "platform/forms/Form.h"
#include "platform/forms/StdCtrls.h"
#include "platform/forms/WindowTools.h"
#include "platform/graphics/Canvas.h"
#include "preview/ToolBarControls.h"

namespace vemora {
namespace {

// The tests address these items by index: 3 is "100%", 6 and 7 are the two Russian ones. There are
// eight, as many as the default drop-down count, so the full list opens without scrolling.
const char16_t* const kZoomItems[] = {u"25%", u"50%", u"75%", u"100%", u"150%", u"200%",
                                      u"Ширина страницы", u"Страница целиком"};

// The weight is the share of the first colour: in hundredths below 100, in thousandths from 100
// on. So 30 of white over black gives 76.5, rounded to 77, but 100 gives 25.5, rounded to 26. For
// the highlight at 30, red is 0.3 * 51 + 0.7 * 255 = 193.8, rounded to 194.
TEST(MixColorsWeighted, Table) {
  const struct {
    TColor a, b;
    int32_t w;
    TColor expected;
  } cases[] = {
      {RGB(255, 0, 0), RGB(0, 0, 255), 50, RGB(128, 0, 128)},
      {clWhite, clBlack, 30, RGB(77, 77, 77)},
      {clWhite, clBlack, 0, clBlack},
      {clWhite, clBlack, 100, RGB(26, 26, 26)},  // base 1000 from 100 on: a tenth
      {clWhite, clBlack, 1000, clWhite},
      {clWhite, clBlack, 500, RGB(128, 128, 128)},
      // System colours resolve first: highlight 0x3399FF (as RGB bytes 0x33, 0x99, 0xFF)
      // against the window's white.
      {clHighlight, clWindow, 30, RGB(194, 224, 255)},
  };
  for (const auto& c : cases)
    EXPECT_EQ(frxMixColorsWeighted(c.a, c.b, c.w), c.expected) << std::hex << c.a << " " << c.b << " " << std::dec << c.w;
  // The hot and dropped button fills.
  EXPECT_EQ(frxMixColorsWeighted(clHighlight, clWindow, 50), RGB(153, 204, 255));
}

// One pixel of canvas is enough, since nothing is drawn and the canvas merely supplies the metrics
// of its font. The metrics function fills the caller's structure and returns a reference to that
// same structure, hence the comparison of addresses.
TEST(FontPixelHeight, IsTheScreenCellHeight) {
  TFont font;
  TBitmapCanvas screen(1, 1);
  screen.Font().Assign(&font);
  TTextMetric tm;
  EXPECT_EQ(&frxFontMetricsOnScreen(tm, font), &tm);
  EXPECT_EQ(tm.tmHeight, screen.GetTextMetrics().tmHeight);
  EXPECT_EQ(frxFontPixelHeight(font), tm.tmHeight);
  EXPECT_GT(tm.tmHeight, 11) << "the cell is taller than the 11-pixel characters";
  TFont big;
  big.SetHeight(-22);
  EXPECT_GT(frxFontPixelHeight(big), frxFontPixelHeight(font));
}

// One shown form with a plain edit and the combo box under test. The look tests compare single
// pixels, so they depend on the box starting without focus, without the pointer over it and at the
// fixed size of 49 x 19.
class FlatComboBox : public ::testing::Test {
 protected:
  void SetUp() override {
    form = std::make_unique<TForm>(nullptr);
    form->SetClientWidth(200);
    form->SetClientHeight(120);
    // Takes the focus when the form shows, so that the box starts in its normal look.
    other = new TEdit(form.get());
    other->SetBounds(100, 2, 60, 21);
    box = new TfrxComboBox(form.get());
    box->SetBounds(4, 2, 49, 19);
    for (const char16_t* s : kZoomItems) box->Items().Add(s);
    // Away from the pointer, which rests at the screen's corner.
    form->SetLeft(300);
    form->SetTop(300);
    form->Show();
    ProcessMessages();
    // A pointer over the box would give it the hot look and spoil the pixel tests. A fatal failure
    // in SetUp keeps the test body from running.
    ASSERT_FALSE(box->MouseInControl());
  }
  void TearDown() override { form.reset(); }

  // The control as the screen shows it now.
  std::unique_ptr<TBitmapCanvas> Shot() {
    ProcessMessages();
    return GrabControl(*box);
  }
  // The lowest pixel of the arrow, which is 5, 3 and 1 pixels wide from top to bottom. For the 49
  // x 19 box with its 11-pixel button, x0 = 5 + 49 - 11 - 4 = 39 and y0 = 7 + 1 = 8, so the tip is
  // at (41, 10). The integer divisions matter here.
  TPoint ArrowTip() const {
    const int x0 = box->ButtonWidth() / 2 + box->Width() - box->ButtonWidth() - 4;
    const int y0 = (box->Height() - 4) / 2 + 1;
    return TPoint{x0 + 2, y0 + 2};
  }

  std::unique_ptr<TForm> form;
  TEdit* other = nullptr;
  TfrxComboBox* box = nullptr;
};

TEST_F(FlatComboBox, DefaultsAndEditPlacement) {
  TfrxComboBox fresh(form.get());
  EXPECT_EQ(fresh.Width(), 100);
  EXPECT_EQ(fresh.ButtonWidth(), 11);
  EXPECT_EQ(fresh.DropDownCount(), 8);
  EXPECT_EQ(fresh.ListWidth(), 0);
  EXPECT_FALSE(fresh.ReadOnly());
  EXPECT_EQ(fresh.ItemHeight(), frxFontPixelHeight(fresh.Font()));
  // Inside the three frame lines, left of the separator: 3, 3, 49 - 11 - 8, 19 - 6.
  EXPECT_EQ(box->EditBounds(), (TRect{3, 3, 3 + 30, 3 + 13}));
  // Widening changes the edit's width alone: 120 - 11 - 8 = 101, while its height stays 13.
  box->SetWidth(120);
  ProcessMessages();
  EXPECT_EQ(box->EditBounds(), (TRect{3, 3, 3 + 101, 3 + 13}));
}

// The font is changed in place, not assigned to the box, so the box has to react to its font's own
// change for the item height to follow.
TEST_F(FlatComboBox, FontChangeSetsTheItemHeight) {
  box->Font().SetHeight(-20);
  EXPECT_EQ(box->ItemHeight(), frxFontPixelHeight(box->Font()));
  EXPECT_GT(box->ItemHeight(), 20);
}

// The height is the smaller of the item count and the drop-down count, but at least one, times the
// item height, plus 2 pixels. The list is also opened in each case, because the predicted height
// and the bounds of the real list must agree.
TEST_F(FlatComboBox, ListHeightFollowsItemsAndDropDownCount) {
  const int h = box->ItemHeight();
  const struct {
    int items, dropDownCount, expected;
  } cases[] = {
      {0, 8, h + 2},       // an empty list: one item high
      {20, 8, 8 * h + 2},  // more items than shown at once
      {3, 8, 3 * h + 2},
      {20, 0, h + 2},      // no count: one item high
      {20, -1, h + 2},
  };
  for (const auto& c : cases) {
    box->Items().Clear();
    for (int i = 0; i < c.items; ++i) box->Items().Add(u"x" + UnicodeString(1, char16_t(u'a' + i)));
    box->SetDropDownCount(c.dropDownCount);
    EXPECT_EQ(box->ListBoxHeight(), c.expected) << c.items << " " << c.dropDownCount;
    box->SetDroppedDown(true);
    ASSERT_TRUE(box->DroppedDown());
    EXPECT_EQ(box->ListBounds().Height(), c.expected);
    // Closed again before the next case replaces the items and the count.
    box->SetDroppedDown(false);
  }
}

// A list width of 0 stands for the control's own width, here 49. The list is closed before the
// width is set, so that the next opening picks it up, and once closed it reports an empty
// rectangle.
TEST_F(FlatComboBox, ListWidthIsItsOwn) {
  box->SetDroppedDown(true);
  EXPECT_EQ(box->ListBounds().Width(), 49) << "0: the control's width";
  box->SetDroppedDown(false);
  box->SetListWidth(100);
  bool dropped = false;
  box->OnDropDown = [&](TComponent*) { dropped = true; };
  box->SetDroppedDown(true);
  EXPECT_TRUE(dropped);
  EXPECT_EQ(box->ListBounds().Width(), 100);
  EXPECT_EQ(box->ListBounds().Height(), 8 * box->ItemHeight() + 2);
  box->SetDroppedDown(false);
  EXPECT_EQ(box->ListBounds(), TRect{});
}

// The comparison with the count of 8 is strict: index 8 leaves the list at its top, index 9
// becomes the top item itself. ListSetTopIndex returns whether it scrolled, and opening the list
// must arrive at the same place.
TEST_F(FlatComboBox, ListScrollsOnlyToItemsBeyondTheDropDownCount) {
  box->Items().Clear();
  for (int i = 0; i < 20; ++i) box->Items().Add(u"item " + UnicodeString(1, char16_t(u'A' + i)));
  const struct {
    int itemIndex, top;
  } cases[] = {{-1, 0}, {0, 0}, {5, 0}, {8, 0}, {9, 9}, {12, 12}};
  for (const auto& c : cases) {
    box->SetItemIndex(c.itemIndex);
    EXPECT_EQ(box->ListSetTopIndex(c.itemIndex), c.itemIndex > 8);
    box->SetDroppedDown(true);
    EXPECT_EQ(box->ListTopIndex(), c.top) << c.itemIndex;
    box->SetDroppedDown(false);
  }
}

// SelectItem acts as the user's choice: it closes the list, takes over the item's text and raises
// OnClick and OnChange once each. SetItemIndex changes the text too but raises no click.
TEST_F(FlatComboBox, ChoosingFromTheList) {
  int clicks = 0, changes = 0;
  box->OnClick = [&](TComponent*) { ++clicks; };
  box->OnChange = [&](TComponent*) { ++changes; };
  box->SetDroppedDown(true);
  box->SelectItem(3);
  EXPECT_FALSE(box->DroppedDown());
  EXPECT_EQ(box->ItemIndex(), 3);
  EXPECT_EQ(box->Text(), u"100%");
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(changes, 1);
  box->SetItemIndex(1);
  EXPECT_EQ(box->Text(), u"50%");
  EXPECT_EQ(clicks, 1) << "setting by code is no click";
}

// Matching ignores case and the item's own spelling replaces what was typed. The caret stays
// behind the typed characters and the completed rest is selected, so the next key overwrites it.
// "Ширина страницы" has 15 characters: one typed leaves 14 selected, two leave 13.
TEST_F(FlatComboBox, TypingShowsTheItemsExactTextAndKeepsTheCaret) {
  box->SelectItem(3);  // "100%", all of it selected
  box->TypeText(u"ш");
  EXPECT_EQ(box->ItemIndex(), 6);
  EXPECT_EQ(box->Text(), u"Ширина страницы");
  EXPECT_EQ(box->SelStart(), 1);
  EXPECT_EQ(box->SelLength(), 14);
  box->TypeText(u"и");
  EXPECT_EQ(box->Text(), u"Ширина страницы");
  EXPECT_EQ(box->SelStart(), 2);
  EXPECT_EQ(box->SelLength(), 13);

  // Emptied first, so that the typed text is not joined to what the box already shows. "Страница
  // целиком" has 16 characters, of which 3 are typed and 13 selected.
  box->SetText(u"");
  box->TypeText(u"СТР");
  EXPECT_EQ(box->ItemIndex(), 7);
  EXPECT_EQ(box->Text(), u"Страница целиком");
  EXPECT_EQ(box->SelStart(), 3);
  EXPECT_EQ(box->SelLength(), 13);

  // Text that names no item stays as typed.
  box->SetText(u"");
  box->TypeText(u"12");
  EXPECT_EQ(box->ItemIndex(), -1);
  EXPECT_EQ(box->Text(), u"12");
  EXPECT_EQ(box->SelStart(), 2);
  EXPECT_EQ(box->SelLength(), 0);
}

// The typed "5" is a telling choice: in an editable box it would replace the selected text and
// complete to "50%", so an unchanged "75%" shows that the key was refused. Choosing from the list
// goes on working.
TEST_F(FlatComboBox, ReadOnlyRefusesTypingButNotTheList) {
  box->SetReadOnly(true);
  EXPECT_TRUE(box->ReadOnly());
  EXPECT_TRUE(box->EditReadOnly());
  box->SelectItem(2);
  box->TypeText(u"5");
  EXPECT_EQ(box->Text(), u"75%");
  EXPECT_EQ(box->ItemIndex(), 2);
  box->SelectItem(4);
  EXPECT_EQ(box->Text(), u"150%");
  box->SetReadOnly(false);
  EXPECT_FALSE(box->EditReadOnly());
}

// Columns are counted from the right edge. With W = 49 and an 11-pixel button, the separator is at
// 49 - 11 - 4 = 34, the button's frame at 35, and column 37 lies in its face.
TEST_F(FlatComboBox, NormalLook) {
  const int W = box->Width(), H = box->Height();
  auto c = Shot();
  ASSERT_EQ(c->DeviceSize().cx, W);
  EXPECT_FALSE(box->IsActiveLook());
  EXPECT_EQ(c->Pixel(0, 0), ColorToRGB(clBtnFace)) << "outer frame";
  EXPECT_EQ(c->Pixel(W - 1, H - 1), ColorToRGB(clBtnFace));
  EXPECT_EQ(c->Pixel(1, 1), ColorToRGB(clWindow)) << "second frame";
  EXPECT_EQ(c->Pixel(2, H / 2), ColorToRGB(clWindow)) << "third frame";
  EXPECT_EQ(c->Pixel(W - 15, H / 2), ColorToRGB(clWindow)) << "separator";
  EXPECT_EQ(c->Pixel(W - 14, H / 2), ColorToRGB(clWindow)) << "button frame";
  EXPECT_EQ(c->Pixel(W - 12, 3), ColorToRGB(clBtnFace)) << "button face";
  const TPoint tip = ArrowTip();
  EXPECT_EQ(c->Pixel(tip.X, tip.Y), ColorToRGB(clBtnText));
  // The first arrow line covers x 39 to 43 at y = 8, so both ends are sampled and then column 44,
  // which must already be face colour. The last line is checked one pixel beside the tip.
  EXPECT_EQ(c->Pixel(tip.X - 2, tip.Y - 2), ColorToRGB(clBtnText)) << "first line, 5 wide";
  EXPECT_EQ(c->Pixel(tip.X + 2, tip.Y - 2), ColorToRGB(clBtnText));
  EXPECT_EQ(c->Pixel(tip.X + 3, tip.Y - 2), ColorToRGB(clBtnFace));
  EXPECT_EQ(c->Pixel(tip.X - 1, tip.Y), ColorToRGB(clBtnFace)) << "last line, 1 wide";
}

// The mouse handler is called directly, so the real pointer need not move. The fill now reaches
// column W - 14, where the normal look has the button's frame.
TEST_F(FlatComboBox, HotLookWhileTheMouseIsOver) {
  const int W = box->Width(), H = box->Height();
  box->MouseEnter();
  EXPECT_TRUE(box->MouseInControl());
  EXPECT_TRUE(box->IsActiveLook());
  auto c = Shot();
  EXPECT_EQ(c->Pixel(0, 0), ColorToRGB(clHighlight));
  EXPECT_EQ(c->Pixel(W - 15, H / 2), ColorToRGB(clHighlight)) << "separator";
  EXPECT_EQ(c->Pixel(W - 12, 3), frxMixColorsWeighted(clHighlight, clWindow, 30));
  EXPECT_EQ(c->Pixel(W - 14, 3), frxMixColorsWeighted(clHighlight, clWindow, 30)) << "no button frame";
  EXPECT_EQ(c->Pixel(ArrowTip().X, ArrowTip().Y), ColorToRGB(clBtnText));
  box->MouseLeave();
  EXPECT_FALSE(box->IsActiveLook());
  EXPECT_EQ(Shot()->Pixel(0, 0), ColorToRGB(clBtnFace));
}

// An open list gives a stronger fill than hovering, weight 50 instead of 30, and an arrow in the
// caption text colour. Closing it must bring back the normal button face, not leave the active
// look behind.
TEST_F(FlatComboBox, DroppedLookWhileTheListIsDown) {
  const int W = box->Width();
  box->SetDroppedDown(true);
  EXPECT_TRUE(box->IsActiveLook());
  auto c = Shot();
  EXPECT_EQ(c->Pixel(0, 0), ColorToRGB(clHighlight));
  EXPECT_EQ(c->Pixel(W - 12, 3), frxMixColorsWeighted(clHighlight, clWindow, 50));
  EXPECT_EQ(c->Pixel(ArrowTip().X, ArrowTip().Y), ColorToRGB(clCaptionText));
  box->SetDroppedDown(false);
  EXPECT_EQ(Shot()->Pixel(W - 12, 3), ColorToRGB(clBtnFace));
}

// The other edit takes the focus first, so that the test starts from a known normal look. Messages
// are handled after each move of the focus, before its effect is read. Focus gives the same fill
// as hovering.
TEST_F(FlatComboBox, ActiveLookWhileTheEditHasTheFocus) {
  other->SetFocus();
  ProcessMessages();
  ASSERT_FALSE(box->EditFocused());
  EXPECT_EQ(Shot()->Pixel(0, 0), ColorToRGB(clBtnFace));
  box->SetFocus();
  ProcessMessages();
  EXPECT_TRUE(box->EditFocused());
  EXPECT_TRUE(box->IsActiveLook());
  auto c = Shot();
  EXPECT_EQ(c->Pixel(0, 0), ColorToRGB(clHighlight));
  EXPECT_EQ(c->Pixel(box->Width() - 12, 3), frxMixColorsWeighted(clHighlight, clWindow, 30));
  other->SetFocus();
  ProcessMessages();
  EXPECT_EQ(Shot()->Pixel(0, 0), ColorToRGB(clBtnFace));
}

// The shadow colour is used for the outer frame alone; the second frame and the separator's column
// take the face colour. Enabling the box again must restore the normal frame.
TEST_F(FlatComboBox, DisabledLook) {
  const int W = box->Width(), H = box->Height();
  box->SetEnabled(false);
  auto c = Shot();
  EXPECT_EQ(c->Pixel(0, 0), ColorToRGB(clBtnShadow)) << "shadow-coloured frame";
  EXPECT_EQ(c->Pixel(W - 1, H / 2), ColorToRGB(clBtnShadow));
  EXPECT_EQ(c->Pixel(1, 1), ColorToRGB(clBtnFace));
  EXPECT_EQ(c->Pixel(W - 15, H / 2), ColorToRGB(clBtnFace)) << "no separator";
  EXPECT_EQ(c->Pixel(ArrowTip().X, ArrowTip().Y), ColorToRGB(clGrayText)) << "gray arrow";
  box->SetEnabled(true);
  EXPECT_EQ(Shot()->Pixel(0, 0), ColorToRGB(clBtnFace));
}

// Design mode by itself is enough for the active look, with neither pointer, focus nor open list.
TEST_F(FlatComboBox, ActiveInDesignMode) {
  box->SetDesigning(true);
  EXPECT_TRUE(box->IsActiveLook());
  box->SetDesigning(false);
  EXPECT_FALSE(box->IsActiveLook());
}

// The picture goes to the directory named by the environment variable, else to the temporary one.
// The choice is made before the path is built, because a null pointer must not reach the path's
// constructor.
TEST_F(FlatComboBox, Screenshot) {
  box->SelectItem(3);
  box->MouseEnter();
  ProcessMessages();
  const char* dir = std::getenv("VEMORA_SCREENSHOT_DIR");
  const std::filesystem::path path =
      std::filesystem::path(dir ? dir : std::filesystem::temp_directory_path().string()) / "flat-combo-box.png";
  EXPECT_TRUE(form->SaveScreenshot(UnicodeString(path.u16string())));
}

// The panel's alignment comes from its parent's parent: inside a bar aligned to the top it goes
// left, inside one aligned left or right it goes to the top. The bars are therefore aligned before
// the panels are created. The holders' own alignment is left unset.
TEST(ToolBarPanel, DefaultsAndPlacementInsidePanels) {
  TForm form;
  form.SetClientWidth(300);
  form.SetClientHeight(200);
  // Declared after the form, so it is destroyed before the form it was created on.
  TfrxTBPanel alone(&form);
  EXPECT_EQ(alone.Align(), alLeft);
  EXPECT_EQ(alone.Width(), 8);

  auto* horizontalBar = new TPanel(&form);
  horizontalBar->SetAlign(alTop);
  auto* holder = new TPanel(horizontalBar);
  auto* inHorizontal = new TfrxTBPanel(holder);
  EXPECT_EQ(inHorizontal->Align(), alLeft);

  auto* verticalBar = new TPanel(&form);
  verticalBar->SetAlign(alLeft);
  auto* holder2 = new TPanel(verticalBar);
  auto* inVertical = new TfrxTBPanel(holder2);
  EXPECT_EQ(inVertical->Align(), alTop);

  auto* rightBar = new TPanel(&form);
  rightBar->SetAlign(alRight);
  auto* holder3 = new TPanel(rightBar);
  EXPECT_EQ((new TfrxTBPanel(holder3))->Align(), alTop);
}

// The red bar exposes a panel that takes its parent's colour or lets the parent show through. The
// default width of 8 would leave pixel (10, 10) outside the panel, so it is widened to 20; the
// corner pixel is where a bevel would show.
TEST(ToolBarPanel, PaintsItsOwnBackground) {
  TForm form;
  form.SetClientWidth(100);
  form.SetClientHeight(40);
  auto* bar = new TPanel(&form);
  bar->SetBounds(0, 0, 100, 40);
  bar->SetColor(0x0000FF);  // a red bar
  auto* panel = new TfrxTBPanel(bar);
  panel->SetWidth(20);
  form.Show();
  ProcessMessages();
  auto c = GrabControl(*panel);
  ASSERT_TRUE(c);
  EXPECT_EQ(c->Pixel(10, 10), ColorToRGB(clBtnFace));
  EXPECT_EQ(c->Pixel(0, 0), ColorToRGB(clBtnFace)) << "no bevel";
}

}  // namespace
}  // namespace vemora
