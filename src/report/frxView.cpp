/*
 * Describes the view classes to the property system and implements their shared behaviour: fill,
 * link and dataset settings, the texts kept around printing, and the difference text.
 * StaticClassInfo links each class to its parent's description, so a derived view lists only what
 * it adds. BeforePrint and AfterPrint work as a pair through two saved strings. Diff builds on the
 * base class's text and appends the fields in which a view departs from the one it is compared
 * with.
 */
#include "report/frxView.h"

#include <typeinfo>

#include "report/Resources.h"
#include "report/frxReport.h"
#include "report/frxReportOptions.h"

namespace vemora {

// The position in each of these tables is the enum's value, so an entry added to an enum in the
// header needs its name at the same place here.
const TEnumNames frxAlignNames = {u"baNone",  u"baLeft",   u"baRight",  u"baCenter",
                                  u"baWidth", u"baBottom", u"baClient", u"baHidden"};
const TEnumNames frxShiftModeNames = {u"smDontShift", u"smAlways", u"smWhenOverlapped"};
const TEnumNames frxVisibilityNames = {u"vsPreview", u"vsExport", u"vsPrint"};
const TEnumNames frxStretchModeNames = {u"smDontStretch", u"smActualHeight", u"smMaxHeight"};
const TEnumNames frxShapeKindNames = {u"skRectangle", u"skRoundRectangle", u"skEllipse", u"skTriangle",
                                      u"skDiamond",   u"skDiagonal1",      u"skDiagonal2"};

// ---- TfrxView --------------------------------------------------------------------------------

const TClassInfo& TfrxView::StaticClassInfo() {
  using T = TfrxView;
  // Built on the first call and kept for the life of the program. The defaults given here agree
  // with the field initialisers in the header; if they drift apart, a value taken for the default
  // would not be the one a new view has. Printable is not stored because it is just one bit of
  // Visibility.
  static const TClassInfo* info =
      TClassBuilder<T>("TfrxView", &TfrxReportComponent::StaticClassInfo())
          .Enum<&T::Align, &T::SetAlign>("Align", frxAlignNames, baNone)
          .Bool<&T::Printable, &T::SetPrintable>("Printable", true)
          .Stored(false)
          .Enum<&T::ShiftMode, &T::SetShiftMode>("ShiftMode", frxShiftModeNames, smAlways)
          .Float<&T::Left, &T::SetLeft>("Left")
          .Float<&T::Top, &T::SetTop>("Top")
          .Float<&T::Width, &T::SetWidth>("Width")
          .Float<&T::Height, &T::SetHeight>("Height")
          .Int<&T::GroupIndex, &T::SetGroupIndex>("GroupIndex", 0)
          .Set<&T::Restrictions, &T::SetRestrictions>("Restrictions", frxRestrictionNames, 0)
          .Bool<&T::Visible, &T::SetVisible>("Visible", true)
          .Event<&T::OnAfterData, &T::SetOnAfterData>("OnAfterData")
          .Event<&T::OnAfterPrint, &T::SetOnAfterPrint>("OnAfterPrint")
          .Event<&T::OnBeforePrint, &T::SetOnBeforePrint>("OnBeforePrint")
          .Event<&T::OnMouseEnter, &T::SetOnMouseEnter>("OnMouseEnter")
          .Event<&T::OnMouseLeave, &T::SetOnMouseLeave>("OnMouseLeave")
          .Event<&T::OnMouseDown, &T::SetOnMouseDown>("OnMouseDown")
          .Event<&T::OnMouseMove, &T::SetOnMouseMove>("OnMouseMove")
          .Event<&T::OnMouseUp, &T::SetOnMouseUp>("OnMouseUp")
          .Event<&T::OnPreviewClick, &T::SetOnPreviewClick>("OnPreviewClick")
          .Event<&T::OnPreviewDblClick, &T::SetOnPreviewDblClick>("OnPreviewDblClick")
          .Object<&T::Hyperlink, &T::SetHyperlink>("Hyperlink")
          .String<&T::Hint, &T::SetHint>("Hint")
          .Bool<&T::ShowHint, &T::SetShowHint>("ShowHint")
          .Set<&T::Visibility, &T::SetVisibility>("Visibility", frxVisibilityNames, frxAllVisibility)
          .Build();
  return *info;
}

// The fill is made at once, unlike the hyperlink, and Diff uses it without a null test, so FFill
// must not become empty.
TfrxView::TfrxView(TComponent* AOwner)
    : TfrxReportComponent(AOwner),
      FFill(std::make_unique<TfrxBrushFill>()) {
  FComponentStyle |= csDefaultDiff;
}

TfrxView::~TfrxView() = default;

// Changes the vsPrint bit, value 4, and no other: false turns 7 into 3, and true turns 3 back into
// 7.
void TfrxView::SetPrintable(bool v) {
  if (v)
    FVisibility |= 1 << vsPrint;
  else
    FVisibility &= static_cast<TfrxVisibilityTypes>(~(1 << vsPrint));
}

// Ends the free notification on the old dataset and asks for it on the new one, so that
// Notification hears when the bound dataset goes. Binding the same dataset again changes nothing,
// the stored name included.
void TfrxView::SetDataSet(TfrxComponent* Value) {
  if (FDataSet == Value) return;
  if (FDataSet) FDataSet->RemoveFreeNotification(this);
  FDataSet = Value;
  if (FDataSet) FDataSet->FreeNotification(this);
  FDataSetName = Value ? frxDataSetUserName(Value) : UnicodeString();
}

// While a dataset is bound its present user name counts, so renaming it shows here at once; the
// stored name serves while none is bound.
UnicodeString TfrxView::DataSetName() const { return FDataSet ? frxDataSetUserName(FDataSet) : FDataSetName; }

void TfrxView::SetDataSetName(const UnicodeString& Value) {
  TfrxComponent* ds = FindDataSet(FDataSet, Value);
  if (ds != FDataSet) {
    if (FDataSet) FDataSet->RemoveFreeNotification(this);
    FDataSet = ds;
    if (FDataSet) FDataSet->FreeNotification(this);
  }
  // Stored even when no dataset was found, so the name is not lost while it cannot be resolved.
  FDataSetName = Value;
}

void TfrxView::Notification(TComponent* AComponent, TOperation Operation) {
  TfrxReportComponent::Notification(AComponent, Operation);
  // Only the pointer is dropped. FDataSetName stays, so DataSetName still gives a name and the
  // view can be bound again by it.
  if (Operation == opRemove && AComponent == FDataSet) FDataSet = nullptr;
}

TBrushStyle TfrxView::BrushStyle() const {
  // The export grid asks for every text view; a plain brush is known by its exact type at once.
  const TfrxCustomFill* fill = FFill.get();
  if (fill && typeid(*fill) == typeid(TfrxBrushFill)) return static_cast<const TfrxBrushFill*>(fill)->Style();
  if (auto* b = dynamic_cast<const TfrxBrushFill*>(fill)) return b->Style();
  return bsClear;
}

void TfrxView::SetBrushStyle(TBrushStyle v) {
  if (auto* b = dynamic_cast<TfrxBrushFill*>(FFill.get())) b->SetStyle(v);
}

void TfrxView::SetColor(int32_t v) {
  if (auto* b = dynamic_cast<TfrxBrushFill*>(FFill.get())) b->SetBackColor(v);
}

void TfrxView::SetURL(const UnicodeString& Value) {
  if (Value.empty()) return;
  // "@12" becomes a page number link with value "12" and "#Intro" an anchor "Intro". The mark is
  // cut off and at most 255 characters after it are kept; a URL is taken whole.
  if (Value[0] == u'@' || Value[0] == u'#') {
    Hyperlink()->SetKind(Value[0] == u'@' ? hkPageNumber : hkAnchor);
    Hyperlink()->SetValue(Value.substr(1, 255));
  } else {
    Hyperlink()->SetKind(hkURL);
    Hyperlink()->SetValue(Value);
  }
}

void TfrxView::BeforePrint() {
  TfrxReportComponent::BeforePrint();
  // One level is kept: a second BeforePrint without AfterPrint between them would save the already
  // expanded texts over the template's.
  FTempTag = FTagStr;
  FTempHyperlink = Hyperlink()->Value();
  // Set so that the report knows which object is being printed; a view outside a report skips it.
  if (TfrxReport* report = Report()) report->SetCurObject(Name());
}

void TfrxView::AfterPrint() {
  TfrxReportComponent::AfterPrint();
  // Needs a BeforePrint before it, otherwise the tag and link value are replaced by old or empty
  // saved texts.
  FTagStr = FTempTag;
  Hyperlink()->SetValue(FTempHyperlink);
}

namespace {

// Two brush fills equal in every field: by far the most common pair of fills in a difference.
bool SameBrushFills(const TfrxCustomFill* A, const TfrxCustomFill* B) {
  const TClassInfo& brush = TfrxBrushFill::StaticClassInfo();
  // The classes must match exactly, which is also what makes the casts below valid. False only
  // means not proven equal: Diff then does the full comparison.
  if (!A || !B || &A->ClassInfo() != &brush || &B->ClassInfo() != &brush) return false;
  auto* a = static_cast<const TfrxBrushFill*>(A);
  auto* b = static_cast<const TfrxBrushFill*>(B);
  return a->BackColor() == b->BackColor() && a->ForeColor() == b->ForeColor() && a->Style() == b->Style();
}

// Equal in every field the difference text covers.
bool SameLinks(const TfrxHyperlink* A, const TfrxHyperlink* B) {
  // A field added to the hyperlink's difference text must be added here as well, or a change in it
  // alone would be taken for equal and left out.
  return A->Kind() == B->Kind() && A->Value() == B->Value() && A->DetailReport() == B->DetailReport() &&
         A->DetailPage() == B->DetailPage() && A->ReportVariable() == B->ReportVariable() &&
         A->TabCaption() == B->TabCaption() && A->ValuesSeparator() == B->ValuesSeparator();
}

}  // namespace

UnicodeString TfrxView::Diff(TfrxComponent* AComponent) {
  // The text carries this view's values; those of the other view are only compared.
  UnicodeString s = TfrxReportComponent::Diff(AComponent);
  // Checked by class information: one difference is written per object on every page.
  auto* v = AComponent && AComponent->InheritsFrom(StaticClassInfo()) ? static_cast<TfrxView*>(AComponent) : nullptr;
  if (!v) return s;
  if (FAlign != v->FAlign) s += frxDiffInt(u"Align", FAlign);
  s += FFrame.Diff(&v->FFrame);
  if (FCursor != v->FCursor) s += frxDiffInt(u"Cursor", FCursor);
  if (FVisibility != v->FVisibility) s += frxDiffInt(u"Visibility", FVisibility);
  if (FTagStr != v->FTagStr) s += frxDiffStr(u"TagStr", FTagStr);
  if (!SameBrushFills(FFill.get(), v->FFill.get())) {
    // The kind goes before the fill's own fields, since changing the kind replaces the fill by a
    // new one and would undo fields set earlier.
    if (FillType() != v->FillType()) s += frxDiffInt(u"FillType", FillType());
    s += FFill->Diff(v->FFill.get(), u"Fill");
  }
  // Two views without a hyperlink yet have two default ones: no difference.
  if ((FHyperlink || v->FHyperlink) && !(FHyperlink && v->FHyperlink && SameLinks(FHyperlink.get(), v->FHyperlink.get())))
    s += Hyperlink()->Diff(v->Hyperlink(), u"Hyperlink");
  return s;
}

// ---- TfrxStretcheable ------------------------------------------------------------------------

const TClassInfo& TfrxStretcheable::StaticClassInfo() {
  using T = TfrxStretcheable;
  // Adds StretchMode to what TfrxView describes.
  static const TClassInfo* info =
      TClassBuilder<T>("TfrxStretcheable", &TfrxView::StaticClassInfo())
          .Enum<&T::StretchMode, &T::SetStretchMode>("StretchMode", frxStretchModeNames, smDontStretch)
          .Build();
  return *info;
}

TfrxStretcheable::TfrxStretcheable(TComponent* AOwner) : TfrxView(AOwner) {}

// ---- TfrxShapeView ---------------------------------------------------------------------------

const TClassInfo& TfrxShapeView::StaticClassInfo() {
  using T = TfrxShapeView;
  // Color, Cursor, Fill, Frame, TagStr and URL have their accessors in TfrxView but are listed
  // only here, so each view class decides which of them it offers. Color and URL are not stored:
  // the first is part of the fill, the second reads empty and only sets the hyperlink.
  static const TClassInfo* info = TClassBuilder<T>("TfrxShapeView", &TfrxView::StaticClassInfo())
                                      .Int<&T::Color, &T::SetColor>("Color")
                                      .Stored(false)
                                      .Int<&T::Cursor, &T::SetCursor>("Cursor", 0)
                                      .Int<&T::Curve, &T::SetCurve>("Curve", 0)
                                      .Enum<&T::FillType, &T::SetFillType>("FillType", frxFillTypeNames, ftBrush)
                                      .Object<&T::Fill, &T::SetFill>("Fill")
                                      .Object<&T::Frame, &T::SetFrame>("Frame")
                                      .Enum<&T::Shape, &T::SetShape>("Shape", frxShapeKindNames, skRectangle)
                                      .String<&T::TagStr, &T::SetTagStr>("TagStr")
                                      .String<&T::URL, &T::SetURL>("URL")
                                      .Stored(false)
                                      .Build();
  return *info;
}

TfrxShapeView::TfrxShapeView(TComponent* AOwner) : TfrxView(AOwner) {
  // Has to follow the base constructor, which sets the flag.
  FComponentStyle &= static_cast<TfrxComponentStyle>(~csDefaultDiff);
}

UnicodeString TfrxShapeView::GetDescription() const { return frxResources().Get(u"obShape"); }

UnicodeString TfrxShapeView::Diff(TfrxComponent* AComponent) {
  UnicodeString s = TfrxView::Diff(AComponent);
  // The shape is written as its number, 2 for skEllipse, so the order of TfrxShapeKind is part of
  // the text's meaning. With no shape to compare against, the base text is returned alone.
  if (auto* v = dynamic_cast<TfrxShapeView*>(AComponent); v && FShape != v->FShape)
    s += frxDiffInt(u"Shape", FShape);
  return s;
}

}  // namespace vemora
