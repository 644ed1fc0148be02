#pragma once
// The page kinds of a report: the printable report page (paper, orientation and margins in
// millimetres, columns, bins, background, bands), the data page that holds the template's data
// components, and the dialog page with its window.

#include <memory>
#include <vector>

#include "platform/printers/PrinterDevice.h"
#include "platform/rtl/Classes.h"
#include "report/frxComponent.h"
#include "report/frxFrame.h"
#include "report/frxPicture.h"
#include "report/frxReportOptions.h"

namespace vemora {

class TfrxBand;
class TfrxDataSet;
class TfrxSubreport;
class TfrxPictureView;

// Pixels per millimetre.
constexpr double fr01cm = 3.77953;

class TfrxPage : public TfrxComponent {
 public:
  VEMORA_CLASS_INFO(TfrxPage)
  explicit TfrxPage(TComponent* AOwner) : TfrxComponent(AOwner) {}
  TfrxPage* AsPage() override { return this; }
  const TfrxPage* AsPage() const override { return this; }
};

class TfrxReportPage : public TfrxPage {
 public:
  VEMORA_CLASS_INFO(TfrxReportPage)
  // Base name "Page", transparent background, paper 9 (A4); margins 0.
  explicit TfrxReportPage(TComponent* AOwner);
  // Clears the Page of the subreport that embeds it.
  ~TfrxReportPage() override;
  UnicodeString GetDescription() const override;
  // Sizes the bands to the printable area.
  void AlignChildren() override;

  // Below 256: width and height from the paper table (swapped for landscape; unknown ids keep
  // them); then the pixel size.
  virtual void SetPaperSize(int32_t Value);
  // Rounded to 8 decimals; PaperSize becomes 256.
  virtual void SetPaperWidth(double Value);
  virtual void SetPaperHeight(double Value);
  // Margins 10 mm; paper and orientation of the current printer.
  virtual void SetDefaults();
  // No table lookup, no swap.
  void SetSizeAndDimensions(int32_t ASize, double AWidth, double AHeight);
  // Width and height in whole pixels from the paper size.
  void UpdateDimensions();
  // The first object of that band class (or a descendant) in object order.
  TfrxBand* FindBand(const TClassInfo& Band) const;
  bool IsSubReport() const { return FSubReport != nullptr; }
  // The background: the picture view (colour, picture, frame) sized to the printable area (or
  // to the picture when not stretched) and drawn inside the margins; nothing when hidden, or
  // when printing a background that is not printable.
  void Draw(TCanvas* Canvas, double ScaleX, double ScaleY, double OffsetX, double OffsetY);
  void ClearGuides();

