#pragma once
// The report's printer layer: one abstract printer with two kinds, an installed printer
// driven through the platform's printer devices and a virtual printer that stands in for all
// printers when none is installed; the process-wide printer list with the selected printer;
// and the fixed table of paper codes with their sizes.
//
// Sizes and margins are millimetres; the paper table holds tenths of a millimetre. Paper code
// 256 is a custom size everywhere (it is not in the table); bin code 7 is the default bin.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/PainterCanvas.h"
#include "platform/printers/PrinterDevice.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/UnicodeString.h"
#include "platform/printers/PaperTable.h"
#include "report/frxReportOptions.h"

namespace vemora {

class TfrxCustomPrinter;


// The drawing surface of a printer: the platform canvas over the printer's page, so views
// draw on paper as they draw on screen. Its resolution is the printer's; whenever its font
// changes, the font keeps its point size at the printer's vertical resolution.
class TfrxPrinterCanvas : public TPainterCanvas {
 public:
  explicit TfrxPrinterCanvas(TfrxCustomPrinter* APrinter) : FPrinter(APrinter) {}
  TfrxCustomPrinter* Printer() const { return FPrinter; }
  bool IsPrinterCanvas() const override { return true; }
  // Takes the printer's current resolution (after the device changed).
  void Refresh();

 protected:
  void DoFontChanged() override { MatchFontResolution(); }

 private:
  void MatchFontResolution();
  TfrxCustomPrinter* FPrinter;
};

class TfrxCustomPrinter {
 public:
  struct TDPI {
    int32_t X = 0;
    int32_t Y = 0;
  };

  // Stores name and port; the bin list starts with "prDefault" (7), the paper list with
  // "prCustom" (256).
  TfrxCustomPrinter(const UnicodeString& AName, const UnicodeString& APort);
  TfrxCustomPrinter(const TfrxCustomPrinter&) = delete;
  TfrxCustomPrinter& operator=(const TfrxCustomPrinter&) = delete;
  virtual ~TfrxCustomPrinter();

  virtual void Init() = 0;
  virtual void Abort() = 0;
  virtual void BeginDoc() = 0;
  virtual void BeginPage() = 0;
  virtual void BeginRAWDoc() = 0;
  virtual void EndDoc() = 0;
  virtual void EndPage() = 0;
  virtual void EndRAWDoc() = 0;
  virtual void WriteRAWDoc(const std::string& buf) = 0;
  // Page size for layout and preview.
  virtual void SetViewParams(int32_t APaperSize, double APaperWidth, double APaperHeight,
                             TPrinterOrientation AOrientation) = 0;
  // Device setup for the pages that follow. ADuplex counts TfrxDuplexMode.
  virtual void SetPrintParams(int32_t APaperSize, double APaperWidth, double APaperHeight,
                              TPrinterOrientation AOrientation, int32_t ABin, int32_t ADuplex,
                              int32_t ACopies) = 0;
  virtual void PropertiesDlg() = 0;

  // Position of the first bin / paper with the code, -1 when none.
  int BinIndex(int32_t ABin) const;
  int PaperIndex(int32_t APaper) const;
  // Code of the first bin / paper whose name equals the text (letter case ignored); the code
  // of item 0 (7, 256) when no item has it.
  int32_t BinNameToNumber(const UnicodeString& ABin) const;
  int32_t PaperNameToNumber(const UnicodeString& APaper) const;

  int32_t Bin() const { return FBin; }
  void SetBin(int32_t v) { FBin = v; }
  int32_t Duplex() const { return FDuplex; }
  // Names with their codes (the item's code through BinIndex/PaperIndex or ItemCode).
  const TStringList& Bins() const { return FBins; }
  const TStringList& Papers() const { return FPapers; }
  TfrxPrinterCanvas& Canvas() { return *FCanvas; }
  TPrinterOrientation DefOrientation() const { return FDefOrientation; }
  int32_t DefPaper() const { return FDefPaper; }
  double DefPaperHeight() const { return FDefPaperHeight; }
  double DefPaperWidth() const { return FDefPaperWidth; }
  int32_t DefBin() const { return FDefBin; }
  int32_t DefDuplex() const { return FDefDuplex; }
  TDPI DPI() const { return FDPI; }
  const UnicodeString& FileName() const { return FFileName; }
  void SetFileName(const UnicodeString& v) { FFileName = v; }
  uintptr_t Handle() const { return FHandle; }
  bool Initialized() const { return FInitialized; }
  const UnicodeString& Name() const { return FName; }
  int32_t Paper() const { return FPaper; }
  double PaperHeight() const { return FPaperHeight; }
  double PaperWidth() const { return FPaperWidth; }
  double LeftMargin() const { return FLeftMargin; }
  double TopMargin() const { return FTopMargin; }
  double RightMargin() const { return FRightMargin; }
  double BottomMargin() const { return FBottomMargin; }
  TPrinterOrientation Orientation() const { return FOrientation; }
  const UnicodeString& Port() const { return FPort; }
  const UnicodeString& Title() const { return FTitle; }
  void SetTitle(const UnicodeString& v) { FTitle = v; }

  // The code carried by item index of a paper or bin list.
  static int32_t ItemCode(const TStrings& list, int index);

 protected:
  static void AddItem(TStringList& list, const UnicodeString& name, int32_t code);

