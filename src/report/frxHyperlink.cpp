/*
 * Holds a view's link settings, writes out how they differ from another link's, and hands the
 * link's values to report variables. Assign copies the settings, Diff turns the changed ones into
 * attribute text, and AssignVariables splits names and values into parallel lists and sets the
 * variables it finds. Opening or jumping to the target is not done here.
 */
#include "report/frxHyperlink.h"

#include "platform/rtl/Classes.h"
#include "platform/rtl/Variant.h"
#include "report/Utils.h"
#include "report/frxCollections.h"
#include "report/frxFill.h"

namespace vemora {

// Indexed by TfrxHyperlinkKind, so the order must match the enum: hkURL is 0, hkCustom is 5.
const TEnumNames frxHyperlinkKindNames = {u"hkURL",          u"hkAnchor",     u"hkPageNumber",
                                          u"hkDetailReport", u"hkDetailPage", u"hkCustom"};

const TClassInfo& TfrxHyperlink::StaticClassInfo() {
  using T = TfrxHyperlink;
  // ValuesSeparator starts as ";" rather than empty, so it has its own stored test. An empty
  // separator differs from ";" and therefore counts as stored.
  static const TClassInfo* info =
      TClassBuilder<T>("TfrxHyperlink", &TPersistent::StaticClassInfo())
          .Enum<&T::Kind, &T::SetKind>("Kind", frxHyperlinkKindNames, hkURL)
          .String<&T::DetailReport, &T::SetDetailReport>("DetailReport")
          .String<&T::DetailPage, &T::SetDetailPage>("DetailPage")
          .String<&T::Expression, &T::SetExpression>("Expression")
          .String<&T::ReportVariable, &T::SetReportVariable>("ReportVariable")
          .String<&T::Value, &T::SetValue>("Value")
          .String<&T::ValuesSeparator, &T::SetValuesSeparator>("ValuesSeparator")
          .Stored<&T::IsValuesSeparatorStored>()
          .String<&T::TabCaption, &T::SetTabCaption>("TabCaption")
          .Build();
  return *info;
}

void TfrxHyperlink::Assign(const TPersistent* Source) {
  auto* s = dynamic_cast<const TfrxHyperlink*>(Source);
  if (!s) return;
  FKind = s->FKind;
  FDetailReport = s->FDetailReport;
  FDetailPage = s->FDetailPage;
  FExpression = s->FExpression;
  FReportVariable = s->FReportVariable;
  FValue = s->FValue;
  FValuesSeparator = s->FValuesSeparator;
  FTabCaption = s->FTabCaption;
}

UnicodeString TfrxHyperlink::Diff(const TfrxHyperlink* ALink, UnicodeStringView Add) const {
  UnicodeString s;
  // ALink must not be null. The kind is passed as its number, 2 for hkPageNumber, and two links
  // equal in all compared fields give an empty string.
  if (FKind != ALink->FKind) s += frxDiffInt(frxDiffName(Add, u".Kind"), FKind);
  if (FDetailReport != ALink->FDetailReport) s += frxDiffStr(frxDiffName(Add, u".DetailReport"), FDetailReport);
  if (FDetailPage != ALink->FDetailPage) s += frxDiffStr(frxDiffName(Add, u".DetailPage"), FDetailPage);
  if (FReportVariable != ALink->FReportVariable) s += frxDiffStr(frxDiffName(Add, u".ReportVariable"), FReportVariable);
  if (FTabCaption != ALink->FTabCaption) s += frxDiffStr(frxDiffName(Add, u".TabCaption"), FTabCaption);
  if (FValue != ALink->FValue) s += frxDiffStr(frxDiffName(Add, u".Value"), FValue);
  if (FValuesSeparator != ALink->FValuesSeparator)
    s += frxDiffStr(frxDiffName(Add, u".ValuesSeparator"), FValuesSeparator);
  return s;
}

void TfrxHyperlink::AssignVariables(TfrxVariables* Variables) const {
  // Kind is not looked at, so the caller decides for which links variables are set.
  if (!Variables) return;
  const char16_t sep = FValuesSeparator.empty() ? u'\0' : FValuesSeparator[0];
  auto setVar = [&](const UnicodeString& name, const UnicodeString& value) {
    int i = Variables->IndexOf(name);
    // The value goes in as text, so "5" arrives as a string and not as a number.
    if (i >= 0) Variables->GetItems(i)->SetValue(Variant(value));
  };
  if (!FValuesSeparator.empty() && FReportVariable.find(FValuesSeparator) != UnicodeString::npos) {
    TStringList names, values;
    frxSplitValues(names, FReportVariable, sep);
    frxSplitValues(values, FValue, sep);
    // The last value found carries on when there are fewer values than names: "A;B;C" with "1;2"
    // sets A to 1, B and C to 2. Surplus values are ignored. The whole Value serves only if the
    // split yields none.
    UnicodeString current = FValue;
    for (int i = 0; i < names.Count(); ++i) {
      if (i < values.Count()) current = values.Get(i);
      setVar(names.Get(i), current);
    }
  } else {
    // A single name takes Value unsplit: "A" with "1;2" sets A to the text "1;2".
    setVar(FReportVariable, FValue);
  }
}

}  // namespace vemora
