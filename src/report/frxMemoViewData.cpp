// The data side of the memo view: the text for the current record, expressions between the
// delimiters with their display formats, highlights, suppression of repeated values, the flow
// into a following memo, and the page-count and copy-name macros.

#include <cmath>
#include <cstring>
#include <algorithm>
#include <memory>
#include <vector>

#include "platform/rtl/CodePages.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/SysUtils.h"
#include "report/TextScan.h"
#include "report/Utils.h"
#include "report/WideStrings.h"
#include "report/frxDataSet.h"
#include "report/frxMemoView.h"
#include "report/frxReport.h"

namespace vemora {

namespace {

// DEFAULT_CHARSET: text needs no conversion.
constexpr uint8_t kDefaultCharset = 1;

// HideZeros: a value that is not Null, not a string and zero within 0.0001 as a 32-bit float.
bool IsZeroValue(const Variant& v) {
  if (v.IsNull() || v.IsString()) return false;
  try {
    return std::fabs(static_cast<float>(v.AsDouble())) < 0.0001f;
  } catch (const Exception&) {
    return false;
  }
}

// Whether v equals True; values that cannot be compared with a Boolean are not.
bool IsTrue(const Variant& v) {
  if (v.IsNull() || v.IsEmpty()) return false;
  try {
    return VarSameValue(v, Variant(true));
  } catch (const Exception&) {
    return false;
  }
}

bool StartsAt(const UnicodeString& s, const UnicodeString& what, size_t pos) {
  return pos + what.size() <= s.size() && s.compare(pos, what.size(), what) == 0;
}

// Replaces every occurrence of Macro (letter case ignored) by Value; true when one was found.
bool ReplaceMacro(UnicodeString& s, const UnicodeString& Macro, const UnicodeString& Value) {
  bool found = false;
  size_t from = 0;
  for (;;) {
    const size_t p = UpperCase(s).find(Macro, from);
    if (p == UnicodeString::npos) return found;
    s.replace(p, Macro.size(), Value);
    from = p + Value.size();
    found = true;
  }
}

}  // namespace

// What an expression between the delimiters stands for: "TOTALPAGES#" and "COPYNAME#" are left
// for ExtractMacros, and "expr #spec" brings a format of its own.
struct TfrxBracket {
  enum TMacro { bmNone, bmTotalPages, bmCopyName };
  // The expression without its format suffix.
  UnicodeString Expression;
  TMacro Macro = bmNone;
  std::unique_ptr<TfrxFormat> Format;
};

// A memo text cut at its expression delimiters: the literal text before each expression, the
// expression, and the text after the last one. Pieces follow the text as GetData once rescanned
// it after every inserted value: the rest of the text after a value is the rest of the template.
struct TfrxMemoTextParts {
  struct TPart {
    UnicodeString Literal;
    TfrxBracket Bracket;
  };
  UnicodeString Text;
  UnicodeString Delimiters;
  bool HasExpressions = false;
  std::vector<TPart> Parts;
  UnicodeString Tail;
};

namespace {

void ParseBracket(const UnicodeString& Expression, TfrxBracket& bracket) {
  bracket.Format.reset();
  const size_t mark = Expression.find(u" #");
  UnicodeString spec;
  if (mark != UnicodeString::npos) spec = Expression.substr(mark + 2);
  if (mark != UnicodeString::npos && spec.find(u')') == UnicodeString::npos) {
    bracket.Expression = Expression.substr(0, mark);
    auto own = std::make_unique<TfrxFormat>();
    const char16_t kind = spec.empty() ? u'\0' : spec[0];
    if (kind == u'N' || kind == u'n') {
      own->SetKind(fkNumeric);
      for (char16_t& c : spec)
        if (c == u',' || c == u'-' || c == u'.') {
          own->SetDecimalSeparator(UnicodeString(1, c));
          c = u'.';
        }
    } else if (kind == u'D' || kind == u'T' || kind == u'd' || kind == u't') {
      own->SetKind(fkDateTime);
    } else if (kind == u'B' || kind == u'b') {
      own->SetKind(fkBoolean);
    }
    own->SetFormatStr(spec.size() > 1 ? spec.substr(1, 255) : UnicodeString());
    bracket.Format = std::move(own);
  } else {
    bracket.Expression = Expression;
  }
  if (SameText(bracket.Expression, u"TOTALPAGES#"))
    bracket.Macro = TfrxBracket::bmTotalPages;
  else if (SameText(bracket.Expression, u"COPYNAME#"))
    bracket.Macro = TfrxBracket::bmCopyName;
  else
    bracket.Macro = TfrxBracket::bmNone;
}

std::shared_ptr<const TfrxMemoTextParts> SplitAtExpressions(const UnicodeString& s, const UnicodeString& Delimiters) {
  auto parts = std::make_shared<TfrxMemoTextParts>();
  parts->Text = s;
  parts->Delimiters = Delimiters;
  const size_t comma = Delimiters.find(u',');
  const UnicodeString open = Delimiters.substr(0, comma);
  const UnicodeString close = comma == UnicodeString::npos ? UnicodeString() : Delimiters.substr(comma + 1, 255);
  parts->HasExpressions = !open.empty() && !close.empty() && s.find(open) != UnicodeString::npos;
  if (!parts->HasExpressions) return parts;
  const int len = static_cast<int>(s.size());
  size_t done = 0;  // index just after the last expression
  int i = 1;
  for (;;) {
    while (i < len && !StartsAt(s, open, static_cast<size_t>(i - 1))) ++i;
    int start = i;
    int end = i;
    const UnicodeString expr = frxScanBracketedExpr(s, open, close, start, end);
    if (end == start) break;
    const size_t from = static_cast<size_t>(start - 1);
    TfrxMemoTextParts::TPart& part = parts->Parts.emplace_back();
    part.Literal = s.substr(done, from - done);
    ParseBracket(expr, part.Bracket);
    done = std::min(static_cast<size_t>(end), s.size());
    i = end + 1;
  }
  parts->Tail = s.substr(done);
  return parts;
}

}  // namespace

bool TfrxCustomMemoView::NeedsCharsetConversion() const {
  return Font()->Charset() != kDefaultCharset && !FUseDefaultCharset;
}

void TfrxCustomMemoView::GetData() {
  TfrxStretcheable::GetData();
  if (FFormats.Count() == 0) FFormats.Add();
  const bool conversion = NeedsCharsetConversion();
  TfrxReport* report = Report();

  auto* ds = dynamic_cast<TfrxDataSet*>(FDataSet);
  if (ds && !FDataField.empty()) {
    if (ds->IsBlobField(FDataField)) {
      ds->AssignBlobTo(FDataField, &FMemo);
    } else {
      FValue = ds->GetValue(FDataField);
      if (DisplayFormat()->Kind() != fkText)
        SetText(FormatData(FValue, nullptr));
      else if (conversion)
        SetText(frxCharsetAnsiToWide(UnicodeToAnsi(ds->GetDisplayText(FDataField)), Font()->Charset()));
      else
        SetText(ds->GetDisplayText(FDataField));
      if (FHideZeros && IsZeroValue(FValue)) SetText(UnicodeString());
    }
  } else if (FAllowExpressions) {
    // Templates show the same text row after row: it is split once and the pieces reused.
    if (!FTextParts || !FMemo.TextEquals(FTextParts->Text) || FTextParts->Delimiters != FExpressionDelimiters)
      FTextParts = SplitAtExpressions(Text(), FExpressionDelimiters);
    const std::shared_ptr<const TfrxMemoTextParts> parts = FTextParts;
    if (parts->HasExpressions) {
      // The text is put together in a buffer kept from row to row.
      UnicodeString& result = FDataText;
      result.clear();
      int formatIndex = 0;
      for (const TfrxMemoTextParts::TPart& part : parts->Parts) {
        result += part.Literal;
        AppendBracket(part.Bracket, FFormats.Items(formatIndex), report, result);
        if (formatIndex < FFormats.Count() - 1) ++formatIndex;
      }
      result += parts->Tail;
      SetText(result);
    }
  }

  if (report) report->SetLocalValue(FValue);

  for (int k = 0; k < FHighlights.Count(); ++k) {
    TfrxHighlight* h = FHighlights.Items(k);
    if (h->Condition().empty()) continue;
    if (report && IsTrue(report->Calc(h->Condition()))) {
      SaveLook();
      ApplyHighlight(h);
      break;
    }
  }

  if (FSuppressRepeated) {
    const Variant current(Text());
    bool same = false;
    try {
      same = VarSameValue(LastValue, current);
    } catch (const Exception&) {
    }
    if (same)
      SetText(UnicodeString());
    else
      LastValue = current;
  }

  if (FFlowTo) {
    InitPart();
    DrawPart();
    FFlowTo->SetText(FPartMemo);
    FFlowTo->SetAllowExpressions(false);
  }
}

UnicodeString TfrxCustomMemoView::EvaluateBracket(const UnicodeString& Expression, TfrxFormat* AFormat) {
  TfrxBracket bracket;
  ParseBracket(Expression, bracket);
  UnicodeString text;
  AppendBracket(bracket, AFormat, Report(), text);
  return text;
}

void TfrxCustomMemoView::AppendBracket(const TfrxBracket& Bracket, TfrxFormat* AFormat, TfrxReport* report,
                                       UnicodeString& Out) {
  if (Bracket.Format) AFormat = Bracket.Format.get();
  if (Bracket.Macro == TfrxBracket::bmTotalPages) {
    FValue = Variant(UnicodeString(u"[TotalPages#]"));
  } else if (Bracket.Macro == TfrxBracket::bmCopyName) {
    FValue = Variant(UnicodeString(u"[CopyName#]"));
  } else if (NeedsCharsetConversion()) {
    const UnicodeString converted = AnsiToUnicode(frxWideToCharsetAnsi(Bracket.Expression, Font()->Charset()));
    FValue = report ? report->Calc(converted) : Variant::Null();
  } else {
    FValue = report ? report->Calc(Bracket.Expression) : Variant::Null();
  }
  if (FHideZeros && IsZeroValue(FValue)) return;
  if (!AFormat) AFormat = DisplayFormat();
  // Text shown as it stands goes straight into the memo text.
  if (AFormat->Kind() == fkText && FValue.IsString() && !NeedsCharsetConversion()) {
    Out += FValue.StrRef();
    return;
  }
  Out += FormatData(FValue, AFormat);
}

UnicodeString TfrxCustomMemoView::FormatData(const Variant& Value, TfrxFormat* AFormat) {
  if (!AFormat) AFormat = DisplayFormat();
  if (Value.IsNull()) return UnicodeString();
  auto plain = [&]() -> UnicodeString {
    UnicodeString s = VarToStr(Value);
    if (NeedsCharsetConversion()) s = frxCharsetAnsiToWide(UnicodeToAnsi(s), Font()->Charset());
    return s;
  };
  const UnicodeString& fmt = AFormat->FormatStr();
  try {
    switch (AFormat->Kind()) {
      case fkText: return plain();
      case fkNumeric: {
        // One look at the format decides between a picture, an integer and a float directive.
        bool picture = !fmt.empty() && fmt[0] == u'0';
        bool integer = false;
        for (const char16_t c : fmt) {
          if (c == u'#') picture = true;
          else if (c == u'd' || c == u'u') integer = true;
        }
        UnicodeString s;
        if (picture)
          s = FormatFloat(fmt, Value.AsDouble());
        else if (integer)
          s = Format(fmt, {Variant(Value.AsInteger())});
        else
          s = Format(fmt, {Variant(Value.AsDouble())});
        const TFormatSettings& fs = FormatSettings();
        const UnicodeString& dec = AFormat->DecimalSeparator();
        const UnicodeString& thousand = AFormat->ThousandSeparator();
        size_t decimalAt = UnicodeString::npos;
        if (dec.size() == 1 && dec[0] != fs.DecimalSeparator) decimalAt = s.rfind(fs.DecimalSeparator);
        if (thousand.size() == 1 && thousand[0] != fs.ThousandSeparator)
          for (char16_t& c : s)
            if (c == fs.ThousandSeparator) c = thousand[0];
        if (decimalAt != UnicodeString::npos) s[decimalAt] = dec[0];
        return s;
      }
      case fkDateTime: return FormatDateTime(fmt, Value.AsDouble());
      case fkBoolean: {
        const size_t comma = fmt.find(u',');
        if (IsTrue(Value)) return comma == UnicodeString::npos ? UnicodeString() : fmt.substr(comma + 1, 255);
        return fmt.substr(0, std::min<size_t>(comma, 255));
      }
    }
  } catch (const Exception&) {
    return plain();
  }
  return plain();
}

void TfrxCustomMemoView::ExtractMacros() {
  if (!FAllowExpressions) return;
  // Both macros end with '#': a text without one (nearly every text) has nothing to replace,
  // and every export asks for every memo of every page.
  bool hash = false;
  for (int i = 0; i < FMemo.Count() && !hash; ++i) hash = frxFindUnit(FMemo.Line(i), u'#') != UnicodeString::npos;
  if (!hash) return;
  UnicodeString s = Text();
  bool changed = ReplaceMacro(s, u"[TOTALPAGES#]", IntToStr(TotalPages));
  UnicodeString copyName;
  TfrxVariables& globals = frxGlobalVariables();
  const int index = globals.IndexOf(u"CopyName" + IntToStr(CopyNo));
  if (index != -1) copyName = VarToStr(globals.GetItems(index)->Value());
  changed = ReplaceMacro(s, u"[COPYNAME#]", copyName) || changed;
  if (changed) SetText(s);
}

}  // namespace vemora
