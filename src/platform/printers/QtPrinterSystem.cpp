// The printer system of a Linux desktop: CUPS printers through Qt PrintSupport.

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QPrintEngine>
#include <QPrinterInfo>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>

#include "platform/forms/Application.h"
#include "platform/forms/QtText_p.h"
#include "platform/printers/CupsOptions_p.h"
#include "platform/printers/PaperTable.h"
#include "platform/printers/PrinterDevice.h"

extern char** environ;

namespace vemora {

namespace {

// Qt's paper sources to the spooler's bin codes, with their names.
struct BinInfo {
  QPrinter::PaperSource source;
  int16_t code;
  const char16_t* name;
};
constexpr BinInfo kBins[] = {
    {QPrinter::OnlyOne, 1, u"Upper"},           {QPrinter::Lower, 2, u"Lower"},
    {QPrinter::Middle, 3, u"Middle"},           {QPrinter::Manual, 4, u"Manual"},
    {QPrinter::Envelope, 5, u"Envelope"},       {QPrinter::EnvelopeManual, 6, u"Envelope manual"},
    {QPrinter::Auto, 7, u"Auto"},               {QPrinter::Tractor, 8, u"Tractor"},
    {QPrinter::SmallFormat, 9, u"Small format"}, {QPrinter::LargeFormat, 10, u"Large format"},
    {QPrinter::LargeCapacity, 11, u"Large capacity"}, {QPrinter::Cassette, 14, u"Cassette"},
    {QPrinter::FormSource, 15, u"Form source"},
};

bool SourceOfBin(int16_t code, QPrinter::PaperSource& out) {
  for (const BinInfo& b : kBins)
    if (b.code == code) {
      out = b.source;
      return true;
    }
  return false;
}

int16_t DuplexCodeOf(QPrinter::DuplexMode d) {
  switch (d) {
    case QPrinter::DuplexLongSide: case QPrinter::DuplexAuto: return DMDUP_VERTICAL;
    case QPrinter::DuplexShortSide: return DMDUP_HORIZONTAL;
    default: return DMDUP_SIMPLEX;
  }
}

QPrinter::DuplexMode DuplexModeOf(int16_t code) {
  switch (code) {
    case DMDUP_VERTICAL: return QPrinter::DuplexLongSide;
    case DMDUP_HORIZONTAL: return QPrinter::DuplexShortSide;
    default: return QPrinter::DuplexNone;
  }
}

// Within half a millimetre: the descriptions give sizes in whole points, and near sizes of
// other papers (RA4 and the German fanfold) stay apart.
bool SameSize(const QSizeF& mm, double Width, double Height) {
  return std::abs(mm.width() - Width) <= 0.5 && std::abs(mm.height() - Height) <= 0.5;
}

bool SameSize(const QSizeF& mm, const TPaperInfo& row) { return SameSize(mm, row.X / 10.0, row.Y / 10.0); }

// The paper code of each paper a queue offers, in the queue's order: the code Qt gives the size
// when the paper table holds that code with this size, else the first table row of this size, else
// a code of the queue's own after the custom size (257 on, in list order), as drivers number the
// forms they add. So every paper can be chosen and prints at its own size; a page that names a
// queue's own code on another printer falls back to its stored width and height. Qt takes some
// papers for standard sizes of a similar name or size (Super B for 305 x 487 mm where the queue
// means 13 x 19 inches): the size the queue's description gives wins, as an exact custom size.
struct TQueuePaper {
  int16_t Code;
  QPageSize Size;
};

std::vector<TQueuePaper> QueuePapers(const QList<QPageSize>& sizes,
                                     const std::map<std::string, std::pair<double, double>>& described) {
  std::vector<TQueuePaper> out;
  int16_t own = DMPAPER_USER;
  for (QPageSize ps : sizes) {
    if (out.size() >= 512) break;
    if (auto d = described.find(ps.key().toStdString()); d != described.end()) {
      const auto [w, h] = d->second;
      if (!SameSize(ps.size(QPageSize::Millimeter), w * 25.4 / 72, h * 25.4 / 72))
        ps = QPageSize(QSizeF(w, h), QPageSize::Point, ps.name(), QPageSize::ExactMatch);
    }
    const QSizeF mm = ps.size(QPageSize::Millimeter);
    int16_t code = 0;
    if (const TPaperInfo* row = frxFindPaper(ps.windowsId()); row && SameSize(mm, *row)) code = static_cast<int16_t>(row->Typ);
    for (int i = 0; code == 0 && i < frxPaperCount; ++i)
      if (SameSize(mm, frxPaperTable[i])) code = static_cast<int16_t>(frxPaperTable[i].Typ);
    if (code == 0) code = ++own;
    out.push_back({code, ps});
  }
  return out;
}

// The job options Qt's CUPS print engine hands to the queue (name, value, name, value ...): the
// key its own print dialog uses for them.
const auto kCupsOptionsProperty = QPrintEngine::PrintEnginePropertyKey(0xfe00);

class QtPrinterDevice : public TPrinterDevice {
 public:
  explicit QtPrinterDevice(const QPrinterInfo& info) : FInfo(info), FName(FromQString(info.printerName())) {
    FPrinter = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
    FPrinter->setFullPage(false);
  }
  ~QtPrinterDevice() override {
    if (FPainter.isActive()) FPainter.end();
    Canvas().SetPainter(nullptr);
  }

