#pragma once
// A printer system for tests: printers that exist only in memory, with driver settings and
// capabilities chosen by the test, recording what the printer layer asks of them.

#include <map>
#include <string>
#include <vector>

#include "platform/printers/PrinterDevice.h"

namespace vemora::testing {

struct FakePrinterSpec {
  UnicodeString name;
  TDevMode mode;                         // driver defaults
  std::vector<TPrinterChoice> papers;    // driver order
  std::vector<TPrinterChoice> bins;
  int dpi = 600;
  double marginMM = 4.23;                // unprintable margin on every side
  int propertiesResult = 0;              // what the properties dialog answers
  TDevMode propertiesMode;               // and the settings it leaves (when accepted)
};

struct FakeLog {
  std::vector<std::string> calls;
  std::vector<TDevMode> resets;
  UnicodeString docTitle;
  UnicodeString docFile;
};

class FakePrinterDevice : public TPrinterDevice {
 public:
  FakePrinterDevice(const FakePrinterSpec& spec, FakeLog& log) : FSpec(spec), FLog(log) {}
  UnicodeString Name() const override { return FSpec.name; }
  bool GetDevMode(TDevMode& mode) override {
    mode = FSpec.mode;
    return true;
  }
  std::vector<TPrinterChoice> Papers() override { return FSpec.papers; }
  std::vector<TPrinterChoice> Bins() override { return FSpec.bins; }
  bool CreateContext(const TDevMode& mode, bool forPrinting) override {
    FLog.calls.push_back(forPrinting ? "CreateDC" : "CreateIC");
    FMode = mode;
    FHas = true;
    return true;
  }
  void DeleteContext() override { FHas = false; }
  bool HasContext() const override { return FHas; }
  bool ResetContext(const TDevMode& mode) override {
    FLog.calls.push_back("ResetDC");
    FLog.resets.push_back(mode);
    FMode = mode;
    return true;
  }
  TDeviceCaps DeviceCaps() override {
    TDeviceCaps caps;
    caps.LogPixelsX = caps.LogPixelsY = FSpec.dpi;
    double w = 210, h = 297;
    if (FMode.PaperSize == DMPAPER_USER && FMode.PaperWidth > 0) {
      w = FMode.PaperWidth / 10.0;
      h = FMode.PaperLength / 10.0;
    } else if (FMode.PaperSize == 1) {
      w = 215.9;
      h = 279.4;
    } else if (FMode.PaperSize == 8) {
      w = 297;
      h = 420;
    }
    if (FMode.Orientation == 2) std::swap(w, h);
    auto dots = [&](double mm) { return static_cast<int>(mm / 25.4 * FSpec.dpi + 0.5); };
    caps.PhysicalWidth = dots(w);
    caps.PhysicalHeight = dots(h);
    caps.PhysicalOffsetX = caps.PhysicalOffsetY = dots(FSpec.marginMM);
    caps.HorzRes = dots(w - 2 * FSpec.marginMM);
    caps.VertRes = dots(h - 2 * FSpec.marginMM);
    return caps;
  }
  bool StartDoc(const UnicodeString& title, const UnicodeString& file) override {
    FLog.calls.push_back("StartDoc");
    FLog.docTitle = title;
    FLog.docFile = file;
    return true;
  }
  bool StartPage() override { FLog.calls.push_back("StartPage"); return true; }
  bool EndPage() override { FLog.calls.push_back("EndPage"); return true; }
  bool EndDoc() override { FLog.calls.push_back("EndDoc"); return true; }
  bool AbortDoc() override { FLog.calls.push_back("AbortDoc"); return true; }
  bool StartRawDoc(const UnicodeString&) override { return true; }
  bool WriteRaw(const std::string&) override { return true; }
  bool EndRawDoc() override { return true; }
  int PropertiesDialog(TDevMode& mode) override {
    FLog.calls.push_back("Properties");
    if (FSpec.propertiesResult > 0) mode = FSpec.propertiesMode;
    return FSpec.propertiesResult;
  }
  TPainterCanvas& Canvas() override { return FBound ? *FBound : FOwn; }
  void BindCanvas(TPainterCanvas* canvas) override { FBound = canvas; }

 private:
  FakePrinterSpec FSpec;
  FakeLog& FLog;
  TDevMode FMode;
  bool FHas = false;
  TPainterCanvas FOwn;
  TPainterCanvas* FBound = nullptr;
};

// The system the whole test program runs on (the process-wide printer list is built from it
// and keeps its printers); systems of single tests go back to it when they end.
inline TPrinterSystem*& ProgramPrinterSystem() {
  static TPrinterSystem* system = nullptr;
  return system;
}

class FakePrinterSystem : public TPrinterSystem {
 public:
  FakePrinterSystem() { SetPrinterSystem(this); }
  ~FakePrinterSystem() override { SetPrinterSystem(ProgramPrinterSystem()); }
  std::vector<FakePrinterSpec> printers;
  UnicodeString defaultName;
  std::map<std::u16string, FakeLog> logs;

  std::vector<UnicodeString> PrinterNames() override {
    std::vector<UnicodeString> out;
    for (const auto& p : printers) out.push_back(p.name);
    return out;
  }
  UnicodeString DefaultPrinterName() override { return defaultName; }
  std::unique_ptr<TPrinterDevice> OpenPrinter(const UnicodeString& name) override {
    for (const auto& p : printers)
      if (p.name == name) return std::make_unique<FakePrinterDevice>(p, logs[name]);
    return nullptr;
  }

  // A printer offering A4 (9), Letter (1) and A3 (8), one extra bin, duplex off by default.
  static FakePrinterSpec Standard(const UnicodeString& name) {
    FakePrinterSpec s;
    s.name = name;
    s.mode.Fields = DM_ORIENTATION | DM_PAPERSIZE;
    s.mode.PaperSize = 9;
    s.mode.DefaultSource = DMBIN_AUTO;
    s.mode.Duplex = DMDUP_SIMPLEX;
    s.papers = {{9, u"A4"}, {1, u"Letter"}, {8, u"A3"}, {DMPAPER_USER, u"Custom"}};
    s.bins = {{DMBIN_AUTO, u"Auto"}, {2, u"Lower"}};
    return s;
  }
};

}  // namespace vemora::testing
