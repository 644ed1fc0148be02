// The data step of views: bracketed expressions in the tag and the hyperlink, and the
// hyperlink's expression, evaluated through the report for every output of the view.

#include "platform/rtl/SysUtils.h"
#include "report/Utils.h"
#include "report/frxHyperlink.h"
#include "report/frxReport.h"
#include "report/frxView.h"

namespace vemora {

// Positions here are 1-based, as the scanner expects, so each string access subtracts one. Without
// a report the expressions are still removed and replaced by nothing.
void TfrxView::ExpandBracketExpressions(UnicodeString& S) {
  TfrxReport* report = Report();
  int i = 1;
  for (;;) {
    const int len = static_cast<int>(S.size());
    while (i < len && S[static_cast<size_t>(i - 1)] != u'[') ++i;
    int start = i;
    int end = i;
    const UnicodeString expr = frxScanBracketedExpr(S, u"[", u"]", start, end);
    if (end == start) break;
    // The end position is inclusive. For "a[x]b" with start 2 and end 4, three characters go, a
    // value of "10" gives "a10b", and i becomes 4, the "b".
    S.erase(static_cast<size_t>(start - 1), static_cast<size_t>(end - start + 1));
    const UnicodeString value = report ? VarToStr(report->Calc(expr)) : UnicodeString();
    S.insert(static_cast<size_t>(start - 1), value);
    // Scanning resumes behind the inserted value, so brackets that a result contains are not
    // evaluated again.
    i = start + static_cast<int>(value.size());
  }
}

// A string result comes back as a literal of the report's script language, except for URL links,
// which take the bare text. In PascalScript O'Hara becomes 'O''Hara'. Results that are not strings
// stay unquoted.
UnicodeString TfrxView::EvaluateLinkExpression(const UnicodeString& Expr) {
  TfrxReport* report = Report();
  if (!report) return UnicodeString();
  const Variant v = report->Calc(Expr);
  UnicodeString s = VarToStr(v);
  if (!v.IsString() || Hyperlink()->Kind() == hkURL) return s;
  if (CompareText(report->ScriptLanguage(), u"PascalScript") == 0) {
    UnicodeString quoted = u"'";
    for (char16_t c : s) {
      quoted += c;
      if (c == u'\'') quoted += c;
    }
    return quoted + u"'";
  }
  UnicodeString quoted = u"\"";
  for (char16_t c : s) {
    if (c == u'"') quoted += u'\\';
    quoted += c;
  }
  return quoted + u"\"";
}

void TfrxView::GetData() {
  TfrxReportComponent::GetData();
  if (FTagStr.find(u'[') != UnicodeString::npos) ExpandBracketExpressions(FTagStr);

  const UnicodeString& separators = Hyperlink()->ValuesSeparator();
  const char16_t sep = separators.empty() ? u'\0' : separators[0];

  if (Hyperlink()->Value().find(u'[') != UnicodeString::npos) {
    // The value is split before it is expanded, so a separator inside an expression's result
    // cannot change how this step divides it.
    UnicodeString value = Hyperlink()->Value();
    TStringList pieces;
    frxSplitValues(pieces, value, sep);
    if (pieces.Count() > 0) {
      UnicodeString joined;
      for (int k = 0; k < pieces.Count(); ++k) {
        UnicodeString piece = pieces.Get(k);
        ExpandBracketExpressions(piece);
        if (k > 0) joined += sep;
        joined += piece;
      }
      value = joined;
    } else {
      ExpandBracketExpressions(value);
    }
    Hyperlink()->SetValue(value);
  }

  // This runs after the value was expanded and overwrites it, so the expression wins when both are
  // set.
  if (!Hyperlink()->Expression().empty()) {
    TStringList pieces;
    frxSplitValues(pieces, Hyperlink()->Expression(), sep);
    UnicodeString value;
    if (pieces.Count() > 0) {
      for (int k = 0; k < pieces.Count(); ++k) {
        if (k > 0) value += sep;
        value += EvaluateLinkExpression(pieces.Get(k));
      }
    } else {
      value = EvaluateLinkExpression(Hyperlink()->Expression());
    }
    Hyperlink()->SetValue(value);
  }
}

}  // namespace vemora