  UnicodeString Name() const override { return FName; }

  bool GetDevMode(TDevMode& mode) override {
    if (FInfo.isNull()) return false;
    mode = TDevMode{};
    mode.Fields = DM_ORIENTATION | DM_PAPERSIZE | DM_COPIES | DM_DEFAULTSOURCE | DM_DUPLEX | DM_COLLATE;
    const QPageSize def = FInfo.defaultPageSize();
    mode.PaperSize = def.isValid() ? DMPAPER_USER : 9;
    if (def.isValid())
      for (const TQueuePaper& p : QueuePaperList())
        if (p.Size.isEquivalentTo(def)) {
          mode.PaperSize = p.Code;
          break;
        }
    if (mode.PaperSize == DMPAPER_USER) {
      const QSizeF mm = def.size(QPageSize::Millimeter);
      mode.PaperWidth = static_cast<int16_t>(std::lround(mm.width() * 10));
      mode.PaperLength = static_cast<int16_t>(std::lround(mm.height() * 10));
    }
    mode.Orientation = FPrinter->pageLayout().orientation() == QPageLayout::Landscape ? 2 : 1;
    mode.DefaultSource = Options().DefaultTray;
    mode.Duplex = DuplexCodeOf(FInfo.defaultDuplexMode());
    mode.Copies = 1;
    return true;
  }

  std::vector<TPrinterChoice> Papers() override {
    std::vector<TPrinterChoice> out;
    for (const TQueuePaper& p : QueuePaperList()) out.push_back({p.Code, FromQString(p.Size.name())});
    return out;
  }

  bool PaperDimensions(int16_t Code, int16_t& Width, int16_t& Length) override {
    for (const TQueuePaper& p : QueuePaperList())
      if (p.Code == Code) {
        const QSizeF mm = p.Size.size(QPageSize::Millimeter);
        Width = static_cast<int16_t>(std::lround(mm.width() * 10));
        Length = static_cast<int16_t>(std::lround(mm.height() * 10));
        return true;
      }
    return TPrinterDevice::PaperDimensions(Code, Width, Length);
  }

  // Qt does not tell which input trays a CUPS printer has: the queue itself is asked.
  std::vector<TPrinterChoice> Bins() override {
    std::vector<TPrinterChoice> out;
    for (const TPrinterTray& t : Options().Trays)
      if (out.size() < 256) out.push_back({t.Code, t.Name});
    return out;
  }

  TPrinterOptions Options() override {
    if (!FOptionsRead) {
      FOptionsRead = true;
      if (!ReadCupsPrinterOptions(FInfo.printerName().toStdString(), FOptions)) FOptions = TPrinterDevice::Options();
    }
    return FOptions;
  }

  bool CreateContext(const TDevMode& mode, bool forPrinting) override {
    if (!FPrinter->isValid()) return false;
    Apply(mode);
    FHasContext = true;
    return true;
  }
  void DeleteContext() override { FHasContext = false; }
  bool HasContext() const override { return FHasContext; }
  bool ResetContext(const TDevMode& mode) override {
    if (!FHasContext) return false;
    Apply(mode);
    return true;
  }