  TPrinterOrientation Orientation() const { return FOrientation; }
  // Another value swaps the paper sides and turns the margins.
  void SetOrientation(TPrinterOrientation Value);
  double PaperWidth() const { return FPaperWidth; }
  double PaperHeight() const { return FPaperHeight; }
  int32_t PaperSize() const { return FPaperSize; }
  double LeftMargin() const { return FLeftMargin; }
  void SetLeftMargin(double v) { FLeftMargin = v; }
  double RightMargin() const { return FRightMargin; }
  void SetRightMargin(double v) { FRightMargin = v; }
  double TopMargin() const { return FTopMargin; }
  void SetTopMargin(double v) { FTopMargin = v; }
  double BottomMargin() const { return FBottomMargin; }
  void SetBottomMargin(double v) { FBottomMargin = v; }
  bool MirrorMargins() const { return FMirrorMargins; }
  void SetMirrorMargins(bool v) { FMirrorMargins = v; }
  int32_t Columns() const { return FColumns; }
  // Clears the positions; above 0 divides the printable width evenly.
  // Above kMaxPageColumns raises and keeps the columns as they were.
  void SetColumns(int32_t Value);
  static constexpr int32_t kMaxPageColumns = 1000;
  double ColumnWidth() const { return FColumnWidth; }
  void SetColumnWidth(double v) { FColumnWidth = v; }
  TStringList& ColumnPositions() { return FColumnPositions; }
  UnicodeString ColumnPositionsText() const { return FColumnPositions.Text(); }
  void SetColumnPositionsText(const UnicodeString& v) { FColumnPositions.SetText(v); }
  int32_t Bin() const { return FBin; }
  void SetBin(int32_t v) { FBin = v; }
  int32_t BinOtherPages() const { return FBinOtherPages; }
  void SetBinOtherPages(int32_t v) { FBinOtherPages = v; }
  bool BackPictureVisible() const { return FBackPictureVisible; }
  void SetBackPictureVisible(bool v) { FBackPictureVisible = v; }
  bool BackPicturePrintable() const { return FBackPicturePrintable; }
  void SetBackPicturePrintable(bool v) { FBackPicturePrintable = v; }
  bool BackPictureStretched() const { return FBackPictureStretched; }
  void SetBackPictureStretched(bool v) { FBackPictureStretched = v; }
  int32_t PageCount() const { return FPageCount; }
  // Values of 0 or less are ignored.
  void SetPageCount(int32_t Value);
  // Colour, frame and picture of the background picture view.
  int32_t Color() const;
  void SetColor(int32_t v);
  TfrxFrame* Frame() const;
  void SetFrame(TfrxFrame* v);
  TfrxPicture* BackPicture() const;
  void SetBackPicture(TfrxPicture* v);
  TfrxPictureView* BackPictureView() const { return FBackPicture.get(); }
  TfrxDataSet* DataSet() const { return FDataSet; }
  void SetDataSet(TfrxDataSet* Value);
  UnicodeString DataSetName() const;
  void SetDataSetName(const UnicodeString& Value);
  TfrxDuplexMode Duplex() const { return FDuplex; }
  void SetDuplex(TfrxDuplexMode v) { FDuplex = v; }
  bool EndlessHeight() const { return FEndlessHeight; }
  void SetEndlessHeight(bool v) { FEndlessHeight = v; }
  bool EndlessWidth() const { return FEndlessWidth; }
  void SetEndlessWidth(bool v) { FEndlessWidth = v; }
  bool LargeDesignHeight() const { return FLargeDesignHeight; }
  void SetLargeDesignHeight(bool v) { FLargeDesignHeight = v; }
  const UnicodeString& OutlineText() const { return FOutlineText; }
  void SetOutlineText(const UnicodeString& v) { FOutlineText = v; }
  bool PrintIfEmpty() const { return FPrintIfEmpty; }
  void SetPrintIfEmpty(bool v) { FPrintIfEmpty = v; }
  bool PrintOnPreviousPage() const { return FPrintOnPreviousPage; }
  void SetPrintOnPreviousPage(bool v) { FPrintOnPreviousPage = v; }
  bool ShowTitleOnPreviousPage() const { return FShowTitleOnPreviousPage; }
  void SetShowTitleOnPreviousPage(bool v) { FShowTitleOnPreviousPage = v; }
  bool ResetPageNumbers() const { return FResetPageNumbers; }
  void SetResetPageNumbers(bool v) { FResetPageNumbers = v; }
  bool TitleBeforeHeader() const { return FTitleBeforeHeader; }
  void SetTitleBeforeHeader(bool v) { FTitleBeforeHeader = v; }
  TStringList& HGuides() { return FHGuides; }
  UnicodeString HGuidesText() const { return FHGuides.Text(); }
  void SetHGuidesText(const UnicodeString& v) { FHGuides.SetText(v); }
  TStringList& VGuides() { return FVGuides; }
  UnicodeString VGuidesText() const { return FVGuides.Text(); }
  void SetVGuidesText(const UnicodeString& v) { FVGuides.SetText(v); }
  const UnicodeString& OnAfterPrint() const { return FOnAfterPrint; }
  void SetOnAfterPrint(const UnicodeString& v) { FOnAfterPrint = v; }
  const UnicodeString& OnBeforePrint() const { return FOnBeforePrint; }
  void SetOnBeforePrint(const UnicodeString& v) { FOnBeforePrint = v; }
  const UnicodeString& OnManualBuild() const { return FOnManualBuild; }
  void SetOnManualBuild(const UnicodeString& v) { FOnManualBuild = v; }
  TfrxSubreport* SubReport() const { return FSubReport; }

