/*
 * Gives the report bands and the subreport object their run-time class descriptions, and the
 * behaviour behind some of the published properties. Each StaticClassInfo builds its description
 * on the first call, keeps it in a function static and names its parent's description, which forms
 * the class chain. The band base holds the child link, the rounding on dot matrix pages and the
 * background memo; the data band adds columns and the data set binding. Child and data set are
 * plain pointers, registered with FreeNotification and dropped in Notification, while a subreport
 * and its page point at each other and must be changed together.
 */
#include "report/frxBands.h"

#include <algorithm>
#include <cmath>

#include "platform/rtl/Math.h"
#include "report/Resources.h"
#include "report/frxDataSet.h"
#include "report/frxDotMatrix.h"
#include "report/frxMemoView.h"
#include "report/frxPages.h"

namespace vemora {

namespace {

constexpr int32_t kSilver = 0xC0C0C0;

// The properties every band kind publishes, from the band base.
template <class T> TClassBuilder<T>& BandBase(TClassBuilder<T>& b) {
  // The builder is returned unbuilt, so the caller finishes the chain with Build. The accessors
  // are named through T, which lets the template serve whatever band class the builder was made
  // for.
  return b.template Enum<&T::FillType, &T::SetFillType>("FillType", frxFillTypeNames, ftBrush)
      .template Object<&T::Fill, &T::SetFill>("Fill")
      .template Object<&T::FillGap, &T::SetFillGap>("FillGap")
      .template Object<&T::Frame, &T::SetFrame>("Frame")
      .template Object<&T::Font, &T::SetFont>("Font")
      .template Stored<&T::IsFontStored>()
      .template Float<&T::Height, &T::SetHeight>("Height")
      .template Float<&T::Left, &T::SetLeft>("Left")
      .template Bool<&T::ParentFont, &T::SetParentFont>("ParentFont", true)
      .template Set<&T::Restrictions, &T::SetRestrictions>("Restrictions", frxRestrictionNames, 0)
      .template Float<&T::Top, &T::SetTop>("Top")
      .template Bool<&T::Vertical, &T::SetVertical>("Vertical", false)
      .template Bool<&T::Visible, &T::SetVisible>("Visible", true)
      .template Float<&T::Width, &T::SetWidth>("Width")
      .template Event<&T::OnAfterCalcHeight, &T::SetOnAfterCalcHeight>("OnAfterCalcHeight")
      .template Event<&T::OnAfterPrint, &T::SetOnAfterPrint>("OnAfterPrint")
      .template Event<&T::OnBeforePrint, &T::SetOnBeforePrint>("OnBeforePrint");
}

// Report title, summary and child: the same set.
template <class T> const TClassInfo* TitleLike(const char* name) {
  // Every call builds a new description. The callers keep the result in a function static, so each
  // class gets exactly one and its address can serve as the identity of the class.
  TClassBuilder<T> b(name, &TfrxBand::StaticClassInfo());
  return b.template Bool<&T::AllowSplit, &T::SetAllowSplit>("AllowSplit", false)
      .template Ref<&T::Child, &T::SetChild>("Child")
      .template Bool<&T::KeepChild, &T::SetKeepChild>("KeepChild", false)
      .template Bool<&T::PrintChildIfInvisible, &T::SetPrintChildIfInvisible>("PrintChildIfInvisible", false)
      .template Bool<&T::StartNewPage, &T::SetStartNewPage>("StartNewPage", false)
      .template Bool<&T::Stretched, &T::SetStretched>("Stretched", false)
      .Build();
}

// Every data band kind: the data band's set.
template <class T> const TClassInfo* DataLike(const char* name) {
  // Nothing is added to the parent's properties: a property meant for all these kinds belongs in
  // TfrxDataBand::StaticClassInfo, and one added here would be built separately for each kind.
  TClassBuilder<T> b(name, &TfrxDataBand::StaticClassInfo());
  return b.Build();
}

}  // namespace

// ---- fill gaps -------------------------------------------------------------------------------

const TClassInfo& TfrxFillGaps::StaticClassInfo() {
  using T = TfrxFillGaps;
  // The static is initialized on the first call, which the language makes thread-safe, and is not
  // freed here, so the returned reference stays valid for the rest of the run.
  static const TClassInfo* info = TClassBuilder<T>("TfrxFillGaps", &TPersistent::StaticClassInfo())
                                      .Int<&T::Top, &T::SetTop>("Top", 0)
                                      .Int<&T::Left, &T::SetLeft>("Left", 0)
                                      .Int<&T::Bottom, &T::SetBottom>("Bottom", 0)
                                      .Int<&T::Right, &T::SetRight>("Right", 0)
                                      .Build();
  return *info;
}

void TfrxFillGaps::Assign(const TPersistent* Source) {
  // A null source or one of another class gives null here, and the gaps then stay as they are
  // without an error.
  auto* s = dynamic_cast<const TfrxFillGaps*>(Source);
  if (!s) return;
  FTop = s->FTop;
  FLeft = s->FLeft;
  FBottom = s->FBottom;
  FRight = s->FRight;
}

// ---- band base -------------------------------------------------------------------------------

const TClassInfo& TfrxBand::StaticClassInfo() {
  static const TClassInfo* info = [] {
    // BandBase takes the builder by reference, so it needs a named object; a temporary would not
    // bind.
    TClassBuilder<TfrxBand> b("TfrxBand", &TfrxReportComponent::StaticClassInfo());
    return BandBase(b).Build();
  }();
  return *info;
}

// Fill, gaps and frame exist from the start, because CreateFillMemo reads the gaps and the frame
// without testing for null. The fill starts as a brush; other fill classes are allowed for there
// by a cast.
TfrxBand::TfrxBand(TComponent* AOwner)
    : TfrxReportComponent(AOwner),
      FFill(std::make_unique<TfrxBrushFill>()),
      FFillGap(std::make_unique<TfrxFillGaps>()),
      FFrame(std::make_unique<TfrxFrame>()) {}

TfrxBand::~TfrxBand() = default;

UnicodeString TfrxBand::GetDescription() const { return frxResources().Get(u"obBand"); }

// Only the direct parent counts, and it is looked up at the time of the call. A band that has no
// parent yet takes its position and height unrounded, and the setters here do not revisit them
// when a parent is set later.
bool TfrxBand::OnDotMatrixPage() const { return FParent && FParent->InheritsFrom(TfrxDMPPage::StaticClassInfo()); }

void TfrxBand::SetLeft(double Value) {
  // Moves the value to the nearest multiple of 9.6: 50 / 9.6 is about 5.2, which rounds to 5 and
  // gives 48.
  if (OnDotMatrixPage()) Value = static_cast<double>(Round(Value / 9.6)) * 9.6;
  TfrxReportComponent::SetLeft(Value);
}

void TfrxBand::SetTop(double Value) {
  // Vertical positions use a step of 17: 40 / 17 is about 2.35, which rounds to 2 and gives 34.
  if (OnDotMatrixPage()) Value = static_cast<double>(Round(Value / 17)) * 17;
  TfrxReportComponent::SetTop(Value);
}

void TfrxBand::SetHeight(double Value) {
  // The height uses the same step as the top, so a band whose top and height were both set on such
  // a page also ends on a multiple of 17. A height of 60 becomes 68, and one of 8 becomes 0.
  if (OnDotMatrixPage()) Value = static_cast<double>(Round(Value / 17)) * 17;
  TfrxReportComponent::SetHeight(Value);
}

void TfrxBand::Notification(TComponent* AComponent, TOperation Operation) {
  TfrxReportComponent::Notification(AComponent, Operation);
  // The child is not owned, so the pointer has to go when the child is destroyed. The test against
  // FChild matters because a child that was replaced earlier may still announce its removal, which
  // must not clear the present one.
  if (Operation == opRemove && FChild && static_cast<TComponent*>(FChild) == AComponent) FChild = nullptr;
}

// Links the band that follows this one, or clears the link when Value is null. The chain starting
// at Value is walked before anything changes, so a refused child leaves the old link in place. If
// A already has child B, then B.SetChild(A) visits A, reaches B and raises.
void TfrxBand::SetChild(TfrxChild* Value) {
  if (Value) {
    // Bounded by the number of bands: a chain that loops without reaching this band still ends.
    std::vector<const TfrxBand*> seen;
    for (const TfrxBand* b = Value; b; b = b->FChild) {
      // This also catches a band given as its own child, on the first step of the walk.
      if (b == this) throw Exception(frxResources().Get(u"clCirRefNotAllow"));
      if (std::find(seen.begin(), seen.end(), b) != seen.end()) break;
      seen.push_back(b);
    }
    // Asks to be told when the child is destroyed; without it Notification would not get the
    // chance to clear FChild.
    FreeNotification(Value);
  }
  FChild = Value;
}

// Returns the index of this band's class in frxBandClasses, so TfrxMasterData gives 6.
// InheritsFrom lets a class derived from a listed one share its number. A class that matches
// nothing, such as TfrxNullBand or a plain TfrxDataBand, gives 0, the same as TfrxReportTitle, so
// 0 alone does not prove a title.
int TfrxBand::BandNumber() const {
  const auto& classes = frxBandClasses();
  int result = 0;
  for (size_t i = 0; i < classes.size(); ++i)
    if (ClassInfo().InheritsFrom(classes[i])) result = static_cast<int>(i);
  return result;
}

// Cuts the first "Tfrx" and then the first "Band" out of the class name, wherever they stand:
// TfrxMasterData gives "MasterData" and TfrxDataBand4 gives "Data4".
UnicodeString TfrxBand::BandName() const {
  UnicodeString s = ClassName();
  size_t p = s.find(u"Tfrx");
  if (p != UnicodeString::npos) s.erase(p, 4);
  p = s.find(u"Band");
  if (p != UnicodeString::npos) s.erase(p, 4);
  return s;
}

// Makes or refreshes the memo that carries the band's fill and frame as an ordinary object of the
// band. One memo is reused across calls, so calling again after a change of fill updates it
// instead of adding another.
void TfrxBand::CreateFillMemo() {
  if (InheritsFrom(TfrxNullBand::StaticClassInfo())) return;
  // Null for a fill that is not a brush. Such a fill never counts as empty, so it always gets a
  // memo.
  auto* brush = dynamic_cast<TfrxBrushFill*>(FFill.get());
  // Empty means all of these at once: no back colour, fore colour 0, solid style and no frame
  // lines. A frame alone is enough to need the memo.
  const bool emptyLook = brush && brush->BackColor() == clNone && brush->ForeColor() == 0 &&
                         brush->Style() == bsSolid && FFrame->Typ() == 0;
  if (emptyLook) return;
  if (!FFillMemo) FFillMemo = new TfrxMemoView(this);
  FFillMemo->SetAlign(baHidden);
  FFillMemo->SetParent(this);
  FFillMemo->SetFillType(FillType());
  FFillMemo->SetFill(FFill.get());
  FFillMemo->SetFrame(FFrame.get());
  FFillMemo->SetTop(FFillGap->Top());
  FFillMemo->SetLeft(FFillGap->Left());
  FFillMemo->SetHeight(Height() - FFillGap->Right());
  FFillMemo->SetWidth(Width() - FFillGap->Bottom());
  // The memo is moved to the front of FObjects, so code that walks the list in order meets the
  // background before the band's own contents. When the memo is not in the list, nothing is moved.
  auto it = std::find(FObjects.begin(), FObjects.end(), static_cast<TfrxComponent*>(FFillMemo));
  if (it != FObjects.end()) {
    FObjects.erase(it);
    FObjects.insert(FObjects.begin(), FFillMemo);
  }
}

void TfrxBand::DisposeFillMemo() {
  // Deleting null does nothing, so this may be called without a memo or twice in a row. The reset
  // is what makes the next CreateFillMemo build a new one instead of using a freed object.
  delete FFillMemo;
  FFillMemo = nullptr;
}

// ---- data band -------------------------------------------------------------------------------

const TClassInfo& TfrxDataBand::StaticClassInfo() {
  using T = TfrxDataBand;
  static const TClassInfo* info = [] {
    // DataSet and DataSetName publish two sides of one binding: setting either one updates the
    // other through the setters below.
    TClassBuilder<T> b("TfrxDataBand", &TfrxBand::StaticClassInfo());
    return b.Bool<&T::AllowSplit, &T::SetAllowSplit>("AllowSplit", false)
        .Ref<&T::Child, &T::SetChild>("Child")
        .Int<&T::Columns, &T::SetColumns>("Columns", 0)
        .Float<&T::ColumnWidth, &T::SetColumnWidth>("ColumnWidth")
        .Float<&T::ColumnGap, &T::SetColumnGap>("ColumnGap")
        .Ref<&T::DataSet, &T::SetDataSet>("DataSet")
        .String<&T::DataSetName, &T::SetDataSetName>("DataSetName")
        .Bool<&T::FooterAfterEach, &T::SetFooterAfterEach>("FooterAfterEach", false)
        .String<&T::Filter, &T::SetFilter>("Filter")
        .Bool<&T::KeepChild, &T::SetKeepChild>("KeepChild", false)
        .Bool<&T::KeepFooter, &T::SetKeepFooter>("KeepFooter", false)
        .Bool<&T::KeepHeader, &T::SetKeepHeader>("KeepHeader", false)
        .Bool<&T::KeepTogether, &T::SetKeepTogether>("KeepTogether", false)
        .String<&T::OutlineText, &T::SetOutlineText>("OutlineText")
        .Bool<&T::PrintChildIfInvisible, &T::SetPrintChildIfInvisible>("PrintChildIfInvisible", false)
        .Bool<&T::PrintIfDetailEmpty, &T::SetPrintIfDetailEmpty>("PrintIfDetailEmpty", false)
        .Int<&T::RowCount, &T::SetRowCount>("RowCount", 0)
        .Bool<&T::StartNewPage, &T::SetStartNewPage>("StartNewPage", false)
        .Bool<&T::Stretched, &T::SetStretched>("Stretched", false)
        .Event<&T::OnMasterDetail, &T::SetOnMasterDetail>("OnMasterDetail")
        .Build();
  }();
  return *info;
}

TfrxDataBand::TfrxDataBand(TComponent* AOwner) : TfrxBand(AOwner) {}

// Made on first use, even through a const band, so bands that never need it do not pay for it. It
// gets no owner, which leaves the unique_ptr alone to free it; the returned pointer is valid only
// as long as the band.
TfrxUserDataSet* TfrxDataBand::VirtualDataSet() const {
  if (!FVirtualDataSet) {
    FVirtualDataSet = std::make_unique<TfrxUserDataSet>(nullptr);
    // Makes the range end by count, the count being the one SetRowCount passes on.
    FVirtualDataSet->SetRangeEnd(reCount);
  }
  return FVirtualDataSet.get();
}

TfrxDataBand::~TfrxDataBand() = default;

UnicodeString TfrxDataBand::GetDescription() const { return frxResources().Get(u"obDataBand"); }

void TfrxDataBand::Notification(TComponent* AComponent, TOperation Operation) {
  TfrxBand::Notification(AComponent, Operation);
  // Only the pointer is cleared. FDataSetName stays, so DataSetName still reports the name of a
  // data set that has gone.
  if (Operation == opRemove && FDataSet && static_cast<TComponent*>(FDataSet) == AComponent) FDataSet = nullptr;
}

// Selects the column, counted from 1, and moves the band to it. A value past the last column
// starts again at 1. With 3 columns of width 200 and gap 10, column 3 lies at 2 * 210 = 420, and
// asking for column 4 gives column 1 at 0.
void TfrxDataBand::SetCurColumn(int32_t Value) {
  if (Value > FColumns) Value = 1;
  FCurColumn = Value;
  // Back in the first column a new row begins, so the largest Y kept for the previous row no
  // longer applies.
  if (FCurColumn == 1) FMaxY = 0;
  // Written straight to the field, so the rounding that SetLeft does on a dot matrix page is not
  // applied.
  FLeft = (FCurColumn - 1) * (FColumnWidth + FColumnGap);
}

void TfrxDataBand::SetDataSet(TfrxDataSet* Value) {
  FDataSet = Value;
  // The name is copied as a fallback for when the pointer is gone; a null data set clears it too,
  // which unbinds the band completely.
  FDataSetName = Value ? Value->UserName() : UnicodeString();
  if (Value) FreeNotification(Value);
}

// A bound data set is asked for its present name, so renaming it shows here at once; the stored
// copy serves only while nothing is bound.
UnicodeString TfrxDataBand::DataSetName() const { return FDataSet ? FDataSet->UserName() : FDataSetName; }

void TfrxDataBand::SetDataSetName(const UnicodeString& Value) {
  FDataSetName = Value;
  // The result is null when the lookup finds nothing or finds something that is not a TfrxDataSet.
  // The name is stored before the lookup and kept either way, so an unresolved name is not lost.
  FDataSet = dynamic_cast<TfrxDataSet*>(FindDataSet(FDataSet, FDataSetName));
  if (FDataSet) FreeNotification(FDataSet);
}

void TfrxDataBand::SetRowCount(int32_t Value) {
  FRowCount = Value;
  // The count is also passed to the virtual data set, which this call creates if need be, so the
  // two agree after every call.
  VirtualDataSet()->SetRangeEndCount(Value);
}

// ---- band kinds ------------------------------------------------------------------------------

const TClassInfo& TfrxReportTitle::StaticClassInfo() {
  static const TClassInfo* info = TitleLike<TfrxReportTitle>("TfrxReportTitle");
  return *info;
}

const TClassInfo& TfrxReportSummary::StaticClassInfo() {
  static const TClassInfo* info = TitleLike<TfrxReportSummary>("TfrxReportSummary");
  return *info;
}

const TClassInfo& TfrxChild::StaticClassInfo() {
  // A child band publishes Child itself, so children can form chains of any length; this is why
  // SetChild has to look for loops.
  static const TClassInfo* info = TitleLike<TfrxChild>("TfrxChild");
  return *info;
}

const TClassInfo& TfrxPageHeader::StaticClassInfo() {
  using T = TfrxPageHeader;
  static const TClassInfo* info = [] {
    TClassBuilder<T> b("TfrxPageHeader", &TfrxBand::StaticClassInfo());
    return b.Ref<&T::Child, &T::SetChild>("Child")
        .Bool<&T::PrintChildIfInvisible, &T::SetPrintChildIfInvisible>("PrintChildIfInvisible", false)
        .Bool<&T::PrintOnFirstPage, &T::SetPrintOnFirstPage>("PrintOnFirstPage", true)
        .Bool<&T::Stretched, &T::SetStretched>("Stretched", false)
        .Build();
  }();
  return *info;
}

const TClassInfo& TfrxPageFooter::StaticClassInfo() {
  using T = TfrxPageFooter;
  static const TClassInfo* info = [] {
    // The child link lives in TfrxBand, but this kind does not publish it, nor Stretched or
    // AllowSplit.
    TClassBuilder<T> b("TfrxPageFooter", &TfrxBand::StaticClassInfo());
    return b.Bool<&T::PrintOnFirstPage, &T::SetPrintOnFirstPage>("PrintOnFirstPage", true)
        .Bool<&T::PrintOnLastPage, &T::SetPrintOnLastPage>("PrintOnLastPage", true)
        .Build();
  }();
  return *info;
}

const TClassInfo& TfrxHeader::StaticClassInfo() {
  using T = TfrxHeader;
  static const TClassInfo* info = [] {
    TClassBuilder<T> b("TfrxHeader", &TfrxBand::StaticClassInfo());
    return b.Bool<&T::AllowSplit, &T::SetAllowSplit>("AllowSplit", false)
        .Ref<&T::Child, &T::SetChild>("Child")
        .Bool<&T::KeepChild, &T::SetKeepChild>("KeepChild", false)
        .Bool<&T::PrintChildIfInvisible, &T::SetPrintChildIfInvisible>("PrintChildIfInvisible", false)
        .Bool<&T::ReprintOnNewPage, &T::SetReprintOnNewPage>("ReprintOnNewPage", false)
        .Bool<&T::StartNewPage, &T::SetStartNewPage>("StartNewPage", false)
        .Bool<&T::Stretched, &T::SetStretched>("Stretched", false)
        .Build();
  }();
  return *info;
}

const TClassInfo& TfrxFooter::StaticClassInfo() {
  using T = TfrxFooter;
  static const TClassInfo* info = [] {
    // Unlike TfrxHeader, this kind publishes neither ReprintOnNewPage nor StartNewPage.
    TClassBuilder<T> b("TfrxFooter", &TfrxBand::StaticClassInfo());
    return b.Bool<&T::AllowSplit, &T::SetAllowSplit>("AllowSplit", false)
        .Ref<&T::Child, &T::SetChild>("Child")
        .Bool<&T::KeepChild, &T::SetKeepChild>("KeepChild", false)
        .Bool<&T::PrintChildIfInvisible, &T::SetPrintChildIfInvisible>("PrintChildIfInvisible", false)
        .Bool<&T::Stretched, &T::SetStretched>("Stretched", false)
        .Build();
  }();
  return *info;
}

const TClassInfo& TfrxMasterData::StaticClassInfo() {
  // The six data kinds that follow have equal property sets and differ by class identity, which
  // BandNumber turns into 6 for this one up to 11 for TfrxDataBand6.
  static const TClassInfo* info = DataLike<TfrxMasterData>("TfrxMasterData");
  return *info;
}
const TClassInfo& TfrxDetailData::StaticClassInfo() {
  static const TClassInfo* info = DataLike<TfrxDetailData>("TfrxDetailData");
  return *info;
}
const TClassInfo& TfrxSubdetailData::StaticClassInfo() {
  static const TClassInfo* info = DataLike<TfrxSubdetailData>("TfrxSubdetailData");
  return *info;
}
const TClassInfo& TfrxDataBand4::StaticClassInfo() {
  static const TClassInfo* info = DataLike<TfrxDataBand4>("TfrxDataBand4");
  return *info;
}
const TClassInfo& TfrxDataBand5::StaticClassInfo() {
  static const TClassInfo* info = DataLike<TfrxDataBand5>("TfrxDataBand5");
  return *info;
}
const TClassInfo& TfrxDataBand6::StaticClassInfo() {
  static const TClassInfo* info = DataLike<TfrxDataBand6>("TfrxDataBand6");
  return *info;
}

const TClassInfo& TfrxGroupHeader::StaticClassInfo() {
  using T = TfrxGroupHeader;
  static const TClassInfo* info = [] {
    TClassBuilder<T> b("TfrxGroupHeader", &TfrxBand::StaticClassInfo());
    return b.Bool<&T::AllowSplit, &T::SetAllowSplit>("AllowSplit", false)
        .Ref<&T::Child, &T::SetChild>("Child")
        .String<&T::Condition, &T::SetCondition>("Condition")
        .Bool<&T::DrillDown, &T::SetDrillDown>("DrillDown", false)
        .Bool<&T::ExpandDrillDown, &T::SetExpandDrillDown>("ExpandDrillDown", false)
        .Bool<&T::KeepChild, &T::SetKeepChild>("KeepChild", false)
        .Bool<&T::KeepTogether, &T::SetKeepTogether>("KeepTogether", false)
        .Bool<&T::ReprintOnNewPage, &T::SetReprintOnNewPage>("ReprintOnNewPage", false)
        .String<&T::OutlineText, &T::SetOutlineText>("OutlineText")
        .Bool<&T::PrintChildIfInvisible, &T::SetPrintChildIfInvisible>("PrintChildIfInvisible", false)
        .Bool<&T::ResetPageNumbers, &T::SetResetPageNumbers>("ResetPageNumbers", false)
        .Bool<&T::ShowFooterIfDrillDown, &T::SetShowFooterIfDrillDown>("ShowFooterIfDrillDown", false)
        .Bool<&T::ShowChildIfDrillDown, &T::SetShowChildIfDrillDown>("ShowChildIfDrillDown", false)
        .Bool<&T::StartNewPage, &T::SetStartNewPage>("StartNewPage", false)
        .Bool<&T::Stretched, &T::SetStretched>("Stretched", false)
        .String<&T::DrillName, &T::SetDrillName>("DrillName")
        .Build();
  }();
  return *info;
}

UnicodeString TfrxGroupHeader::Diff(TfrxComponent* AComponent) {
  UnicodeString s = TfrxBand::Diff(AComponent);
  // Added after the base text, with a leading blank to part it from what comes before: a
  // drill-down group named g1 ends in DrillName="g1". It is written whenever DrillDown is on, even
  // with an empty name.
  if (FDrillDown) s += u" DrillName=\"" + FDrillName + u"\"";
  return s;
}

const TClassInfo& TfrxGroupFooter::StaticClassInfo() {
  using T = TfrxGroupFooter;
  static const TClassInfo* info = [] {
    TClassBuilder<T> b("TfrxGroupFooter", &TfrxBand::StaticClassInfo());
    return b.Bool<&T::AllowSplit, &T::SetAllowSplit>("AllowSplit", false)
        .Ref<&T::Child, &T::SetChild>("Child")
        .Bool<&T::HideIfSingleDataRecord, &T::SetHideIfSingleDataRecord>("HideIfSingleDataRecord", false)
        .Bool<&T::KeepChild, &T::SetKeepChild>("KeepChild", false)
        .Bool<&T::PrintChildIfInvisible, &T::SetPrintChildIfInvisible>("PrintChildIfInvisible", false)
        .Bool<&T::Stretched, &T::SetStretched>("Stretched", false)
        .Build();
  }();
  return *info;
}

const TClassInfo& TfrxColumnHeader::StaticClassInfo() {
  using T = TfrxColumnHeader;
  static const TClassInfo* info = [] {
    TClassBuilder<T> b("TfrxColumnHeader", &TfrxBand::StaticClassInfo());
    return b.Ref<&T::Child, &T::SetChild>("Child").Bool<&T::Stretched, &T::SetStretched>("Stretched", false).Build();
  }();
  return *info;
}

const TClassInfo& TfrxColumnFooter::StaticClassInfo() {
  static const TClassInfo* info =
      TClassBuilder<TfrxColumnFooter>("TfrxColumnFooter", &TfrxBand::StaticClassInfo()).Build();
  return *info;
}

const TClassInfo& TfrxOverlay::StaticClassInfo() {
  using T = TfrxOverlay;
  static const TClassInfo* info = [] {
    TClassBuilder<T> b("TfrxOverlay", &TfrxBand::StaticClassInfo());
    return b.Bool<&T::PrintOnTop, &T::SetPrintOnTop>("PrintOnTop", false).Build();
  }();
  return *info;
}

const TClassInfo& TfrxNullBand::StaticClassInfo() {
  // Kept out of frxBandClasses, and CreateFillMemo returns early for it, so this kind has no band
  // number of its own and no background memo.
  static const TClassInfo* info = TClassBuilder<TfrxNullBand>("TfrxNullBand", &TfrxBand::StaticClassInfo()).Build();
  return *info;
}

const std::vector<const TClassInfo*>& frxBandClasses() {
  // The order is a contract, because BandNumber returns the index: a class inserted in the middle
  // shifts the number of every class after it. Taking the addresses through StaticClassInfo builds
  // each description on demand, so the list does not depend on the order of static initialization.
  static const std::vector<const TClassInfo*> classes = {
      &TfrxReportTitle::StaticClassInfo(),  &TfrxReportSummary::StaticClassInfo(),
      &TfrxPageHeader::StaticClassInfo(),   &TfrxPageFooter::StaticClassInfo(),
      &TfrxHeader::StaticClassInfo(),       &TfrxFooter::StaticClassInfo(),
      &TfrxMasterData::StaticClassInfo(),   &TfrxDetailData::StaticClassInfo(),
      &TfrxSubdetailData::StaticClassInfo(), &TfrxDataBand4::StaticClassInfo(),
      &TfrxDataBand5::StaticClassInfo(),    &TfrxDataBand6::StaticClassInfo(),
      &TfrxGroupHeader::StaticClassInfo(),  &TfrxGroupFooter::StaticClassInfo(),
      &TfrxChild::StaticClassInfo(),        &TfrxColumnHeader::StaticClassInfo(),
      &TfrxColumnFooter::StaticClassInfo(), &TfrxOverlay::StaticClassInfo()};
  return classes;
}

// ---- subreport -------------------------------------------------------------------------------

const TClassInfo& TfrxSubreport::StaticClassInfo() {
  using T = TfrxSubreport;
  static const TClassInfo* info = TClassBuilder<T>("TfrxSubreport", &TfrxView::StaticClassInfo())
                                      .Ref<&T::Page, &T::SetPage>("Page")
                                      .Bool<&T::PrintOnParent, &T::SetPrintOnParent>("PrintOnParent", false)
                                      .Build();
  return *info;
}

TfrxSubreport::TfrxSubreport(TComponent* AOwner) : TfrxView(AOwner) {
  // Clears one style bit and keeps the others; the cast brings the complement back to the style
  // type.
  FComponentStyle &= static_cast<TfrxComponentStyle>(~csPreviewVisible);
  FFrame.SetTyp(15);
  FFont.SetName(u"Tahoma");
  FFont.SetSize(8);
  SetColor(kSilver);
}

TfrxSubreport::~TfrxSubreport() {
  // The page must not keep a pointer to a destroyed subreport. SetPage keeps both links in step,
  // so the page's link is this object and can be cleared without a test.
  if (FPage) FPage->FSubReport = nullptr;
}

UnicodeString TfrxSubreport::GetDescription() const { return frxResources().Get(u"obSubRep"); }

void TfrxSubreport::SetPage(TfrxReportPage* Value) {
  // Releases the old page, but only if it still points here, so that the link of another subreport
  // is not cut. Giving the same page again changes nothing.
  if (FPage && FPage != Value && FPage->FSubReport == this) FPage->FSubReport = nullptr;
  // A page knows one subreport: one that showed it before lets it go, or it would keep the page
  // after the page is freed.
  if (Value && Value->FSubReport && Value->FSubReport != this) Value->FSubReport->FPage = nullptr;
  // Both ends are set together. If S1 shows page P and S2.SetPage(P) is called, S1 ends with no
  // page, S2 holds P and P points at S2. A null Value just leaves this subreport without a page.
  FPage = Value;
  if (FPage) FPage->FSubReport = this;
}

}  // namespace vemora
