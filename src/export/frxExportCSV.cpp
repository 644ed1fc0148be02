/*
 * Writes report pages as delimited text through a grid that is refilled for each page. ShowModal
 * collects the options, Start sets up the grid and the output stream, then StartPage, ExportObject
 * and FinishPage run page by page, and Finish closes the output. Within a page, ExportPage walks
 * the grid, has the text encoded by ToAnsi or as UTF-8, and passes the bytes to FieldBytes for
 * cleaning and quoting. Exp points either to a stream supplied from outside or to the file held by
 * FOwnStream, and that difference decides what Finish may do with the file. FFailed carries a
 * page's failure over to Finish.
 */
#include "export/frxExportCSV.h"

#include "export/frxFileUtils.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>

#include "export/frxExportCSVDialog.h"
#include "export/frxrcExports.h"
#include "platform/forms/Shell.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/SysUtils.h"
#include "report/Resources.h"
#include "report/Utils.h"
#include "report/frxReport.h"
#include "report/frxReportOptions.h"
#include "report/frxView.h"

namespace vemora {

// The table is built on the first call and reused afterwards. Separator is declared without a
// default, since its starting value depends on the format settings read in Init.
const TClassInfo& TfrxCSVExport::StaticClassInfo() {
  using T = TfrxCSVExport;
  static const TClassInfo* info =
      TClassBuilder<T>("TfrxCSVExport", &TfrxCustomExportFilter::StaticClassInfo())
          .Bool<&T::OpenAfterExport, &T::SetOpenAfterExport>("OpenAfterExport", false)
          .String<&T::Separator, &T::SetSeparator>("Separator")
          .Bool<&T::OEMCodepage, &T::SetOEMCodepage>("OEMCodepage", false)
          .Bool<&T::UTF8, &T::SetUTF8>("UTF8", false)
          .Bool<&T::NoSysSymbols, &T::SetNoSysSymbols>("NoSysSymbols", true)
          .Bool<&T::ForcedQuotes, &T::SetForcedQuotes>("ForcedQuotes", false)
          .Build();
  return *info;
}

TfrxCSVExport::TfrxCSVExport(TComponent* AOwner) : TfrxCustomExportFilter(AOwner) { Init(); }

TfrxCSVExport::TfrxCSVExport(TfrxNoRegister tag) : TfrxCustomExportFilter(tag) { Init(); }

// Shared by both constructors, so a filter made for the registry and one made without registering
// start with the same separator, description and extension.
void TfrxCSVExport::Init() {
  frxRegisterExportResources();
  FSeparator = UnicodeString(1, FormatSettings().ListSeparator);
  SetFilterDesc(frxGet(8851));
  SetDefaultExt(frxGet(8852));
}

TfrxCSVExport::~TfrxCSVExport() = default;

UnicodeString TfrxCSVExport::GetDescriptionText() {
  frxRegisterExportResources();
  return frxResources().Get(u"CSVExport");
}

// Returns mrOk at once when a stream is already set, as no file has to be chosen. Otherwise the
// current options are loaded into the dialog and copied back on OK. Cancelling the save dialog
// afterwards turns the result into mrCancel, but the options just copied stay changed.
TModalResult TfrxCSVExport::ShowModal() {
  if (Stream()) return mrOk;
  TfrxCSVExportDialog dialog(nullptr);
  dialog.OpenCB->SetVisible(!SlaveExport());
  // A slave export neither shows the open-afterwards box nor keeps the option, so the value read
  // back from the hidden box is false too.
  if (SlaveExport()) FOpenAfterExport = false;
  if (OverwritePrompt()) dialog.SaveDialog1->Options |= ofOverwritePrompt;
  if (!FileName().empty() || SlaveExport()) {
    dialog.SaveDialog1->FileName = FileName();
  } else {
    const UnicodeString reportName = Report() ? Report()->FileName() : UnicodeString();
    // Without a file name the suggestion comes from the report: a report file "sales.fr3" gives
    // "sales" with the default extension, its folder dropped.
    dialog.SaveDialog1->FileName = ChangeFileExt(ExtractFileName(reportName), frxGet(8852));
  }
  dialog.OpenCB->SetChecked(FOpenAfterExport);
  dialog.OEMCB->SetChecked(FOEM);
  dialog.SeparatorE->SetText(FSeparator);
  if (!PageNumbers().empty()) {
    dialog.PageNumbersE->SetText(PageNumbers());
    dialog.PageNumbersRB->SetChecked(true);
  }
  TModalResult result = static_cast<TModalResult>(dialog.ShowModal());
  if (result == mrOk) {
    // Both range settings are cleared first, so choosing the full range leaves no page list or
    // current-page flag from an earlier run.
    SetPageNumbers(UnicodeString());
    SetCurPage(false);
    if (dialog.CurPageRB->Checked())
      SetCurPage(true);
    else if (dialog.PageNumbersRB->Checked())
      SetPageNumbers(dialog.PageNumbersE->Text());
    FOpenAfterExport = dialog.OpenCB->Checked();
    FOEM = dialog.OEMCB->Checked();
    FSeparator = dialog.SeparatorE->Text();
    if (!SlaveExport()) {
      if (!DefaultPath().empty()) dialog.SaveDialog1->InitialDir = DefaultPath();
      if (dialog.SaveDialog1->Execute())
        SetFileName(dialog.SaveDialog1->FileName);
      else
        result = mrCancel;
    }
  }
  return result;
}

// Returns false when no file name is settled or the file can't be created; the export must not go
// on then, as Exp has not been set for this run.
bool TfrxCSVExport::Start() {
  FFailed = false;
  const UnicodeString ext = frxGet(8852);
  if (!frxSettleExportFileName(*this, ext)) return false;

  const UnicodeString tempDir = Report() ? Report()->EngineOptions()->TempDir() : UnicodeString();
  FMatrix = std::make_unique<TfrxIEMatrix>(UseFileCache(), tempDir);
  FMatrix->SetBackground(false);
  FMatrix->SetBackgroundImage(false);
  FMatrix->SetPrintable(ExportNotPrintable());
  FMatrix->SetRichText(true);
  FMatrix->SetPlainRich(true);
  FMatrix->SetAreaFill(false);
  FMatrix->SetCropAreaFill(true);
  // Set before any object is added, like the other grid options here, so that it applies to every
  // page of the run.
  FMatrix->SetInaccuracy(0.5);
  FMatrix->SetDeleteHTMLTags(true);
  FMatrix->SetImages(false);
  FMatrix->SetWrapText(true);
  FMatrix->SetShowProgress(false);
  FMatrix->SetFramesOptimization(true);

  // A stream from outside is borrowed: FOwnStream stays empty, which later keeps Finish from
  // deleting or opening a file.
  if (Stream()) {
    Exp = Stream();
    return true;
  }
  try {
    FOwnStream = std::make_unique<TFileStream>(FileName(), fmCreate);
  } catch (const EFOpenError& E) {
    // The export writes nothing; the user learns which file and why instead of seeing nothing.
    FMatrix.reset();
    // With a report, the error goes through its handler, which is told whether silent mode is on;
    // without one, the exception is passed on to the caller.
    if (Report())
      frxHandleReportError(Report()->EngineOptions()->NewSilentMode(), E.Message());
    else
      throw;
    return false;
  }
  Exp = FOwnStream.get();
  return true;
}

// Drops the previous page's objects, and with them the counters that mark text as already written.
void TfrxCSVExport::StartPage(TfrxReportPage* Page, int32_t Index) { FMatrix->Clear(); }

void TfrxCSVExport::ExportObject(TfrxComponent* Obj) {
  auto* view = dynamic_cast<TfrxView*>(Obj);
  // Components that are not views, and views whose vsExport visibility bit is off, are left out
  // without an error.
  if (!view || (view->Visibility() & (1u << vsExport)) == 0) return;
  try {
    FMatrix->AddObject(view);
  } catch (...) {
    FFailed = true;
    throw;
  }
}

void TfrxCSVExport::FinishPage(TfrxReportPage* Page, int32_t Index) {
  FPage = Page;
  try {
    std::string out;
    // The page is assembled in memory and written in one call, so a failure while laying it out
    // puts none of its lines into the stream.
    ExportPage(out);
    if (!out.empty()) Exp->WriteString(out);
  } catch (...) {
    FFailed = true;
    throw;
  }
}

// Order matters: code page conversion, removal of one final CR LF, removal of control characters,
// then quoting. With separator ";" the text a"b followed by CR LF becomes "a""b"; while an empty
// text gives just ";", even with forced quotes.
std::string TfrxCSVExport::FieldBytes(std::string Text, char S) const {
  if (Text.empty()) return std::string(1, S);
  if (FOEM) Text = UnicodeToAnsi(AnsiToUnicode(Text, GetACP()), GetOEMCP());
  if (Text.size() > 1 && Text[Text.size() - 2] == '\r' && Text.back() == '\n') Text.resize(Text.size() - 2);
  if (FNoSysSymbols && !Text.empty()) {
    std::string kept;
    kept.reserve(Text.size());
    for (char c : Text)
      if (static_cast<unsigned char>(c) >= 32) kept.push_back(c);
    Text.swap(kept);
  }
  if (Text.empty()) return std::string(1, S);
  bool quote = false;
  // Control characters can still be present here when FNoSysSymbols is off; an inner line break
  // then survives inside the quotes.
  for (char c : Text)
    if (c == S || static_cast<unsigned char>(c) < 32 || c == '"') {
      quote = true;
      break;
    }
  std::string out;
  if (quote) {
    out.reserve(Text.size() + 4);
    out.push_back('"');
    for (char c : Text) {
      out.push_back(c);
      if (c == '"') out.push_back('"');
    }
    out.push_back('"');
  } else if (FForcedQuotes) {
    out = "\"" + Text + "\"";
  } else {
    out = std::move(Text);
  }
  out.push_back(S);
  return out;
}

// Remembers the bytes of each character it has converted, indexed by UTF-16 unit, so repeated
// letters cost a look-up. A change of the system code page empties the cache.
std::string TfrxCSVExport::ToAnsi(const UnicodeString& Text) {
  const int32_t codePage = GetACP();
  // The single-byte Windows code pages convert each character on its own and keep ASCII as it
  // is; any other code page is converted whole.
  if (codePage < 1250 || codePage > 1257) return UnicodeToAnsi(Text, codePage);
  if (codePage != FCharCodePage) {
    FCharCodePage = codePage;
    FCharBytes.assign(0x10000, std::string());
    FCharKnown.assign(0x10000, false);
  }
  std::string out;
  out.reserve(Text.size());
  for (const char16_t c : Text) {
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
      continue;
    }
    // Halves of a pair are not characters on their own.
    if (c >= 0xD800 && c <= 0xDFFF) return UnicodeToAnsi(Text, codePage);
    // The separate flag tells a character not yet converted from one whose conversion gave no
    // bytes.
    if (!FCharKnown[c]) {
      FCharBytes[c] = UnicodeToAnsi(UnicodeStringView(&c, 1), codePage);
      FCharKnown[c] = true;
    }
    out += FCharBytes[c];
  }
  return out;
}

