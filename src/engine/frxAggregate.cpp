/*
 * Scans the expressions in a page's memos for aggregate calls, keeps one item per call found and
 * answers lookups of its total. AddItems has to run first: it goes from bands to memos to
 * expression text, and AddItem ties each item to the band that feeds it and the band that shows
 * it. AddValue and DeleteValue pick items by the feeding band, GetValue and Reset by the showing
 * one. An item has separate totals for plain rows, for rows set aside between StartKeep and
 * EndKeep, and for vertical columns.
 */
#include "engine/frxAggregate.h"

#include <algorithm>
#include <array>

#include "platform/rtl/SysUtils.h"
#include "report/Utils.h"
#include "report/frxBands.h"
#include "report/frxCollections.h"
#include "report/frxMemoView.h"
#include "report/frxPages.h"
#include "report/frxReport.h"

namespace vemora {

namespace {

// The highest column index; bounds are inclusive, so the arrays have 1001 slots.
constexpr int kMaxVColumn = 1000;

// Character 0 is left out, so it counts as part of a word.
bool IsControlOrBlank(char16_t c) { return c >= 1 && c <= 32; }

// Characters that never start a word: operators, separators and digits.
bool IsSkipped(char16_t c) {
  // Digits are skipped just in front of a word. EndsWord does not stop at them, so Sum1 stays one
  // word and is not mistaken for SUM.
  if (IsControlOrBlank(c) || (c >= u'0' && c <= u'9')) return true;
  return UnicodeStringView(u"!#$%&*+,-./=[]^|").find(c) != UnicodeStringView::npos;
}

// Stops at the same separators as IsSkipped, without the digits but with the opening parenthesis,
// so that a call's name ends right at its parenthesis.
bool EndsWord(char16_t c) {
  return IsControlOrBlank(c) || UnicodeStringView(u"!#$%&(*+,-./=[]^|").find(c) != UnicodeStringView::npos;
}

// Index of the bracket that closes the one at Open, quoted parts skipped; the text's length when
// it is never closed.
size_t MatchingBracket(UnicodeStringView s, size_t Open, char16_t OpenCh, char16_t CloseCh) {
  // The bracket at Open raises the depth to 1, and nested ones must close before it: in (a(b)c)
  // the search from 0 gives 6, not 4.
  int depth = 0;
  char16_t quote = 0;
  for (size_t i = Open; i < s.size(); ++i) {
    const char16_t c = s[i];
    // Inside quotes just the same quote character matters, so brackets and the other kind of quote
    // are plain text there.
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == u'"' || c == u'\'') {
      quote = c;
    } else if (c == OpenCh) {
      ++depth;
    } else if (c == CloseCh && --depth == 0) {
      return i;
    }
  }
  return s.size();
}

struct TAggregateCall {
  UnicodeString Text;                 // from the name to the closing parenthesis
  std::array<UnicodeString, 3> Args;  // trimmed; unused ones empty
  size_t End = 0;                     // index just after the call
};

// Splits the arguments of the call whose name starts at NameStart and whose "(" is at Open.
TAggregateCall SplitCall(UnicodeStringView s, size_t NameStart, size_t Open) {
  TAggregateCall call;
  // A quote of one kind inside the other is text; commas and parentheses count outside both.
  bool inSingle = false, inDouble = false;
  // The depth starts at 1 because the scan begins after the call's own parenthesis; a comma splits
  // at depth 1, so those of nested calls stay inside their argument.
  int depth = 1, commas = 0;
  size_t argStart = Open + 1;
  size_t i = Open + 1;
  // Stores the text from argStart up to i as the given argument. In SUM(a, Band1, 2) the two
  // commas store a and Band1, and the call after the loop stores 2 as the third.
  auto take = [&](int number) {
    if (number >= 1 && number <= 3)
      call.Args[static_cast<size_t>(number - 1)] = Trim(s.substr(argStart, i - argStart));
    argStart = i + 1;
  };
  for (; i < s.size(); ++i) {
    const char16_t c = s[i];
    if (c == u'"' && !inSingle) {
      inDouble = !inDouble;
    } else if (c == u'\'' && !inDouble) {
      inSingle = !inSingle;
    } else if (!inSingle && !inDouble) {
      if (c == u'(') {
        ++depth;
      } else if (c == u')') {
        if (--depth == 0) break;
      } else if (c == u',' && depth == 1) {
        ++commas;
        take(commas == 1 ? 1 : 2);
      }
    }
  }
  // An unclosed call runs to the end of the text.
  take(commas + 1);
  // For a closed call i is on the parenthesis; for an unclosed one it equals the size and is
  // pulled back to the last character. SUM(a) gives last 5, so Text has 6 characters and End is 6.
  const size_t last = std::min(i, s.size() - 1);
  call.Text = UnicodeString(s.substr(NameStart, last - NameStart + 1));
  call.End = last + 1;
  return call;
}

// Expects an upper-case name, and anything unknown becomes agCount; ParseName therefore tests
// IsAggregateName before a call gets here.
TfrxAggregateFunction FunctionOfName(const UnicodeString& Name) {
  if (Name == u"SUM") return agSum;
  if (Name == u"AVG") return agAvg;
  if (Name == u"MIN") return agMin;
  if (Name == u"MAX") return agMax;
  return agCount;
}

bool IsAggregateName(const UnicodeString& UpperName) {
  return UpperName == u"SUM" || UpperName == u"MIN" || UpperName == u"MAX" || UpperName == u"AVG" ||
         UpperName == u"COUNT";
}

// Decides by band number whether AddItem may take a memo's original band as the parent; AddItem
// treats 3 as the page footer.
bool IsFooterLike(const TfrxBand* Band) {
  const int n = Band->BandNumber();
  return n == 1 || n == 3 || n == 5 || n == 13;
}

}  // namespace

