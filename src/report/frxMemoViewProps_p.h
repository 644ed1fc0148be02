/*
 * Turns a property name into the TClassBuilder call that registers it, so that the accessors, the
 * default and the stored rule of a memo property are written in one place, whichever class
 * publishes it. The registration code of a class passes its own builder and one name per call, and
 * the order of those calls decides the order in which the properties reach the builder. The chain
 * of comparisons ends in an exception, so a name without a branch stops the registration instead
 * of leaving the property out unnoticed.
 */
#pragma once
// The memo classes (and the dot-matrix memo) publish different subsets of the same properties,
// each in its own order; this builds one property of that set by name.

#include <cstring>

#include "report/frxMemoView.h"

namespace vemora {

// The accessors come from TfrxCustomMemoView whatever T is; T merely selects the builder, so it
// has to be a class whose builder accepts members of that base. One call adds one property and
// does not finish the class information: calling Build stays with the caller.
template <class T> void frxPublishMemoProperty(TClassBuilder<T>& b, const char* name) {
  using M = TfrxCustomMemoView;
  // The comparison is exact and case-sensitive: "GapX" finds its branch, while "gapx" falls
  // through to the exception at the end.
  auto is = [name](const char* n) { return std::strcmp(name, n) == 0; };
  // A branch may give a default value, as AutoWidth does with false, or a stored rule asked of the
  // object, as CharSpacing does with IsCharSpacingStored. BrushStyle, Color and URL take a fixed
  // Stored(false), and others, such as DataField and Frame, give neither. A new property needs its
  // own branch before the final else.
  if (is("AutoWidth")) b.template Bool<&M::AutoWidth, &M::SetAutoWidth>(name, false);
  else if (is("AllowExpressions")) b.template Bool<&M::AllowExpressions, &M::SetAllowExpressions>(name, true);
  else if (is("AllowHTMLTags")) b.template Bool<&M::AllowHTMLTags, &M::SetAllowHTMLTags>(name, false);
  else if (is("BrushStyle")) b.template Enum<&M::BrushStyle, &M::SetBrushStyle>(name, frxBrushStyleNames).Stored(false);
  else if (is("CharSpacing")) b.template Float<&M::CharSpacing, &M::SetCharSpacing>(name).template Stored<&M::IsCharSpacingStored>();
  else if (is("Clipped")) b.template Bool<&M::Clipped, &M::SetClipped>(name, true);
  else if (is("Color")) b.template Int<&M::Color, &M::SetColor>(name).Stored(false);
  else if (is("DataField")) b.template String<&M::DataField, &M::SetDataField>(name);
  else if (is("DataSet")) b.template Ref<&M::DataSet, &M::SetDataSet>(name);
  else if (is("DataSetName")) b.template String<&M::DataSetName, &M::SetDataSetName>(name);
  else if (is("DisplayFormat")) b.template Object<&M::DisplayFormat, &M::SetDisplayFormat>(name).template Stored<&M::IsDisplayFormatStored>();
  else if (is("ExpressionDelimiters")) b.template String<&M::ExpressionDelimiters, &M::SetExpressionDelimiters>(name).template Stored<&M::IsExprDelimitersStored>();
  else if (is("FlowTo")) b.template Ref<&M::FlowTo, &M::SetFlowTo>(name);
  else if (is("Font")) b.template Object<&M::Font, &M::SetFont>(name).template Stored<&M::IsFontStored>();
  else if (is("Frame")) b.template Object<&M::Frame, &M::SetFrame>(name);
  else if (is("FillType")) b.template Enum<&M::FillType, &M::SetFillType>(name, frxFillTypeNames, ftBrush);
  else if (is("Fill")) b.template Object<&M::Fill, &M::SetFill>(name);
  else if (is("GapX")) b.template Float<&M::GapX, &M::SetGapX>(name).template Stored<&M::IsGapXStored>();
  else if (is("GapY")) b.template Float<&M::GapY, &M::SetGapY>(name).template Stored<&M::IsGapYStored>();
  else if (is("HAlign")) b.template Enum<&M::HAlign, &M::SetHAlign>(name, frxHAlignNames, haLeft);
  else if (is("HideZeros")) b.template Bool<&M::HideZeros, &M::SetHideZeros>(name, false);
  else if (is("Highlight")) b.template Object<&M::Highlight, &M::SetHighlight>(name).template Stored<&M::IsHighlightStored>();
  else if (is("LineSpacing")) b.template Float<&M::LineSpacing, &M::SetLineSpacing>(name).template Stored<&M::IsLineSpacingStored>();
  else if (is("Memo")) b.template WideStrings<&M::Text, &M::SetText, &M::Lines>(name);
  else if (is("ParagraphGap")) b.template Float<&M::ParagraphGap, &M::SetParagraphGap>(name).template Stored<&M::IsParagraphGapStored>();
  else if (is("ParentFont")) b.template Bool<&M::ParentFont, &M::SetParentFont>(name, true);
  else if (is("Rotation")) b.template Int<&M::Rotation, &M::SetRotation>(name, 0);
  else if (is("RTLReading")) b.template Bool<&M::RTLReading, &M::SetRTLReading>(name, false);
  else if (is("Style")) b.template String<&M::Style, &M::SetStyle>(name);
  else if (is("SuppressRepeated")) b.template Bool<&M::SuppressRepeated, &M::SetSuppressRepeated>(name, false);
  else if (is("Underlines")) b.template Bool<&M::Underlines, &M::SetUnderlines>(name, false);
  else if (is("UseDefaultCharset")) b.template Bool<&M::UseDefaultCharset, &M::SetUseDefaultCharset>(name, false);
  else if (is("WordBreak")) b.template Bool<&M::WordBreak, &M::SetWordBreak>(name, false);
  else if (is("WordWrap")) b.template Bool<&M::WordWrap, &M::SetWordWrap>(name, true);
  else if (is("Wysiwyg")) b.template Bool<&M::Wysiwyg, &M::SetWysiwyg>(name, true);
  else if (is("VAlign")) b.template Enum<&M::VAlign, &M::SetVAlign>(name, frxVAlignNames, vaTop);
  else if (is("FirstParaBreak")) b.template Bool<&M::FirstParaBreak, &M::SetFirstParaBreak>(name, false);
  else if (is("LastParaBreak")) b.template Bool<&M::LastParaBreak, &M::SetLastParaBreak>(name, false);
  else if (is("Cursor")) b.template Int<&M::Cursor, &M::SetCursor>(name, 0);
  else if (is("TagStr")) b.template String<&M::TagStr, &M::SetTagStr>(name);
  else if (is("URL")) b.template String<&M::URL, &M::SetURL>(name).Stored(false);
  else throw Exception(UnicodeString(u"No memo property ") + Utf8ToUnicode(name));
}

}  // namespace vemora
