/*
 * Enumerates the printers, selects one, and runs its page setup and print jobs. Selecting a
 * printer calls Init, which opens the device and fills in its papers, bins, resolution and
 * defaults; until then those lists hold just their first item. After that, SetViewParams serves
 * layout and SetPrintParams serves printing, and a job runs from BeginDoc through pages to EndDoc.
 * For an installed printer the driver settings behind FMode are the shared state: the setup calls
 * edit them, the device context is made from them, and a null FMode turns the calls into no-ops.
 * The virtual printer answers with fixed figures instead.
 */
#include "engine/frxPrinter.h"

#include <algorithm>

#include "platform/rtl/Math.h"
#include "report/Resources.h"
#include "report/Utils.h"

namespace vemora {


namespace {

constexpr char16_t kPrinterNotValid[] = u"Printer selected is not valid";
constexpr char16_t kDefaultTitle[] = u"Daze Zizedi Document";


// Folds a to z, the Cyrillic range 0x430 to 0x44F (0x430 becomes 0x410), and 0x451, which lies
// outside that range. Other letters, such as accented Latin ones, stay as they are and so still
// differ by case.
char16_t FoldCase(char16_t c) {
  if (c >= u'a' && c <= u'z') return static_cast<char16_t>(c - 32);
  if (c >= 0x430 && c <= 0x44F) return static_cast<char16_t>(c - 32);
  if (c == 0x451) return 0x401;
  return c;
}

// When one name is the beginning of the other, the shorter sorts first: "HP" comes before "hp 2".
int CompareIgnoringCase(const UnicodeString& a, const UnicodeString& b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const char16_t x = FoldCase(a[i]), y = FoldCase(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// Leading and trailing blanks and control characters removed.
UnicodeString TrimName(const UnicodeString& s) {
  size_t b = 0, e = s.size();
  while (b < e && s[b] <= u' ') ++b;
  while (e > b && s[e - 1] <= u' ') --e;
  // A string of blanks leaves b equal to e and gives an empty name.
  return s.substr(b, e - b);
}

// A length in device dots as whole millimetres (halves to even).
double ToMM(int value, int dpi) { return static_cast<double>(Round(value / static_cast<double>(dpi) * 25.4)); }

// 210 mm becomes 2100. The 16-bit result holds lengths up to 3276.7 mm.
int16_t TenthsMM(double mm) { return static_cast<int16_t>(Round(mm * 10)); }

}  // namespace


// ---- TfrxPrinterCanvas

void TfrxPrinterCanvas::MatchFontResolution() {
  // Runs on each font change, so the resolution is written just when it differs. Before Init the
  // printer's DPI is 0 and the font is left alone.
  if (FPrinter == nullptr) return;
  const int32_t dpi = FPrinter->DPI().Y;
  if (dpi > 0 && Font().PixelsPerInch() != dpi) Font().SetPixelsPerInch(dpi);
}

void TfrxPrinterCanvas::Refresh() {
  if (FPrinter == nullptr) return;
  const TfrxCustomPrinter::TDPI dpi = FPrinter->DPI();
  if (dpi.X > 0 && dpi.Y > 0) SetPixelsPerInch(dpi.X, dpi.Y);
  MatchFontResolution();
}

// ---- TfrxCustomPrinter

TfrxCustomPrinter::TfrxCustomPrinter(const UnicodeString& AName, const UnicodeString& APort)
    : FName(AName), FPort(APort) {
  // These two must be added first: the name lookups fall back to item 0 when a name is unknown.
  AddItem(FBins, frxResources().Get(u"prDefault"), DMBIN_AUTO);
  AddItem(FPapers, frxResources().Get(u"prCustom"), DMPAPER_USER);
  FCanvas = std::make_unique<TfrxPrinterCanvas>(this);
}

TfrxCustomPrinter::~TfrxCustomPrinter() = default;

void TfrxCustomPrinter::AddItem(TStringList& list, const UnicodeString& name, int32_t code) {
  // The code itself is stored in the object slot as a number. It is not a pointer, so it must not
  // be dereferenced or freed.
  list.AddObject(name, reinterpret_cast<void*>(static_cast<intptr_t>(code)));
}

int32_t TfrxCustomPrinter::ItemCode(const TStrings& list, int index) {
  return static_cast<int32_t>(reinterpret_cast<intptr_t>(list.Objects(index)));
}

int TfrxCustomPrinter::BinIndex(int32_t ABin) const {
  for (int i = 0; i < FBins.Count(); ++i)
    if (ItemCode(FBins, i) == ABin) return i;
  return -1;
}

// The setup calls of TfrxPrinter take -1 as a paper this printer does not offer and switch to a
// custom size.
int TfrxCustomPrinter::PaperIndex(int32_t APaper) const {
  for (int i = 0; i < FPapers.Count(); ++i)
    if (ItemCode(FPapers, i) == APaper) return i;
  return -1;
}

int32_t TfrxCustomPrinter::BinNameToNumber(const UnicodeString& ABin) const {
  const int i = FBins.IndexOf(ABin);
  return ItemCode(FBins, i < 0 ? 0 : i);
}

int32_t TfrxCustomPrinter::PaperNameToNumber(const UnicodeString& APaper) const {
  const int i = FPapers.IndexOf(APaper);
  return ItemCode(FPapers, i < 0 ? 0 : i);
}

// ---- TfrxPrinter

TfrxPrinter::~TfrxPrinter() { ReleaseDevice(); }

// Does its work once. A failure on the way leaves FInitialized false, so selecting the printer
// again makes a new attempt.
void TfrxPrinter::Init() {
  if (FInitialized) return;
  FDevice = PrinterSystem().OpenPrinter(FName);
  if (!FDevice) return;
  FHandle = reinterpret_cast<uintptr_t>(FDevice.get());
  TDevMode mode;
  if (!FDevice->GetDevMode(mode)) {
    ReleaseDevice();
    return;
  }
  FDeviceMode = std::make_unique<TDevMode>(mode);
  // FMode points into FDeviceMode, so the two are set here and cleared in ReleaseDevice together.
  FMode = FDeviceMode.get();
  FDevice->BindCanvas(FCanvas.get());
  RecreateDC();
  if (!UpdateDeviceCaps()) {
    ReleaseDevice();
    return;
  }
  // The driver's own settings are recorded before a setup call changes them; SetPrintParams and
  // EndDoc fall back to the recorded bin and duplex.
  FDefPaper = FMode->PaperSize;
  FDefBin = FMode->DefaultSource;
  FDefDuplex = FMode->Duplex;
  FPaper = FDefPaper;
  FDefPaperWidth = FPaperWidth;
  FDefPaperHeight = FPaperHeight;
  FDefOrientation = FMode->Orientation == 1 ? poPortrait : poLandscape;
  FOrientation = FDefOrientation;
  // The custom paper and the default bin are skipped because the constructor has already put them
  // at item 0.
  for (const TPrinterChoice& p : FDevice->Papers())
    if (p.Code != DMPAPER_USER) AddItem(FPapers, p.Name, p.Code);
  for (const TPrinterChoice& b : FDevice->Bins())
    if (b.Code != DMBIN_AUTO) AddItem(FBins, b.Name, b.Code);
  // -1 means that no choice from the properties dialog overrides the settings.
  FBin = -1;
  FDuplex = -1;
  FInitialized = true;
}

// The canvas is detached before the device it draws on is destroyed. Also works when no device is
// open.
void TfrxPrinter::ReleaseDevice() {
  if (FDevice) {
    FDevice->BindCanvas(nullptr);
    FDevice->DeleteContext();
  }
  FCanvas->SetPainter(nullptr);
  FDevice.reset();
  FDeviceMode.reset();
  FMode = nullptr;
  FHandle = 0;
}

bool TfrxPrinter::UpdateDeviceCaps() {
  EnsureDC();
  const TDeviceCaps caps = FDevice ? FDevice->DeviceCaps() : TDeviceCaps{};
  FDPI.X = caps.LogPixelsX;
  FDPI.Y = caps.LogPixelsY;
  // Without a device the capabilities are all zero and end here as well. FDPI then holds the new
  // values, while paper size and margins keep the old ones.
  if (FDPI.X == 0 || FDPI.Y == 0) {
    frxShowErrorBox(kPrinterNotValid);
    return false;
  }
  FPaperHeight = ToMM(caps.PhysicalHeight, FDPI.Y);
  FPaperWidth = ToMM(caps.PhysicalWidth, FDPI.X);
  FLeftMargin = ToMM(caps.PhysicalOffsetX, FDPI.X);
  FTopMargin = ToMM(caps.PhysicalOffsetY, FDPI.Y);
  // What remains after the printable width and the left margin. At 600 dpi, 4960 dots of paper are
  // 210 mm, an offset of 100 is 4 and 4760 printable dots are 202, which leaves 4 mm.
  FRightMargin = FPaperWidth - ToMM(caps.HorzRes, FDPI.X) - FLeftMargin;
  FBottomMargin = FPaperHeight - ToMM(caps.VertRes, FDPI.Y) - FTopMargin;
  FCanvas->Refresh();
  return true;
}

// The old context must go first, since EnsureDC leaves an existing one untouched and changed
// settings would not take effect.
void TfrxPrinter::RecreateDC() {
  if (FDevice) FDevice->DeleteContext();
  EnsureDC();
}

void TfrxPrinter::EnsureDC() {
  if (!FDevice || FMode == nullptr || FDevice->HasContext()) return;
  FDevice->CreateContext(*FMode, FPrinting);
  FCanvas->Refresh();
}

void TfrxPrinter::SetViewParams(int32_t APaperSize, double APaperWidth, double APaperHeight,
                                TPrinterOrientation AOrientation) {
  if (FMode == nullptr) return;
  // Noted before the next line turns -1 into the custom code, since -1 must take the device branch
  // and not the custom one.
  const bool wasDefault = APaperSize == -1;
  if (APaperSize != DMPAPER_USER && PaperIndex(APaperSize) == -1) APaperSize = DMPAPER_USER;
  if (APaperSize != DMPAPER_USER || wasDefault) {
    FMode->Fields = DM_ORIENTATION | DM_PAPERSIZE;
    FMode->PaperSize = static_cast<int16_t>(wasDefault ? DMPAPER_USER : APaperSize);
    FMode->Orientation = AOrientation == poPortrait ? 1 : 2;
    RecreateDC();
    if (!UpdateDeviceCaps()) return;
  } else {
    // A custom size: device state and margins come from a standard paper.
    int32_t standard = PaperIndex(9) != -1 ? 9 : -1;
    if (standard == -1 && FPapers.Count() > 1)
      for (int i = 0; i < FPapers.Count(); ++i)
        if (ItemCode(FPapers, i) != DMPAPER_USER) {
          standard = ItemCode(FPapers, i);
          break;
        }
    // Goes one level deep at most: the code passed is either in the paper list or -1, and both
    // take the first branch. The requested size is written afterwards because the inner call
    // stores the standard paper's size; its margins stay.
    SetViewParams(standard, 0, 0, AOrientation);
    FPaperHeight = APaperHeight;
    FPaperWidth = APaperWidth;
  }
  FPaper = APaperSize;
  FOrientation = AOrientation;
}

void TfrxPrinter::SetPrintParams(int32_t APaperSize, double APaperWidth, double APaperHeight,
                                 TPrinterOrientation AOrientation, int32_t ABin, int32_t ADuplex,
                                 int32_t ACopies) {
  if (FMode == nullptr) return;
  FMode->Fields |= DM_ORIENTATION | DM_PAPERSIZE | DM_COPIES | DM_DEFAULTSOURCE | DM_COLLATE;
  if (APaperSize != DMPAPER_USER && PaperIndex(APaperSize) == -1) APaperSize = DMPAPER_USER;
  if (APaperSize == DMPAPER_USER) {
    FMode->Fields |= DM_PAPERLENGTH | DM_PAPERWIDTH;
    // Length and width are given as for an upright sheet, and Orientation turns it. A landscape
    // page 297 wide and 210 high is therefore sent as length 2970 and width 2100.
    if (AOrientation == poPortrait) {
      FMode->PaperLength = TenthsMM(APaperHeight);
      FMode->PaperWidth = TenthsMM(APaperWidth);
    } else {
      FMode->PaperLength = TenthsMM(APaperWidth);
      FMode->PaperWidth = TenthsMM(APaperHeight);
    }
  } else {
    FMode->PaperLength = 0;
    FMode->PaperWidth = 0;
  }
  FMode->PaperSize = static_cast<int16_t>(APaperSize);
  FMode->Orientation = AOrientation == poPortrait ? 1 : 2;
  FMode->Copies = static_cast<int16_t>(ACopies);
  FMode->Collate = 0;
  // An explicit bin wins. For the default bin, the dialog's choice comes first, then the driver's
  // default.
  if (ABin != DMBIN_AUTO) FMode->DefaultSource = static_cast<int16_t>(ABin);
  else FMode->DefaultSource = static_cast<int16_t>(FBin != -1 ? FBin : FDefBin);
  // 0 takes the driver's default, 1 and 2 become 2 and 3, and 3 becomes 4, which the next line
  // turns into simplex. A dialog choice then overrides the result, unlike with the bin.
  int32_t d = ADuplex == 0 ? FDefDuplex : ADuplex + 1;
  if (d == 4) d = DMDUP_SIMPLEX;
  if (FDuplex != -1) d = FDuplex;
  if (d != DMDUP_SIMPLEX) FMode->Fields |= DM_DUPLEX;
  FMode->Duplex = static_cast<int16_t>(d);
  if (FDevice) {
    FDevice->ResetContext(*FMode);
    FDevice->ResetContext(*FMode);
  }
  if (UpdateDeviceCaps()) {
    FPaper = APaperSize;
    FOrientation = AOrientation;
  }
}

void TfrxPrinter::BeginDoc() {
  if (FMode == nullptr) return;
  // Must be set before the context is made anew, because EnsureDC passes it to CreateContext.
  FPrinting = true;
  RecreateDC();
  FDevice->StartDoc(FTitle.empty() ? UnicodeString(kDefaultTitle) : FTitle, FFileName);
}

void TfrxPrinter::BeginPage() {
  // FMode is non-null just while FDevice is open, so testing it covers the device too.
  if (FMode != nullptr) FDevice->StartPage();
}

void TfrxPrinter::EndPage() {
  if (FMode != nullptr) FDevice->EndPage();
}

void TfrxPrinter::EndDoc() {
  if (FMode == nullptr) return;
  FDevice->EndDoc();  // a failure here changes nothing for the caller
  FPrinting = false;
  RecreateDC();
  // Dialog choices last for one document. The recorded defaults go back into the settings and are
  // applied to the fresh context.
  FBin = -1;
  FDuplex = -1;
  FMode->Fields |= DM_DEFAULTSOURCE | DM_DUPLEX;
  FMode->DefaultSource = static_cast<int16_t>(FDefBin);
  FMode->Duplex = static_cast<int16_t>(FDefDuplex);
  FDevice->ResetContext(*FMode);
}

void TfrxPrinter::Abort() {
  if (FMode == nullptr) return;
  FDevice->AbortDoc();
  // Aborting also goes through EndDoc, so that the printing flag, context, bin and duplex are
  // restored.
  EndDoc();
}

void TfrxPrinter::BeginRAWDoc() {
  if (FMode == nullptr) return;
  RecreateDC();
  FDevice->StartRawDoc(FTitle);
}

void TfrxPrinter::WriteRAWDoc(const std::string& buf) {
  if (FMode != nullptr) FDevice->WriteRaw(buf);
}

void TfrxPrinter::EndRAWDoc() {
  if (FMode != nullptr) FDevice->EndRawDoc();
}

void TfrxPrinter::PropertiesDlg() {
  if (FMode == nullptr) return;
  const int16_t oldDuplex = FMode->Duplex;
  // A result of zero or less leaves the stored bin and duplex choices and the context as they
  // were.
  if (FDevice->PropertiesDialog(*FMode) <= 0) return;
  FBin = FMode->DefaultSource;
  // Kept as the new default too, so the chosen bin outlasts EndDoc, which clears FBin.
  FDefBin = FMode->DefaultSource;
  // An unchanged duplex is not recorded, so the value passed to SetPrintParams still counts.
  if (FMode->Duplex != oldDuplex) FDuplex = FMode->Duplex;
  RecreateDC();
}

// ---- TfrxVirtualPrinter

void TfrxVirtualPrinter::Init() {
  if (FInitialized) return;
  // Set before the refresh, which reads it. The current paper size stays 0 until SetViewParams is
  // called.
  FDPI = {600, 600};
  FCanvas->Refresh();
  FDefPaper = 9;
  FDefOrientation = poPortrait;
  FDefPaperWidth = 210;
  FDefPaperHeight = 297;
  for (const TPaperInfo& p : frxPaperTable) AddItem(FPapers, p.Name, p.Typ);
  FBin = -1;
  FDuplex = -1;
  FInitialized = true;
}

void TfrxVirtualPrinter::SetViewParams(int32_t APaperSize, double APaperWidth, double APaperHeight,
                                       TPrinterOrientation AOrientation) {
  // Table sizes are upright and in tenths: paper 9 is 210 x 297 mm and becomes 297 x 210 in
  // landscape. An unknown or custom code uses the given size unswapped, so the caller passes it
  // already turned.
  const TPaperInfo* p = APaperSize != DMPAPER_USER ? frxFindPaper(APaperSize) : nullptr;
  if (p != nullptr) {
    APaperWidth = p->X / 10.0;
    APaperHeight = p->Y / 10.0;
    if (AOrientation == poLandscape) std::swap(APaperWidth, APaperHeight);
    FPaper = APaperSize;
  } else {
    FPaper = DMPAPER_USER;
  }
  FOrientation = AOrientation;
  FPaperWidth = APaperWidth;
  FPaperHeight = APaperHeight;
  FLeftMargin = FTopMargin = FRightMargin = FBottomMargin = 5;
}

void TfrxVirtualPrinter::SetPrintParams(int32_t APaperSize, double APaperWidth, double APaperHeight,
                                        TPrinterOrientation AOrientation, int32_t ABin, int32_t,
                                        int32_t) {
  // Duplex and copies are ignored, as nothing is printed.
  SetViewParams(APaperSize, APaperWidth, APaperHeight, AOrientation);
  FBin = ABin;
}

// ---- TfrxPrinters

TfrxPrinters::TfrxPrinters() {
  FillPrinters();
  if (FPrinterList.empty()) {
    // Goes into the printer list but not into FPrinters, so Printers() stays empty while Count()
    // is 1.
    FPrinterList.push_back(std::make_unique<TfrxVirtualPrinter>(frxResources().Get(u"prVirtual"), UnicodeString()));
    FHasPhysicalPrinters = false;
    SetPrinterIndex(0);
  } else {
    FHasPhysicalPrinters = true;
    SetPrinterIndex(IndexOf(TrimName(DefaultPrinterName())));
    // The default name may match no entry; the first printer is then selected, so construction
    // ends with a selection.
    if (FPrinterIndex == -1) SetPrinterIndex(0);
  }
}

TfrxPrinters::~TfrxPrinters() { Clear(); }

// Destroys the printers, so pointers obtained from GetItem or Printer are invalid afterwards.
void TfrxPrinters::Clear() {
  FPrinterList.clear();
  FPrinters.Clear();
  FPrinterIndex = -1;
}

void TfrxPrinters::FillPrinters() {
  Clear();
  std::vector<UnicodeString> names = PrinterSystem().PrinterNames();
  // Name order, letter case ignored; equal names are all kept, in the spooler's order.
  std::stable_sort(names.begin(), names.end(),
                   [](const UnicodeString& a, const UnicodeString& b) { return CompareIgnoringCase(a, b) < 0; });
  // Both lists are filled in step, so one index means the same printer in each. No device is
  // opened here; that waits for selection.
  for (const UnicodeString& name : names) {
    FPrinterList.push_back(std::make_unique<TfrxPrinter>(name, UnicodeString()));
    FPrinters.Add(name);
  }
}

int TfrxPrinters::IndexOf(const UnicodeString& AName) const {
  for (size_t i = 0; i < FPrinterList.size(); ++i)
    if (CompareIgnoringCase(FPrinterList[i]->Name(), AName) == 0) return static_cast<int>(i);
  return -1;
}

TfrxCustomPrinter* TfrxPrinters::GetItem(int Index) const {
  if (Index < 0 || Index >= static_cast<int>(FPrinterList.size())) return nullptr;
  return FPrinterList[static_cast<size_t>(Index)].get();
}

void TfrxPrinters::SetPrinterIndex(int Value) {
  if (Value == -1) Value = IndexOf(DefaultPrinterName());
  // An index past the list selects nothing rather than a printer that is not there.
  if (Value >= static_cast<int>(FPrinterList.size())) Value = -1;
  FPrinterIndex = Value;
  // Init returns at once for a printer that was set up earlier, so switching back and forth is
  // cheap.
  if (FPrinterIndex != -1) FPrinterList[static_cast<size_t>(FPrinterIndex)]->Init();
}

UnicodeString TfrxPrinters::DefaultPrinterName() const { return PrinterSystem().DefaultPrinterName(); }

TfrxPrinters& frxPrinterList() {
  // The first call enumerates the printers and initialises the selected one, so it can take longer
  // than later calls.
  static std::unique_ptr<TfrxPrinters> list = std::make_unique<TfrxPrinters>();
  return *list;
}

TfrxPrintDialogHook& frxPrintDialogHook() {
  // Starts empty. Calling an empty std::function throws, so callers test it first.
  static TfrxPrintDialogHook hook;
  return hook;
}

}  // namespace vemora
