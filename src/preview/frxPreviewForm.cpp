/*
 * Builds the stand-alone preview window around a preview control and turns its tools, keys and
 * menus into calls on that control. FormCreate makes all the parts; Init later needs a linked
 * report to read the options, show or hide tools and fill the menus. The control reports back
 * through callbacks that update the page box and status bar. The hooks at the end let a report
 * show, close or send text to this window, and they settle who deletes it: a modal window is
 * deleted by the code that showed it, a modeless one releases itself on closing.
 */
#include "preview/frxPreviewForm.h"

#include "platform/forms/Application.h"
#include "platform/forms/Dialogs.h"
#include "platform/rtl/Math.h"
#include "platform/rtl/SysUtils.h"
#include "preview/PreviewButtonImages.h"
#include "preview/frxPreview.h"
#include "report/Resources.h"
#include "report/Utils.h"
#include "report/frxBands.h"
#include "report/frxExportFilter.h"
#include "report/frxRegistries.h"
#include "report/frxReport.h"

namespace vemora {

namespace {

// The set is a bit mask indexed by the enum value: a button with value 3 is tested with 1u << 3,
// which is 8.
bool Has(TfrxPreviewButtons Buttons, TfrxPreviewButton b) { return (Buttons & (1u << b)) != 0; }

// The zoom box entries that choose a fitted zoom.
constexpr int kPageWidthEntry = 6;
// Zero-based positions in the list filled by FormCreate: the six percentages take 0 to 5, so the
// fitted zooms are 6 and 7. Adding or moving an entry there means changing these too.
constexpr int kWholePageEntry = 7;

}  // namespace

TfrxPreviewForm::TfrxPreviewForm(TComponent* AOwner) : TForm(AOwner) { FormCreate(); }

TfrxPreviewForm::~TfrxPreviewForm() {
  // The report must not keep a preview that goes with this window.
  if (TfrxReport* r = Report(); r != nullptr && r->Preview() == FPreview) r->SetPreview(nullptr);
  // Both links are compared before being cleared, so a report that has meanwhile been given
  // another preview or window keeps it.
  if (TfrxReport* r = Report(); r != nullptr && r->PreviewForm() == this) r->SetPreviewForm(nullptr);
}

// The window stores no report pointer of its own but asks the preview each time. Callers must
// expect null and should not keep the result across calls that may change the report.
TfrxReport* TfrxPreviewForm::Report() const { return FPreview != nullptr ? FPreview->Report() : nullptr; }

// ---- creation --------------------------------------------------------------------------------

void TfrxPreviewForm::FormCreate() {
  SetClientWidth(803);
  SetClientHeight(584);
  SetPosition(poScreenCenter);
  SetFont(u"Tahoma", 8);
  // Lets the form see keys before the focused control does, which FormKeyDown needs for Escape, F1
  // and F11 while the focus is in the preview or a box.
  SetKeyPreview(true);
  SetCaption(frxGet(100));
  TImageList& images = frxPreviewButtonImages();

  ToolBar = new TToolBar(this);
  ToolBar->SetImages(&images);
  ToolBar->SetButtonSize(23, 23);
  SetControlAlign(*ToolBar, alTop);

  // A tool button with its picture, caption and hint (ids of the string table or fixed texts).
  auto button = [&](const UnicodeString& name, TToolButtonStyle style, int image, const UnicodeString& caption,
                    const UnicodeString& hint, std::function<void()> click) {
    TToolButton* b = ToolBar->AddButton(name, style);
    b->SetImageIndex(image);
    b->SetCaption(caption);
    b->SetHint(hint);
    // The handler is moved into the button, which keeps it after this local function ends. An
    // empty one leaves OnClick unset.
    if (click) b->OnClick = [click = std::move(click)](TComponent*) { click(); };
    return b;
  };
  auto separator = [&](const UnicodeString& name) {
    TToolButton* b = ToolBar->AddButton(name, tbsSeparator);
    b->SetWidth(8);
    return b;
  };
  // A panel standing in the bar, holding controls.
  auto panel = [&](int width) {
    auto* p = new TfrxTBPanel(this);
    p->SetBounds(0, 0, width, ToolBar->ButtonHeight());
    return p;
  };

  // Still empty here and attached to the save button below; Init adds the entries once the
  // report's options are known.
  ExportPopup = new TPopupMenu(this);
  PrintB = button(u"PrintB", tbsButton, pbiPrint, frxGet(101), frxGet(102), [this] { PrintBClick(); });
  OpenB = button(u"OpenB", tbsButton, pbiOpen, frxGet(103), frxGet(104), [this] { OpenBClick(); });
  SaveB = button(u"SaveB", tbsDropDown, pbiSave, frxGet(105), frxGet(106), [this] { SaveBClick(); });
  SaveB->SetDropdownMenu(ExportPopup);
  PdfB = button(u"PdfB", tbsButton, pbiPdf, u"PdfB", frxGet(151), [this] { PdfBClick(); });
  EmailB = button(u"EmailB", tbsButton, pbiEmail, u"EmailB", frxGet(152), [this] { EmailBClick(); });
  // A check button: its handler reads Down() and passes the new state on instead of toggling the
  // panel itself.
  FindB = button(u"FindB", tbsCheck, pbiFind, frxGet(109), frxGet(110), [this] { FindBClick(); });
  Sep1 = separator(u"Sep1");
  ZoomPlusB = button(u"ZoomPlusB", tbsButton, pbiZoomIn, frxGet(124), frxGet(125), [this] { ZoomPlusBClick(); });
  Sep3 = panel(56);
  ZoomCB = new TfrxComboBox(Sep3);
  ZoomCB->SetBounds(4, 2, 49, 19);
  ZoomCB->SetListWidth(100);
  ZoomCB->SetHint(frxGet(119));
  ToolBar->AddControl(*Sep3);
  ZoomMinusB = button(u"ZoomMinusB", tbsButton, pbiZoomOut, frxGet(126), frxGet(127), [this] { ZoomMinusBClick(); });
  FullScreenBtn = button(u"FullScreenBtn", tbsButton, pbiFullScreen, u"F", frxGet(150), [this] { SwitchToFullScreen(); });
  Sep2 = separator(u"Sep2");
  OutlineB = button(u"OutlineB", tbsCheck, pbiOutline, frxGet(128), frxGet(129), [this] { OutlineBClick(); });
  ThumbB = button(u"ThumbB", tbsCheck, pbiThumbnails, frxGet(130), frxGet(131), [this] { ThumbBClick(); });
  PageSettingsB = button(u"PageSettingsB", tbsButton, pbiPageSettings, frxGet(120), frxGet(121),
                         [this] { PageSettingsBClick(); });
  DesignerB = button(u"DesignerB", tbsButton, pbiEdit, frxGet(132), frxGet(133), [this] { DesignerBClick(); });
  Sep5 = separator(u"Sep5");
  FirstB = button(u"FirstB", tbsButton, pbiFirst, frxGet(134), frxGet(135), [this] { FirstBClick(); });
  PriorB = button(u"PriorB", tbsButton, pbiPrior, frxGet(136), frxGet(137), [this] { PriorBClick(); });
  Sep4 = panel(73);
  PageE = new TEdit(Sep4);
  PageE->SetBounds(4, 4, 37, 15);
  PageE->SetBorder(false);
  PageE->SetText(u"1");
  PageE->SetHint(frxGet(142));
  OfNL = new TLabel(Sep4);
  OfNL->SetBounds(48, 4, 20, 15);
  ToolBar->AddControl(*Sep4);
  NextB = button(u"NextB", tbsButton, pbiNext, frxGet(138), frxGet(139), [this] { NextBClick(); });
  LastB = button(u"LastB", tbsButton, pbiLast, frxGet(140), frxGet(141), [this] { LastBClick(); });
  frTBPanel1 = panel(35);
  ToolBar->AddControl(*frTBPanel1);
  CancelB = new TButton(this);
  CancelB->SetBounds(0, 0, 68, ToolBar->ButtonHeight());
  CancelB->SetFlat(true);
  CancelB->SetCaption(frxResources().Get(u"clClose"));
  CancelB->OnClick = [this](TComponent*) { CancelBClick(); };
  ToolBar->AddControl(*CancelB);

  StatusBar = new TStatusBar(this);
  StatusBar->SetHeight(Application().ScreenPixelsPerInch() > 96 ? 24 : 19);
  SetControlAlign(*StatusBar, alBottom);
  // Panel 0 shows the page position, panel 1 messages and panel 2 hints. FormResize shares the
  // width left by panel 0 between the other two.
  StatusBar->AddPanel(200);
  StatusBar->AddPanel(50);
  StatusBar->AddPanel(50);

  HiddenMenu = new TPopupMenu(this);
  Showtemplate1 = HiddenMenu->Add(u"Show template");
  // The menu opens at the button's own screen origin, so the mouse coordinates passed in are
  // ignored.
  DesignerB->OnRightMouseUp = [this](TComponent*, int, int) {
    const TPoint p = DesignerB->ScreenOrigin();
    HiddenMenu->Popup(p.X, p.Y);
  };
  RightMenu = new TPopupMenu(this);
  RightMenu->Images = &images;
  CollapseMI = RightMenu->Add(frxGet(601));
  CollapseMI->ImageIndex = pbiCollapse;
  CollapseMI->OnClick = [this](TComponent*) { CollapseMIClick(); };
  ExpandMI = RightMenu->Add(frxGet(600));
  ExpandMI->ImageIndex = pbiExpand;
  ExpandMI->OnClick = [this](TComponent*) { ExpandMIClick(); };
  N1 = RightMenu->Add(u"-");

  // The order matters: ZoomCBClick recognises the last two entries by their index, while the
  // others are read as numbers.
  for (const UnicodeString& entry :
       {UnicodeString(u"25%"), UnicodeString(u"50%"), UnicodeString(u"75%"), UnicodeString(u"100%"),
        UnicodeString(u"150%"), UnicodeString(u"200%"), frxResources().Get(u"zmPageWidth"),
        frxResources().Get(u"zmWholePage")})
    ZoomCB->Items().Add(entry);
  ZoomCB->SetText(u"100%");
  ZoomCB->OnClick = [this](TComponent*) { ZoomCBClick(); };
  // Enter applies a typed zoom the same way as picking an entry. Clearing Key marks the key as
  // used, so it gets no further handling.
  ZoomCB->OnKeyDown = [this](TComponent*, uint16_t& Key, TShiftState) {
    if (Key != VK_RETURN) return;
    Key = 0;
    ZoomCBClick();
  };

  FPreview = new TfrxPreview(this);
  FPreview->SetBorder(false);
  SetControlAlign(*FPreview, alClient);
  // Goes through an untyped pointer that the preview casts straight back to TfrxPreviewForm, so
  // exactly this type has to be passed.
  FPreview->SetPreviewForm(static_cast<void*>(this));
  FPreview->OnPageChanged = [this](TComponent*, int PageNo) { PageChangedInPreview(PageNo); };
  FPreview->OnDblClick = [this](TComponent*) { PreviewDoubleClick(); };
  // The status bar must exist before this is connected, because FormResize uses it.
  FPreview->OnResize = [this](TComponent*) { FormResize(); };
  FPreview->SetFocus();

  PageE->SetNumbersOnly(true);
  PageE->OnKeyDown = [this](TComponent*, uint16_t& Key, TShiftState) {
    if (Key != VK_RETURN) return;
    Key = 0;
    // A box that holds no number fails here; the application shows the error.
    PageEClick();
  };

  OnKeyDown = [this](TComponent*, uint16_t& Key, TShiftState Shift) { FormKeyDown(Key, Shift); };
  OnClose = [this](TComponent*, TCloseAction& Action) { FormClose(Action); };
  // Ctrl turns wheel scrolling into zooming. Handled is set in both cases so the wheel message
  // isn't processed a second time.
  OnMouseWheel = [this](TComponent*, TShiftState Shift, int WheelDelta, int, int, bool& Handled) {
    FPreview->MouseWheelScroll(WheelDelta, false, (Shift & ssCtrl) != 0);
    Handled = true;
  };
  FFullScreen = false;
  FPDFExport = nullptr;
  FEmailExport = nullptr;
}

// ---- set-up from the options -----------------------------------------------------------------

void TfrxPreviewForm::Init() {
  // The report must be linked to the preview before this call, otherwise nothing is set up. It
  // appends to the menus without emptying them, so it is meant to run once per window.
  TfrxReport* report = Report();
  if (report == nullptr) return;
  const TfrxPreviewOptions& O = *report->PreviewOptions();
  FPreview->Init(report, report->PreviewPages());

  if (O.FMaximized) SetWindowState(wsMaximized);
  // zmDefault stands for "no fitted mode", and then the numeric zoom from the options applies.
  if (O.FZoomMode != zmDefault) FPreview->SetZoomMode(O.FZoomMode);
  else FPreview->SetZoom(O.FZoom);
  DesignerB->SetEnabled(O.FAllowEdit);
  FPreview->Workspace()->SetRTLLanguage(O.FRTLPreview);

  const TfrxPreviewButtons B = O.FButtons;
  PrintB->SetVisible(Has(B, pbPrint));
  OpenB->SetVisible(Has(B, pbLoad));
  // One button serves both flags. The menu below then gets the file entry for pbSave and the
  // filter entries for pbExport.
  SaveB->SetVisible(Has(B, pbSave) || Has(B, pbExport));
  // The quick buttons start hidden and appear when the filter loop below finds their filter and
  // pbExportQuick is set.
  PdfB->SetVisible(false);
  EmailB->SetVisible(false);
  FindB->SetVisible(Has(B, pbFind));
  const bool zoom = Has(B, pbZoom);
  Sep1->SetVisible(zoom);
  ZoomPlusB->SetVisible(zoom);
  Sep3->SetVisible(zoom);
  ZoomMinusB->SetVisible(zoom);
  FullScreenBtn->SetVisible(zoom && !Has(B, pbNoFullScreen));
  OutlineB->SetVisible(Has(B, pbOutline));
  ThumbB->SetVisible(Has(B, pbOutline));
  PageSettingsB->SetVisible(Has(B, pbPageSetup));
  DesignerB->SetVisible(Has(B, pbEdit));
  // Reads the visibility set just above, so it has to follow those lines. With both neighbours
  // hidden the separator goes too.
  Sep2->SetVisible(PageSettingsB->Visible() || DesignerB->Visible());
  const bool navigator = Has(B, pbNavigator);
  Sep5->SetVisible(navigator);
  FirstB->SetVisible(navigator);
  PriorB->SetVisible(navigator);
  Sep4->SetVisible(navigator);
  NextB->SetVisible(navigator);
  LastB->SetVisible(navigator);
  CancelB->SetVisible(!Has(B, pbNoClose));
  ToolBar->SetShowCaptions(O.FShowCaptions);

  // The export menu: the prepared report, then every registered export but the mail one.
  if (Has(B, pbSave)) {
    TMenuItem* item = ExportPopup->Add(frxResources().Get(u"clZA3files") + u"...");
    item->OnClick = [this](TComponent*) { FPreview->SaveToFile(); };
    if (Has(B, pbExport)) ExportPopup->Add(u"-");
  }
  TfrxExportFilterCollection& filters = frxExportFilterRegistry();
  for (int i = 0; i < filters.Count(); ++i) {
    TfrxCustomExportFilter* filter = filters.GetExportFilterItem(i).Filter;
    if (filter == nullptr) continue;
    const UnicodeString className = filter->ClassName();
    if (Has(B, pbExport) && className != u"TfrxMailExport") {
      TMenuItem* item = ExportPopup->Add(filter->GetDescription() + u"...");
      // The tag is the filter's index in the registry, not its place in the menu: skipped filters
      // and the file entry make the two differ. ExportMenuItemClick looks the filter up by it.
      item->SetTag(i);
      item->OnClick = [this](TComponent* Sender) { ExportMenuItemClick(Sender); };
    }
    // The filter is remembered whether or not its quick button is shown; PdfBClick uses this
    // pointer.
    if (className == u"TfrxPDFExport") {
      FPDFExport = filter;
      PdfB->SetVisible(Has(B, pbExportQuick));
    }
    // With pbNoEmail the mail filter isn't recorded either, so FEmailExport stays null and
    // EmailBClick does nothing.
    if (Has(B, pbNoEmail)) {
      EmailB->SetVisible(false);
    } else if (className == u"TfrxMailExport") {
      FEmailExport = filter;
      EmailB->SetVisible(Has(B, pbExportQuick));
    }
  }

  if (!report->ReportOptions()->FName.empty()) SetCaption(report->ReportOptions()->FName);
  // Must come after the visibility settings and the export entries, since it copies both, and
  // before RefreshToolState, which enables the copies through the tags set here.
  BuildRightMenu();
  RefreshToolState();
  SetContextMenu(*this, RightMenu);
  FPreview->PopupMenu = RightMenu;
  FormResize();
}

// Mirrors the first two tool groups in the context menu. The first separator becomes a menu line
// and the second ends the loop, so in the present bar the copied tools run from printing to full
// screen, and page settings, editing and navigation stay out.
void TfrxPreviewForm::BuildRightMenu() {
  bool separatorSeen = false;
  for (int i = 0; i < ToolBar->ButtonCount(); ++i) {
    TToolButton* b = ToolBar->Buttons(i);
    if (b->Style() == tbsSeparator) {
      if (separatorSeen) break;
      RightMenu->Add(u"-");
      separatorSeen = true;
      continue;
    }
    // Check buttons are left out because a plain menu item wouldn't show their pressed state. The
    // hint serves as the item's text, so a button without one is skipped.
    if (b->Style() == tbsCheck || !b->Visible() || b->Hint().empty()) continue;
    TMenuItem* item = RightMenu->Add(b->Hint());
    item->ImageIndex = b->ImageIndex();
    item->OnClick = [b](TComponent*) { b->Click(); };
    // Ties the button to its menu item so SetControlsEnabled can switch both. The tag holds a raw
    // pointer, so the item has to live as long as the button is used.
    b->SetTag(reinterpret_cast<intptr_t>(item));
    if (TPopupMenu* menu = b->DropdownMenu()) {
      for (int k = 0; k < menu->Count(); ++k) {
        TMenuItem* source = menu->Items(k);
        TMenuItem* copy = item->Add(source->Caption());
        // The copied tag carries the registry index, so the shared handler finds the same filter
        // whichever menu was clicked.
        copy->SetTag(source->Tag());
        copy->OnClick = source->OnClick;
      }
    }
  }
}

// ---- tool state ------------------------------------------------------------------------------

void TfrxPreviewForm::SetControlsEnabled(TToolButton* Button, bool Enabled) {
  Button->SetEnabled(Enabled);
  // A zero tag means BuildRightMenu made no item for this button.
  if (Button->Tag() != 0) reinterpret_cast<TMenuItem*>(Button->Tag())->SetEnabled(Enabled);
}

void TfrxPreviewForm::RefreshToolState() {
  const bool running = FPreview->Running();
  const bool pages = FPreview->PageCount() > 0;
  // These tools need finished pages, so they are off during preparation and in an empty preview.
  // Opening a file, below, only has to wait for preparation to end.
  for (TToolButton* b : {PrintB, SaveB, PdfB, EmailB, FindB, PageSettingsB}) SetControlsEnabled(b, !running && pages);
  SetControlsEnabled(OpenB, !running);
  TfrxReport* report = Report();
  SetControlsEnabled(DesignerB, !running && report != nullptr && report->PreviewOptions()->FAllowEdit);
  const bool drill = !running && ReportHasDrillDown();
  ExpandMI->SetVisible(drill);
  CollapseMI->SetVisible(drill);
  N1->SetVisible(drill);
}

// Looks for at least one group header with drill-down among the report's objects; without one, the
// expand and collapse items and their line are hidden.
bool TfrxPreviewForm::ReportHasDrillDown() const {
  TfrxReport* report = Report();
  if (report == nullptr) return false;
  for (TfrxComponent* c : report->AllObjects())
    if (auto* g = dynamic_cast<TfrxGroupHeader*>(c); g != nullptr && g->DrillDown()) return true;
  return false;
}

// ---- status and zoom -------------------------------------------------------------------------

void TfrxPreviewForm::SetMessageText(const UnicodeString& Value, bool IsHint) {
  if (IsHint) {
    // Skips writing an empty hint over an empty panel, which would change nothing.
    if (!(Value.empty() && StatusBar->PanelText(2).empty())) StatusBar->SetPanelText(2, Value);
  } else {
    StatusBar->SetPanelText(1, Value);
  }
  // Handles waiting messages so the text can appear while a long preparation holds the thread.
  // Other event handlers may therefore run inside this call.
  ProcessMessages();
}

void TfrxPreviewForm::PageChangedInPreview(int PageNo) {
  TfrxReport* report = Report();
  // In the first of two passes the page total isn't final, so the status bar shows the count so
  // far instead of "page of total", and the label beside the page box is left alone.
  const bool firstPass = report != nullptr && FPreview->Running() && report->EngineOptions()->DoublePass() &&
                         report->Engine() != nullptr && !report->Engine()->FinalPass();
  if (firstPass) {
    StatusBar->SetPanelText(0, frxResources().Get(u"clFirstPass") + u" " + IntToStr(FPreview->PageCount()));
  } else {
    StatusBar->SetPanelText(
        0, Format(frxResources().Get(u"clPageOf"), {Variant(PageNo), Variant(FPreview->PageCount())}));
    OfNL->SetCaption(Format(frxResources().Get(u"clOf"), {Variant(FPreview->PageCount())}));
    // Fits the panel to the translated text: a label at 48 that is 20 wide gives 48 + 20 + 4 = 72.
    Sep4->SetWidth(OfNL->Left() + OfNL->Width() + 4);
  }
  // Only updates the box; the page changes from here when Enter is pressed, so this doesn't start
  // a loop.
  PageE->SetText(IntToStr(PageNo));
}

void TfrxPreviewForm::ShowZoomInBox() {
  ZoomCB->SetText(IntToStr(Round(FPreview->Zoom() * 100)) + u"%");
}

// Keeps the current page across a zoom change, which may move the view. The page is read first,
// held in the preview while Change runs, released with -1 and then selected again. The box shows
// the zoom actually in force, not the one asked for.
void TfrxPreviewForm::ApplyZoom(const std::function<void()>& Change) {
  const int page = FPreview->PageNo();
  FPreview->SetSavedPageNo(page);
  Change();
  ShowZoomInBox();
  FPreview->SetSavedPageNo(-1);
  FPreview->SetPageNo(page);
}

void TfrxPreviewForm::ZoomCBClick() {
  FPreview->SetFocus();
  const UnicodeString text = ZoomCB->Text();
  ApplyZoom([&] {
    if (text == ZoomCB->Items()[kPageWidthEntry]) {
      FPreview->SetZoomMode(zmPageWidth);
    } else if (text == ZoomCB->Items()[kWholePageEntry]) {
      FPreview->SetZoomMode(zmWholePage);
    } else {
      UnicodeString s = text;
      // "75 %" loses its sign and its space and becomes 75, so the zoom set is 0.75. If nothing is
      // left the zoom stays, and ApplyZoom puts the current value back in the box.
      if (const size_t percent = s.find(u'%'); percent != UnicodeString::npos) s.erase(percent, 1);
      std::erase(s, u' ');
      if (!s.empty()) FPreview->SetZoom(frxParseFloatAnySep(s) / 100);
    }
  });
}

void TfrxPreviewForm::ZoomPlusBClick() {
  // Steps from the actual zoom, not from the list entries: 1.1 becomes 1.35, and the box then
  // shows 135%.
  ApplyZoom([this] { FPreview->SetZoom(FPreview->Zoom() + 0.25); });
}

void TfrxPreviewForm::ZoomMinusBClick() {
  ApplyZoom([this] { FPreview->SetZoom(FPreview->Zoom() - 0.25); });
}

void TfrxPreviewForm::FormResize() {
  // At a client width of 803 with panel 0 at 200, (803 - 200) / 2 is 301.5, which rounds to 302
  // for each panel.
  const int half = static_cast<int>(Round((ClientWidth() - StatusBar->PanelWidth(0)) / 2.0));
  StatusBar->SetPanelWidth(1, half);
  StatusBar->SetPanelWidth(2, half);
}

// ---- tools -----------------------------------------------------------------------------------

void TfrxPreviewForm::PageEClick() {
  FPreview->SetPageNo(static_cast<int>(StrToInt(PageE->Text())));
  // Returns the focus to the preview so the arrow and page keys act on the pages again. A failed
  // conversion leaves before this, with the focus still in the box.
  FPreview->SetFocus();
}

void TfrxPreviewForm::FirstBClick() { FPreview->First(); }
void TfrxPreviewForm::PriorBClick() { FPreview->Prior(); }
void TfrxPreviewForm::NextBClick() { FPreview->Next(); }
void TfrxPreviewForm::LastBClick() { FPreview->Last(); }

void TfrxPreviewForm::PrintBClick() {
  FPreview->Print();
  // Leaves the window enabled, whatever state the printing dialogs left it in.
  SetEnabled(true);
}

void TfrxPreviewForm::OpenBClick() {
  FPreview->LoadFromFile();
  // Asks for the report after loading, because the file may bring another name. An unnamed report
  // gets the window's standard title back.
  TfrxReport* report = Report();
  const UnicodeString name = report != nullptr ? report->ReportOptions()->FName : UnicodeString();
  SetCaption(name.empty() ? frxGet(100) : name);
}

// A click on the button itself opens the same menu as its arrow, so there is no default export.
void TfrxPreviewForm::SaveBClick() { SaveB->ShowMenu(); }

void TfrxPreviewForm::PdfBClick() {
  if (FPDFExport) FPreview->Export(FPDFExport);
}

void TfrxPreviewForm::EmailBClick() {
  if (FEmailExport) FPreview->Export(FEmailExport);
}

void TfrxPreviewForm::FindBClick() { FPreview->SetFindFmVisible(FindB->Down()); }
void TfrxPreviewForm::OutlineBClick() { FPreview->SetOutlineVisible(OutlineB->Down()); }
void TfrxPreviewForm::ThumbBClick() { FPreview->SetThumbnailVisible(ThumbB->Down()); }
void TfrxPreviewForm::PageSettingsBClick() { FPreview->PageSetupDlg(); }
void TfrxPreviewForm::DesignerBClick() { FPreview->Edit(); }

void TfrxPreviewForm::ExportMenuItemClick(TComponent* Sender) {
  TfrxExportFilterCollection& filters = frxExportFilterRegistry();
  const auto index = static_cast<int>(Sender->Tag());
  // The tag is checked against the registry as it is now, which may hold fewer filters than when
  // the menu was built.
  if (index >= 0 && index < filters.Count()) FPreview->Export(filters.GetExportFilterItem(index).Filter);
  SetEnabled(true);
}

// Sets the state on the report's own group headers and prepares the report again. The recorded
// drill state is cleared before the refresh so that single groups opened or closed earlier don't
// override the new setting.
void TfrxPreviewForm::SetDrillDown(bool Expand) {
  TfrxReport* report = Report();
  if (report == nullptr) return;
  FPreview->Lock();
  for (TfrxComponent* c : report->AllObjects())
    if (auto* g = dynamic_cast<TfrxGroupHeader*>(c); g != nullptr && g->DrillDown()) g->SetExpandDrillDown(Expand);
  report->DrillState().Clear();
  FPreview->RefreshReport();
}

void TfrxPreviewForm::CollapseMIClick() {
  SetDrillDown(false);
  // Collapsing can leave the report much shorter, so the view goes back to the start instead of an
  // old position that may be gone.
  FPreview->SetPosition(0, 0);
}

void TfrxPreviewForm::ExpandMIClick() { SetDrillDown(true); }

// ---- window ----------------------------------------------------------------------------------

void TfrxPreviewForm::SwitchToFullScreen() {
  if (!FFullScreen) {
    StatusBar->SetVisible(false);
    ToolBar->SetVisible(false);
    // Both values have to be saved before they are overwritten below, or leaving full screen would
    // restore the borderless, maximized window.
    FOldBS = BorderStyle();
    FOldState = WindowState();
    SetBorderStyle(bsNone);
    SetWindowState(wsMaximized);
    FFullScreen = true;
  } else {
    SetWindowState(FOldState);
    SetBorderStyle(FOldBS);
    ToolBar->SetVisible(true);
    StatusBar->SetVisible(true);
    FFullScreen = false;
  }
}

void TfrxPreviewForm::PreviewDoubleClick() {
  // A double click leaves full screen but doesn't enter it; with the tool bar hidden it is the
  // mouse's way back.
  if (FFullScreen) SwitchToFullScreen();
}

void TfrxPreviewForm::FormKeyDown(uint16_t& Key, TShiftState) {
  if (Key == VK_ESCAPE) {
    CancelBClick();
    // Clearing Key in each branch stops the focused control from acting on the same key.
    Key = 0;
  } else if (Key == VK_F1 + 10) {
    SwitchToFullScreen();
    Key = 0;
  } else if (Key == VK_F1) {
    frxResources().Help(u"TfrxPreviewForm");
    Key = 0;
  }
}

// While a report is being prepared the first press stops it and the window stays open; another
// press, once it has stopped, closes the window.
void TfrxPreviewForm::CancelBClick() {
  if (FPreview->Running()) FPreview->Cancel();
  else Close();
}

void TfrxPreviewForm::FormClose(TCloseAction& Action) {
  // Closing is refused during preparation, since the engine still works with the preview. This
  // covers the title bar and the report's close hook as well as the button.
  if (FPreview->Running()) {
    Action = caNone;
    return;
  }
  TfrxReport* report = Report();
  if (report != nullptr && report->OnClosePreview) report->OnClosePreview(report);
  if (FFreeOnClose) {
    Action = caFree;
    // The window is still inside its own close handler, so the release is posted to happen
    // afterwards instead of deleting it here.
    PostRelease(this);
  }
}

// ---- the report's hooks ----------------------------------------------------------------------

namespace {

// The cast relies on the report's preview form being a TfrxPreviewForm, as ShowPreviewForm sets
// it. It gives null when no window is open, which the callers check.
TfrxPreviewForm* FormOf(TfrxReport* Report) { return static_cast<TfrxPreviewForm*>(Report->PreviewForm()); }

void ShowPreviewForm(TfrxReport* Report) {
  // Created without an owner, so its lifetime is settled below.
  auto* form = new TfrxPreviewForm(nullptr);
  // The window's preview becomes the report's preview; the window is the report's preview form.
  Report->SetPreview(form->Preview());
  Report->SetPreviewForm(form);
  form->Init();
  // Runs after Init has applied the options to the tools, so option changes made in this handler
  // come too late for the tool bar, but the modal and maximized flags read next still see them.
  if (Report->OnPreview) Report->OnPreview(Report);
  const TfrxPreviewOptions& O = *Report->PreviewOptions();
  if (O.FMaximized) form->SetPosition(poDesigned);
  if (O.FModal) {
    form->ShowModal();
    // ShowModal returns after the window has closed, so it can be deleted directly; FFreeOnClose
    // is left unset on this path to avoid a second release.
    delete form;
    Report->SetPreviewForm(nullptr);
  } else {
    // Set before showing, because this function returns at once and the window then has to release
    // itself when closed.
    form->SetFreeOnClose(true);
    form->Show();
  }
}

void ClosePreviewForm(TfrxReport* Report) {
  if (TfrxPreviewForm* form = FormOf(Report)) form->Close();
}

void SetPreviewFormMessage(TfrxReport* Report, const UnicodeString& Value, bool IsHint) {
  if (TfrxPreviewForm* form = FormOf(Report)) form->SetMessageText(Value, IsHint);
}

}  // namespace

// Must run before a report shows its preview, as the report reaches the window through these
// function pointers. Calling it again just stores the same ones.
void frxRegisterPreviewForm() {
  TfrxPreviewFormHooks& hooks = frxPreviewFormHooks();
  hooks.Show = ShowPreviewForm;
  hooks.Close = ClosePreviewForm;
  hooks.SetMessage = SetPreviewFormMessage;
}

}  // namespace vemora