// ---- TfrxAggregateItem ----

namespace {

// Folds a non-null value into a non-null total.
void Combine(TfrxAggregateFunction Fn, Variant& Total, const Variant& Value) {
  // Both values must be non-null; Accumulate and EndKeep check that first. Averages take the
  // adding branch too, since Evaluate divides later.
  if (Fn == agMin) {
    if (Value < Total) Total = Value;
  } else if (Fn == agMax) {
    if (Value > Total) Total = Value;
  } else if (Total.VType() == varDouble && Value.VType() == varDouble) {
    // The usual sum, of one floating-point field over the rows: what the general addition
    // gives for two doubles, without its type dispatch.
    Total = Variant(Total.AsDouble() + Value.AsDouble());
  } else {
    Total = Total + Value;
  }
}

// Adds one row's value to a total and its count.
void Accumulate(TfrxAggregateFunction Fn, Variant& Total, int32_t& Count, const Variant& Value) {
  // Null rows count except for an average: 10, null and 20 give a total of 30 and a count of 2, so
  // 15.
  if (!(Fn == agAvg && Value.IsNull())) ++Count;
  // The first non-null value becomes the total itself, so MIN and MAX are not compared with a
  // made-up starting 0.
  if (Total.IsNull())
    Total = Value;
  else if (!Value.IsNull())
    Combine(Fn, Total, Value);
}

Variant Evaluate(TfrxAggregateFunction Fn, const Variant& Total, int32_t Count) {
  Variant result;
  if (Fn == agAvg)
    result = Count == 0 ? Variant::Null() : Total / Variant(Count);
  else if (Fn == agCount)
    result = Variant(Count);
  else
    result = Total;
  // An item without values shows 0, so callers of Value can take null to mean that no item was
  // found.
  return result.IsNull() ? Variant(0) : result;
}

}  // namespace

void TfrxAggregateItem::Calc() {
  // A hidden band's row is left out unless the call set flag 1.
  if (FBand && !FBand->Visible() && !FCountInvisibleBands) return;
  // The current object is set before the expression is evaluated, because the report calculates it
  // in that context.
  FReport->SetCurObject(FMemoName);
  // COUNT has no expression; its value stays null and just the count moves.
  Variant value = FAggregateFunction == agCount ? Variant::Null() : FReport->Calc(FExpression);
  // A true condition adds 1, so SUM over a condition can count the rows where it holds.
  if (value.VType() == varBoolean && value.AsBoolean()) value = Variant(1);

  // Columns above 0 go to the arrays, even while rows are being kept; slot 0 is not filled.
  if (FVColumn > 0) {
    if (FItemsArray.IsNull()) {
      FItemsArray = VarArrayCreate({0, kMaxVColumn}, varVariant);
      // Slots must start as null for Accumulate to recognise a column's first value; the integer
      // counts start at 0.
      for (int i = 0; i <= kMaxVColumn; ++i) VarArrayPut(FItemsArray, Variant::Null(), {i});
      FItemsCountArray = VarArrayCreate({0, kMaxVColumn}, varInteger);
    }
    Variant total = VarArrayGet(FItemsArray, {FVColumn});
    int32_t count = VarArrayGet(FItemsCountArray, {FVColumn}).AsInteger();
    Accumulate(FAggregateFunction, total, count, value);
    VarArrayPut(FItemsArray, total, {FVColumn});
    VarArrayPut(FItemsCountArray, Variant(count), {FVColumn});
  } else if (FKeeping) {
    // Rows kept aside stay out of the item's visible total until EndKeep adds them.
    Accumulate(FAggregateFunction, FTempItemsValue, FTempItemsCount, value);
  } else {
    // Saved before the row is added, which gives DeleteValue one step back.
    FLastCount = FItemsCount;
    FLastValue = FItemsValue;
    Accumulate(FAggregateFunction, FItemsValue, FItemsCount, value);
  }
}

