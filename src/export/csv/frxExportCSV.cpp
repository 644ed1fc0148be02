/*
 * Exports report pages as separated text, one line per grid row. Start opens the output and sets
 * up a matrix; for a page, StartPage empties it, ExportObject feeds it the views and FinishPage
 * turns the resulting grid into bytes and writes them. Memo text is converted to UTF-8 or the ANSI
 * code page, then cleaned and quoted as a field. Finish closes a file the export opened itself,
 * deletes it if a page failed, and otherwise may open it for the user. A stream supplied by the
 * caller is written to but neither closed nor deleted.
 */
#include "export/csv/frxExportCSV.h"

#include "export/common/frxFileUtils.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "export/csv/frxExportCSVDialog.h"
#include "export/common/frxrcExports.h"
#include "platform/forms/Shell.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/SysUtils.h"
#include "report/Resources.h"
#include "report/Utils.h"
#include "report/frxExportFilter.h"
#include "report/frxReport.h"
#include "report/frxReportOptions.h"
#include "report/frxView.h"

namespace vemora {

const TClassInfo& TfrxCSVExport::StaticClassInfo() {
  using T = TfrxCSVExport;
  // Built on the first call and kept for the life of the process. The last argument of a Bool
  // entry is the default value declared for that property.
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

void TfrxCSVExport::Init() {
  // Registration comes first because the filter description and extension below are read from that
  // table.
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

TModalResult TfrxCSVExport::ShowModal() {
  // With a stream supplied there is no file to name, so the dialog is skipped and the current
  // settings apply.
  if (Stream()) return mrOk;
  TfrxCSVExportDialog dialog(nullptr);
  dialog.OpenCB->SetVisible(!SlaveExport());
  // As a slave export this filter neither offers to open the result nor asks for a file name of
  // its own.
  if (SlaveExport()) FOpenAfterExport = false;
  if (OverwritePrompt()) dialog.SaveDialog1->Options |= ofOverwritePrompt;
  if (!FileName().empty() || SlaveExport()) {
    dialog.SaveDialog1->FileName = FileName();
  } else {
    dialog.SaveDialog1->FileName = frxProposedExportFileName(Report(), frxGet(8852));
  }
  dialog.OpenCB->SetChecked(FOpenAfterExport);
  dialog.OEMCB->SetChecked(FOEM);
  dialog.SeparatorE->SetText(FSeparator);
  dialog.LoadPageRange(*this);
  TModalResult result = static_cast<TModalResult>(dialog.ShowModal());
  if (result == mrOk) {
    // The choices are stored before the save dialog is shown, so they are kept even when that
    // second dialog is cancelled and the result becomes mrCancel. Cancelling the first dialog
    // changes none of them.
    dialog.StorePageRange(*this);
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

bool TfrxCSVExport::Start() {
  // Cleared for each run; a failure left from an earlier one would make Finish delete a good file.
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
  FMatrix->SetInaccuracy(0.5);
  FMatrix->SetDeleteHTMLTags(true);
  FMatrix->SetImages(false);
  FMatrix->SetWrapText(true);
  FMatrix->SetShowProgress(false);
  FMatrix->SetFramesOptimization(true);

  // FOwnStream stays null on this path, and that is how Finish knows the output belongs to the
  // caller.
  if (Stream()) {
    Exp = Stream();
    return true;
  }
  try {
    FOwnStream = std::make_unique<TFileStream>(FileName(), fmCreate);
  } catch (const EFOpenError& E) {
    // The export writes nothing; the user learns which file and why instead of seeing nothing.
    FMatrix.reset();
    // Without a report there is nowhere to record the message, so the exception goes on to the
    // caller.
    if (!Report()) throw;
    frxReportExportError(Report(), E.Message());
    return false;
  }
  Exp = FOwnStream.get();
  return true;
}

// Objects of the previous page must be gone, or they would be placed in this page's grid too.
void TfrxCSVExport::StartPage(TfrxReportPage* Page, int32_t Index) { FMatrix->Clear(); }

void TfrxCSVExport::ExportObject(TfrxComponent* Obj) {
  // The grid knows the classes it has met: no cast per object.
  if (!Obj || !FMatrix->ClassOf(Obj).View) return;
  auto* view = static_cast<TfrxView*>(Obj);
  // Visibility is a set of bits indexed by vsExport and its like; a view without the export bit is
  // left out of the grid.
  if ((view->Visibility() & (1u << vsExport)) == 0) return;
  try {
    FMatrix->AddObject(view);
  } catch (...) {
    // The flag outlives the exception, so that Finish can remove the half-written file.
    FFailed = true;
    throw;
  }
}

void TfrxCSVExport::FinishPage(TfrxReportPage* Page, int32_t Index) {
  FPage = Page;
  try {
    // The page is built in memory and written in one call, so an error during conversion leaves
    // nothing of that page in the output.
    std::string out;
    ExportPage(out);
    if (!out.empty()) Exp->WriteString(out);
  } catch (...) {
    FFailed = true;
    throw;
  }
}

// Text is taken by value because AppendField edits the string it is given.
std::string TfrxCSVExport::FieldBytes(std::string Text, char S) const {
  std::string out;
  AppendField(out, Text, S);
  return out;
}

// Cleans Text in place, then appends it and the separator S. Code-page conversion comes first, so
// that the later tests see the final bytes. With S as ";" the text a"b followed by CR LF becomes
// "a""b"; in the output, while an empty text gives the separator alone.
void TfrxCSVExport::AppendField(std::string& Out, std::string& Text, char S) const {
  if (Text.empty()) {
    Out.push_back(S);
    return;
  }
  if (FOEM) Text = UnicodeToAnsi(AnsiToUnicode(Text, GetACP()), GetOEMCP());
  // Drops one closing line break, which a memo's text carries after its last line. The size test
  // keeps the index from running below zero.
  if (Text.size() > 1 && Text[Text.size() - 2] == '\r' && Text.back() == '\n') Text.resize(Text.size() - 2);
  // Line breaks inside the text go as well: "a", CR LF, "b" becomes "ab". The cast to unsigned
  // matters, since bytes from 0x80 up may be negative as char and would be removed too.
  if (FNoSysSymbols)
    Text.erase(std::remove_if(Text.begin(), Text.end(), [](char c) { return static_cast<unsigned char>(c) < 32; }),
               Text.end());
  // Tested again because a text of nothing but line breaks or control characters is empty by now.
  if (Text.empty()) {
    Out.push_back(S);
    return;
  }
  bool quote = false;
  // Control bytes can still be here when FNoSysSymbols is off; quoting keeps a line break inside
  // its field.
  for (char c : Text)
    if (c == S || static_cast<unsigned char>(c) < 32 || c == '"') {
      quote = true;
      break;
    }
  if (quote) {
    Out.push_back('"');
    // Runs up to and including each quote, which is then doubled.
    size_t from = 0;
    // For a"b the first run is a" and gets one more quote; the append after the loop adds the b.
    for (size_t q = Text.find('"'); q != std::string::npos; q = Text.find('"', from)) {
      Out.append(Text, from, q + 1 - from);
      Out.push_back('"');
      from = q + 1;
    }
    Out.append(Text, from, std::string::npos);
    Out.push_back('"');
  } else if (FForcedQuotes) {
    Out.push_back('"');
    Out += Text;
    Out.push_back('"');
  } else {
    Out += Text;
  }
  Out.push_back(S);
}

// Looks up a character's bytes in FCharCodePage and remembers them. An entry of 0 means not yet
// asked, so a single byte is stored with 0x100 added: in code page 1252 the euro sign is 0x80 and
// is kept as 0x180. MemoBytes has to have set the code page and sized the table before.
uint16_t TfrxCSVExport::CharByte(char16_t C) {
  uint16_t& known = FCharBytes[C];
  if (known == 0) {
    const std::string bytes = UnicodeToAnsi(UnicodeStringView(&C, 1), FCharCodePage);
    if (bytes.size() == 1) {
      known = static_cast<uint16_t>(0x100 | static_cast<unsigned char>(bytes[0]));
    } else {
      known = kLongBytes;
      FCharLong[C] = bytes;
    }
  }
  return known;
}

void TfrxCSVExport::MemoBytes(const TfrxWideStrings& Memo, std::string& Out) {
  Out.clear();
  if (FUTF8) {
    Out = UnicodeToUtf8(Memo.Text());
    return;
  }
  const int32_t codePage = GetACP();
  // The single-byte Windows code pages convert each character on its own and keep ASCII as it
  // is; any other code page is converted whole.
  if (codePage < 1250 || codePage > 1257) {
    Out = UnicodeToAnsi(Memo.Text(), codePage);
    return;
  }
  // The table holds answers for one code page, so a change throws them away along with the longer
  // sequences.
  if (codePage != FCharCodePage) {
    FCharCodePage = codePage;
    FCharBytes.assign(0x10000, 0);
    FCharLong.clear();
  }
  // Written in place, one byte a character; a character of several bytes (if the code page has
  // any) sends the text the slower way.
  const int count = Memo.Count();
  // Counts one byte per character and two for each line's CR LF: lines "ab" and "c" need 4 + 3 = 7
  // bytes. The writes below rely on this size and do no bounds checks.
  size_t size = 0;
  for (int i = 0; i < count; ++i) size += Memo.Line(i).size() + 2;
  Out.resize(size);
  char* w = Out.data();
  for (int i = 0; i < count; ++i) {
    for (const char16_t c : Memo.Line(i)) {
      if (c < 0x80) {
        *w++ = static_cast<char>(c);
        continue;
      }
      // Halves of a pair are not characters on their own.
      if (c >= 0xD800 && c <= 0xDFFF) {
        // The bytes written so far are discarded and the whole text is converted at once, which
        // keeps pairs together.
        Out = UnicodeToAnsi(Memo.Text(), codePage);
        return;
      }
      // The table is read here directly, so a character met before costs no call.
      uint16_t known = FCharBytes[c];
      if (known == 0) known = CharByte(c);
      if (known == kLongBytes) {
        LongMemoBytes(Memo, Out);
        return;
      }
      *w++ = static_cast<char>(known & 0xFF);
    }
    *w++ = '\r';
    *w++ = '\n';
  }
  Out.resize(static_cast<size_t>(w - Out.data()));
}

// Starts again from the first line and lets Out grow as needed, since the size reckoned in
// MemoBytes no longer holds. Characters already looked up come from the table.
void TfrxCSVExport::LongMemoBytes(const TfrxWideStrings& Memo, std::string& Out) {
  Out.clear();
  for (int i = 0; i < Memo.Count(); ++i) {
    for (const char16_t c : Memo.Line(i)) {
      if (c < 0x80) {
        Out.push_back(static_cast<char>(c));
        continue;
      }
      if (c >= 0xD800 && c <= 0xDFFF) {
        Out = UnicodeToAnsi(Memo.Text(), FCharCodePage);
        return;
      }
      const uint16_t known = CharByte(c);
      if (known == kLongBytes)
        Out += FCharLong[c];
      else
        Out.push_back(static_cast<char>(known & 0xFF));
    }
    Out += "\r\n";
  }
}

void TfrxCSVExport::ExportPage(std::string& Out) {
  TfrxIEMatrix& m = *FMatrix;
  // The grid's size and cells are read below, so Prepare has to run after the page's last object
  // was added.
  m.Prepare();
  const UnicodeString sepText = FSeparator.empty() ? UnicodeString(1, FormatSettings().ListSeparator) : FSeparator;
  const std::string sepFirst = UnicodeToAnsi(sepText.substr(0, 1), GetACP());
  // The semicolon stands in when the separator converts to no bytes at all.
  const char s = sepFirst.empty() ? ';' : sepFirst[0];
  const std::string wholeSeparator = UnicodeToAnsi(FSeparator, GetACP());
  for (int32_t y = 0; y < m.Height() - 1; ++y) {
    bool any = false;
    for (int32_t x = 0; x < m.Width(); ++x) {
      const int32_t k = m.GetCell(x, y);
      if (k < 0) continue;
      any = true;
      TfrxIEMObject* obj = m.GetObjectById(k);
      // An object that spans several cells returns under the same id. Its counter is set at the
      // first cell met, so the text is written once and later cells add a separator alone: with
      // ";" an "x" over two columns gives "x;;", cut to "x;" at the end of the row.
      if (obj->Counter() != 0) {
        Out += wholeSeparator;
        continue;
      }
      MemoBytes(*obj->Memo(), FField);
      AppendField(Out, FField, s);
      obj->SetCounter(1);
    }
    // The last field's separator gives way to the line break.
    if (any && !Out.empty()) Out.pop_back();
    // Written for a row without objects too, which leaves a blank line in its place.
    Out += "\r\n";
  }
}

void TfrxCSVExport::Finish() {
  FMatrix.reset();
  // Noted before the reset, which closes the file. Closing has to come before the file is removed
  // or handed to another program.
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