  // Builder bookkeeping: horizontal and vertical bands in print order.
  std::vector<TfrxBand*> FSubBands;
  std::vector<TfrxBand*> FVSubBands;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  friend class TfrxSubreport;
  int32_t FBin = 7;
  int32_t FBinOtherPages = 7;
  double FBottomMargin = 0;
  int32_t FColumns = 0;
  double FColumnWidth = 0;
  TStringList FColumnPositions;
  TfrxDataSet* FDataSet = nullptr;
  TfrxDuplexMode FDuplex = dmNone;
  bool FEndlessHeight = false;
  bool FEndlessWidth = false;
  TStringList FHGuides;
  bool FLargeDesignHeight = false;
  double FLeftMargin = 0;
  bool FMirrorMargins = false;
  TPrinterOrientation FOrientation = poPortrait;
  UnicodeString FOutlineText;
  bool FPrintIfEmpty = true;
  bool FPrintOnPreviousPage = false;
  bool FResetPageNumbers = false;
  double FRightMargin = 0;
  TfrxSubreport* FSubReport = nullptr;
  bool FTitleBeforeHeader = true;
  double FTopMargin = 0;
  TStringList FVGuides;
  UnicodeString FOnAfterPrint, FOnBeforePrint, FOnManualBuild;
  UnicodeString FDataSetName;
  bool FBackPictureVisible = true;
  bool FBackPicturePrintable = true;
  bool FBackPictureStretched = true;
  int32_t FPageCount = 1;
  bool FShowTitleOnPreviousPage = true;
  double FPaperHeight = 0;
  int32_t FPaperSize = 0;
  double FPaperWidth = 0;
  std::unique_ptr<TfrxPictureView> FBackPicture;
};

class TfrxDataPage : public TfrxPage {
 public:
  VEMORA_CLASS_INFO(TfrxDataPage)
  // 1000 x 1000 pixels.
  explicit TfrxDataPage(TComponent* AOwner);
  UnicodeString GetDescription() const override;
};

// The window kinds of a dialog page, by ordinal (the names are the forms layer's): border style
// bsNone .. bsSizeToolWin, position poDesigned .. poOwnerFormCenter, state wsNormal .. wsMaximized.
extern const TEnumNames frxFormBorderStyleNames;
extern const TEnumNames frxFormPositionNames;
extern const TEnumNames frxWindowStateNames;

class TfrxDialogForm;

// A dialog page: a window with dialog controls that the report shows modally before it builds
// its pages. The page owns the window and keeps its position, size, caption, colour and font in
// step with its own properties; the window's events run the page's script handlers.
class TfrxDialogPage : public TfrxPage {
 public:
  VEMORA_CLASS_INFO(TfrxDialogPage)
  // Tahoma 8, sizeable, screen centre, normal, button-face colour, no client size; the window
  // is thread-safe (built without its stored form) when the report's engine options say so.
  explicit TfrxDialogPage(TComponent* AOwner);
  // The page's objects first, then the window.
  ~TfrxDialogPage() override;
  UnicodeString GetDescription() const override;

  // The base behaviour, then the window's position or outer size, rounded. While the page is
  // read from a template an outer size does not reach the window once a client size was read.
  void SetLeft(double Value) override;
  void SetTop(double Value) override;
  void SetWidth(double Value) override;
  void SetHeight(double Value) override;
  // The base behaviour, then the window's font becomes the page's.
  void FontChanged(TFont* Sender) override;