// Restores the plain total alone, and a second call in a row changes nothing more.
void TfrxAggregateItem::DeleteValue() {
  FItemsValue = FLastValue;
  FItemsCount = FLastCount;
}

void TfrxAggregateItem::Reset() {
  // Column rows leave FItemsCount at 0, so the array's presence also has to count as having rows.
  if (FDontReset && (FItemsCount > 0 || !FItemsArray.IsNull())) return;
  FItemsCount = 0;
  FItemsValue = Variant::Null();
  FItemsArray = Variant::Null();
  FItemsCountArray = Variant::Null();
}

void TfrxAggregateItem::StartKeep() {
  // A repeated start is ignored, as it would wipe the rows already set aside.
  if (!FIsPageFooter || FKeeping) return;
  FKeeping = true;
  FTempItemsCount = 0;
  FTempItemsValue = Variant::Null();
}

void TfrxAggregateItem::EndKeep() {
  if (!FIsPageFooter || !FKeeping) return;
  FKeeping = false;
  // Reset does not touch the kept rows, so a reset during keeping leaves them for the fresh total.
  // For an average, 30 over 2 rows plus 30 over 1 kept row becomes 60 over 3, so 20.
  FItemsCount += FTempItemsCount;
  if (FItemsValue.IsNull())
    FItemsValue = FTempItemsValue;
  else if (!FTempItemsValue.IsNull())
    Combine(FAggregateFunction, FItemsValue, FTempItemsValue);
}

Variant TfrxAggregateItem::Value() const {
  // Once the arrays exist they take precedence, and FVColumn must be set before the call, as
  // GetValue does.
  if (FItemsArray.IsNull()) return Evaluate(FAggregateFunction, FItemsValue, FItemsCount);
  return Evaluate(FAggregateFunction, VarArrayGet(FItemsArray, {FVColumn}),
                  VarArrayGet(FItemsCountArray, {FVColumn}).AsInteger());
}

// ---- TfrxAggregateList ----

TfrxAggregateList::TfrxAggregateList(TfrxReport* AReport) : FReport(AReport) {}

TfrxAggregateList::~TfrxAggregateList() { Clear(); }

// Destroys the items, so pointers obtained from Items become invalid.
void TfrxAggregateList::Clear() { FList.clear(); }

void TfrxAggregateList::AddItems(TfrxReportPage* Page) {
  if (!Page) return;
  ScanDataBands(Page->FSubBands);
  ScanDataBands(Page->FVSubBands);
  // The three page-level bands below are fed by the page's first data band unless a call names
  // another, so without one they are not scanned.
  if (Page->FSubBands.empty()) return;
  TfrxBand* first = Page->FSubBands.front();
  ScanBand(Page->FindBand(TfrxPageFooter::StaticClassInfo()), first);
  ScanBand(Page->FindBand(TfrxColumnFooter::StaticClassInfo()), first);
  ScanBand(Page->FindBand(TfrxReportSummary::StaticClassInfo()), first);
}

void TfrxAggregateList::ScanDataBands(const std::vector<TfrxBand*>& Bands) {
  for (TfrxBand* band : Bands) {
    ScanBand(band->FFooter, band);
    // Group footers are fed by the data band inside the group, since that is where the rows come
    // from.
    if (band->FGroup)
      for (TfrxBand* group : band->FGroup->FSubBands) ScanBand(group->FFooter, band);
    // A vertical band can hold calls itself and is then its own feeder.
    if (band->Vertical()) ScanBand(band, band);
    ScanDataBands(band->FSubBands);
  }
}

void TfrxAggregateList::ScanBand(TfrxBand* Band, TfrxBand* DefaultBand) {
  // A chain of child bands cannot loop (SetChild refuses that), so this ends.
  for (; Band; Band = Band->Child())
    for (TfrxComponent* object : Band->Objects())
      if (auto* memo = dynamic_cast<TfrxCustomMemoView*>(object)) ScanMemo(memo, DefaultBand);
}

