#pragma once
// The objects a report owns besides its pages: the four option objects, the list of datasets
// the report uses, and the style sheet with its named styles. Templates store the option
// objects as dotted attributes of the report element and the dataset list and style sheet as
// the nested elements "Datasets" and "Styles".

#include <functional>
#include <memory>

#include "platform/components/Font.h"
#include "platform/rtl/Classes.h"
#include "report/Utils.h"
#include "report/frxCollections.h"
#include "report/frxFill.h"
#include "report/frxFrame.h"
#include "report/frxPicture.h"

namespace vemora {

class TfrxComponent;
class TfrxXMLItem;

enum TfrxZoomMode { zmDefault, zmWholePage, zmPageWidth, zmManyPages };
enum TfrxPrintMode { pmDefault, pmSplit, pmJoin, pmScale };
enum TfrxPrintPages { ppAll, ppOdd, ppEven };
enum TfrxDuplexMode { dmNone, dmVertical, dmHorizontal, dmSimplex };
enum TfrxPreviewButton {
  pbPrint, pbLoad, pbSave, pbExport, pbZoom, pbFind, pbOutline, pbPageSetup, pbTools, pbEdit,
  pbNavigator, pbExportQuick, pbNoClose, pbNoFullScreen, pbNoEmail
};
using TfrxPreviewButtons = uint16_t;

class TfrxEngineOptions : public TPersistent {
 public:
  VEMORA_CLASS_INFO(TfrxEngineOptions)
  TfrxEngineOptions() = default;
  // Copies everything except DestroyForms, EnableThreadSafe and UseGlobalDataSetList.
  void Assign(const TPersistent* Source) override;
  // ConvertNulls True, IgnoreDevByZero False, DoublePass False; nothing else.
  void Clear();

  bool ConvertNulls() const { return FConvertNulls; }
  void SetConvertNulls(bool v) { FConvertNulls = v; }
  bool DestroyForms() const { return FDestroyForms; }
  void SetDestroyForms(bool v) { FDestroyForms = v; }
  bool DoublePass() const { return FDoublePass; }
  void SetDoublePass(bool v) { FDoublePass = v; }
  int32_t MaxMemSize() const { return FMaxMemSize; }
  void SetMaxMemSize(int32_t v) { FMaxMemSize = v; }
  bool PrintIfEmpty() const { return FPrintIfEmpty; }
  void SetPrintIfEmpty(bool v) { FPrintIfEmpty = v; }
  bool EnableThreadSafe() const { return FEnableThreadSafe; }
  void SetEnableThreadSafe(bool v) { FEnableThreadSafe = v; }
  TfrxSilentMode NewSilentMode() const { return FSilentMode; }
  void SetNewSilentMode(TfrxSilentMode v) { FSilentMode = v; }
  // True exactly for simSilent; writing True sets simSilent, False simMessageBoxes.
  bool SilentMode() const { return FSilentMode == simSilent; }
  void SetSilentMode(bool v) { FSilentMode = v ? simSilent : simMessageBoxes; }
  const UnicodeString& TempDir() const { return FTempDir; }
  void SetTempDir(const UnicodeString& v) { FTempDir = v; }
  bool UseFileCache() const { return FUseFileCache; }
  void SetUseFileCache(bool v) { FUseFileCache = v; }
  bool UseGlobalDataSetList() const { return FUseGlobalDataSetList; }
  void SetUseGlobalDataSetList(bool v) { FUseGlobalDataSetList = v; }
  bool IgnoreDevByZero() const { return FIgnoreDevByZero; }
  void SetIgnoreDevByZero(bool v) { FIgnoreDevByZero = v; }

 private:
  bool FConvertNulls = true;
  bool FDestroyForms = true;
  bool FDoublePass = false;
  int32_t FMaxMemSize = 10;
  bool FPrintIfEmpty = true;
  bool FEnableThreadSafe = false;
  TfrxSilentMode FSilentMode = simMessageBoxes;
  UnicodeString FTempDir;
  bool FUseFileCache = false;
  bool FUseGlobalDataSetList = true;
  bool FIgnoreDevByZero = false;
};

class TfrxPreviewOptions : public TPersistent {
 public:
  VEMORA_CLASS_INFO(TfrxPreviewOptions)
  TfrxPreviewOptions() = default;
  // Copies all sixteen values.
  void Assign(const TPersistent* Source) override;
  // Resets OutlineExpand, OutlineVisible, OutlineWidth, PagesInCache and ThumbnailVisible.
  void Clear();