  TDeviceCaps DeviceCaps() override {
    TDeviceCaps caps;
    if (!FHasContext) return caps;
    const int dpi = FPrinter->resolution();
    caps.LogPixelsX = caps.LogPixelsY = dpi;
    const QPageLayout layout = FPrinter->pageLayout();
    const QRect full = layout.fullRectPixels(dpi);
    const QRect paint = layout.paintRectPixels(dpi);
    caps.PhysicalWidth = full.width();
    caps.PhysicalHeight = full.height();
    caps.PhysicalOffsetX = paint.left();
    caps.PhysicalOffsetY = paint.top();
    caps.HorzRes = paint.width();
    caps.VertRes = paint.height();
    return caps;
  }

  bool StartDoc(const UnicodeString& title, const UnicodeString& outputFile) override {
    if (FPainter.isActive()) return false;
    FPrinter->setDocName(ToQString(title));
    if (!outputFile.empty()) {
      FPrinter->setOutputFormat(QPrinter::PdfFormat);
      FPrinter->setOutputFileName(ToQString(outputFile));
    } else {
      FPrinter->setOutputFileName(QString());
      FPrinter->setOutputFormat(QPrinter::NativeFormat);
      FPrinter->setPrinterName(FInfo.printerName());
      // The tray goes to the queue as its own job option; Qt's paper source means nothing to CUPS.
      QStringList cupsOptions;
      if (!FTrayKeyword.empty())
        cupsOptions << QStringLiteral("media-source") << QString::fromStdString(FTrayKeyword);
      FPrinter->printEngine()->setProperty(kCupsOptionsProperty, cupsOptions);
    }
    if (!FPainter.begin(FPrinter.get())) return false;
    FPagesStarted = 0;
    Canvas().SetPainter(&FPainter);
    return true;
  }

  bool StartPage() override {
    if (!FPainter.isActive()) return false;
    // The painter opens the first page itself.
    if (FPagesStarted++ > 0 && !FPrinter->newPage()) return false;
    return true;
  }
  bool EndPage() override { return FPainter.isActive(); }

  bool EndDoc() override {
    if (!FPainter.isActive()) return false;
    Canvas().SetPainter(nullptr);
    return FPainter.end();
  }

  bool AbortDoc() override {
    if (!FPainter.isActive()) return false;
    Canvas().SetPainter(nullptr);
    FPrinter->abort();
    FPainter.end();
    return true;
  }

