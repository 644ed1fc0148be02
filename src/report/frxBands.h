#pragma once
// Bands: the horizontal (or vertical) sections of a report page that the builder prints by kind,
// containers of views with a fill and a frame of their own, and the subreport view that embeds
// another report page. The builder's bookkeeping lives here as plain fields it fills per run.

#include <memory>
#include <vector>

#include "platform/rtl/Variant.h"
#include "report/frxFill.h"
#include "report/frxFrame.h"
#include "report/frxView.h"

namespace vemora {

class TfrxChild;
class TfrxDataSet;
class TfrxUserDataSet;
class TfrxMemoView;
class TfrxReportPage;

// Insets of a band's fill memo.
class TfrxFillGaps : public TPersistent {
 public:
  VEMORA_CLASS_INFO(TfrxFillGaps)
  TfrxFillGaps() = default;
  void Assign(const TPersistent* Source) override;

  int32_t Top() const { return FTop; }
  void SetTop(int32_t v) { FTop = v; }
  int32_t Left() const { return FLeft; }
  void SetLeft(int32_t v) { FLeft = v; }
  int32_t Bottom() const { return FBottom; }
  void SetBottom(int32_t v) { FBottom = v; }
  int32_t Right() const { return FRight; }
  void SetRight(int32_t v) { FRight = v; }

 private:
  int32_t FTop = 0, FLeft = 0, FBottom = 0, FRight = 0;
};

class TfrxBand : public TfrxReportComponent {
 public:
  VEMORA_CLASS_INFO(TfrxBand)
  // An empty sub-band list, OriginalObjectsCount -1, a brush fill, fill gaps and a frame.
  explicit TfrxBand(TComponent* AOwner);
  ~TfrxBand() override;

  // On dot-matrix pages left snaps to 9.6 pixels, top and height to 17.
  void SetLeft(double Value) override;
  void SetTop(double Value) override;
  void SetHeight(double Value) override;
  UnicodeString GetDescription() const override;
  // Paints the fill over the band's rectangle while designing; at run time nothing.
  void Draw(TCanvas* Canvas, double ScaleX, double ScaleY, double OffsetX, double OffsetY) override;

  // Index of the band's class in the table of the 18 band kinds; 0 for none.
  int BandNumber() const;
  // The class name without its first "Tfrx" and first "Band".
  UnicodeString BandName() const;
  // The memo that paints fill and frame in prepared pages; none for an empty look.
  void CreateFillMemo();
  void DisposeFillMemo();
  TfrxMemoView* FillMemo() const { return FFillMemo; }

  bool AllowSplit() const { return FAllowSplit; }
  void SetAllowSplit(bool v) { FAllowSplit = v; }
  TfrxChild* Child() const { return FChild; }
  // Raises the "clCirRefNotAllow" text for a chain of children that leads back to this band.
  void SetChild(TfrxChild* Value);
  bool KeepChild() const { return FKeepChild; }
  void SetKeepChild(bool v) { FKeepChild = v; }
  const UnicodeString& OnAfterCalcHeight() const { return FOnAfterCalcHeight; }
  void SetOnAfterCalcHeight(const UnicodeString& v) { FOnAfterCalcHeight = v; }
  const UnicodeString& OutlineText() const { return FOutlineText; }
  void SetOutlineText(const UnicodeString& v) { FOutlineText = v; }
  bool Overflow() const { return FOverflow; }
  void SetOverflow(bool v) { FOverflow = v; }
  bool StartNewPage() const { return FStartNewPage; }
  void SetStartNewPage(bool v) { FStartNewPage = v; }
  bool Stretched() const { return FStretched; }
  void SetStretched(bool v) { FStretched = v; }
  bool PrintChildIfInvisible() const { return FPrintChildIfInvisible; }
  void SetPrintChildIfInvisible(bool v) { FPrintChildIfInvisible = v; }
  bool Vertical() const { return FVertical; }
  void SetVertical(bool v) { FVertical = v; }
  TfrxCustomFill* Fill() const { return FFill.get(); }
  // Takes the fill kind of Value and copies it.
  void SetFill(TfrxCustomFill* Value) { frxAssignFill(FFill, Value); }
  TfrxFillType FillType() const { return frxFillTypeOf(FFill.get()); }
  // A new empty fill of the kind when the kind changes.
  void SetFillType(TfrxFillType Value) { frxSwitchFillType(FFill, Value); }
  TfrxFillGaps* FillGap() const { return FFillGap.get(); }
  void SetFillGap(TfrxFillGaps* Value) { FFillGap->Assign(Value); }
  TfrxFrame* Frame() const { return FFrame.get(); }
  void SetFrame(TfrxFrame* Value) { FFrame->Assign(Value); }