void TfrxAggregateList::ScanMemo(TfrxCustomMemoView* Memo, TfrxBand* DefaultBand) {
  if (!Memo->AllowExpressions()) return;
  const UnicodeString& delimiters = Memo->ExpressionDelimiters();
  const size_t comma = delimiters.find(u',');
  const UnicodeString open = delimiters.substr(0, comma);
  // Delimiters such as [,] split into [ and ]; without a comma the whole text opens and the
  // closing part is empty.
  const UnicodeString close = comma == UnicodeString::npos ? UnicodeString() : delimiters.substr(comma + 1, 255);
  const UnicodeString text = Memo->Text();
  const int len = static_cast<int>(text.size());
  // Positions count from 1, hence the pos - 1 when indexing the text.
  int pos = 1;
  while (true) {
    while (pos < len && UnicodeStringView(text).substr(static_cast<size_t>(pos - 1), open.size()) != open) ++pos;
    int end = pos;
    const UnicodeString expr = frxScanBracketedExpr(text, open, close, pos, end);
    // An end that has not moved means no further expression was found.
    if (end == pos) break;
    ParseName(expr, DefaultBand, Memo);
    pos = end + 1;
  }
}

bool TfrxAggregateList::ParseVariable(const UnicodeString& Name, TfrxBand* DefaultBand, TfrxCustomMemoView* Memo) {
  TfrxVariables* variables = FReport->Variables();
  const int index = variables ? variables->IndexOf(Name) : -1;
  if (index < 0) return false;
  // Upper case, so that a variable naming itself in other letter case is still recognised.
  const UnicodeString key = UpperCase(Name);
  // A variable whose value names itself (directly or through others) is parsed once.
  if (std::find(FParsingVariables.begin(), FParsingVariables.end(), key) != FParsingVariables.end()) return true;
  // The list holds the variables being parsed right now. It is popped on the error path too; a
  // name left behind would make later uses of that variable be passed over.
  FParsingVariables.push_back(key);
  try {
    ParseName(VarToStr(variables->GetItems(index)->Value()), DefaultBand, Memo);
  } catch (...) {
    FParsingVariables.pop_back();
    throw;
  }
  FParsingVariables.pop_back();
  return true;
}

void TfrxAggregateList::ParseName(const UnicodeString& ComplexName, TfrxBand* DefaultBand, TfrxCustomMemoView* Memo) {
  if (ParseVariable(ComplexName, DefaultBand, Memo)) return;
  TfrxDataSet* dataset = nullptr;
  UnicodeString field;
  FReport->GetDatasetAndField(ComplexName, dataset, field);
  // A text that is a dataset field as a whole holds no call, and words in its name must not be
  // read as one.
  if (dataset && !field.empty()) return;

  const UnicodeStringView s(ComplexName);
  const size_t n = s.size();
  size_t i = 0;
  while (i < n) {
    while (i < n && IsSkipped(s[i])) ++i;
    if (i >= n) break;
    const char16_t c = s[i];
    if (c == u'"' || c == u'\'') {
      const size_t close = s.find(c, i + 1);
      i = close == UnicodeStringView::npos ? n : close + 1;
    } else if (c == u'(' || c == u'<') {
      const size_t close = MatchingBracket(s, i, c, c == u'(' ? u')' : u'>');
      // The contents are parsed as an expression of their own, which finds calls in parentheses
      // and variables whose names contain blanks.
      ParseName(UnicodeString(s.substr(i + 1, close - i - 1)), DefaultBand, Memo);
      i = close + 1;
    } else {
      // The word has at least one character, because the one separator that IsSkipped lets
      // through, the opening parenthesis, was handled above; so the loop moves on.
      size_t j = i;
      while (j < n && !EndsWord(s[j])) ++j;
      const UnicodeString word(s.substr(i, j - i));
      if (!IsAggregateName(UpperCase(word))) {
        ParseVariable(word, DefaultBand, Memo);
        // Stops at a parenthesis, if there is one, so in Round(SUM(x)) the next pass goes inside
        // and finds SUM.
        i = j;
      } else if (j + 1 < n && s[j] == u'(') {
        const TAggregateCall call = SplitCall(s, i, j);
        AddItem(call.Text, call.Args[0], call.Args[1], call.Args[2], DefaultBand, Memo);
        // Jumps past the whole call, so an aggregate nested in its arguments gets no item of its
        // own.
        i = call.End;
      } else {
        i = j;
      }
    }
  }
}