  bool FAllowEdit = true;
  TfrxPreviewButtons FButtons = 4095;
  bool FDoubleBuffered = true;
  bool FMaximized = true;
  bool FMDIChild = false;
  bool FModal = true;
  bool FOutlineExpand = true;
  bool FOutlineVisible = false;
  int32_t FOutlineWidth = 120;
  int32_t FPagesInCache = 50;
  bool FShowCaptions = false;
  bool FThumbnailVisible = false;
  double FZoom = 1.0;
  TfrxZoomMode FZoomMode = zmDefault;
  bool FPictureCacheInFile = false;
  bool FRTLPreview = false;
};

class TfrxPrintOptions : public TPersistent {
 public:
  VEMORA_CLASS_INFO(TfrxPrintOptions)
  TfrxPrintOptions();
  // Copies Copies, Collate, PageNumbers, Printer, PrintMode, PrintOnSheet, PrintPages, Reverse,
  // ShowDialog and SplicingLine.
  void Assign(const TPersistent* Source) override;
  void Clear();

  int32_t FCopies = 1;
  bool FCollate = true;
  UnicodeString FPageNumbers;
  int32_t FPagesOnSheet = 0;
  UnicodeString FPrinter;
  TfrxPrintMode FPrintMode = pmDefault;
  int32_t FPrintOnSheet = 0;
  TfrxPrintPages FPrintPages = ppAll;
  bool FReverse = false;
  bool FShowDialog = true;
  bool FSwapPageSize = false;
  UnicodeString FPrnOutFileName;
  TfrxDuplexMode FDuplex = dmNone;
  int32_t FSplicingLine = 3;
};

// Reads one connection string for the connection lookup: (root: 0 local machine, 1 current
// user; key; value name) -> value, empty when absent. Replaceable; no settings store answers by
// default.
using TfrxConnectionReader =
    std::function<UnicodeString(int Root, const UnicodeString& Key, const UnicodeString& Name)>;
TfrxConnectionReader& frxConnectionReader();

class TfrxReportOptions : public TPersistent {
 public:
  VEMORA_CLASS_INFO(TfrxReportOptions)
  TfrxReportOptions();
  void Assign(const TPersistent* Source) override;
  void Clear();

  // Stores the name; with a handler set, looks the connection up (see frxConnectionReader) and
  // hands every non-empty value found to it: local machine first, then current user, then the
  // same with "FIB" appended to the key.
  void SetConnectionName(const UnicodeString& v);
  const UnicodeString& ConnectionName() const { return FConnectionName; }
  UnicodeString DescriptionText() const { return FDescription.Text(); }
  void SetDescriptionText(const UnicodeString& v) { FDescription.SetText(v); }
  TStringList& Description() { return FDescription; }
  // The report's picture (for the report's gallery); writing copies it.
  TfrxPicture* Picture() const { return FPicture.get(); }
  void SetPicture(TfrxPicture* v) { FPicture->Assign(v); }

  UnicodeString FAuthor;
  bool FCompressed = false;
  UnicodeString FConnectionName;
  double FCreateDate = 0;
  TStringList FDescription;
  UnicodeString FInitString;
  UnicodeString FName;
  double FLastChange = 0;
  UnicodeString FPassword;
  std::unique_ptr<TfrxPicture> FPicture;
  TfrxComponent* FReport = nullptr;
  UnicodeString FVersionBuild, FVersionMajor, FVersionMinor, FVersionRelease;
  UnicodeString FPrevPassword;
  UnicodeString FHiddenPassword;
  bool FInfo = false;
  // The report's OnSetConnection.
  std::function<void(const UnicodeString& Value)> OnSetConnection;
};

// An entry of the report's dataset list: the dataset object (a report object whose user name
// is its published UserName) and the name kept while the reference is not resolved.
class TfrxDataSetItem : public TCollectionItem {
 public:
  VEMORA_CLASS_INFO(TfrxDataSetItem)
  explicit TfrxDataSetItem(TCollection* Collection) : TCollectionItem(Collection) {}

  TfrxComponent* DataSet() const { return FDataSet; }
  // Also takes the name from the dataset's user name (empty for none).
  void SetDataSet(TfrxComponent* Value);
  // The dataset's user name while a dataset is set, else the stored name.
  UnicodeString DataSetName() const;
  // A non-empty name resolves the dataset through the report (FindDataSet); empty clears it.
  void SetDataSetName(const UnicodeString& Value);