  // Builder bookkeeping.
  std::vector<TfrxBand*> FSubBands;
  TfrxBand* FHeader = nullptr;
  TfrxBand* FFooter = nullptr;
  TfrxBand* FGroup = nullptr;
  int32_t FLineN = 0;
  int32_t FLineThrough = 0;
  int32_t FOriginalObjectsCount = -1;
  bool FHasVBands = false;
  double FStretchedHeight = 0;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;
  bool OnDotMatrixPage() const;

  bool FAllowSplit = false;
  TfrxChild* FChild = nullptr;
  bool FKeepChild = false;
  UnicodeString FOnAfterCalcHeight;
  UnicodeString FOutlineText;
  bool FOverflow = false;
  bool FStartNewPage = false;
  bool FStretched = false;
  bool FPrintChildIfInvisible = false;
  bool FVertical = false;
  std::unique_ptr<TfrxCustomFill> FFill;
  TfrxMemoView* FFillMemo = nullptr;
  std::unique_ptr<TfrxFillGaps> FFillGap;
  std::unique_ptr<TfrxFrame> FFrame;
};

class TfrxDataBand : public TfrxBand {
 public:
  VEMORA_CLASS_INFO(TfrxDataBand)
  // The virtual dataset: a user dataset without owner counting RowCount rows.
  explicit TfrxDataBand(TComponent* AOwner);
  ~TfrxDataBand() override;
  UnicodeString GetDescription() const override;

  double ColumnGap() const { return FColumnGap; }
  void SetColumnGap(double v) { FColumnGap = v; }
  double ColumnWidth() const { return FColumnWidth; }
  void SetColumnWidth(double v) { FColumnWidth = v; }
  int32_t Columns() const { return FColumns; }
  void SetColumns(int32_t v) { FColumns = v; }
  int32_t CurColumn() const { return FCurColumn; }
  // Above Columns becomes 1; 1 resets MaxY; places the band's left at the column.
  void SetCurColumn(int32_t Value);
  TfrxDataSet* DataSet() const { return FDataSet; }
  void SetDataSet(TfrxDataSet* Value);
  UnicodeString DataSetName() const;
  void SetDataSetName(const UnicodeString& Value);
  const UnicodeString& Filter() const { return FFilter; }
  void SetFilter(const UnicodeString& v) { FFilter = v; }
  bool FooterAfterEach() const { return FFooterAfterEach; }
  void SetFooterAfterEach(bool v) { FFooterAfterEach = v; }
  bool KeepFooter() const { return FKeepFooter; }
  void SetKeepFooter(bool v) { FKeepFooter = v; }
  bool KeepHeader() const { return FKeepHeader; }
  void SetKeepHeader(bool v) { FKeepHeader = v; }
  bool KeepTogether() const { return FKeepTogether; }
  void SetKeepTogether(bool v) { FKeepTogether = v; }
  bool PrintIfDetailEmpty() const { return FPrintIfDetailEmpty; }
  void SetPrintIfDetailEmpty(bool v) { FPrintIfDetailEmpty = v; }
  int32_t RowCount() const { return FRowCount; }
  // Also the virtual dataset's row count.
  void SetRowCount(int32_t Value);
  const UnicodeString& OnMasterDetail() const { return FOnMasterDetail; }
  void SetOnMasterDetail(const UnicodeString& v) { FOnMasterDetail = v; }
  // The dataset of RowCount rows, made on first use (bands rebuilt for preview never need it).
  TfrxUserDataSet* VirtualDataSet() const;

