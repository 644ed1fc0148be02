/*
 * Supplies the common base behaviour of engine, outline, prepared pages, compressor, crypter and
 * preview, and the global slots through which implementations are plugged in. Each slot function
 * returns a reference to a static object, so assigning to its result installs an implementation
 * for the whole process. Prepared pages consult the outline slot while being constructed, whereas
 * compressors and crypters register themselves from their constructors. The slots have no locking,
 * so changes to them must not race with their use.
 */
#include "report/frxInterfaces.h"

#include <cstdio>

#include "report/Utils.h"
#include "report/frxBands.h"
#include "report/frxReport.h"
#include "report/frxReportScript.h"

namespace vemora {

// ---- builder ---------------------------------------------------------------------------------

const TClassInfo& TfrxCustomEngine::StaticClassInfo() {
  using T = TfrxCustomEngine;
  // DoublePass has no setter because it is computed from the report's engine options.
  static const TClassInfo* info =
      TClassBuilder<T>("TfrxCustomEngine", &TPersistent::StaticClassInfo())
          .Int<&T::CurColumn, &T::SetCurColumn>("CurColumn")
          .Int<&T::CurVColumn, &T::SetCurVColumn>("CurVColumn")
          .Float<&T::CurX, &T::SetCurX>("CurX")
          .Float<&T::CurY, &T::SetCurY>("CurY")
          .Bool<&T::DoublePass>("DoublePass")
          .Bool<&T::FinalPass, &T::SetFinalPass>("FinalPass")
          .Float<&T::PageHeight, &T::SetPageHeight>("PageHeight")
          .Float<&T::PageWidth, &T::SetPageWidth>("PageWidth")
          .Float<&T::StartDate, &T::SetStartDate>("StartDate")
          .Float<&T::StartTime, &T::SetStartTime>("StartTime")
          .Int<&T::TotalPages, &T::SetTotalPages>("TotalPages")
          .Bool<&T::SecondScriptCall, &T::SetSecondScriptCall>("SecondScriptCall")
          .Build();
  return *info;
}

TfrxCustomEngine::TfrxCustomEngine(TfrxReport* AReport) : FReport(AReport) {}

TfrxCustomEngine::~TfrxCustomEngine() = default;

bool TfrxCustomEngine::DoublePass() const {
  // Without a report or engine options the answer is false, a single pass.
  return FReport && FReport->EngineOptions() && FReport->EngineOptions()->DoublePass();
}

void TfrxCustomEngine::ShowBandByName(const UnicodeString& BandName) {
  if (!FReport) return;
  // A name that is unknown or belongs to an object other than a band shows nothing and raises no
  // error here.
  if (auto* band = dynamic_cast<TfrxBand*>(FReport->FindObject(BandName))) ShowBand(band);
}

void TfrxCustomEngine::StopReport() {
  // Only raises the report's terminated flag; the call itself interrupts nothing.
  if (FReport) FReport->SetTerminated(true);
}

// ---- outline ---------------------------------------------------------------------------------

const TClassInfo& TfrxCustomOutline::StaticClassInfo() {
  static const TClassInfo* info =
      TClassBuilder<TfrxCustomOutline>("TfrxCustomOutline", &TPersistent::StaticClassInfo()).Build();
  return *info;
}

TfrxCustomEngine* TfrxCustomOutline::Engine() const { return FPreviewPages ? FPreviewPages->Engine() : nullptr; }

TfrxOutlineFactory& frxOutlineFactory() {
  // Starts empty, which means prepared pages are built without an outline.
  static TfrxOutlineFactory factory;
  return factory;
}

// ---- prepared pages --------------------------------------------------------------------------

TfrxCustomPreviewPages::TfrxCustomPreviewPages(TfrxReport* AReport) : FReport(AReport) {
  // The slot is read once, so a factory installed later does not affect existing pages. The
  // factory receives this object before any derived constructor has run and may keep the pointer,
  // but must not rely on derived behaviour yet.
  if (frxOutlineFactory()) FOutline = frxOutlineFactory()(this);
}

TfrxCustomPreviewPages::~TfrxCustomPreviewPages() = default;

// ---- compressor and crypter ------------------------------------------------------------------

TfrxCompressorClass& frxCompressorClass() {
  static TfrxCompressorClass cls;
  return cls;
}

TfrxCrypterClass& frxCrypterClass() {
  static TfrxCrypterClass cls;
  return cls;
}

const TClassInfo& TfrxCustomCompressor::StaticClassInfo() {
  static const TClassInfo* info =
      TClassBuilder<TfrxCustomCompressor>("TfrxCustomCompressor", &TComponent::StaticClassInfo()).Build();
  return *info;
}

TfrxCustomCompressor::TfrxCustomCompressor(TComponent* AOwner, TfrxCompressorClass Self)
    : TComponent(AOwner), FOldCompressor(frxCompressorClass()) {
  frxCompressorClass() = std::move(Self);
}

TfrxCustomCompressor::~TfrxCustomCompressor() {
  frxCompressorClass() = FOldCompressor;
  // The stream is closed before the file is removed, since Windows normally refuses to delete an
  // open file.
  FStream.reset();
  if (!FTempFile.empty()) std::remove(UnicodeToUtf8(FTempFile).c_str());
}

void TfrxCustomCompressor::CreateStream() {
  const TfrxEngineOptions* eo = FReport ? FReport->EngineOptions() : nullptr;
  // The data stays in memory for an RI3 file, without a report, or when the file cache is off.
  // Only the other path sets FTempFile, and that name is what tells the destructor there is a file
  // to delete.
  if (FIsRI3File || !eo || !eo->UseFileCache()) {
    FStream = std::make_unique<TMemoryStream>();
    return;
  }
  FTempFile = frxNewTempFileNameIn(eo->TempDir());
  FStream = std::make_unique<TFileStream>(FTempFile, fmCreate);
}

const TClassInfo& TfrxCustomCrypter::StaticClassInfo() {
  static const TClassInfo* info =
      TClassBuilder<TfrxCustomCrypter>("TfrxCustomCrypter", &TComponent::StaticClassInfo()).Build();
  return *info;
}

TfrxCustomCrypter::TfrxCustomCrypter(TComponent* AOwner, TfrxCrypterClass Self) : TComponent(AOwner) {
  // Unlike the compressor, no previous class is saved here, so the newest crypter's class replaces
  // the registered one.
  frxCrypterClass() = std::move(Self);
}

void TfrxCustomCrypter::CreateStream() { FStream = std::make_unique<TMemoryStream>(); }

// ---- factories -------------------------------------------------------------------------------

TfrxReportScriptFactory& frxReportScriptFactory() {
  // This slot starts with a working factory; the engine and preview pages slots below start with
  // nothing installed.
  static TfrxReportScriptFactory factory = frxNewFsReportScript;
  return factory;
}

TfrxEngineFactory& frxEngineFactory() {
  static TfrxEngineFactory factory;
  return factory;
}

TfrxPreviewPagesFactory& frxPreviewPagesFactory() {
  static TfrxPreviewPagesFactory factory;
  return factory;
}

// With Owns true and DetailPage empty the report is deleted before the call returns, so the caller
// must not use it afterwards. With a detail page named, it is left alive even if Owns is true.
void TfrxCustomPreview::AddPreviewTab(TfrxReport* AReport, const UnicodeString&, const UnicodeString&, bool Owns,
                                      const UnicodeString& DetailPage) {
  // A preview without tabs keeps nothing it is handed; a detail page's report is the report itself.
  if (Owns && DetailPage.empty()) delete AReport;
}

void TfrxCustomPreview::DetachReport(TfrxReport* AReport) {
  // Clears the report's link to its preview; the report itself is not freed.
  if (AReport) AReport->SetPreview(nullptr);
}

TfrxPrinterServices& frxPrinterServices() {
  // One shared instance, so whatever is set through the reference is seen by all later callers.
  static TfrxPrinterServices services;
  return services;
}

}  // namespace vemora
