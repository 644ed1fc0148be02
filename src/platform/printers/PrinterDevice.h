#pragma once
// Installed printers, reached the way the report's printer layer expects a print spooler to
// work: enumerate printers and the default one, open a printer, read the driver's settings
// (a DEVMODE-like record), create an information or printing context for given settings,
// read its capabilities (resolution, paper and printable area in dots), and run documents
// page by page. The real system goes through Qt PrintSupport (CUPS); tests put a system of
// their own in its place.

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/PainterCanvas.h"
#include "platform/printers/PaperTable.h"
#include "platform/rtl/UnicodeString.h"

namespace vemora {

enum TPrinterOrientation { poPortrait, poLandscape };

// Field bits of TDevMode::Fields.
enum : uint32_t {
  DM_ORIENTATION = 0x0001, DM_PAPERSIZE = 0x0002, DM_PAPERLENGTH = 0x0004, DM_PAPERWIDTH = 0x0008,
  DM_COPIES = 0x0100, DM_DEFAULTSOURCE = 0x0200, DM_DUPLEX = 0x1000, DM_COLLATE = 0x8000,
};
// Paper code of a custom size; bin code of the default bin; duplex codes.
enum : int16_t { DMPAPER_USER = 256, DMBIN_AUTO = 7, DMDUP_SIMPLEX = 1, DMDUP_VERTICAL = 2, DMDUP_HORIZONTAL = 3 };

// Driver settings of one printer.
struct TDevMode {
  uint32_t Fields = 0;
  int16_t Orientation = 1;   // 1 portrait, 2 landscape
  int16_t PaperSize = 9;     // paper code, DMPAPER_USER for PaperLength x PaperWidth
  int16_t PaperLength = 0;   // tenths of a millimetre
  int16_t PaperWidth = 0;    // tenths of a millimetre
  int16_t Copies = 1;
  int16_t DefaultSource = DMBIN_AUTO;
  int16_t Duplex = DMDUP_SIMPLEX;
  int16_t Collate = 0;
};

// Capabilities of a context, in device units.
struct TDeviceCaps {
  int LogPixelsX = 0;
  int LogPixelsY = 0;
  int PhysicalWidth = 0;     // whole paper
  int PhysicalHeight = 0;
  int PhysicalOffsetX = 0;   // printable area's corner from the paper's corner
  int PhysicalOffsetY = 0;
  int HorzRes = 0;           // printable area
  int VertRes = 0;
};

// A paper or bin the driver offers: its code and name.
struct TPrinterChoice {
  int16_t Code = 0;
  UnicodeString Name;
};

// What a printer really offers, as its queue describes it: papers with their sizes, input trays
// and two-sided printing, each with the driver's default. Codes are those of TDevMode
// (DMPAPER_USER for a paper without a standard code; DMBIN_AUTO for the automatic tray).
struct TPrinterMedia {
  int16_t Code = DMPAPER_USER;
  UnicodeString Name;
  int16_t Width = 0;    // tenths of a millimetre, portrait
  int16_t Length = 0;
  std::string Keyword;  // the queue's own name of the paper
};
struct TPrinterTray {
  int16_t Code = DMBIN_AUTO;
  UnicodeString Name;
  std::string Keyword;
};
struct TPrinterOptions {
  std::vector<TPrinterMedia> Media;
  std::vector<TPrinterTray> Trays;         // empty when the printer has none to choose from
  std::vector<int16_t> Duplex;             // DMDUP_* codes offered; simplex always first
  int DefaultMedia = -1;                   // index into Media, -1 when unknown
  int16_t DefaultTray = DMBIN_AUTO;
  int16_t DefaultDuplex = DMDUP_SIMPLEX;
};

class TPrinterDevice {
 public:
  virtual ~TPrinterDevice() = default;
  virtual UnicodeString Name() const = 0;
  // The driver's current settings; false when the printer has none.
  virtual bool GetDevMode(TDevMode& mode) = 0;
  // Papers and bins in the driver's order (at most 512 and 256).
  virtual std::vector<TPrinterChoice> Papers() = 0;
  virtual std::vector<TPrinterChoice> Bins() = 0;
  // A context for the settings: for printing (while a document is to be opened) or for
  // information only. False when the settings cannot be used.
  virtual bool CreateContext(const TDevMode& mode, bool forPrinting) = 0;
  virtual void DeleteContext() = 0;
  virtual bool HasContext() const = 0;
  // New settings for the context (between pages they apply from the next page).
  virtual bool ResetContext(const TDevMode& mode) = 0;
  virtual TDeviceCaps DeviceCaps() = 0;
  // Documents. An empty outputFile sends the job to the printer; otherwise it is written to
  // that file (PDF).
  virtual bool StartDoc(const UnicodeString& title, const UnicodeString& outputFile) = 0;
  virtual bool StartPage() = 0;
  virtual bool EndPage() = 0;
  virtual bool EndDoc() = 0;
  virtual bool AbortDoc() = 0;
  // Raw jobs: bytes passed to the printer as they are.
  virtual bool StartRawDoc(const UnicodeString& title) = 0;
  virtual bool WriteRaw(const std::string& bytes) = 0;
  virtual bool EndRawDoc() = 0;
  // The printer's own settings dialog on mode; a result above 0 means the user accepted.
  virtual int PropertiesDialog(TDevMode& mode) = 0;
  // The papers, trays and duplex modes the printer offers (the properties dialog shows them).
  virtual TPrinterOptions Options() {
    TPrinterOptions o;
    for (const TPrinterChoice& p : Papers()) o.Media.push_back({p.Code, p.Name, 0, 0, {}});
    for (const TPrinterChoice& b : Bins()) o.Trays.push_back({b.Code, b.Name, {}});
    o.Duplex = {DMDUP_SIMPLEX};
    return o;
  }
  // The size of a paper code, portrait, in tenths of a millimetre, as this printer means it: its
  // own codes (from 257 on) included. False, outputs untouched, for a code it does not know.
  virtual bool PaperDimensions(int16_t Code, int16_t& Width, int16_t& Length) {
    double w = 0, h = 0;
    if (!frxPaperIdToSizeMM(Code, w, h)) return false;
    Width = static_cast<int16_t>(std::lround(w * 10));
    Length = static_cast<int16_t>(std::lround(h * 10));
    return true;
  }
  // Where pages are drawn while a document is open.
  virtual TPainterCanvas& Canvas() = 0;
  // Makes page drawing go to canvas instead of the device's own (the printer canvas of the
  // report layer); null returns to the device's own.
  virtual void BindCanvas(TPainterCanvas* canvas) = 0;
};

class TPrinterSystem {
 public:
  virtual ~TPrinterSystem() = default;
  // Names of the printers the user can print to (local and connected), in the spooler's order.
  virtual std::vector<UnicodeString> PrinterNames() = 0;
  // Empty when there is no default printer.
  virtual UnicodeString DefaultPrinterName() = 0;
  // Null when the printer cannot be opened.
  virtual std::unique_ptr<TPrinterDevice> OpenPrinter(const UnicodeString& name) = 0;
};

// The properties dialog of a printer, installed by the user interface: edits mode with the
// choices the device offers; above 0 when the user accepted. Without one the dialog answers 0.
using TPrinterPropertiesDialog = std::function<int(TPrinterDevice& device, TDevMode& mode)>;
void SetPrinterPropertiesDialog(TPrinterPropertiesDialog dialog);
// Runs the installed properties dialog.
int RunPrinterPropertiesDialog(TPrinterDevice& device, TDevMode& mode);

// The printer system in use: the CUPS one through Qt unless a test put another in place.
TPrinterSystem& PrinterSystem();
// Puts system in place (not owned); null restores the real one.
void SetPrinterSystem(TPrinterSystem* system);

}  // namespace vemora
