/*
 * Publishes the check box's properties through a class table and works out its state when data is
 * fetched. GetData settles FChecked from a field or an expression, and the drawing code later
 * reads that flag to pick a mark. The constructor gives only the size; other starting values come
 * from the field initialisers.
 */
#include "report/frxCheckBox.h"

#include "report/Resources.h"
#include "report/frxDataSet.h"
#include "report/frxReport.h"

namespace vemora {

const TEnumNames frxCheckStyleNames = {u"csCross", u"csCheck", u"csLineCross", u"csPlus"};
const TEnumNames frxUncheckStyleNames = {u"usEmpty", u"usCross", u"usLineCross", u"usMinus"};

const TClassInfo& TfrxCheckBoxView::StaticClassInfo() {
  using T = TfrxCheckBoxView;
  // Built once, on the first call. The defaults given here for Checked, CheckColor and both styles
  // equal the header's field initialisers, so change them together.
  static const TClassInfo* info =
      TClassBuilder<T>("TfrxCheckBoxView", &TfrxView::StaticClassInfo())
          .Enum<&T::BrushStyle, &T::SetBrushStyle>("BrushStyle", frxBrushStyleNames)
          .Stored(false)
          .Int<&T::CheckColor, &T::SetCheckColor>("CheckColor", 0)
          .Bool<&T::Checked, &T::SetChecked>("Checked", true)
          .Enum<&T::CheckStyle, &T::SetCheckStyle>("CheckStyle", frxCheckStyleNames, csCross)
          .Int<&T::Color, &T::SetColor>("Color")
          .Stored(false)
          .Int<&T::Cursor, &T::SetCursor>("Cursor", 0)
          .String<&T::DataField, &T::SetDataField>("DataField")
          .Ref<&T::DataSet, &T::SetDataSet>("DataSet")
          .String<&T::DataSetName, &T::SetDataSetName>("DataSetName")
          .String<&T::Expression, &T::SetExpression>("Expression")
          .Enum<&T::FillType, &T::SetFillType>("FillType", frxFillTypeNames, ftBrush)
          .Object<&T::Fill, &T::SetFill>("Fill")
          .Object<&T::Frame, &T::SetFrame>("Frame")
          .String<&T::TagStr, &T::SetTagStr>("TagStr")
          .Enum<&T::UncheckStyle, &T::SetUncheckStyle>("UncheckStyle", frxUncheckStyleNames, usEmpty)
          .String<&T::URL, &T::SetURL>("URL")
          .Stored(false)
          .Build();
  return *info;
}

TfrxCheckBoxView::TfrxCheckBoxView(TComponent* AOwner) : TfrxView(AOwner) {
  // Comes to 18.89765 pixels a side.
  FHeight = 5 * 3.77953;
  FWidth = 5 * 3.77953;
}

UnicodeString TfrxCheckBoxView::GetDescription() const { return frxResources().Get(u"obChBox"); }

void TfrxCheckBoxView::GetData() {
  TfrxView::GetData();
  // A bound field wins over Expression. If its dataset is not a TfrxDataSet the method returns
  // with FChecked unchanged, and Expression is not tried.
  if (IsDataField()) {
    auto* ds = dynamic_cast<TfrxDataSet*>(DataSet());
    if (!ds) return;
    const Variant v = ds->GetValue(DataField());
    FChecked = v.IsNull() ? false : v.AsBoolean();
  } else if (!FExpression.empty()) {
    // Without an owning report there is nothing to evaluate with, so the stored state stays.
    if (TfrxReport* report = Report()) FChecked = report->Calc(FExpression).AsBoolean();
  }
}

}  // namespace vemora