  // Hides the window, gives it the page's position kind and window state and connects its
  // events to the page's script handlers.
  void Initialize();
  // Shows the window modally (Initialize, border style, normal form style; afterwards the form
  // style is stay-on-top, also when showing fails) and returns its modal result (mrOk,
  // mrCancel ...). What the report's run calls for each dialog page.
  int ShowModal();
  // Whether the window holds controls (a page without any is not shown by a report run).
  bool HasControls() const;

  TfrxDialogForm* DialogForm() const { return FForm.get(); }
  int32_t BorderStyle() const { return FBorderStyle; }
  // Stored only; the window takes it when shown.
  void SetBorderStyle(int32_t v) { FBorderStyle = v; }
  const UnicodeString& Caption() const { return FCaption; }
  void SetCaption(const UnicodeString& v);
  int32_t Color() const { return FColor; }
  void SetColor(int32_t v);
  // Read: the window's client size. Write: the window's client size (rounded) and the stored
  // value; the page's outer size follows the window's.
  double ClientWidth() const;
  void SetClientWidth(double v);
  double ClientHeight() const;
  void SetClientHeight(double v);
  int32_t Position() const { return FPosition; }
  void SetPosition(int32_t v) { FPosition = v; }
  int32_t WindowState() const { return FWindowState; }
  void SetWindowState(int32_t v) { FWindowState = v; }
  // The window's modal result; a result other than mrNone ends a modal display.
  int32_t ModalResult() const;
  void SetModalResult(int32_t v);

  const UnicodeString& OnActivate() const { return FOnActivate; }
  void SetOnActivate(const UnicodeString& v) { FOnActivate = v; }
  const UnicodeString& OnClick() const { return FOnClick; }
  void SetOnClick(const UnicodeString& v) { FOnClick = v; }
  const UnicodeString& OnCloseQuery() const { return FOnCloseQuery; }
  void SetOnCloseQuery(const UnicodeString& v) { FOnCloseQuery = v; }
  const UnicodeString& OnDeactivate() const { return FOnDeactivate; }
  void SetOnDeactivate(const UnicodeString& v) { FOnDeactivate = v; }
  const UnicodeString& OnHide() const { return FOnHide; }
  void SetOnHide(const UnicodeString& v) { FOnHide = v; }
  const UnicodeString& OnKeyDown() const { return FOnKeyDown; }
  void SetOnKeyDown(const UnicodeString& v) { FOnKeyDown = v; }
  const UnicodeString& OnKeyPress() const { return FOnKeyPress; }
  void SetOnKeyPress(const UnicodeString& v) { FOnKeyPress = v; }
  const UnicodeString& OnKeyUp() const { return FOnKeyUp; }
  void SetOnKeyUp(const UnicodeString& v) { FOnKeyUp = v; }
  const UnicodeString& OnShow() const { return FOnShow; }
  void SetOnShow(const UnicodeString& v) { FOnShow = v; }
  const UnicodeString& OnResize() const { return FOnResize; }
  void SetOnResize(const UnicodeString& v) { FOnResize = v; }

 private:
  // Left, Top, Width and Height from the window, stored without going back to it.
  void TakeWindowBounds();

  int32_t FBorderStyle = 2;  // bsSizeable
  UnicodeString FCaption;
  int32_t FColor;
  std::unique_ptr<TfrxDialogForm> FForm;
  double FClientWidth = 0;
  double FClientHeight = 0;
  int32_t FPosition = 4;  // poScreenCenter
  int32_t FWindowState = 0;  // wsNormal
  UnicodeString FOnActivate, FOnClick, FOnCloseQuery, FOnDeactivate, FOnHide, FOnKeyDown, FOnKeyPress, FOnKeyUp,
      FOnShow, FOnResize;
};

}  // namespace vemora