  double FMaxY = 0;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

  double FColumnGap = 0;
  double FColumnWidth = 0;
  int32_t FColumns = 0;
  int32_t FCurColumn = 0;
  TfrxDataSet* FDataSet = nullptr;
  UnicodeString FDataSetName;
  UnicodeString FFilter;
  bool FFooterAfterEach = false;
  bool FKeepFooter = false;
  bool FKeepHeader = false;
  bool FKeepTogether = false;
  bool FPrintIfDetailEmpty = false;
  int32_t FRowCount = 0;
  UnicodeString FOnMasterDetail;
  mutable std::unique_ptr<TfrxUserDataSet> FVirtualDataSet;
};

#define VEMORA_BAND_CLASS(Name, Base)                      \
  class Name : public Base {                               \
   public:                                                 \
    VEMORA_CLASS_INFO(Name)                                \
    explicit Name(TComponent* AOwner) : Base(AOwner) {}    \
  };

VEMORA_BAND_CLASS(TfrxReportTitle, TfrxBand)
VEMORA_BAND_CLASS(TfrxReportSummary, TfrxBand)
VEMORA_BAND_CLASS(TfrxFooter, TfrxBand)
VEMORA_BAND_CLASS(TfrxMasterData, TfrxDataBand)
VEMORA_BAND_CLASS(TfrxDetailData, TfrxDataBand)
VEMORA_BAND_CLASS(TfrxSubdetailData, TfrxDataBand)
VEMORA_BAND_CLASS(TfrxDataBand4, TfrxDataBand)
VEMORA_BAND_CLASS(TfrxDataBand5, TfrxDataBand)
VEMORA_BAND_CLASS(TfrxDataBand6, TfrxDataBand)
VEMORA_BAND_CLASS(TfrxChild, TfrxBand)
VEMORA_BAND_CLASS(TfrxColumnHeader, TfrxBand)
VEMORA_BAND_CLASS(TfrxColumnFooter, TfrxBand)
// Never fitted or moved by the builder.
VEMORA_BAND_CLASS(TfrxNullBand, TfrxBand)

#undef VEMORA_BAND_CLASS

class TfrxPageHeader : public TfrxBand {
 public:
  VEMORA_CLASS_INFO(TfrxPageHeader)
  explicit TfrxPageHeader(TComponent* AOwner) : TfrxBand(AOwner) { FPrintOnFirstPage = true; }
  bool PrintOnFirstPage() const { return FPrintOnFirstPage; }
  void SetPrintOnFirstPage(bool v) { FPrintOnFirstPage = v; }

 private:
  bool FPrintOnFirstPage = false;
};

class TfrxPageFooter : public TfrxBand {
 public:
  VEMORA_CLASS_INFO(TfrxPageFooter)
  explicit TfrxPageFooter(TComponent* AOwner) : TfrxBand(AOwner) {
    FPrintOnFirstPage = true;
    FPrintOnLastPage = true;
  }
  bool PrintOnFirstPage() const { return FPrintOnFirstPage; }
  void SetPrintOnFirstPage(bool v) { FPrintOnFirstPage = v; }
  bool PrintOnLastPage() const { return FPrintOnLastPage; }
  void SetPrintOnLastPage(bool v) { FPrintOnLastPage = v; }

 private:
  bool FPrintOnFirstPage = false;
  bool FPrintOnLastPage = false;
};

class TfrxHeader : public TfrxBand {
 public:
  VEMORA_CLASS_INFO(TfrxHeader)
  explicit TfrxHeader(TComponent* AOwner) : TfrxBand(AOwner) {}
  bool ReprintOnNewPage() const { return FReprintOnNewPage; }
  void SetReprintOnNewPage(bool v) { FReprintOnNewPage = v; }

 private:
  bool FReprintOnNewPage = false;
};

class TfrxGroupHeader : public TfrxBand {
 public:
  VEMORA_CLASS_INFO(TfrxGroupHeader)
  explicit TfrxGroupHeader(TComponent* AOwner) : TfrxBand(AOwner) {}
  // The component's diff text, with DrillDown on followed by DrillName (unescaped).
  UnicodeString Diff(TfrxComponent* AComponent) override;

