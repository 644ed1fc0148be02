/*
 * Implements the pages of a report: the printed page with its paper, margins, columns and bands,
 * the data page, and the dialog page that drives a window. On a report page the paper size in
 * millimetres is the source and FWidth and FHeight are derived from it, so a change of paper is
 * followed by UpdateDimensions; AlignChildren lends both fields the printable area while it lays
 * out the bands. On a dialog page the constructor makes the window, the setters pass their values
 * on to it, and ShowModal calls Initialize to connect its events to the script handlers before
 * showing it.
 */
#include "report/frxPages.h"

#include <cmath>

#include "platform/printers/PaperTable.h"
#include "platform/rtl/Math.h"
#include "platform/rtl/SysUtils.h"
#include "report/Resources.h"
#include "report/frxBands.h"
#include "platform/forms/ControlProperties.h"
#include "report/frxDataSet.h"
#include "report/frxDialogControl.h"
#include "report/frxDialogForm.h"
#include "report/frxPictureView.h"
#include "report/frxReport.h"

namespace vemora {

// The position of a name is its numeric value, and the dialog page casts its stored number
// straight to the window's border style, so the order must match that enumeration. The published
// default 2 is bsSizeable.
const TEnumNames frxFormBorderStyleNames = {u"bsNone",       u"bsSingle",      u"bsSizeable",
                                            u"bsDialog",     u"bsToolWindow",  u"bsSizeToolWin"};
// Ordered by numeric value like the border styles, since Initialize casts FPosition to TPosition;
// the published default 4 is poScreenCenter.
const TEnumNames frxFormPositionNames = {u"poDesigned",      u"poDefault",        u"poDefaultPosOnly",
                                         u"poDefaultSizeOnly", u"poScreenCenter", u"poDesktopCenter",
                                         u"poMainFormCenter", u"poOwnerFormCenter"};
const TEnumNames frxWindowStateNames = {u"wsNormal", u"wsMinimized", u"wsMaximized"};

namespace {

const TEnumNames kOrientationNames = {u"poPortrait", u"poLandscape"};
const TEnumNames kDuplexNames = {u"dmNone", u"dmVertical", u"dmHorizontal", u"dmSimplex"};

// The button-face system colour.
constexpr int32_t kBtnFace = static_cast<int32_t>(0xFF00000F);

}  // namespace

// ---- TfrxPage --------------------------------------------------------------------------------

const TClassInfo& TfrxPage::StaticClassInfo() {
  using T = TfrxPage;
  // Built once, on the first call, and then shared. The parent's StaticClassInfo is called as an
  // argument, so the parent's information exists before this one is built.
  static const TClassInfo* info = TClassBuilder<T>("TfrxPage", &TfrxComponent::StaticClassInfo())
                                      .Object<&T::Font, &T::SetFont>("Font")
                                      .Stored<&T::IsFontStored>()
                                      .Bool<&T::Visible, &T::SetVisible>("Visible", true)
                                      .Build();
  return *info;
}

// ---- TfrxReportPage --------------------------------------------------------------------------

const TClassInfo& TfrxReportPage::StaticClassInfo() {
  using T = TfrxReportPage;
  // Several of these setters change one another's values. SetPaperWidth and SetPaperHeight set the
  // paper size to 256, and SetColumns recomputes the column width and positions. Applied in the
  // order listed, a PaperSize below 256 replaces the sizes given before it, while ColumnWidth and
  // ColumnPositions replace what Columns computed.
  static const TClassInfo* info =
      TClassBuilder<T>("TfrxReportPage", &TfrxPage::StaticClassInfo())
          .Enum<&T::Orientation, &T::SetOrientation>("Orientation", kOrientationNames, poPortrait)
          .Float<&T::PaperWidth, &T::SetPaperWidth>("PaperWidth")
          .Float<&T::PaperHeight, &T::SetPaperHeight>("PaperHeight")
          .Int<&T::PaperSize, &T::SetPaperSize>("PaperSize")
          .Float<&T::LeftMargin, &T::SetLeftMargin>("LeftMargin")
          .Float<&T::RightMargin, &T::SetRightMargin>("RightMargin")
          .Float<&T::TopMargin, &T::SetTopMargin>("TopMargin")
          .Float<&T::BottomMargin, &T::SetBottomMargin>("BottomMargin")
          .Bool<&T::MirrorMargins, &T::SetMirrorMargins>("MirrorMargins", false)
          .Int<&T::Columns, &T::SetColumns>("Columns", 0)
          .Float<&T::ColumnWidth, &T::SetColumnWidth>("ColumnWidth")
          .Strings<&T::ColumnPositionsText, &T::SetColumnPositionsText, &T::ColumnPositions>("ColumnPositions")
          .Int<&T::Bin, &T::SetBin>("Bin", 7)
          .Int<&T::BinOtherPages, &T::SetBinOtherPages>("BinOtherPages", 7)
          .Object<&T::BackPicture, &T::SetBackPicture>("BackPicture")
          .Bool<&T::BackPictureVisible, &T::SetBackPictureVisible>("BackPictureVisible", true)
          .Bool<&T::BackPicturePrintable, &T::SetBackPicturePrintable>("BackPicturePrintable", true)
          .Bool<&T::BackPictureStretched, &T::SetBackPictureStretched>("BackPictureStretched", true)
          .Int<&T::PageCount, &T::SetPageCount>("PageCount", 1)
          .Int<&T::Color, &T::SetColor>("Color", 536870911)
          .Ref<&T::DataSet, &T::SetDataSet>("DataSet")
          .String<&T::DataSetName, &T::SetDataSetName>("DataSetName")
          .Enum<&T::Duplex, &T::SetDuplex>("Duplex", kDuplexNames, dmNone)
          .Object<&T::Frame, &T::SetFrame>("Frame")
          .Bool<&T::EndlessHeight, &T::SetEndlessHeight>("EndlessHeight", false)
          .Bool<&T::EndlessWidth, &T::SetEndlessWidth>("EndlessWidth", false)
          .Bool<&T::LargeDesignHeight, &T::SetLargeDesignHeight>("LargeDesignHeight", false)
          .String<&T::OutlineText, &T::SetOutlineText>("OutlineText")
          .Bool<&T::PrintIfEmpty, &T::SetPrintIfEmpty>("PrintIfEmpty", true)
          .Bool<&T::PrintOnPreviousPage, &T::SetPrintOnPreviousPage>("PrintOnPreviousPage", false)
          .Bool<&T::ShowTitleOnPreviousPage, &T::SetShowTitleOnPreviousPage>("ShowTitleOnPreviousPage", true)
          .Bool<&T::ResetPageNumbers, &T::SetResetPageNumbers>("ResetPageNumbers", false)
          .Bool<&T::TitleBeforeHeader, &T::SetTitleBeforeHeader>("TitleBeforeHeader", true)
          .Strings<&T::HGuidesText, &T::SetHGuidesText, &T::HGuides>("HGuides")
          .Strings<&T::VGuidesText, &T::SetVGuidesText, &T::VGuides>("VGuides")
          .Event<&T::OnAfterPrint, &T::SetOnAfterPrint>("OnAfterPrint")
          .Event<&T::OnBeforePrint, &T::SetOnBeforePrint>("OnBeforePrint")
          .Event<&T::OnManualBuild, &T::SetOnManualBuild>("OnManualBuild")
          .Build();
  return *info;
}

// The background view has no owner component; the page's unique_ptr alone holds it. It also stores
// the page's colour and frame, so it has to exist before those are used.
TfrxReportPage::TfrxReportPage(TComponent* AOwner)
    : TfrxPage(AOwner), FBackPicture(std::make_unique<TfrxPictureView>(nullptr)) {
  SetBaseName(u"Page");
  // Equal to the published default of Color, 536870911, so a new page starts at that default.
  FBackPicture->SetColor(0x1FFFFFFF);
  FBackPicture->SetKeepAspectRatio(false);
  // Goes through the setter so that the paper width and height and the derived FWidth and FHeight
  // are filled in as well.
  SetPaperSize(9);
}

// Colour, frame and picture have no fields on the page: these accessors forward to the background
// view, so a change made there is a change of the page.
int32_t TfrxReportPage::Color() const { return FBackPicture->Color(); }
void TfrxReportPage::SetColor(int32_t v) { FBackPicture->SetColor(v); }
TfrxFrame* TfrxReportPage::Frame() const { return FBackPicture->Frame(); }
void TfrxReportPage::SetFrame(TfrxFrame* v) { FBackPicture->SetFrame(v); }
TfrxPicture* TfrxReportPage::BackPicture() const { return FBackPicture->Picture(); }
void TfrxReportPage::SetBackPicture(TfrxPicture* v) { FBackPicture->SetPicture(v); }

TfrxReportPage::~TfrxReportPage() {
  // The subreport object points back to its page; clearing that pointer keeps it from referring to
  // a destroyed page.
  if (FSubReport) FSubReport->FPage = nullptr;
}

UnicodeString TfrxReportPage::GetDescription() const { return frxResources().Get(u"obRepPage"); }

void TfrxReportPage::Notification(TComponent* AComponent, TOperation Operation) {
  TfrxPage::Notification(AComponent, Operation);
  // Drops the pointer when the data set goes away, which SetDataSet and SetDataSetName asked to be
  // told of. FDataSetName stays, so DataSetName still has a name to return.
  if (Operation == opRemove && FDataSet && static_cast<TComponent*>(FDataSet) == AComponent) FDataSet = nullptr;
}

void TfrxReportPage::SetPaperSize(int32_t Value) {
  FPaperSize = Value;
  // From 256 on the id stands for no table entry: the width and height already set are kept, and
  // the derived dimensions with them.
  if (Value >= 256) return;
  double w = 0, h = 0;
  // An id the table does not know is still stored in FPaperSize, but the width and height remain
  // as they were.
  if (frxPaperIdToSizeMM(Value, w, h)) {
    // The table's sizes are taken as portrait, so a landscape page exchanges them: 210 by 297
    // becomes 297 by 210.
    if (FOrientation == poLandscape) std::swap(w, h);
    FPaperWidth = w;
    FPaperHeight = h;
  }
  UpdateDimensions();
}

void TfrxReportPage::SetPaperWidth(double Value) {
  FPaperWidth = frxRoundEightDecimals(Value);
  // A width set by hand no longer follows a table entry, so the size becomes 256, which
  // SetPaperSize leaves alone.
  FPaperSize = 256;
  UpdateDimensions();
}

void TfrxReportPage::SetPaperHeight(double Value) {
  FPaperHeight = frxRoundEightDecimals(Value);
  FPaperSize = 256;
  UpdateDimensions();
}

// Takes the id and the sizes together, without a table lookup, without the change to 256 and
// without a swap for landscape, so the caller passes sizes already turned to the page's
// orientation.
void TfrxReportPage::SetSizeAndDimensions(int32_t ASize, double AWidth, double AHeight) {
  FPaperSize = ASize;
  FPaperWidth = frxRoundEightDecimals(AWidth);
  FPaperHeight = frxRoundEightDecimals(AHeight);
  UpdateDimensions();
}

// Converts the whole paper, margins included, from millimetres to report units and rounds to whole
// units. Code that writes FPaperWidth or FPaperHeight directly has to call this afterwards, or
// FWidth and FHeight keep the old paper.
void TfrxReportPage::UpdateDimensions() {
  FWidth = static_cast<double>(Round(FPaperWidth * fr01cm));
  FHeight = static_cast<double>(Round(FPaperHeight * fr01cm));
}

void TfrxReportPage::SetDefaults() {
  const TfrxPrinterServices& printers = frxPrinterServices();
  // Without a DefaultPaper service the values of a default-constructed TfrxDefaultPaper are used.
  const TfrxDefaultPaper printer = printers.DefaultPaper ? printers.DefaultPaper() : TfrxDefaultPaper();
  FLeftMargin = FRightMargin = FTopMargin = FBottomMargin = 10;
  FPaperSize = printer.Paper;
  FPaperWidth = printer.Width;
  FPaperHeight = printer.Height;
  // Assigned directly because the service's sizes are taken as already turned; SetOrientation
  // would swap them and move the margins.
  FOrientation = printer.Orientation;
  UpdateDimensions();
}

void TfrxReportPage::SetOrientation(TPrinterOrientation Value) {
  // Needed for more than speed: the steps below swap whatever they find, so setting the same
  // orientation again would turn the page back.
  if (FOrientation == Value) return;
  const double l = FLeftMargin, r = FRightMargin, t = FTopMargin, b = FBottomMargin;
  // The margins turn with the sheet. Left 1, right 2, top 3 and bottom 4 become left 3, right 4,
  // top 2 and bottom 1 in landscape, and the other branch turns them back to 1, 2, 3, 4. The old
  // values are copied first because the assignments overwrite one another.
  if (Value == poLandscape) {
    FLeftMargin = t;
    FRightMargin = b;
    FTopMargin = r;
    FBottomMargin = l;
  } else {
    FLeftMargin = b;
    FRightMargin = t;
    FTopMargin = l;
    FBottomMargin = r;
  }
  // FPaperSize keeps its id: the sheet is the same, merely turned.
  std::swap(FPaperWidth, FPaperHeight);
  UpdateDimensions();
  FOrientation = Value;
}

void TfrxReportPage::SetColumns(int32_t Value) {
  // One position text per column is kept, and the builder's per-column totals end at the same
  // count: a larger value from a file would only cost time and memory before failing there.
  if (Value > kMaxPageColumns)
    throw Exception(u"Too many page columns: more than " + IntToStr(kMaxPageColumns) + u" in " + Name());
  // Reached after the limit check, so a refused count leaves the previous columns untouched.
  FColumns = Value;
  FColumnPositions.Clear();
  // Zero or a negative count is stored with no positions, and FColumnWidth keeps its last value;
  // AlignChildren treats any count below 2 as a page without columns.
  if (Value <= 0) return;
  // Splits the width between the margins evenly, in millimetres. Paper 210 wide with margins of 10
  // and two columns gives a width of 95 and the positions 0 and 95.
  FColumnWidth = (FPaperWidth - FLeftMargin - FRightMargin) / Value;
  for (int32_t i = 0; i < Value; ++i) FColumnPositions.Add(FloatToStr(i * FColumnWidth));
}

void TfrxReportPage::SetPageCount(int32_t Value) {
  // Zero and negative values are ignored and the former count stays.
  if (Value > 0) FPageCount = Value;
}

void TfrxReportPage::SetDataSet(TfrxDataSet* Value) {
  FDataSet = Value;
  FDataSetName = Value ? Value->UserName() : UnicodeString();
  if (Value) FreeNotification(Value);
}

// A linked data set answers with its current user name, so renaming it shows here at once; the
// stored text serves while none is linked.
UnicodeString TfrxReportPage::DataSetName() const { return FDataSet ? FDataSet->UserName() : FDataSetName; }

void TfrxReportPage::SetDataSetName(const UnicodeString& Value) {
  FDataSetName = Value;
  // When nothing is found, or something that is not a TfrxDataSet, the pointer becomes null and
  // the name is kept.
  FDataSet = dynamic_cast<TfrxDataSet*>(FindDataSet(FDataSet, FDataSetName));
  if (FDataSet) FreeNotification(FDataSet);
}

TfrxBand* TfrxReportPage::FindBand(const TClassInfo& Band) const {
  // Asked with a band class, the class test alone proves the object a band: the language-level
  // cast is left for the odd caller asking with another class.
  const bool bandClass = Band.InheritsFrom(&TfrxBand::StaticClassInfo());
  // The first child in FObjects order wins, and a class derived from the one asked for counts as a
  // match. Nested objects are not searched.
  for (TfrxComponent* c : FObjects)
    if (c->InheritsFrom(Band)) return bandClass ? static_cast<TfrxBand*>(c) : dynamic_cast<TfrxBand*>(c);
  return nullptr;
}

void TfrxReportPage::ClearGuides() {
  FHGuides.Clear();
  FVGuides.Clear();
}

void TfrxReportPage::AlignChildren() {
  const double printableWidth = (FPaperWidth - FLeftMargin - FRightMargin) * fr01cm;
  const double printableHeight = (FPaperHeight - FTopMargin - FBottomMargin) * fr01cm;
  // The bands are aligned against the area inside the margins, so FWidth and FHeight hold it until
  // UpdateDimensions at the end puts the full paper size back. Between the two, Width() returns
  // the printable width.
  FWidth = printableWidth;
  FHeight = printableHeight;
  TfrxPage::AlignChildren();
  for (TfrxComponent* c : FObjects) {
    auto* band = dynamic_cast<TfrxBand*>(c);
    if (!band) continue;
    if (band->Vertical()) {
      // A vertical band keeps its width and is stretched from its top to the bottom of the
      // printable area.
      band->SetHeight(printableHeight - band->Top());
    } else {
      // With two or more columns the band kinds named here still span the page; the others get the
      // width of one column. On paper 210 wide with margins of 10 and two columns, a page header
      // at left 0 is 190 mm wide and a band of another kind 95 mm.
      const bool fullWidth = FColumns < 2 || dynamic_cast<TfrxNullBand*>(band) || dynamic_cast<TfrxReportSummary*>(band) ||
                             dynamic_cast<TfrxPageHeader*>(band) || dynamic_cast<TfrxPageFooter*>(band) ||
                             dynamic_cast<TfrxReportTitle*>(band) || dynamic_cast<TfrxOverlay*>(band);
      band->SetWidth(fullWidth ? Width() - band->Left() : FColumnWidth * fr01cm);
    }
    // Comes after the band has its new size, because its children are aligned within it.
    band->AlignChildren();
  }
  UpdateDimensions();
}

// ---- TfrxDataPage ----------------------------------------------------------------------------

const TClassInfo& TfrxDataPage::StaticClassInfo() {
  using T = TfrxDataPage;
  // Here the bounds are published as plain properties, whereas a report page derives its width and
  // height from the paper.
  static const TClassInfo* info = TClassBuilder<T>("TfrxDataPage", &TfrxPage::StaticClassInfo())
                                      .Float<&T::Left, &T::SetLeft>("Left")
                                      .Float<&T::Top, &T::SetTop>("Top")
                                      .Float<&T::Width, &T::SetWidth>("Width")
                                      .Float<&T::Height, &T::SetHeight>("Height")
                                      .Build();
  return *info;
}

TfrxDataPage::TfrxDataPage(TComponent* AOwner) : TfrxPage(AOwner) {
  FWidth = 1000;
  FHeight = 1000;
}

UnicodeString TfrxDataPage::GetDescription() const { return frxResources().Get(u"obDataPage"); }

// ---- TfrxDialogPage --------------------------------------------------------------------------

const TClassInfo& TfrxDialogPage::StaticClassInfo() {
  using T = TfrxDialogPage;
  // Both the outer and the client size are published. While loading, a client size already set
  // takes precedence over the outer one; see SetWidth and SetHeight.
  static const TClassInfo* info =
      TClassBuilder<T>("TfrxDialogPage", &TfrxPage::StaticClassInfo())
          .Enum<&T::BorderStyle, &T::SetBorderStyle>("BorderStyle", frxFormBorderStyleNames, 2)
          .String<&T::Caption, &T::SetCaption>("Caption")
          .Int<&T::Color, &T::SetColor>("Color", kBtnFace)
          .Float<&T::Height, &T::SetHeight>("Height")
          .Float<&T::ClientHeight, &T::SetClientHeight>("ClientHeight")
          .Float<&T::Left, &T::SetLeft>("Left")
          .Enum<&T::Position, &T::SetPosition>("Position", frxFormPositionNames, 4)
          .Float<&T::Top, &T::SetTop>("Top")
          .Float<&T::Width, &T::SetWidth>("Width")
          .Float<&T::ClientWidth, &T::SetClientWidth>("ClientWidth")
          .Enum<&T::WindowState, &T::SetWindowState>("WindowState", frxWindowStateNames, 0)
          .Event<&T::OnActivate, &T::SetOnActivate>("OnActivate")
          .Event<&T::OnClick, &T::SetOnClick>("OnClick")
          .Event<&T::OnCloseQuery, &T::SetOnCloseQuery>("OnCloseQuery")
          .Event<&T::OnDeactivate, &T::SetOnDeactivate>("OnDeactivate")
          .Event<&T::OnHide, &T::SetOnHide>("OnHide")
          .Event<&T::OnKeyDown, &T::SetOnKeyDown>("OnKeyDown")
          .Event<&T::OnKeyPress, &T::SetOnKeyPress>("OnKeyPress")
          .Event<&T::OnKeyUp, &T::SetOnKeyUp>("OnKeyUp")
          .Event<&T::OnShow, &T::SetOnShow>("OnShow")
          .Event<&T::OnResize, &T::SetOnResize>("OnResize")
          .Build();
  return *info;
}

TfrxDialogPage::TfrxDialogPage(TComponent* AOwner) : TfrxPage(AOwner), FColor(kBtnFace) {
  // The window reads the page's Tag to learn whether it is built thread-safe.
  const int64_t savedTag = Tag();
  TfrxComponent* report = ReportComponent();
  TfrxEngineOptions* eo = report ? report->EngineOptions() : nullptr;
  // The tag has to be in place before the window is constructed and is put back right after, so
  // the page's own Tag is unchanged. A page without a report or engine options uses 0.
  SetTag(eo && eo->EnableThreadSafe() ? 318 : 0);
  FForm = std::make_unique<TfrxDialogForm>(this);
  SetTag(savedTag);
  FForm->SetKeyPreview(true);
  FForm->Events().SetKeyPreview(true);
  FFont.SetName(u"Tahoma");
  FFont.SetSize(8);
  FForm->SetColor(FColor);
  FForm->SetShowHint(true);
  // The page starts with the window's size, so that a new page written to a template reads
  // back the same.
  FWidth = FForm->WindowWidth();
  FHeight = FForm->WindowHeight();
}

TfrxDialogPage::~TfrxDialogPage() {
  // The controls leave the window before it goes.
  Clear();
  // The page's setters for bounds and font test FForm for null, so they tolerate the window being
  // gone.
  FForm.reset();
}

UnicodeString TfrxDialogPage::GetDescription() const { return frxResources().Get(u"obDlgPage"); }

void TfrxDialogPage::SetLeft(double Value) {
  TfrxPage::SetLeft(Value);
  // The window gets the value rounded to a whole number: 10.6 places it at 11.
  if (FForm) FForm->SetLeft(Round(Value));
}

void TfrxDialogPage::SetTop(double Value) {
  TfrxPage::SetTop(Value);
  if (FForm) FForm->SetTop(Round(Value));
}

void TfrxDialogPage::SetWidth(double Value) {
  TfrxPage::SetWidth(Value);
  // While loading, once a client width has been set, the outer width no longer resizes the window,
  // since that would change the client area just given. The page's own value is still stored.
  if (FForm && !(IsLoading() && FClientWidth != 0)) FForm->SetWindowWidth(Round(Value));
}

void TfrxDialogPage::SetHeight(double Value) {
  TfrxPage::SetHeight(Value);
  if (FForm && !(IsLoading() && FClientHeight != 0)) FForm->SetWindowHeight(Round(Value));
}

double TfrxDialogPage::ClientWidth() const { return FForm ? FForm->ClientWidth() : FClientWidth; }

void TfrxDialogPage::SetClientWidth(double v) {
  // The window works out its outer width from the client width, and the page then takes that over.
  // The base setter is called because this class's SetWidth would size the window a second time.
  FForm->SetClientWidth(Round(v));
  FClientWidth = v;
  TfrxPage::SetWidth(FForm->WindowWidth());
}

double TfrxDialogPage::ClientHeight() const { return FForm ? FForm->ClientHeight() : FClientHeight; }

void TfrxDialogPage::SetClientHeight(double v) {
  FForm->SetClientHeight(Round(v));
  FClientHeight = v;
  TfrxPage::SetHeight(FForm->WindowHeight());
}

void TfrxDialogPage::SetCaption(const UnicodeString& v) {
  FCaption = v;
  FForm->SetCaption(v);
}

void TfrxDialogPage::SetColor(int32_t v) {
  FColor = v;
  FForm->SetColor(v);
}

int32_t TfrxDialogPage::ModalResult() const { return FForm->ModalResult(); }
void TfrxDialogPage::SetModalResult(int32_t v) { FForm->SetModalResult(v); }

void TfrxDialogPage::FontChanged(TFont* Sender) {
  TfrxPage::FontChanged(Sender);
  // The guard covers font changes that arrive while there is no window.
  if (FForm) SetControlFont(*FForm, FFont);
}

bool TfrxDialogPage::HasControls() const {
  // Looks at direct children; the first dialog control found settles the answer.
  for (TfrxComponent* c : FObjects)
    if (dynamic_cast<TfrxDialogControl*>(c)) return true;
  return false;
}

void TfrxDialogPage::TakeWindowBounds() {
  // Writes the fields directly: the setters would send the same bounds back to the window.
  FLeft = FForm->Left();
  FTop = FForm->Top();
  FWidth = FForm->WindowWidth();
  FHeight = FForm->WindowHeight();
}

void TfrxDialogPage::Initialize() {
  TfrxDialogForm& form = *FForm;
  // A window still showing is hidden before its position and state are changed.
  if (form.Showing()) form.Hide();
  form.SetPosition(static_cast<TPosition>(FPosition));
  form.SetWindowState(FWindowState);
  TControlEvents& events = form.Events();
  // A page of no report runs no script handlers; they run also outside a report run.
  auto notify = [this](const UnicodeString& handler) {
    // The window, not the page, is passed as the sender. The report is looked up when the event
    // occurs, not when the handlers are connected.
    if (TfrxReport* report = Report()) report->DoNotifyEvent(FForm.get(), handler, true);
  };
  auto paramEvent = [this](const UnicodeString& handler, std::vector<Variant>& params) {
    if (TfrxReport* report = Report()) report->DoParamEvent(handler, params, true);
  };
  events.OnActivate = [this, notify](TComponent*) {
    // The bounds are taken first, so the script handler already finds the window's actual place
    // and size in the page. The controls' own OnActivate callbacks run after the script.
    TakeWindowBounds();
    notify(FOnActivate);
    for (TfrxComponent* c : AllObjects())
      if (auto* control = dynamic_cast<TfrxDialogControl*>(c); control && control->OnActivate)
        control->OnActivate(this);
  };
  events.OnClick = [notify, this](TComponent*) { notify(FOnClick); };
  events.OnDeactivate = [notify, this](TComponent*) { notify(FOnDeactivate); };
  events.OnResize = [notify, this](TComponent*) { notify(FOnResize); };
  form.OnHide = [notify, this](TComponent*) { notify(FOnHide); };
  form.OnShow = [notify, this](TComponent*) { notify(FOnShow); };
  form.OnCloseQuery = [this, paramEvent](TComponent* Sender, bool& CanClose) {
    // The script receives CanClose as the second parameter and may change it there; the element is
    // read back afterwards. With no report the vector is untouched and CanClose keeps its value.
    std::vector<Variant> params = {frxObjectArgument(Sender), Variant(CanClose)};
    paramEvent(FOnCloseQuery, params);
    CanClose = params[1].AsBoolean();
  };
  auto keyEvent = [this, paramEvent](const UnicodeString& handler, TComponent* Sender, uint16_t& Key,
                                     TShiftState Shift) {
    if (Report() == nullptr) return;
    std::vector<Variant> params = {frxObjectArgument(Sender), Variant(static_cast<int32_t>(Key)),
                                   Variant(frxShiftStateByte(Shift))};
    paramEvent(handler, params);
    // Carries a key changed by the script back to the window: a handler that sets the parameter to
    // 0 leaves Key at 0.
    Key = static_cast<uint16_t>(params[1].AsInteger());
  };
  events.OnKeyDown = [this, keyEvent](TComponent* s, uint16_t& k, TShiftState sh) { keyEvent(FOnKeyDown, s, k, sh); };
  events.OnKeyUp = [this, keyEvent](TComponent* s, uint16_t& k, TShiftState sh) { keyEvent(FOnKeyUp, s, k, sh); };
  events.OnKeyPress = [this, paramEvent](TComponent* Sender, char16_t& Key) {
    if (Report() == nullptr) return;
    std::vector<Variant> params = {frxObjectArgument(Sender), Variant(UnicodeString(1, Key))};
    paramEvent(FOnKeyPress, params);
    const UnicodeString s = VarToStr(params[1]);
    // The script sees the character as a string. An empty result becomes the null character, and
    // of a longer one the first character counts.
    Key = s.empty() ? u'\0' : s[0];
  };
  events.OnMouseMove = [this](TComponent*, TShiftState, int, int) {
    if (TfrxReport* report = Report()) report->SetProgressMessage(UnicodeString(), true);
  };
}

int TfrxDialogPage::ShowModal() {
  Initialize();
  TfrxDialogForm& form = *FForm;
  form.SetBorderStyle(static_cast<TFormBorderStyle>(FBorderStyle));
  form.SetFormStyle(fsNormal);
  // Keeps the page's bounds in step while the user moves or resizes the window.
  form.OnModify = [this](TComponent*) { TakeWindowBounds(); };
  // Sets the window back to stay-on-top when the modal call ends, also when an error escapes from
  // it.
  struct StayOnTop {
    TfrxDialogForm& form;
    ~StayOnTop() { form.SetFormStyle(fsStayOnTop); }
  } stayOnTop{form};
  return form.ShowModal();
}

}  // namespace vemora