  bool StartRawDoc(const UnicodeString& title) override {
    FRawTitle = title;
    FRaw.clear();
    FRawOpen = true;
    return true;
  }
  bool WriteRaw(const std::string& bytes) override {
    if (!FRawOpen) return false;
    FRaw += bytes;
    return true;
  }
  // The bytes go to the queue through lp, started with an argument vector (no shell).
  bool EndRawDoc() override {
    if (!FRawOpen) return false;
    FRawOpen = false;
    int fds[2];
    if (pipe(fds) != 0) return false;
    const std::string name = UnicodeToUtf8(FName);
    const std::string title = UnicodeToUtf8(FRawTitle);
    std::vector<std::string> args = {"lp", "-d", name, "-t", title, "-o", "raw", "-"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, "lp", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[0]);
    bool ok = rc == 0;
    if (ok) {
      size_t done = 0;
      while (done < FRaw.size()) {
        const ssize_t n = write(fds[1], FRaw.data() + done, FRaw.size() - done);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
      }
      ok = done == FRaw.size();
    }
    close(fds[1]);
    if (rc == 0) {
      int status = 0;
      waitpid(pid, &status, 0);
      ok = ok && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    FRaw.clear();
    return ok;
  }

  // The dialog of the user interface, with what the queue offers.
  int PropertiesDialog(TDevMode& mode) override {
    const int result = RunPrinterPropertiesDialog(*this, mode);
    if (result > 0) Apply(mode);
    return result;
  }

  TPainterCanvas& Canvas() override { return FBound != nullptr ? *FBound : FOwnCanvas; }
  void BindCanvas(TPainterCanvas* canvas) override {
    Canvas().SetPainter(nullptr);
    FBound = canvas;
    if (FPainter.isActive()) Canvas().SetPainter(&FPainter);
  }

 private:
  void Apply(const TDevMode& mode) {
    QPageSize size;
    if ((mode.Fields & DM_PAPERSIZE) && mode.PaperSize == DMPAPER_USER && mode.PaperWidth > 0 &&
        mode.PaperLength > 0) {
      size = QPageSize(QSizeF(mode.PaperWidth / 10.0, mode.PaperLength / 10.0), QPageSize::Millimeter,
                       QString(), QPageSize::ExactMatch);
    } else if (mode.Fields & DM_PAPERSIZE) {
      for (const TQueuePaper& p : QueuePaperList())
        if (p.Code == mode.PaperSize) {
          size = p.Size;
          break;
        }
      if (!size.isValid()) {
        const QPageSize::PageSizeId id = QPageSize::id(mode.PaperSize);
        if (id != QPageSize::Custom) size = QPageSize(id);
      }
    }
    if (size.isValid()) FPrinter->setPageSize(size);
    if (mode.Fields & DM_ORIENTATION)
      FPrinter->setPageOrientation(mode.Orientation == 2 ? QPageLayout::Landscape : QPageLayout::Portrait);
    // The printable area is what the printer can reach: margins are its smallest ones.
    FPrinter->setPageMargins(FPrinter->pageLayout().minimumMargins(), FPrinter->pageLayout().units());
    if (mode.Fields & DM_COPIES) FPrinter->setCopyCount(mode.Copies > 0 ? mode.Copies : 1);
    if (mode.Fields & DM_COLLATE) FPrinter->setCollateCopies(mode.Collate != 0);
    QPrinter::PaperSource source;
    if ((mode.Fields & DM_DEFAULTSOURCE) && SourceOfBin(mode.DefaultSource, source)) FPrinter->setPaperSource(source);
    FTrayKeyword.clear();
    if ((mode.Fields & DM_DEFAULTSOURCE) && mode.DefaultSource != DMBIN_AUTO)
      for (const TPrinterTray& t : Options().Trays)
        if (t.Code == mode.DefaultSource) FTrayKeyword = t.Keyword;
    FPrinter->setDuplex((mode.Fields & DM_DUPLEX) ? DuplexModeOf(mode.Duplex) : QPrinter::DuplexNone);
  }

  const std::vector<TQueuePaper>& QueuePaperList() {
    if (!FQueuePapersRead) {
      FQueuePapersRead = true;
      FQueuePapers = QueuePapers(FInfo.supportedPageSizes(), ReadCupsPaperDimensions(FInfo.printerName().toStdString()));
    }
    return FQueuePapers;
  }

  QPrinterInfo FInfo;
  std::vector<TQueuePaper> FQueuePapers;
  bool FQueuePapersRead = false;
  UnicodeString FName;
  bool FOptionsRead = false;
  TPrinterOptions FOptions;
  std::string FTrayKeyword;  // the queue's name of the tray chosen, empty for the automatic one
  std::unique_ptr<QPrinter> FPrinter;
  QPainter FPainter;
  TPainterCanvas FOwnCanvas;
  TPainterCanvas* FBound = nullptr;
  bool FHasContext = false;
  int FPagesStarted = 0;
  bool FRawOpen = false;
  UnicodeString FRawTitle;
  std::string FRaw;
};

class QtPrinterSystem : public TPrinterSystem {
 public:
  std::vector<UnicodeString> PrinterNames() override {
    Application();
    std::vector<UnicodeString> out;
    for (const QString& n : QPrinterInfo::availablePrinterNames()) out.push_back(FromQString(n));
    return out;
  }
  UnicodeString DefaultPrinterName() override {
    Application();
    return FromQString(QPrinterInfo::defaultPrinterName());
  }
  std::unique_ptr<TPrinterDevice> OpenPrinter(const UnicodeString& name) override {
    Application();
    const QPrinterInfo info = QPrinterInfo::printerInfo(ToQString(name));
    if (info.isNull()) return nullptr;
    return std::make_unique<QtPrinterDevice>(info);
  }
};

TPrinterPropertiesDialog& PropertiesDialogOfUi() {
  static TPrinterPropertiesDialog dialog;
  return dialog;
}

TPrinterSystem*& InstalledSystem() {
  static TPrinterSystem* system = nullptr;
  return system;
}

}  // namespace

TPrinterSystem& PrinterSystem() {
  if (InstalledSystem() != nullptr) return *InstalledSystem();
  static QtPrinterSystem real;
  return real;
}

void SetPrinterSystem(TPrinterSystem* system) { InstalledSystem() = system; }

void SetPrinterPropertiesDialog(TPrinterPropertiesDialog dialog) { PropertiesDialogOfUi() = std::move(dialog); }

int RunPrinterPropertiesDialog(TPrinterDevice& device, TDevMode& mode) {
  return PropertiesDialogOfUi() ? PropertiesDialogOfUi()(device, mode) : 0;
}

}  // namespace vemora