  const UnicodeString& Condition() const { return FCondition; }
  void SetCondition(const UnicodeString& v) { FCondition = v; }
  const UnicodeString& DrillName() const { return FDrillName; }
  void SetDrillName(const UnicodeString& v) { FDrillName = v; }
  bool DrillDown() const { return FDrillDown; }
  void SetDrillDown(bool v) { FDrillDown = v; }
  bool ExpandDrillDown() const { return FExpandDrillDown; }
  void SetExpandDrillDown(bool v) { FExpandDrillDown = v; }
  bool ShowFooterIfDrillDown() const { return FShowFooterIfDrillDown; }
  void SetShowFooterIfDrillDown(bool v) { FShowFooterIfDrillDown = v; }
  bool ShowChildIfDrillDown() const { return FShowChildIfDrillDown; }
  void SetShowChildIfDrillDown(bool v) { FShowChildIfDrillDown = v; }
  bool KeepTogether() const { return FKeepTogether; }
  void SetKeepTogether(bool v) { FKeepTogether = v; }
  bool ReprintOnNewPage() const { return FReprintOnNewPage; }
  void SetReprintOnNewPage(bool v) { FReprintOnNewPage = v; }
  bool ResetPageNumbers() const { return FResetPageNumbers; }
  void SetResetPageNumbers(bool v) { FResetPageNumbers = v; }

  // The group value last seen by the builder.
  Variant FLastValue;

 private:
  UnicodeString FCondition;
  UnicodeString FDrillName;
  bool FDrillDown = false;
  bool FExpandDrillDown = false;
  bool FShowFooterIfDrillDown = false;
  bool FShowChildIfDrillDown = false;
  bool FKeepTogether = false;
  bool FReprintOnNewPage = false;
  bool FResetPageNumbers = false;
};

class TfrxGroupFooter : public TfrxBand {
 public:
  VEMORA_CLASS_INFO(TfrxGroupFooter)
  explicit TfrxGroupFooter(TComponent* AOwner) : TfrxBand(AOwner) {}
  bool HideIfSingleDataRecord() const { return FHideIfSingleDataRecord; }
  void SetHideIfSingleDataRecord(bool v) { FHideIfSingleDataRecord = v; }

 private:
  bool FHideIfSingleDataRecord = false;
};

class TfrxOverlay : public TfrxBand {
 public:
  VEMORA_CLASS_INFO(TfrxOverlay)
  explicit TfrxOverlay(TComponent* AOwner) : TfrxBand(AOwner) {}
  bool PrintOnTop() const { return FPrintOnTop; }
  void SetPrintOnTop(bool v) { FPrintOnTop = v; }

 private:
  bool FPrintOnTop = false;
};

// The 18 band kinds in BandNumber order.
const std::vector<const TClassInfo*>& frxBandClasses();

// A view that embeds another report page; never stored in prepared pages.
class TfrxSubreport : public TfrxView {
 public:
  VEMORA_CLASS_INFO(TfrxSubreport)
  // Not preview-visible; all four frame lines; Tahoma 8; silver.
  explicit TfrxSubreport(TComponent* AOwner);
  // Clears its page's SubReport.
  ~TfrxSubreport() override;
  UnicodeString GetDescription() const override;
  // The view's background and frame, then the name in its font two pixels inside the top-left.
  void Draw(TCanvas* Canvas, double ScaleX, double ScaleY, double OffsetX, double OffsetY) override;

  TfrxReportPage* Page() const { return FPage; }
  // Also makes the page's SubReport point here.
  void SetPage(TfrxReportPage* Value);
  bool PrintOnParent() const { return FPrintOnParent; }
  void SetPrintOnParent(bool v) { FPrintOnParent = v; }

 private:
  friend class TfrxReportPage;
  TfrxReportPage* FPage = nullptr;
  bool FPrintOnParent = false;
};

}  // namespace vemora
