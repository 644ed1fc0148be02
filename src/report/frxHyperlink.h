#pragma once
// The hyperlink of a view: what a click in the preview opens or jumps to, and for detail reports
// and pages the report variables that receive the link's values first.

#include <cstdint>

#include "platform/components/Persistent.h"

namespace vemora {

class TfrxVariables;

enum TfrxHyperlinkKind : uint8_t { hkURL, hkAnchor, hkPageNumber, hkDetailReport, hkDetailPage, hkCustom };
extern const TEnumNames frxHyperlinkKindNames;

class TfrxHyperlink : public TPersistent {
 public:
  VEMORA_CLASS_INFO(TfrxHyperlink)
  TfrxHyperlink() = default;
  // Copies all eight fields from another hyperlink; any other source is ignored.
  void Assign(const TPersistent* Source) override;
  // The attributes in which this link differs from ALink, each " <Add>.<Name>=...": Kind,
  // DetailReport, DetailPage, ReportVariable, TabCaption, Value, ValuesSeparator (not Expression).
  UnicodeString Diff(const TfrxHyperlink* ALink, UnicodeStringView Add) const;
  // Sets the variables named by ReportVariable from Value (both split at the first character of
  // ValuesSeparator when ReportVariable holds it); names not in the list are skipped.
  void AssignVariables(TfrxVariables* Variables) const;

  TfrxHyperlinkKind Kind() const { return FKind; }
  void SetKind(TfrxHyperlinkKind v) { FKind = v; }
  const UnicodeString& DetailReport() const { return FDetailReport; }
  void SetDetailReport(const UnicodeString& v) { FDetailReport = v; }
  const UnicodeString& DetailPage() const { return FDetailPage; }
  void SetDetailPage(const UnicodeString& v) { FDetailPage = v; }
  const UnicodeString& Expression() const { return FExpression; }
  void SetExpression(const UnicodeString& v) { FExpression = v; }
  const UnicodeString& ReportVariable() const { return FReportVariable; }
  void SetReportVariable(const UnicodeString& v) { FReportVariable = v; }
  const UnicodeString& Value() const { return FValue; }
  void SetValue(const UnicodeString& v) { FValue = v; }
  const UnicodeString& ValuesSeparator() const { return FValuesSeparator; }
  void SetValuesSeparator(const UnicodeString& v) { FValuesSeparator = v; }
  const UnicodeString& TabCaption() const { return FTabCaption; }
  void SetTabCaption(const UnicodeString& v) { FTabCaption = v; }
  bool IsValuesSeparatorStored() const { return FValuesSeparator != u";"; }

 private:
  TfrxHyperlinkKind FKind = hkURL;
  UnicodeString FDetailReport;
  UnicodeString FDetailPage;
  UnicodeString FExpression;
  UnicodeString FReportVariable;
  UnicodeString FValue;
  UnicodeString FValuesSeparator = u";";
  UnicodeString FTabCaption;
};

}  // namespace vemora
