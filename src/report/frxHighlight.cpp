/*
 * Describes conditional highlights and display formats to the class registry and implements how
 * they are copied. Each item class lists its published properties in StaticClassInfo, and each
 * collection passes its item class to TCollection. A highlight owns its font, fill and frame, so
 * Assign copies their contents and the two highlights share no objects. Nothing here evaluates a
 * condition or applies a look.
 */
#include "report/frxHighlight.h"

namespace vemora {

// The order follows TfrxFormatKind, fkText at 0 to fkBoolean at 3, so a new kind goes into both at
// the same place.
const TEnumNames frxFormatKindNames = {u"fkText", u"fkNumeric", u"fkDateTime", u"fkBoolean"};

// ---- highlight -------------------------------------------------------------------------------

const TClassInfo& TfrxHighlight::StaticClassInfo() {
  using T = TfrxHighlight;
  // Built once, on the first call. The defaults repeat the initial values of the members and must
  // change with them. Color is not stored because it is only a view of the brush inside Fill.
  static const TClassInfo* info =
      TClassBuilder<T>("TfrxHighlight", &TCollectionItem::StaticClassInfo())
          .Bool<&T::Active, &T::SetActive>("Active", false)
          .Stored(false)
          .Bool<&T::ApplyFont, &T::SetApplyFont>("ApplyFont", true)
          .Bool<&T::ApplyFill, &T::SetApplyFill>("ApplyFill", true)
          .Bool<&T::ApplyFrame, &T::SetApplyFrame>("ApplyFrame", false)
          .String<&T::Condition, &T::SetCondition>("Condition")
          .Object<&T::Font, &T::SetFont>("Font")
          .Enum<&T::FillType, &T::SetFillType>("FillType", frxFillTypeNames, ftBrush)
          .Object<&T::Fill, &T::SetFill>("Fill")
          .Object<&T::Frame, &T::SetFrame>("Frame")
          .Bool<&T::Visible, &T::SetVisible>("Visible", true)
          .Int<&T::Color, &T::SetColor>("Color", clNone)
          .Stored(false)
          .Build();
  return *info;
}

TfrxHighlight::TfrxHighlight(TCollection* Collection)
    : TCollectionItem(Collection),
      FFont(std::make_unique<TFont>()),
      FFill(std::make_unique<TfrxBrushFill>()),
      FFrame(std::make_unique<TfrxFrame>()) {
  FFont->SetPixelsPerInch(96);
  FFont->SetName(u"Arial");
  FFont->SetSize(10);
  FFont->SetColor(255);
  FFont->SetCharset(1);
}

TfrxHighlight::~TfrxHighlight() = default;

void TfrxHighlight::Assign(const TPersistent* Source) {
  auto* s = dynamic_cast<const TfrxHighlight*>(Source);
  // A null source or one of another class fails the cast and is left to the base class.
  if (!s) {
    TCollectionItem::Assign(Source);
    return;
  }
  FApplyFont = s->FApplyFont;
  FApplyFill = s->FApplyFill;
  FApplyFrame = s->FApplyFrame;
  FFont->Assign(s->FFont.get());
  // The fill may be of another class than the source's, so the helper gets the owning pointer
  // rather than the object. Fetch Fill() again after an Assign instead of keeping an earlier
  // pointer.
  frxAssignFill(FFill, s->FFill.get());
  FFrame->Assign(s->FFrame.get());
  FCondition = s->FCondition;
  FVisible = s->FVisible;
}

int32_t TfrxHighlight::Color() const {
  if (auto* b = dynamic_cast<const TfrxBrushFill*>(FFill.get())) return b->BackColor();
  return clNone;
}

void TfrxHighlight::SetColor(int32_t v) {
  // With any other fill the value is dropped, and Color() still answers clNone; set FillType to
  // ftBrush first.
  if (auto* b = dynamic_cast<TfrxBrushFill*>(FFill.get())) b->SetBackColor(v);
}

const TClassInfo& TfrxHighlightCollection::StaticClassInfo() {
  static const TClassInfo* info =
      TClassBuilder<TfrxHighlightCollection>("TfrxHighlightCollection", &TCollection::StaticClassInfo()).Build();
  return *info;
}

// The item class given here is what makes the unchecked casts in Items and Add valid.
TfrxHighlightCollection::TfrxHighlightCollection() : TCollection(TfrxHighlight::StaticClassInfo()) {}

// ---- format ----------------------------------------------------------------------------------

const TClassInfo& TfrxFormat::StaticClassInfo() {
  using T = TfrxFormat;
  static const TClassInfo* info =
      TClassBuilder<T>("TfrxFormat", &TCollectionItem::StaticClassInfo())
          .String<&T::DecimalSeparator, &T::SetDecimalSeparator>("DecimalSeparator")
          .String<&T::ThousandSeparator, &T::SetThousandSeparator>("ThousandSeparator")
          .String<&T::FormatStr, &T::SetFormatStr>("FormatStr")
          .Enum<&T::Kind, &T::SetKind>("Kind", frxFormatKindNames, fkText)
          .Build();
  return *info;
}

void TfrxFormat::Assign(const TPersistent* Source) {
  auto* s = dynamic_cast<const TfrxFormat*>(Source);
  if (!s) {
    TCollectionItem::Assign(Source);
    return;
  }
  // All members are plain values, so no helper is needed as for a highlight's fill.
  FDecimalSeparator = s->FDecimalSeparator;
  FThousandSeparator = s->FThousandSeparator;
  FFormatStr = s->FFormatStr;
  FKind = s->FKind;
}

const TClassInfo& TfrxFormatCollection::StaticClassInfo() {
  static const TClassInfo* info =
      TClassBuilder<TfrxFormatCollection>("TfrxFormatCollection", &TCollection::StaticClassInfo()).Build();
  return *info;
}

TfrxFormatCollection::TfrxFormatCollection() : TCollection(TfrxFormat::StaticClassInfo()) {}

}  // namespace vemora