void TfrxAggregateList::AddItem(const UnicodeString& CallText, const UnicodeString& Arg1, const UnicodeString& Arg2,
                                const UnicodeString& Arg3, TfrxBand* DefaultBand, TfrxCustomMemoView* Memo) {
  auto item = std::make_unique<TfrxAggregateItem>(FReport);
  item->FAggregateFunction = FunctionOfName(UpperCase(Trim(CallText.substr(0, CallText.find(u'(')))));
  UnicodeString bandName, flagsText;
  // COUNT takes no expression, so its arguments sit one place earlier: COUNT(Band1, 2) against
  // SUM(x, Band1, 2).
  if (item->FAggregateFunction == agCount) {
    bandName = Arg1;
    flagsText = Arg2;
  } else {
    item->FExpression = Arg1;
    bandName = Arg2;
    flagsText = Arg3;
  }
  // Flags are bits: 1 counts hidden bands, 2 keeps a running total and 3 does both. Text that is
  // no number makes StrToInt throw.
  const int32_t flags = flagsText.empty() ? 0 : StrToInt(flagsText);
  item->FCountInvisibleBands = (flags & 1) != 0;
  item->FDontReset = (flags & 2) != 0;

  // A named object that is no band is fed by nothing, so its item stays empty.
  TfrxComponent* named = bandName.empty() ? nullptr : FReport->FindObject(bandName);
  item->FBand = named ? dynamic_cast<TfrxBand*>(named) : DefaultBand;

  auto* parent = dynamic_cast<TfrxBand*>(Memo->Parent());
  // A memo on a vertical band belongs to the footer it came from, if that is one, so lookups and
  // resets by that footer find the item.
  if (parent && parent->Vertical())
    if (auto* original = dynamic_cast<TfrxBand*>(Memo->OriginalBand()); original && IsFooterLike(original))
      parent = original;
  item->FParentBand = parent;
  item->FIsPageFooter = parent && parent->BandNumber() == 3;
  item->FOriginalName = Trim(CallText);
  item->FMemoName = Memo->Name();
  item->Reset();
  FList.push_back(std::move(item));
}

void TfrxAggregateList::AddValue(TfrxBand* Band, int32_t VColumn) {
  for (auto& item : FList)
    if (item->FBand == Band) {
      // Set before Calc, which chooses between the arrays and the plain total by it.
      item->FVColumn = VColumn;
      item->Calc();
    }
}

void TfrxAggregateList::DeleteValue(TfrxBand* Band) {
  for (auto& item : FList)
    if (item->FBand == Band) item->DeleteValue();
}

Variant TfrxAggregateList::GetValue(TfrxBand* ParentBand, int32_t VColumn, const UnicodeString& Name,
                                    const UnicodeString& Expression, TfrxBand* Band, int32_t Flags) {
  const TfrxAggregateFunction fn = FunctionOfName(UpperCase(Name));
  const UnicodeString expression = Trim(Expression);
  const bool countInvisible = (Flags & 1) != 0;
  const bool dontReset = (Flags & 2) != 0;
  for (auto& item : FList)
    if (item->FParentBand == ParentBand && item->FAggregateFunction == fn && SameText(item->FExpression, expression) &&
        (!Band || item->FBand == Band) && item->FCountInvisibleBands == countInvisible &&
        item->FDontReset == dontReset) {
      item->FVColumn = VColumn;
      return item->Value();
    }
  return Variant::Null();
}

Variant TfrxAggregateList::GetValue(TfrxBand* ParentBand, const UnicodeString& Name, int32_t VColumn) {
  const UnicodeString name = Trim(Name);
  for (auto& item : FList)
    if (item->FParentBand == ParentBand && SameText(item->FOriginalName, name)) {
      // Selects the column that Value reads.
      item->FVColumn = VColumn;
      return item->Value();
    }
  return Variant::Null();
}

void TfrxAggregateList::Reset(TfrxBand* ParentBand) {
  for (auto& item : FList)
    if (item->FParentBand == ParentBand) item->Reset();
}

void TfrxAggregateList::StartKeep() {
  for (auto& item : FList) item->StartKeep();
}

void TfrxAggregateList::EndKeep() {
  for (auto& item : FList) item->EndKeep();
}

void TfrxAggregateList::ClearValues() {
  for (auto& item : FList) {
    const bool dontReset = item->FDontReset;
    // Reset would spare a running total, so the flag is lowered for the call and then put back for
    // the next run.
    item->FDontReset = false;
    item->Reset();
    item->FDontReset = dontReset;
  }
}

}  // namespace vemora