  int32_t FBin = -1;
  int32_t FDuplex = -1;
  TStringList FBins;
  std::unique_ptr<TfrxPrinterCanvas> FCanvas;
  TPrinterOrientation FDefOrientation = poPortrait;
  int32_t FDefPaper = 0;
  double FDefPaperHeight = 0;
  double FDefPaperWidth = 0;
  int32_t FDefDuplex = 0;
  int32_t FDefBin = 0;
  TDPI FDPI;
  UnicodeString FFileName;
  uintptr_t FHandle = 0;
  bool FInitialized = false;
  UnicodeString FName;
  int32_t FPaper = 0;
  TStringList FPapers;
  double FPaperHeight = 0;
  double FPaperWidth = 0;
  double FLeftMargin = 0;
  double FTopMargin = 0;
  double FRightMargin = 0;
  double FBottomMargin = 0;
  TPrinterOrientation FOrientation = poPortrait;
  UnicodeString FPort;
  bool FPrinting = false;
  UnicodeString FTitle;
};

// An installed printer, driven through a platform printer device and its driver settings.
class TfrxPrinter : public TfrxCustomPrinter {
 public:
  using TfrxCustomPrinter::TfrxCustomPrinter;
  ~TfrxPrinter() override;

  void Init() override;
  void Abort() override;
  void BeginDoc() override;
  void BeginPage() override;
  void BeginRAWDoc() override;
  void EndDoc() override;
  void EndPage() override;
  void EndRAWDoc() override;
  void WriteRAWDoc(const std::string& buf) override;
  void SetViewParams(int32_t APaperSize, double APaperWidth, double APaperHeight,
                     TPrinterOrientation AOrientation) override;
  void SetPrintParams(int32_t APaperSize, double APaperWidth, double APaperHeight,
                      TPrinterOrientation AOrientation, int32_t ABin, int32_t ADuplex,
                      int32_t ACopies) override;
  void PropertiesDlg() override;

  // The driver settings in use (null while the printer has none); for tests and diagnostics.
  const TDevMode* Mode() const { return FMode; }

 private:
  bool UpdateDeviceCaps();
  void RecreateDC();
  void EnsureDC();
  void ReleaseDevice();

  std::unique_ptr<TPrinterDevice> FDevice;  // the open printer (FHandle)
  std::unique_ptr<TDevMode> FDeviceMode;
  TDevMode* FMode = nullptr;
  UnicodeString FDriver;  // always empty: the device is found by the printer's name
};

// Fixed properties: 600 dpi, paper 9 portrait (210 x 297 mm), every paper of the table.
class TfrxVirtualPrinter : public TfrxCustomPrinter {
 public:
  using TfrxCustomPrinter::TfrxCustomPrinter;

  void Init() override;
  void Abort() override {}
  void BeginDoc() override {}
  void BeginPage() override {}
  void BeginRAWDoc() override {}
  void EndDoc() override {}
  void EndPage() override {}
  void EndRAWDoc() override {}
  void WriteRAWDoc(const std::string&) override {}
  void SetViewParams(int32_t APaperSize, double APaperWidth, double APaperHeight,
                     TPrinterOrientation AOrientation) override;
  void SetPrintParams(int32_t APaperSize, double APaperWidth, double APaperHeight,
                      TPrinterOrientation AOrientation, int32_t ABin, int32_t ADuplex,
                      int32_t ACopies) override;
  void PropertiesDlg() override {}
};

// The installed printers (enumerated once, when the list is created) in name order, or the
// virtual printer alone when there is none; with the selected printer.
class TfrxPrinters {
 public:
  TfrxPrinters();
  TfrxPrinters(const TfrxPrinters&) = delete;
  TfrxPrinters& operator=(const TfrxPrinters&) = delete;
  ~TfrxPrinters();

  void Clear();
  void FillPrinters();
  // Position of the first printer with that name (letter case ignored), -1 when none.
  int IndexOf(const UnicodeString& AName) const;
  // Null for a negative index.
  TfrxCustomPrinter* GetItem(int Index) const;
  TfrxCustomPrinter* Items(int Index) const { return GetItem(Index); }
  int Count() const { return static_cast<int>(FPrinterList.size()); }
  // The selected printer, null when none is selected.
  TfrxCustomPrinter* Printer() const { return GetItem(FPrinterIndex); }
  TfrxCustomPrinter* GetPrinter() const { return Printer(); }
  int PrinterIndex() const { return FPrinterIndex; }
  // Selects a printer and initialises it; -1 selects the default printer (none when the
  // default printer is not in the list).
  void SetPrinterIndex(int Value);
  const TStringList& Printers() const { return FPrinters; }
  bool HasPhysicalPrinters() const { return FHasPhysicalPrinters; }

 private:
  UnicodeString DefaultPrinterName() const;

  bool FHasPhysicalPrinters = false;
  TStringList FPrinters;
  int FPrinterIndex = -1;
  std::vector<std::unique_ptr<TfrxCustomPrinter>> FPrinterList;
};

// The process-wide printer list, created on the first call.
TfrxPrinters& frxPrinterList();

class TfrxReport;

// The print dialog of the user interface, installed by the layer that owns it: shows the dialog
// for AReport (whose print options it reads and, on OK, writes) with the duplex choice in and
// out; true when it closed with OK. Printing without an installed dialog prints with the
// options as they are.
using TfrxPrintDialogHook = std::function<bool(TfrxReport* AReport, TfrxDuplexMode& ADuplexMode)>;
TfrxPrintDialogHook& frxPrintDialogHook();

}  // namespace vemora