void TfrxCSVExport::ExportPage(std::string& Out) {
  TfrxIEMatrix& m = *FMatrix;
  m.Prepare();
  const UnicodeString sepText = FSeparator.empty() ? UnicodeString(1, FormatSettings().ListSeparator) : FSeparator;
  const std::string sepFirst = UnicodeToAnsi(sepText.substr(0, 1), GetACP());
  // Fields are ended and tested with a single byte, so a separator such as "||" counts as "|"
  // there; ";" stands in when the conversion yields nothing.
  const char s = sepFirst.empty() ? ';' : sepFirst[0];
  const std::string wholeSeparator = UnicodeToAnsi(FSeparator, GetACP());
  for (int32_t y = 0; y < m.Height() - 1; ++y) {
    bool any = false;
    for (int32_t x = 0; x < m.Width(); ++x) {
      const int32_t k = m.GetCell(x, y);
      if (k < 0) continue;
      any = true;
      TfrxIEMObject* obj = m.GetObjectById(k);
      // An object spanning several cells gives its text at the first one met and a bare separator
      // at the others. With ";", an object "x" two columns wide and two rows high gives "x;" on
      // the first line and ";" on the second.
      if (obj->Counter() != 0) {
        Out += wholeSeparator;
        continue;
      }
      const UnicodeString text = obj->Memo()->Text();
      Out += FieldBytes(FUTF8 ? UnicodeToUtf8(text) : ToAnsi(text), s);
      obj->SetCounter(1);
    }
    // The last field's separator gives way to the line break.
    if (any && !Out.empty()) Out.pop_back();
    Out += "\r\n";
  }
}

void TfrxCSVExport::Finish() {
  FMatrix.reset();
  // Noted before the reset below, which closes the file so that it is complete when removed or
  // opened.
  const bool own = FOwnStream != nullptr;
  FOwnStream.reset();
  Exp = nullptr;
  if (own && FFailed) {
    std::remove(UnicodeToUtf8(FileName()).c_str());
    return;
  }
  if (FOpenAfterExport && own) ShellOpen(FileName());
}

}  // namespace vemora
