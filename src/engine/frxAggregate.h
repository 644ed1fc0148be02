#pragma once
// Totals of report texts: every SUM, AVG, MIN, MAX and COUNT call written on a footer-like band
// becomes one item that the builder feeds with the rows of its data band as they are shown; the
// evaluator then reads the item back when the footer is shown, and the footer's output resets it.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/rtl/UnicodeString.h"
#include "platform/rtl/Variant.h"

namespace vemora {

class TfrxReport;
class TfrxReportPage;
class TfrxBand;
class TfrxCustomMemoView;

enum TfrxAggregateFunction { agSum, agAvg, agMin, agMax, agCount };

// One aggregate call of a report text.
class TfrxAggregateItem {
 public:
  explicit TfrxAggregateItem(TfrxReport* AReport) : FReport(AReport) {}

  // Adds the current row of the band (the expression evaluated now).
  void Calc();
  // Takes the last added row back.
  void DeleteValue();
  // Starts afresh, unless it is a running total that already has rows.
  void Reset();
  void StartKeep();
  void EndKeep();
  // The total for FVColumn (or the whole band); 0 in place of null.
  Variant Value() const;

  TfrxAggregateFunction FAggregateFunction = agSum;
  UnicodeString FExpression;
  TfrxBand* FBand = nullptr;
  TfrxBand* FParentBand = nullptr;
  bool FCountInvisibleBands = false;
  bool FDontReset = false;
  bool FIsPageFooter = false;
  Variant FItemsValue = Variant::Null();
  int32_t FItemsCount = 0;
  Variant FLastValue = Variant::Null();
  int32_t FLastCount = 0;
  bool FKeeping = false;
  Variant FTempItemsValue = Variant::Null();
  int32_t FTempItemsCount = 0;
  // Per vertical column (indexes 0 to 1000); null until a row of a column above 0 arrives.
  Variant FItemsArray = Variant::Null();
  Variant FItemsCountArray = Variant::Null();
  int32_t FVColumn = 0;
  UnicodeString FOriginalName;
  UnicodeString FMemoName;
  TfrxReport* FReport = nullptr;
};

// The aggregate items of a run, owned by the builder.
class TfrxAggregateList {
 public:
  explicit TfrxAggregateList(TfrxReport* AReport);
  ~TfrxAggregateList();
  TfrxAggregateList(const TfrxAggregateList&) = delete;
  TfrxAggregateList& operator=(const TfrxAggregateList&) = delete;

  void Clear();
  // Collects the calls of the page's footer-like bands; the page's band tree must be built.
  void AddItems(TfrxReportPage* Page);
  // Every item fed by the band adds the current row.
  void AddValue(TfrxBand* Band, int32_t VColumn = 0);
  // Every item fed by the band takes its last row back.
  void DeleteValue(TfrxBand* Band);
  // The value of an evaluated call (Name: "SUM", "AVG", "MIN", "MAX", else COUNT; Band none: any
  // band); null when no collected call matches.
  Variant GetValue(TfrxBand* ParentBand, int32_t VColumn, const UnicodeString& Name,
                   const UnicodeString& Expression, TfrxBand* Band, int32_t Flags);
  // The value of the item of that parent band whose call text is Name (trimmed, any case).
  Variant GetValue(TfrxBand* ParentBand, const UnicodeString& Name, int32_t VColumn);
  void Reset(TfrxBand* ParentBand);
  void StartKeep();
  void EndKeep();
  // Resets every item, running totals included.
  void ClearValues();

  int32_t Count() const { return static_cast<int32_t>(FList.size()); }
  TfrxAggregateItem* Items(int32_t i) { return FList.at(static_cast<size_t>(i)).get(); }

 private:
  void ScanDataBands(const std::vector<TfrxBand*>& Bands);
  void ScanBand(TfrxBand* Band, TfrxBand* DefaultBand);
  void ScanMemo(TfrxCustomMemoView* Memo, TfrxBand* DefaultBand);
  // Finds the aggregate calls of an expression text, also inside the report variables it names.
  void ParseName(const UnicodeString& ComplexName, TfrxBand* DefaultBand, TfrxCustomMemoView* Memo);
  // True when Name is a report variable (whose value is then parsed).
  bool ParseVariable(const UnicodeString& Name, TfrxBand* DefaultBand, TfrxCustomMemoView* Memo);
  void AddItem(const UnicodeString& CallText, const UnicodeString& Arg1, const UnicodeString& Arg2,
               const UnicodeString& Arg3, TfrxBand* DefaultBand, TfrxCustomMemoView* Memo);

  std::vector<std::unique_ptr<TfrxAggregateItem>> FList;
  TfrxReport* FReport = nullptr;
  std::vector<UnicodeString> FParsingVariables;
};

}  // namespace vemora