 private:
  TfrxComponent* FDataSet = nullptr;
  UnicodeString FDataSetName;
};

// The user name of a dataset object (its UserName property), or its Name when it has none.
UnicodeString frxDataSetUserName(const TfrxComponent* DataSet);

class TfrxReportDataSets : public TCollection {
 public:
  VEMORA_CLASS_INFO(TfrxReportDataSets)
  explicit TfrxReportDataSets(TfrxComponent* AReport = nullptr);

  TfrxComponent* Report() const { return FReport; }
  void Add(TfrxComponent* ds);
  TfrxDataSetItem* GetItem(int Index) const { return static_cast<TfrxDataSetItem*>(Items(Index)); }
  TfrxDataSetItem* Find(const TfrxComponent* ds) const;
  // By user name, letter case ignored; entries without a dataset never match.
  TfrxDataSetItem* Find(const UnicodeString& Name) const;
  void Delete(const UnicodeString& Name);
  using TCollection::Delete;
  // For each listed dataset: set its report reference and call its Initialize / call its
  // Finalize (defined with the dataset classes, report/frxDataSet.cpp).
  void Initialize();
  void Finalize();

 private:
  TfrxComponent* FReport;
};

class TfrxStyleItem : public TfrxCollectionItem {
 public:
  VEMORA_CLASS_INFO(TfrxStyleItem)
  explicit TfrxStyleItem(TCollection* Collection);

  const UnicodeString& Name() const { return FName; }
  // Another style of the sheet with that name (letter case ignored) raises "clDupName".
  void SetName(const UnicodeString& Value);
  TFont* Font() const { return FFont.get(); }
  void SetFont(TFont* Value) { FFont->Assign(Value); }
  bool ApplyFont() const { return FApplyFont; }
  void SetApplyFont(bool v) { FApplyFont = v; }
  bool ApplyFill() const { return FApplyFill; }
  void SetApplyFill(bool v) { FApplyFill = v; }
  bool ApplyFrame() const { return FApplyFrame; }
  void SetApplyFrame(bool v) { FApplyFrame = v; }
  TfrxFrame* Frame() const { return FFrame.get(); }
  void SetFrame(TfrxFrame* Value);
  // Another kind replaces the fill by a new one of that kind; writing Fill switches the kind
  // first, then copies.
  TfrxCustomFill* Fill() const { return FFill.get(); }
  void SetFill(TfrxCustomFill* Value);
  TfrxFillType FillType() const { return frxFillTypeOf(FFill.get()); }
  void SetFillType(TfrxFillType Value) { frxSwitchFillType(FFill, Value); }
  // The brush fill's BackColor, the gradient's middle colour, clNone for a glass fill; writing
  // changes only a brush fill.
  int32_t Color() const { return frxFillColor(FFill.get()); }
  void SetColor(int32_t Value);
  UnicodeString GetInheritedName() const override;
  void Assign(const TPersistent* Source) override;
  // "Style" followed by the smallest number from 1 that no style of the sheet uses.
  void CreateUniqueName();

 private:
  UnicodeString FName;
  std::unique_ptr<TFont> FFont;
  std::unique_ptr<TfrxFrame> FFrame;
  bool FApplyFont = true;
  bool FApplyFill = true;
  bool FApplyFrame = true;
  std::unique_ptr<TfrxCustomFill> FFill;
};

class TfrxStyles : public TfrxCollection {
 public:
  VEMORA_CLASS_INFO(TfrxStyles)
  explicit TfrxStyles(TfrxComponent* AReport = nullptr);

  TfrxStyleItem* Add() { return static_cast<TfrxStyleItem*>(TCollection::Add()); }
  TfrxStyleItem* GetItem(int Index) const { return static_cast<TfrxStyleItem*>(Items(Index)); }
  TfrxStyleItem* Find(const UnicodeString& Name) const;
  void GetList(TStrings& List) const;
  // Re-applies each memo view's style by name; memo views whose style is missing lose it.
  void Apply();
  void LoadFromXMLItem(TfrxXMLItem* Item, bool OldXMLFormat = false);
  void SaveToXMLItem(TfrxXMLItem* Item);
  void LoadFromStream(TStream& Stream);
  void SaveToStream(TStream& Stream);
  void LoadFromFile(const UnicodeString& FileName);
  void SaveToFile(const UnicodeString& FileName);

  const UnicodeString& Name() const { return FName; }
  void SetName(const UnicodeString& v) { FName = v; }
  TfrxComponent* Report() const { return FReport; }

 private:
  UnicodeString FName;
  TfrxComponent* FReport;
};

}  // namespace vemora
