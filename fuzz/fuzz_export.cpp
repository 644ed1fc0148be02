// What the prepared-report reader hands on: the pages it rebuilds, written by one export filter.
// The input is four option bytes and a prepared report: byte 0 picks the filter (CSV, XLSX,
// DOCX, ODS, XLS, PDF), bytes 1 to 3 turn the filter's settings on and off; the rest is the
// .za3 text. Each filter writes to memory.

#include <memory>

#include "FuzzSupport.h"
#include "engine/frxPreviewPages.h"
#include "export/csv/frxExportCSV.h"
#include "export/office/frxExportDOCX.h"
#include "export/office/frxExportODF.h"
#include "export/office/frxExportXLSX.h"
#include "export/pdf/frxExportPDF.h"
#include "export/xls/frxExportBIFF.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Streams.h"
#include "report/frxReport.h"

using namespace vemora;

namespace {

// TBits reads up to Data[3], so the target turns away shorter inputs before creating it.
constexpr size_t kOptionBytes = 4;

// Option bits, read one after another.
class TBits {
 public:
  // Packs bytes 1 to 3 with byte 1 lowest, so its bit 0 is read first: bytes 05 00 00 give true,
  // false, true, then false. After 24 bits only zeros follow, so reading too far yields false or 0
  // instead of touching more input.
  TBits(const uint8_t* Data) : FBits(Data[1] | (Data[2] << 8) | (Data[3] << 16)) {}
  bool Next() {
    const bool v = (FBits & 1) != 0;
    FBits >>= 1;
    return v;
  }
  // Takes the lowest Count bits as a number: with 1101 left, Take(3) returns 5 and leaves 1. Count
  // must stay below 32, the width of the shifted value.
  uint32_t Take(int Count) {
    const uint32_t v = FBits & ((1u << Count) - 1);
    FBits >>= Count;
    return v;
  }

 private:
  uint32_t FBits;
};

// The modulo lets any byte choose a filter, 6 being CSV again. Each kind uses up its own number of
// bits, from 3 for DOCX to 16 for PDF, and the caller goes on with the rest. Reordering or
// inserting a read changes what existing corpus inputs mean.
std::unique_ptr<TfrxCustomExportFilter> MakeFilter(uint8_t Kind, TBits& B) {
  switch (Kind % 6) {
    case 0: {
      auto f = frxCreateNoRegister<TfrxCSVExport>();
      f->SetOEMCodepage(B.Next());
      f->SetNoSysSymbols(B.Next());
      f->SetForcedQuotes(B.Next());
      f->SetSeparator(B.Next() ? u"\t" : u";");
      return f;
    }
    case 1: {
      auto f = frxCreateNoRegister<TfrxXLSXExport>();
      f->SetEmptyLines(B.Next());
      f->SetExportPageBreaks(B.Next());
      f->SetSingleSheet(B.Next());
      f->SetWysiwyg(B.Next());
      // Three bits give 0 to 7 and the modulo folds 6 and 7 onto 0 and 1, so the cast receives 0
      // to 5.
      f->SetPictureType(static_cast<TfrxPictureType>(B.Take(3) % 6));
      return f;
    }
    case 2: {
      auto f = frxCreateNoRegister<TfrxDOCXExport>();
      f->SetPictureType(static_cast<TfrxPictureType>(B.Take(3) % 6));
      return f;
    }
    case 3: {
      auto f = frxCreateNoRegister<TfrxODSExport>();
      f->SetExportPageBreaks(B.Next());
      f->SetExportStyles(B.Next());
      f->SetWysiwyg(B.Next());
      f->SetBackground(B.Next());
      f->SetEmptyLines(B.Next());
      f->SetSingleSheet(B.Next());
      f->SetPictureType(static_cast<TfrxPictureType>(B.Take(3) % 6));
      return f;
    }
    case 4: {
      auto f = frxCreateNoRegister<TfrxBIFFExport>();
      f->SetSingleSheet(B.Next());
      f->SetDeleteEmptyRows(B.Next());
      f->SetGridLines(B.Next());
      f->SetFitPages(B.Next());
      f->SetPictures(B.Next());
      f->SetExportFormulas(B.Next());
      if (B.Next()) f->SetPassword(u"пароль");
      return f;
    }
    // Reached only for remainder 5; default also guarantees that every path returns a filter.
    default: {
      auto f = frxCreateNoRegister<TfrxPDFExport>();
      f->SetCompressed(B.Next());
      f->SetEmbeddedFonts(B.Next());
      f->SetPrintOptimized(B.Next());
      f->SetOutline(B.Next());
      f->SetBackground(B.Next());
      f->SetHTMLTags(B.Next());
      f->SetTransparency(B.Next());
      f->SetPdfA(B.Next());
      if (B.Next()) f->SetUserPasswordText(u"пароль");
      // Seven bits give a quality from 0 to 127.
      f->SetQuality(static_cast<int32_t>(B.Take(7)));
      return f;
    }
  }
}

}  // namespace

// The filter's own settings are read first, then four bits for the options common to all filters;
// PDF needs the most, 16 + 4 of the 24. Only the library's Exception is swallowed, so anything
// else thrown ends the process and counts as a finding.
VEMORA_FUZZ_TARGET {
  if (Size < kOptionBytes) return 0;
  fuzz::InitReport();
  static const bool registered = (frxRegisterPreviewPages(), true);
  (void)registered;
  TBits Bits(Data);
  std::unique_ptr<TfrxCustomExportFilter> Filter = MakeFilter(Data[0], Bits);
  Filter->SetExportNotPrintable(Bits.Next());
  Filter->SetSuppressPageHeadersFooters(Bits.Next());
  Filter->SetDataOnly(Bits.Next());
  if (Bits.Next()) Filter->SetPageNumbers(u"2-3,1");
  TMemoryStream Input(fuzz::Bytes(Data + kOptionBytes, Size - kOptionBytes));
  TfrxReport Report;
  Report.EngineOptions()->SetNewSilentMode(simReThrow);
  Report.EngineOptions()->SetEnableThreadSafe(true);
  auto* Pages = dynamic_cast<TfrxPreviewPages*>(Report.PreviewPages());
  if (!Pages) return 0;
  TMemoryStream Output;
  try {
    // Loading and exporting share one try block: a report that is rejected while loading is never
    // exported.
    Pages->LoadFromStream(Input);
    fuzz::ExportQuietly(Report, *Filter, Output);
  } catch (const Exception&) {
  }
  return 0;
}
