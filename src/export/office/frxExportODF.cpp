/*
 * Turns report pages into an OpenDocument spreadsheet package. Start makes a temporary folder and
 * opens a deflated body part in it. The page calls fill a grid, which FinishPage writes as one
 * table per page; for a single sheet Finish writes the shared grid instead. Writing the tables
 * also gathers the styles they refer to, so the content part is assembled afterwards, with the
 * styles in front and the finished body spliced in behind them. Finish then zips the folder into
 * the stream or file and removes it. Errors drop the grid and folder and go to Fail.
 */
#include "export/office/frxExportODF.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <utility>

#include "export/common/PictureBitmap.h"
#include "export/common/ZipArchive.h"
#include "export/office/frxExportODFDialog.h"
#include "export/common/frxFileUtils.h"
#include "export/common/frxNumberText.h"
#include "export/common/frxOfficeOpen.h"
#include "export/common/frxrcExports.h"
#include "platform/forms/Shell.h"
#include "platform/graphics/Colors.h"
#include "platform/rtl/SysUtils.h"
#include "report/HTMLTags.h"
#include "report/Resources.h"
#include "report/Utils.h"
#include "report/frxPages.h"
#include "report/frxPictureView.h"
#include "report/frxProgress.h"
#include "report/frxExportFilter.h"
#include "report/frxReport.h"
#include "report/frxView.h"

namespace vemora {

namespace {

const char16_t kDeclaration[] = u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

// The prefixes of the documents with their OpenDocument 1.0 namespaces.
const char16_t* const kODFNamespaces[][2] = {
    {u"xmlns:office", u"urn:oasis:names:tc:opendocument:xmlns:office:1.0"},
    {u"xmlns:style", u"urn:oasis:names:tc:opendocument:xmlns:style:1.0"},
    {u"xmlns:text", u"urn:oasis:names:tc:opendocument:xmlns:text:1.0"},
    {u"xmlns:table", u"urn:oasis:names:tc:opendocument:xmlns:table:1.0"},
    {u"xmlns:draw", u"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0"},
    {u"xmlns:fo", u"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"},
    {u"xmlns:xlink", u"http://www.w3.org/1999/xlink"},
    {u"xmlns:dc", u"http://purl.org/dc/elements/1.1/"},
    {u"xmlns:meta", u"urn:oasis:names:tc:opendocument:xmlns:meta:1.0"},
    {u"xmlns:number", u"urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0"},
    {u"xmlns:svg", u"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"},
    {u"xmlns:chart", u"urn:oasis:names:tc:opendocument:xmlns:chart:1.0"},
    {u"xmlns:dr3d", u"urn:oasis:names:tc:opendocument:xmlns:dr3d:1.0"},
    {u"xmlns:math", u"http://www.w3.org/1998/Math/MathML"},
    {u"xmlns:form", u"urn:oasis:names:tc:opendocument:xmlns:form:1.0"},
    {u"xmlns:script", u"urn:oasis:names:tc:opendocument:xmlns:script:1.0"},
    {u"xmlns:dom", u"http://www.w3.org/2001/xml-events"},
    {u"xmlns:xforms", u"http://www.w3.org/2002/xforms"},
    {u"xmlns:xsd", u"http://www.w3.org/2001/XMLSchema"},
    {u"xmlns:xsi", u"http://www.w3.org/2001/XMLSchema-instance"},
};

// Each pair starts with a space, so the result can be put straight after an element name.
UnicodeString AddNamespaces() {
  UnicodeString s;
  for (const auto& ns : kODFNamespaces) s += UnicodeString(u" ") + ns[0] + u"=\"" + ns[1] + u"\"";
  return s;
}

UnicodeString Int(int64_t v) { return IntToStr(v); }
UnicodeString Fixed(double v, int digits) { return frxFixedFloatText(v, digits, u'.'); }
UnicodeString Attr(const UnicodeString& v) { return frxEscapeXML(v); }

// Divisor for the grid's measures: columns, rows, borders, gaps and picture frames.
// WriteStylesFile divides the paper size by 37.8 instead, so a width of 378 is 9.805 cm in a table
// but 10.0 cm on the page layout.
constexpr double kPixelsPerCm = 38.55;

// Changes A to Z and leaves other characters alone, so the outcome does not depend on the locale.
UnicodeString LowerAscii(UnicodeString s) {
  for (char16_t& c : s)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
  return s;
}
UnicodeString UpperAscii(UnicodeString s) {
  for (char16_t& c : s)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
  return s;
}

// A whole-points font size.
int32_t Points(const TFont& f) { return static_cast<int32_t>(f.Size()); }

}  // namespace

// ---- creation and settings ---------------------------------------------------------------------

const TClassInfo& TfrxODFExport::StaticClassInfo() {
  using T = TfrxODFExport;
  // Built on the first call and kept for the life of the program. The names are the published
  // property names, each with its default value.
  static const TClassInfo* info =
      TClassBuilder<T>("TfrxODFExport", &TfrxCustomExportFilter::StaticClassInfo())
          .Bool<&T::ExportPageBreaks, &T::SetExportPageBreaks>("ExportPageBreaks", true)
          .Bool<&T::ExportStyles, &T::SetExportStyles>("ExportStyles", true)
          .Bool<&T::OpenAfterExport, &T::SetOpenAfterExport>("OpenAfterExport", false)
          .Bool<&T::Wysiwyg, &T::SetWysiwyg>("Wysiwyg", true)
          .Bool<&T::Background, &T::SetBackground>("Background", true)
          .Bool<&T::EmptyLines, &T::SetEmptyLines>("EmptyLines", true)
          .Bool<&T::SingleSheet, &T::SetSingleSheet>("SingleSheet", false)
          .Build();
  return *info;
}

const TClassInfo& TfrxODSExport::StaticClassInfo() {
  // Adds no properties; the spreadsheet filter inherits those of its parent class.
  static const TClassInfo* info =
      TClassBuilder<TfrxODSExport>("TfrxODSExport", &TfrxODFExport::StaticClassInfo()).Build();
  return *info;
}

TfrxODFExport::TfrxODFExport(TComponent* AOwner) : TfrxCustomExportFilter(AOwner) { Init(); }
TfrxODFExport::TfrxODFExport(TfrxNoRegister tag) : TfrxCustomExportFilter(tag) { Init(); }
// An export that never reached Finish still has its body stream open and its folder on disk, so
// both are released here, the stream before the folder it writes into.
TfrxODFExport::~TfrxODFExport() {
  CloseBody();
  RemoveFolder();
}

// Shared by both constructors. The resources are registered here, in the base class, so InitODS of
// the derived class can already look up its texts.
void TfrxODFExport::Init() {
  frxRegisterExportResources();
  FThumbImage = std::make_unique<TBitmap>();
}

TfrxODSExport::TfrxODSExport(TComponent* AOwner) : TfrxODFExport(AOwner) { InitODS(); }
TfrxODSExport::TfrxODSExport(TfrxNoRegister tag) : TfrxODFExport(tag) { InitODS(); }

// FExportType set here ends up as the last part of the media type in both the mimetype file and
// the manifest, so it has to be the OpenDocument word for the kind, not a caption.
void TfrxODSExport::InitODS() {
  SetExportType(u"spreadsheet");
  SetFilterDesc(frxResources().Get(u"ODSExportFilter"));
  SetDefaultExt(frxGet(8960));
  SetExportTitle(frxResources().Get(u"ODSExport"));
}

// Static, so it may run before any filter exists; it therefore registers the resources itself.
UnicodeString TfrxODSExport::GetDescriptionText() {
  frxRegisterExportResources();
  return frxResources().Get(u"ODSExport");
}

void TfrxODFExport::Fail(const Exception& E) { frxReportExportError(Report(), E.Message()); }

// Copies the settings into the dialog and, on OK, back again. With an output stream set there is
// nothing to ask, and the answer is mrOk without a dialog. A slave export gets no save dialog and
// no "open afterwards" choice.
TModalResult TfrxODFExport::ShowModal() {
  if (Stream()) return mrOk;
  TfrxODFExportDialog dialog(nullptr);
  dialog.SaveDialog1->DefaultExt = DefaultExt();
  dialog.SaveDialog1->Filter = FilterDesc();
  dialog.SetCaption(ExportTitle());
  dialog.OpenCB->SetVisible(!SlaveExport());
  if (OverwritePrompt()) dialog.SaveDialog1->Options |= ofOverwritePrompt;
  if (SlaveExport()) FOpenAfterExport = false;
  if (!FileName().empty() || SlaveExport()) {
    dialog.SaveDialog1->FileName = FileName();
  } else {
    dialog.SaveDialog1->FileName = frxProposedExportFileName(Report(), DefaultExt());
  }
  dialog.ContinuousCB->SetChecked(FSingleSheet);
  dialog.PageBreaksCB->SetChecked(FExportPageBreaks);
  dialog.WCB->SetChecked(FWysiwyg);
  dialog.OpenCB->SetChecked(FOpenAfterExport);
  dialog.BackgrCB->SetChecked(FBackground);
  dialog.LoadPageRange(*this);
  TModalResult result = static_cast<TModalResult>(dialog.ShowModal());
  if (result == mrOk) {
    // The options are taken over before the file name is asked for. Cancelling the save dialog
    // turns the result into mrCancel, but the choices made here stay in the filter.
    dialog.StorePageRange(*this);
    FExportPageBreaks = dialog.PageBreaksCB->Checked();
    FSingleSheet = dialog.ContinuousCB->Checked();
    FWysiwyg = dialog.WCB->Checked();
    FOpenAfterExport = dialog.OpenCB->Checked();
    FBackground = dialog.BackgrCB->Checked();
    SetCreationTime(Now());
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

// ---- pages -------------------------------------------------------------------------------------

bool TfrxODFExport::Start() {
  // What an export left behind (one that never reached Finish) goes first.
  CloseBody();
  // Follows CloseBody, because the open body stream writes to a file inside this folder.
  RemoveFolder();
  FMatrix.reset();
  FStarted = false;
  FThumbImage->SetSize(0, 0);
  // Stops before anything is created, so a refused file name leaves no folder behind and FStarted
  // stays false.
  if (!frxSettleExportFileName(*this, DefaultExt())) return false;
  // From here on everything gathered by the previous run is emptied. The style tables matter most:
  // their numbers index one another and are written into the body, so leftovers would shift or
  // duplicate style names.
  FFirstPage = true;
  FTablesWritten = 0;
  FContinuedTables = 0;
  FPicCount = 0;
  FPageStyles.clear();
  FPageStyleIds.clear();
  FPageStyleOfPage.clear();
  FCellStyleIds.clear();
  FNumberStylesXml.clear();
  FCellStylesXml.clear();
  FFonts.clear();
  FColumnWidths.clear();
  FTableWidth = 0;
  FHeaderText.clear();
  FFooterText.clear();
  FStyles.clear();
  FSpanStyleIds.clear();
  FStyleNode.clear();
  FRowStyleNames.clear();
  try {
    std::string tmpl = UnicodeToUtf8(frxTempFolderPath()) + "frXXXXXX";
    // mkdtemp replaces the six X characters in the string's own buffer and creates the folder
    // under that unique name, which is why the string is read again below to get the real path.
    if (!::mkdtemp(tmpl.data())) throw EInOutError(u"Cannot create a temporary folder in " + frxTempFolderPath());
    FTempFolder = Utf8ToUnicode(tmpl) + u"/";
    frxCreateFolders(Utf8ToUnicode(tmpl), {u"Pictures", u"Thumbnails"});
    // The tables are written here as their pages come; the styles they use are known only at
    // the end, when the content part is put together.
    FBody = std::make_unique<TfrxZipDeflateStream>(FTempFolder + u"body.part");
    // Holds a reference to the stream in FBody, so FBody must outlive it; CloseBody releases the
    // two in that order.
    FBodyOut = std::make_unique<TfrxUtf8Writer>(*FBody);
  } catch (const Exception& E) {
    // The same clean-up as for a failure on a later page: stream first, then folder, then the
    // report. Start answers false and the page calls find FStarted unset.
    CloseBody();
    RemoveFolder();
    Fail(E);
    return false;
  }
  // A single sheet is one table over every page, so its grid spans them all; otherwise each
  // page gets a grid of its own, written out and freed when the page ends.
  if (FSingleSheet) CreateMatrix();
  // Set last, once the folder and the body exist. StartPage and Finish do nothing until it is
  // true.
  FStarted = true;
  return true;
}

// Makes an empty grid with this filter's settings. It runs once per export for a single sheet and
// once per page otherwise, so a setting changed between pages applies from the next grid on.
void TfrxODFExport::CreateMatrix() {
  const UnicodeString tempDir = Report() ? Report()->EngineOptions()->TempDir() : UnicodeString();
  FMatrix = std::make_unique<TfrxIEMatrix>(UseFileCache(), tempDir);
  FMatrix->SetRotatedAsImage(false);
  FMatrix->SetShowProgress(false);
  // Backgrounds need both options: with EmptyLines off the grid takes no background even if
  // Background is on.
  FMatrix->SetBackground(FBackground && FEmptyLines);
  FMatrix->SetBackgroundImage(false);
  FMatrix->SetPrintable(ExportNotPrintable());
  FMatrix->SetRichText(FPictureType != gpEMF);
  FMatrix->SetPlainRich(FPictureType != gpEMF);
  FMatrix->SetEmptyLines(FEmptyLines);
  FMatrix->SetWrapText(false);
  FMatrix->SetEMFPictures(true);
  // The tolerance is 0.5 with Wysiwyg and 10 without it, which gives up exact positions for a
  // simpler grid.
  FMatrix->SetInaccuracy(FWysiwyg ? 0.5 : 10);
  FMatrix->SetDeleteHTMLTags(false);
  // The single sheet of a whole report is laid out a window of rows at a time.
  FMatrix->SetStreaming(FSingleSheet && FGridChunk >= 0);
  // A negative chunk switches streaming off in the line above, even for a single sheet.
  FMatrix->SetStreamChunk(FGridChunk);
}

// Gives the page a grid unless the single sheet's grid is already there. The first page also sets
// the reference size and prepares the thumbnail. A null page counts as having no size.
void TfrxODFExport::StartPage(TfrxReportPage* Page, int32_t Index) {
  if (!FStarted) return;
  if (!FSingleSheet) CreateMatrix();
  const double w = Page ? Page->Width() : 0, h = Page ? Page->Height() : 0;
  if (FFirstPage) {
    FPageWidth = w;
    FPageHeight = h;
    FPageIndex = Index;
    // One fifth of the page, the same 0.2 that ExportObject passes to Draw. A page of 794 by 1123
    // gives 159 by 225. A size that rounds to 0 leaves the thumbnail undrawn, and SaveThumbnail
    // then makes a blank one.
    FThumbImage->SetSize(static_cast<int32_t>(std::nearbyint(w / 5)), static_cast<int32_t>(std::nearbyint(h / 5)));
    if (FThumbImage->Width() > 0 && FThumbImage->Height() > 0) {
      TBitmapCanvas& c = FThumbImage->Canvas();
      c.Brush().SetColor(clWhite);
      c.Brush().SetStyle(bsSolid);
      c.FillRect(TRect{0, 0, FThumbImage->Width(), FThumbImage->Height()});
    }
  }
  if (FSingleSheet && (w > FPageWidth || h > FPageHeight)) FPageIndex = Index;
}

// Puts a view into the current grid and, while the first page is being exported, also draws it on
// the thumbnail. Without a grid, as after a failed page, the object is ignored.
void TfrxODFExport::ExportObject(TfrxComponent* Obj) {
  if (!FMatrix) return;
  if (Obj->Name() == u"_pagebackground") {
    if (!FBackground) return;
    if (auto* pic = dynamic_cast<TfrxPictureView*>(Obj)) {
      const TfrxPicture* p = pic->Picture();
      // A page background with neither picture nor colour would add an empty object as large as
      // the page. The area is computed in 64 bits so that a large picture cannot overflow the
      // product.
      if ((!p || static_cast<int64_t>(p->Width()) * p->Height() == 0) && pic->Color() == clNone) return;
    }
  }
  auto* view = dynamic_cast<TfrxView*>(Obj);
  // Objects that are not views, and views whose visibility lacks the export bit, appear in neither
  // the grid nor the thumbnail.
  if (!view || (view->Visibility() & (1u << vsExport)) == 0) return;
  FMatrix->AddObject(view);
  if (FFirstPage && FThumbImage->Width() > 0 && FThumbImage->Height() > 0)
    view->Draw(&FThumbImage->Canvas(), 0.2, 0.2, 0, 0);
}

// Closes the page in the grid and records its page style. For a single sheet that is all;
// otherwise the grid is prepared, written to the body and freed, which keeps one page's grid in
// memory at a time.
void TfrxODFExport::FinishPage(TfrxReportPage* Page, int32_t Index) {
  if (!FMatrix) return;
  FFirstPage = false;
  if (Page)
    FMatrix->AddPage(Page->Orientation(), Page->Width(), Page->Height(), Page->LeftMargin(), Page->TopMargin(),
                     Page->RightMargin(), Page->BottomMargin(), Page->MirrorMargins(), Index);
  else
    FMatrix->AddPage(poPortrait, 0, 0, 0, 0, 0, 0, false, Index);
  int32_t pageStyle = 0;
  if (const TfrxIEMPage* page = FMatrix->GetIEPages(FMatrix->PagesCount() - 1)) {
    // The number offered is the index the page would get in FPageStyles, so map and vector stay in
    // step. For papers A, B, A the vector holds A and B, and FPageStyleOfPage becomes 0, 1, 0.
    const auto added = FPageStyleIds.emplace(PageStyleKey(*page), static_cast<int32_t>(FPageStyles.size()));
    if (added.second) FPageStyles.push_back(*page);
    pageStyle = added.first->second;
  }
  FPageStyleOfPage.push_back(pageStyle);
  if (FSingleSheet) return;
  try {
    FMatrix->Prepare();
    // Needs the prepared grid and must come before WriteTable, whose cells translate their style
    // numbers through the map built here.
    TakeGridStyles();
    // Between two tables: the paragraph that breaks the page.
    if (FTablesWritten > 0 && FExportPageBreaks) FBodyOut->Raw("<text:p text:style-name=\"pagebreak\"/>");
    WriteTable(0, FMatrix->Height() - 2, FTablesWritten, pageStyle, FTablesWritten);
    ++FTablesWritten;
  } catch (const Exception& E) {
    // Dropping the grid and clearing FStarted turns the remaining page calls and Finish into
    // no-ops, so the error is reported once.
    FMatrix.reset();
    FStarted = false;
    CloseBody();
    RemoveFolder();
    Fail(E);
    return;
  }
  FMatrix.reset();
}

UnicodeString TfrxODFExport::PageStyleKey(const TfrxIEMPage& Page) {
  return Fixed(Page.LeftMargin, 2) + Fixed(Page.TopMargin, 2) + Fixed(Page.BottomMargin, 2) +
         Fixed(Page.RightMargin, 2) + Int(static_cast<int>(Page.Orientation)) + Fixed(Page.Width, 2) +
         Fixed(Page.Height, 2);
}

// Writes the single sheet if there is one, seals the body, and builds the package. It does nothing
// if Start failed or a page has already failed and cleaned up.
void TfrxODFExport::Finish() {
  if (!FStarted) return;
  if (FPageStyleOfPage.empty()) {
    // A document needs a table: a report without pages gives one empty page of its paper.
    TfrxReportPage defaultPage(nullptr);
    TfrxReportPage& paper = frxPaperOfEmptyReport(Report(), defaultPage);
    StartPage(&paper, 0);
    FinishPage(&paper, 0);
    // The substitute page goes through the normal path and can fail like any other; FinishPage has
    // then already cleaned up and reported.
    if (!FStarted) return;
  }
  FStarted = false;
  bool written = false;
  try {
    if (ShowProgress()) FProgress = std::make_unique<TfrxProgress>(nullptr);
    if (FSingleSheet && FMatrix) {
      FMatrix->Prepare();
      TakeGridStyles();
      WriteBody();
    }
    FMatrix.reset();
    // The order is fixed: the writer's buffer goes into the stream, the deflate stream is ended,
    // its checksum and unpacked size are read, and then CloseBody destroys it. WriteContent needs
    // both values for the splice and reopens the file by name.
    FBodyOut->Flush();
    FBody->Finish(false);
    FBodyCrc = FBody->Crc32();
    FBodySize = FBody->UnpackedSize();
    CloseBody();
    if (Stream()) {
      WriteContentFile(*Stream());
    } else {
      TFileStream out(FileName(), fmCreate);
      try {
        WriteContentFile(out);
      } catch (...) {
        // A half-written file must not pass for an export, so it is deleted before the error goes
        // on to the outer handler. Output to a caller's stream is left as it is.
        std::remove(UnicodeToUtf8(FileName()).c_str());
        throw;
      }
    }
    written = true;
  } catch (const Exception& E) {
    FProgress.reset();
    FMatrix.reset();
    CloseBody();
    RemoveFolder();
    Fail(E);
    return;
  }
  FProgress.reset();
  RemoveFolder();
  // Told after the export has succeeded: the rows did not fit into one table and went on over
  // several. The exchange clears the count, so the notice is given once.
  if (FContinuedTables > 0 && Report())
    frxReportExportError(Report(), frxSheetRowsContinued(u"SheetRowsContinued", FMaxSheetRows,
                                                         std::exchange(FContinuedTables, 0)));
  if (written && FOpenAfterExport && !Stream()) ShellOpen(FileName());
}

// The writer refers to the stream and goes first. Calling it again is harmless, which lets the
// error paths use it without checking.
void TfrxODFExport::CloseBody() {
  FBodyOut.reset();
  FBody.reset();
}

void TfrxODFExport::ProgressTick() {
  if (FProgress) FProgress->Tick();
}

// Without a progress window the answer is false, so such an export runs to its end.
bool TfrxODFExport::IsTerminated() const { return FProgress && FProgress->Terminated(); }

// The stored path ends with a slash, which is cut off for the removal. The emptied name marks the
// folder as gone, so repeated calls do nothing.
void TfrxODFExport::RemoveFolder() {
  if (FTempFolder.empty()) return;
  RemoveDirectoryTree(FTempFolder.substr(0, FTempFolder.size() - 1));
  FTempFolder.clear();
}

// ---- the package -------------------------------------------------------------------------------

void TfrxODFExport::WriteContentFile(TStream& Output) {
  const std::string tmpl = UnicodeToUtf8(FTempFolder.substr(0, FTempFolder.size() - 1));
  SaveThumbnail(FTempFolder + u"Thumbnails/thumbnail.jpg");
  WriteStylesFile();
  // Has to run before the folder is listed below: it creates content.xml and deletes body.part,
  // which would otherwise be packed too. The pair it returns is the checksum and unpacked size of
  // the content.
  const std::pair<uint32_t, uint64_t> content = WriteContent();
  frxCreateFolders(Utf8ToUnicode(tmpl), {u"META-INF"});
  WriteManifestFile(FTempFolder + u"META-INF/manifest.xml", FPicCount, FExportType);
  WriteMimetypeFile(FTempFolder + u"mimetype", FExportType);
  WriteMetaFile(FTempFolder + u"meta.xml", EscapeText(FCreator));

  // Readers find the kind of the package by a stored "mimetype" first in the archive.
  TfrxZipArchive zip;
  const AnsiString root = UnicodeToUtf8(FTempFolder);
  zip.SetRootFolder(root);
  zip.AddFile(root + "mimetype");
  std::vector<std::string> files;
  // The mimetype file is left out here because it is already in the archive as its first entry. A
  // directory is listed in no particular order, so the names are sorted to give the same sequence
  // for the same files.
  for (const auto& e : std::filesystem::recursive_directory_iterator(tmpl))
    if (e.is_regular_file() && e.path().filename() != "mimetype") files.push_back(e.path().string());
  std::sort(files.begin(), files.end());
  for (const std::string& f : files) zip.AddFile(f);
  // content.xml is already deflated on disk. The archive is told its checksum and unpacked size,
  // which it could not take from the packed bytes directly.
  zip.SetDeflated(root + "content.xml", content.first, content.second);
  if (FProgress) {
    FProgress->Execute(zip.FileCount(), frxResources().Get(u"ProgressWait"), true, true);
    zip.SetOnProgress([this](TfrxZipArchive*) { ProgressTick(); });
  }
  zip.SaveToStream(Output);
  RemoveFolder();
}

// Saves the small picture of the first page as a JPEG. A size of 0 in either direction is raised
// to 1 and the bitmap painted white, so there is an image to save.
void TfrxODFExport::SaveThumbnail(const UnicodeString& FileName) {
  int w = FThumbImage->Width(), h = FThumbImage->Height();
  if (w <= 0 || h <= 0) {
    // No first page drew on it: a blank image stands for it.
    FThumbImage->SetSize(std::max(w, 1), std::max(h, 1));
    w = FThumbImage->Width();
    h = FThumbImage->Height();
    TBitmapCanvas& c = FThumbImage->Canvas();
    c.Brush().SetColor(clWhite);
    c.Brush().SetStyle(bsSolid);
    c.FillRect(TRect{0, 0, w, h});
  }
  SaveGraphicToFile(frxCanvasPixels(FThumbImage->Canvas(), w, h, false), FileName, gpJPG);
}

// Holds the media type alone, with no XML declaration or line break. The flush puts the bytes into
// the file before the archive reads it.
void TfrxODFExport::WriteMimetypeFile(const UnicodeString& FileName, const UnicodeString& Kind) {
  TfrxFileWriter w(FileName);
  w.Write(u"application/vnd.oasis.opendocument." + Kind, false);
  static_cast<TfrxBufferedFileStream*>(w.Stream())->Flush();
}

// Lists the parts of the package with their media types. Pictures are named by number, Pic0 up to
// PicCount - 1, so this must run after the body is complete and must use the same naming as
// WritePictureFrame.
void TfrxODFExport::WriteManifestFile(const UnicodeString& FileName, int32_t PicCount, const UnicodeString& Kind) {
  TfrxFileWriter w(FileName);
  UnicodeString s = UnicodeString(kDeclaration) +
                    u"\r\n<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\">\r\n";
  auto entry = [&](const UnicodeString& type, const UnicodeString& path) {
    s += u"  <manifest:file-entry manifest:media-type=\"" + Attr(type) + u"\" manifest:full-path=\"" + Attr(path) +
         u"\"/>\r\n";
  };
  entry(u"application/vnd.oasis.opendocument." + Kind, u"/");
  entry(u"text/xml", u"content.xml");
  entry(u"text/xml", u"styles.xml");
  entry(u"text/xml", u"meta.xml");
  const UnicodeString ext = PictureTypeToExtension(FPictureType);
  UnicodeString mime = LookupMimeTypeOfExtension(u"." + ext);
  // The lookup by file extension may know nothing about this type; the filter's own table then
  // supplies the media type. One type serves for the whole list, as the pictures are all saved as
  // FPictureType.
  if (mime.empty()) mime = frxMimeOfPictureType(FPictureType);
  for (int32_t n = 0; n < PicCount; ++n) entry(mime, u"Pictures/Pic" + Int(n) + u"." + ext);
  s += u"</manifest:manifest>\r\n";
  w.Write(s, true);
  static_cast<TfrxBufferedFileStream*>(w.Stream())->Flush();
}

// Creator goes into the markup as it stands, so the caller has to escape it first.
void TfrxODFExport::WriteMetaFile(const UnicodeString& FileName, const UnicodeString& Creator) {
  uint16_t y, mo, d, h, mi, sec, ms;
  DecodeDateTime(CreationTime(), y, mo, d, h, mi, sec, ms);
  char date[64];
  std::snprintf(date, sizeof date, "%04u-%02u-%02uT%02u:%02u:%02u", y, mo, d, h, mi, sec);
  TfrxFileWriter w(FileName);
  // The namespaces are picked by position: 0 is office, 6 xlink, 7 dc and 8 meta. Inserting or
  // reordering rows in kODFNamespaces changes what this part declares.
  w.Write({kDeclaration, u"\r\n<office:document-meta xmlns:office=\"", kODFNamespaces[0][1], u"\" xmlns:xlink=\"",
           kODFNamespaces[6][1], u"\" xmlns:dc=\"", kODFNamespaces[7][1], u"\" xmlns:meta=\"", kODFNamespaces[8][1],
           u"\">\r\n  <office:meta>\r\n    <meta:generator>Vemora/ODF export/1</meta:generator>\r\n"
           u"    <meta:initial-creator>",
           Creator, u"</meta:initial-creator>\r\n    <meta:creation-date>", Utf8ToUnicode(date),
           u"</meta:creation-date>\r\n  </office:meta>\r\n</office:document-meta>\r\n"},
          true);
  static_cast<TfrxBufferedFileStream*>(w.Stream())->Flush();
}

// Writes the default styles and, for each distinct paper, a page layout and a master page. Header
// and footer text is the same on all master pages, since it was gathered for the whole document.
void TfrxODFExport::WriteStylesFile() {
  const UnicodeString header = EscapeText(FHeaderText);
  const UnicodeString footer = EscapeText(FFooterText);
  const UnicodeString lo = LowerAscii(FLanguage), up = UpperAscii(FLanguage);
  UnicodeString s = UnicodeString(kDeclaration) + u"<office:document-styles" + AddNamespaces() + u">";
  // "Standard" is the parent of the content's paragraph and cell styles.
  s += u"<office:styles><style:default-style style:family=\"paragraph\"><style:paragraph-properties "
       u"style:text-autospace=\"ideograph-alpha\" style:punctuation-wrap=\"hanging\" style:line-break=\"strict\" "
       u"style:writing-mode=\"page\"/><style:text-properties fo:color=\"#000000\" style:font-name=\"Times New Roman\" "
       u"fo:font-size=\"12pt\" fo:language=\"" +
       Attr(lo) + u"\" fo:country=\"" + Attr(up) +
       u"\" style:font-name-asian=\"Arial Unicode MS\" style:font-size-asian=\"12pt\" style:language-asian=\"" +
       Attr(lo) + u"\" style:country-asian=\"" + Attr(up) +
       u"\" style:font-name-complex=\"Tahoma1\" style:font-size-complex=\"12pt\" style:language-complex=\"" +
       Attr(lo) + u"\" style:country-complex=\"" + Attr(up) +
       u"\"/></style:default-style><style:style style:name=\"Standard\" style:family=\"paragraph\"/>"
       u"<style:style style:name=\"Standard\" style:family=\"table-cell\"/></office:styles>";
  if (!FPageStyles.empty()) {
    s += u"<office:automatic-styles>";
    int i = 0;
    for (const TfrxIEMPage& page : FPageStyles) {
      // Width and height are in pixels and margins in millimetres, hence the two divisors: 793.8 /
      // 37.8 gives 21.0 cm, and a margin of 10 gives 1.000 cm.
      s += u"<style:page-layout style:name=\"pm" + Int(i++) +
           u"\"><style:page-layout-properties fo:page-width=\"" + Fixed(page.Width / 37.8, 1) +
           u"cm\" fo:page-height=\"" + Fixed(page.Height / 37.8, 1) + u"cm\" fo:margin-top=\"" +
           Fixed(page.TopMargin / 10, 3) + u"cm\" fo:margin-bottom=\"" + Fixed(page.BottomMargin / 10, 3) +
           u"cm\" fo:margin-left=\"" + Fixed(page.LeftMargin / 10, 3) + u"cm\" fo:margin-right=\"" +
           Fixed(page.RightMargin / 10, 3) + u"cm\"/></style:page-layout>";
    }
    s += u"</office:automatic-styles><office:master-styles>";
    // Master page "PageDef" k uses layout "pm" k, where k is the index in FPageStyles.
    // WriteContent's table styles refer to these names by the same index.
    for (size_t k = 0; k < FPageStyles.size(); ++k)
      s += u"<style:master-page style:name=\"PageDef" + Int(static_cast<int64_t>(k)) +
           u"\" style:page-layout-name=\"pm" + Int(static_cast<int64_t>(k)) + u"\"><style:header><text:p>" + header +
           u"</text:p></style:header><style:footer><text:p>" + footer + u"</text:p></style:footer></style:master-page>";
    s += u"</office:master-styles>";
  }
  s += u"</office:document-styles>";
  TfrxFileWriter w(FTempFolder + u"styles.xml");
  w.Write(s, true);
  static_cast<TfrxBufferedFileStream*>(w.Stream())->Flush();
}

// ---- text helpers ------------------------------------------------------------------------------

UnicodeString TfrxODFExport::EscapeText(const UnicodeString& S) {
  // One line break at the very end is cut off, and line feeds inside the text are dropped. "a&b"
  // followed by a carriage return and line feed becomes "a&amp;b".
  size_t n = S.size();
  if (n >= 2 && S[n - 2] == u'\r' && S[n - 1] == u'\n') n -= 2;
  UnicodeString r;
  r.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    switch (S[i]) {
      case u'&': r += u"&amp;"; break;
      case u'"': r += u"&quot;"; break;
      case u'<': r += u"&lt;"; break;
      case u'>': r += u"&gt;"; break;
      case u'\n': break;
      default: r += S[i];
    }
  }
  return r;
}

// Readers collapse runs of spaces, so spaces that would be lost become space elements. A single
// space between words stays a plain character; in a longer run the first stays plain and the rest
// are counted. Leading and final spaces are turned into elements. "a", three spaces, "b" gives
// "a", one space, an element with count 2, "b".
UnicodeString TfrxODFExport::ProcessSpaces(const UnicodeString& S) {
  if (S.empty()) return S;
  auto marker = [](size_t n) {
    return n == 1 ? UnicodeString(u"<text:s/>") : u"<text:s text:c=\"" + Int(static_cast<int64_t>(n)) + u"\"/>";
  };
  UnicodeString r;
  size_t start = 0;
  const size_t len = S.size();
  for (size_t i = 0; i < len; ++i) {
    // The run from start to i is either all spaces or text that may contain single spaces. A
    // character of the same kind as the run's first one just extends it.
    const bool runIsSpace = S[start] == u' ';
    if ((S[i] == u' ') == runIsSpace) continue;
    if (runIsSpace) {
      r += marker(i - start);
      start = i;
    } else if ((i > 0 && S[i - 1] == u' ') || i == len - 1) {
      // Reached at the second space in a row, or at a space that ends the string. The text so far
      // is copied, including the first space of a double, and a space run starts at i. A lone
      // inner space does not get here and stays part of the text.
      r += S.substr(start, i - start);
      start = i;
    }
  }
  if (S[start] == u' ')
    r += marker(len - start);
  else
    r += S.substr(start);
  return r;
}

// Must run before ProcessControlSymbols, which would drop the tabs, and after EscapeText, which
// would escape the element inserted here.
UnicodeString TfrxODFExport::ProcessTabs(const UnicodeString& S) {
  UnicodeString r;
  for (char16_t c : S) {
    if (c == u'\t')
      r += u"<text:tab/>";
    else
      r += c;
  }
  return r;
}

// Drops the characters below 32, most of which XML 1.0 does not allow. It is the last helper in
// the chain.
UnicodeString TfrxODFExport::ProcessControlSymbols(const UnicodeString& S) {
  UnicodeString r;
  for (char16_t c : S)
    if (c >= 32) r += c;
  return r;
}

// Reads the number of decimals from a format string, as text for the attribute. A format without a
// point has 0.
UnicodeString TfrxODFExport::NumberDecimals(const UnicodeString& Format) {
  const size_t dot = Format.find(u'.');
  if (dot == UnicodeString::npos) return u"0";
  UnicodeString d;
  // A percent format states its precision in digits, which are taken as they are: "%2.2n" gives
  // "2". In a picture format each digit or # after the point is one decimal, so "#,##0.00" also
  // gives "2".
  if (Format.find(u'%') != UnicodeString::npos) {
    for (size_t i = dot; i < Format.size(); ++i)
      if (Format[i] >= u'0' && Format[i] <= u'9') d += Format[i];
  } else {
    int n = 0;
    for (size_t i = dot; i < Format.size(); ++i)
      if (Format[i] == u'#' || (Format[i] >= u'0' && Format[i] <= u'9')) ++n;
    d = Int(n);
  }
  return d.empty() ? UnicodeString(u"0") : d;
}

// Value is written on success alone; on false it keeps what the caller had in it.
bool TfrxODFExport::NumberValue(const UnicodeString& Text, const TfrxFormat& Format, UnicodeString& Value) {
  std::string value;
  if (!frxNumberText(Text, frxFormatThousandSeparator(Format), frxFormatDecimalSeparator(Format), value)) return false;
  Value = Utf8ToUnicode(value);
  return true;
}

// ---- the content writer ------------------------------------------------------------------------

bool TfrxODFExport::IsRowEmpty(int32_t Row) const { return FMatrix->RowEmpty(Row); }

// An index outside the recorded pages falls back to style 0, for which WriteContent defines a
// table style even when no page style was recorded.
int32_t TfrxODFExport::PageStyleIndex(int32_t PageIndex) const {
  if (PageIndex < 0 || PageIndex >= static_cast<int32_t>(FPageStyleOfPage.size())) return 0;
  return FPageStyleOfPage[static_cast<size_t>(PageIndex)];
}

// Prepares the writer for one grid: collects header and footer text where objects are at hand,
// then maps the grid's style numbers to the document's. It has to run after Prepare and before the
// grid's first cell is written.
void TfrxODFExport::TakeGridStyles() {
  TfrxIEMatrix& m = *FMatrix;
  // A sheet laid out row by row has none of its objects at hand yet; this filter marks no
  // headers or footers in its grid anyway.
  for (int32_t i = 0; i < (m.Streaming() ? 0 : m.ObjectsCount()); ++i) {
    TfrxIEMObject* o = m.GetObjectById(i);
    if (!o->Header() && !o->Footer()) continue;
    TfrxWideStrings& memo = *o->Memo();
    for (int l = 0; l < memo.Count(); ++l) {
      if (o->Header()) FHeaderText += memo.Line(l) + u"\r\n";
      if (o->Footer()) FFooterText += memo.Line(l) + u"\r\n";
    }
  }
  // Rebuilt for each grid, because style numbers start afresh there. If style 2 of this page has
  // the same markup as document style 5, entry 2 is 5.
  FStyleMap.assign(static_cast<size_t>(m.StylesCount()), 0);
  for (int32_t i = 0; i < m.StylesCount(); ++i) FStyleMap[static_cast<size_t>(i)] = CellStyleId(*m.GetStyleById(i));
}

// Returns the document-wide number of a style, adding its markup to the gathered XML the first
// time it appears.
int32_t TfrxODFExport::CellStyleId(const TfrxIEMStyle& Style) {
  // The style's markup with "\x01" where its number goes: equal markup is one style, whichever
  // page's grid it comes from.
  const TfrxIEMStyle* st = &Style;
  UnicodeString number;
  const TfrxFormat* f = st->DisplayFormat();
  // A numeric format of "%g" gets no number style of its own, though WriteCell still treats the
  // cell as numeric.
  const bool numberStyle = f->Kind() == fkNumeric && f->FormatStr() != u"%g";
  if (numberStyle) {
    const UnicodeString fs = f->FormatStr();
    // Formats ending in "m" or "n" are the ones with thousands separators.
    const bool grouping = !fs.empty() && (fs.back() == u'm' || fs.back() == u'n');
    number = u"<number:number-style style:name=\"N\x01\"><number:number number:decimal-places=\"" +
             NumberDecimals(fs) + u"\" number:min-integer-digits=\"1\"" +
             (grouping ? u" number:grouping=\"true\"" : u"") + u"/></number:number-style>";
  }
  UnicodeString s = u"<style:style style:name=\"ce\x01\" style:family=\"table-cell\" style:parent-style-name=\"Standard\"";
  if (numberStyle) s += u" style:data-style-name=\"N\x01\"";
  s += u"><style:text-properties";
  if (st->Font) {
    const TFontStyles fst = st->Font->Style();
    s += u" style:font-name=\"" + Attr(st->Font->Name()) + u"\" fo:font-size=\"" + Int(Points(*st->Font)) + u"pt\"";
    if (fst & (1u << fsUnderline))
      s += u" style:text-underline-style=\"solid\" style:text-underline-width=\"auto\" "
           u"style:text-underline-color=\"font-color\"";
    if (fst & (1u << fsItalic)) s += u" fo:font-style=\"italic\"";
    if (fst & (1u << fsBold)) s += u" fo:font-weight=\"bold\"";
    s += u" fo:color=\"" + frxColorToHexRGB(st->Font->Color()) + u"\"";
  }
  const char16_t* textAlign;
  const char16_t* verticalAlign;
  // For text turned by 90 or 270 degrees the two alignments change places: the vertical one
  // decides text-align and the horizontal one vertical-align. At 90 degrees, right-aligned text is
  // set to the top of the cell; at 270 degrees, to the bottom.
  if (st->Rotation == 90) {
    textAlign = st->VAlign == vaTop ? u"start" : st->VAlign == vaBottom ? u"end" : u"center";
    verticalAlign = st->HAlign == haRight ? u"top" : st->HAlign == haCenter ? u"middle" : u"bottom";
  } else if (st->Rotation == 270) {
    textAlign = st->VAlign == vaTop ? u"end" : st->VAlign == vaBottom ? u"start" : u"center";
    verticalAlign = st->HAlign == haRight ? u"bottom" : st->HAlign == haCenter ? u"middle" : u"top";
  } else {
    textAlign = st->HAlign == haRight ? u"end" : st->HAlign == haCenter ? u"center" : u"start";
    verticalAlign = st->VAlign == vaTop ? u"top" : st->VAlign == vaBottom ? u"bottom" : u"middle";
  }
  s += UnicodeString(u"/><style:paragraph-properties fo:text-align=\"") + textAlign + u"\"";
  // Half the gap is used as margin on each side: a GapX of 4 gives 4 / 38.55 * 0.5, or 0.052 cm.
  // Without a gap the attributes are left out.
  if (st->GapX != 0) {
    const UnicodeString gap = Fixed(st->GapX / kPixelsPerCm * 0.5, 3) + u"cm";
    s += u" fo:margin-left=\"" + gap + u"\" fo:margin-right=\"" + gap + u"\"";
  }
  s += u"/><style:table-cell-properties fo:background-color=\"" +
       (st->Color == clNone ? UnicodeString(u"transparent") : frxColorToHexRGB(st->Color)) +
       u"\" style:repeat-content=\"false\"";
  if (st->Rotation > 0) s += u" style:rotation-angle=\"" + Int(st->Rotation) + u"\" style:rotation-align=\"none\"";
  s += UnicodeString(u" style:vertical-align=\"") + verticalAlign + u"\"";
  struct Side {
    const char16_t* name;
    TfrxFrameType type;
    const TfrxFrameLine* line;
  };
  // A side is written if its bit is set in FrameTyp; the line object alone does not draw a border.
  // A line of width 1 becomes 0.026 cm.
  for (const Side& side : {Side{u"left", ftLeft, st->LeftLine.get()}, Side{u"right", ftRight, st->RightLine.get()},
                           Side{u"top", ftTop, st->TopLine.get()}, Side{u"bottom", ftBottom, st->BottomLine.get()}})
    if (st->FrameTyp & frxFrameTypeBit(side.type))
      s += UnicodeString(u" fo:border-") + side.name + u"=\"" + Fixed(side.line->Width() / kPixelsPerCm, 3) + u"cm " +
           (side.line->Style() == fsDouble ? u"double" : u"solid") + u" " + frxColorToHexRGB(side.line->Color()) +
           u"\"";
  if (st->WordWrap) s += u" fo:wrap-option=\"wrap\"";
  s += u"/></style:style>";

  // The key is the markup of the number style and the cell style together, still with the
  // placeholder, so the number itself cannot make two equal styles differ. The value is the number
  // the style gets if it is new.
  const auto added = FCellStyleIds.emplace(number + s, static_cast<int32_t>(FCellStyleIds.size()));
  if (!added.second) return added.first->second;
  const UnicodeString id = Int(added.first->second);
  // Puts the number in place of each placeholder. Number style and cell style get the same one, so
  // "ce3" refers to "N3".
  auto numbered = [&id](const UnicodeString& text) {
    UnicodeString r;
    for (char16_t c : text)
      if (c == u'\x01')
        r += id;
      else
        r += c;
    return r;
  };
  FNumberStylesXml += numbered(number);
  FCellStylesXml += numbered(s);
  if (st->Font) FFonts.emplace(AnsiUpperCase(st->Font->Name()), st->Font->Name());
  return added.first->second;
}

// Assembles content.xml from the gathered styles and the finished body, and returns its checksum
// and unpacked size for the archive. The body must be closed by now.
std::pair<uint32_t, uint64_t> TfrxODFExport::WriteContent() {
  // The body went to a file first, deflated: the styles it needs were known only once it was
  // written. The part is deflated as it is made, the body spliced in as it lies.
  const UnicodeString bodyName = FTempFolder + u"body.part";
  TFileStream file(FTempFolder + u"content.xml", fmCreate);
  TfrxZipDeflateStream content(file, "content.xml");
  TfrxWriter w(&content, false);
  UnicodeString s = UnicodeString(kDeclaration) + u"<office:document-content" + AddNamespaces() +
                    u" office:version=\"1.0\"><office:scripts/><office:font-face-decls>";
  for (const auto& [key, name] : FFonts)
    s += u"<style:font-face style:name=\"" + Attr(name) + u"\" svg:font-family=\"" + Attr(name) +
         u"\" style:font-pitch=\"variable\"/>";
  s += u"</office:font-face-decls><office:automatic-styles>"
       u"<style:style style:name=\"pagebreak\" style:family=\"paragraph\" style:parent-style-name=\"Standard\">"
       u"<style:paragraph-properties fo:break-after=\"page\"/></style:style>"
       u"<style:style style:name=\"P1\" style:family=\"paragraph\" style:parent-style-name=\"Standard\"/>";
  // At least one table style is defined, since tables refer to style 0 when no page style is
  // known. In that case it names no master page.
  const size_t pageStyles = std::max<size_t>(FPageStyles.size(), 1);
  for (size_t i = 0; i < pageStyles; ++i) {
    const UnicodeString name = u"PageDef" + Int(static_cast<int64_t>(i)) + u"ta1";
    s += u"<style:style style:name=\"" + name + u"\" style:family=\"table\" style:display-name=\"" + name + u"\"";
    if (!FPageStyles.empty()) s += u" style:master-page-name=\"PageDef" + Int(static_cast<int64_t>(i)) + u"\"";
    s += u"><style:table-properties table:display=\"true\" style:width=\"" + Fixed(FTableWidth, 3) +
         u"cm\" table:align=\"left\" style:writing-mode=\"lr-tb\"/></style:style>";
  }
  // The width text is both the name and the value: a column of 100 pixels is "co2.594" with a
  // width of 2.594 cm. Columns of equal width share one style.
  for (const UnicodeString& wt : FColumnWidths)
    s += u"<style:style style:name=\"co" + wt +
         u"\" style:family=\"table-column\"><style:table-column-properties fo:break-before=\"auto\" "
         u"style:column-width=\"" +
         wt + u"cm\"/></style:style>";
  s += u"<style:style style:name=\"ceb\" style:family=\"table-cell\" style:display=\"false\"/>";
  // Number and cell styles were gathered while the tables were written. FStyleNode, further down,
  // holds the row and text span styles.
  s += FNumberStylesXml;
  s += FCellStylesXml;
  s += u"<style:style style:name=\"gr1\" style:family=\"graphic\"><style:graphic-properties draw:stroke=\"none\" "
       u"draw:fill=\"none\" draw:textarea-horizontal-align=\"left\" draw:textarea-vertical-align=\"top\" "
       u"draw:color-mode=\"standard\" draw:luminance=\"0%\" draw:contrast=\"0%\" draw:gamma=\"100%\" "
       u"draw:red=\"0%\" draw:green=\"0%\" draw:blue=\"0%\" fo:clip=\"rect(0cm 0cm 0cm 0cm)\" "
       u"draw:image-opacity=\"100%\" style:mirror=\"none\"/></style:style>";
  s += FStyleNode;
  s += u"</office:automatic-styles><office:body><office:spreadsheet>";
  w.Write(s, true);
  {
    TFileStream body(bodyName, fmOpenRead);
    // The compressed bytes are taken over without unpacking. The checksum and size of the body are
    // passed along so that the totals of the whole part come out right.
    content.Splice(body, FBodyCrc, FBodySize);
  }
  w.Write(u"</office:spreadsheet></office:body></office:document-content>", true);
  content.Finish();
  // The body now lives in content.xml; left in the folder, it would be packed as an extra file.
  std::remove(UnicodeToUtf8(bodyName).c_str());
  FStyles.clear();
  FSpanStyleIds.clear();
  FStyleNode.clear();
  return {content.Crc32(), content.UnpackedSize()};
}

// Writes the single sheet as one table, or as several when it has more than FMaxSheetRows rows.
// With 2500 rows and a limit of 1000 the tables hold rows 0 to 999, 1000 to 1999 and 2000 to 2499.
void TfrxODFExport::WriteBody() {
  TfrxIEMatrix& m = *FMatrix;
  if (FProgress) FProgress->Execute(m.Height() - 1, frxResources().Get(u"ProgressWait"), true, true);
  // Past the rows a table holds the single sheet goes on over further tables named as the
  // sheets are.
  const int32_t lastRow = m.Height() - 2;
  int32_t first = 0, page = FPageIndex, tables = 0;
  do {
    // The returned page is handed to the next table, so page breaks go on where the last table
    // stopped. All these tables share one page style.
    page = WriteTable(first, std::min(first + FMaxSheetRows - 1, lastRow), FPageIndex + tables,
                      PageStyleIndex(FPageIndex), page);
    first += FMaxSheetRows;
    ++tables;
  } while (first <= lastRow && !(FProgress && IsTerminated()));
  if (tables > 1) FContinuedTables = tables;
  ProgressTick();
}

// Writes rows FirstRow to LastRow as one table and returns the page whose break is still to come.
// Empty rows at either end are trimmed first.
int32_t TfrxODFExport::WriteTable(int32_t FirstRow, int32_t LastRow, int32_t PageIndex, int32_t PageStyle, int32_t Page) {
  TfrxIEMatrix& m = *FMatrix;
  TfrxUtf8Writer& out = *FBodyOut;
  while (LastRow >= FirstRow && IsRowEmpty(LastRow)) --LastRow;
  while (LastRow >= FirstRow && IsRowEmpty(FirstRow)) ++FirstRow;
  // Kept for WriteRow, which clips merged cells to these limits. They are the trimmed rows, not
  // the ones passed in. If all rows were empty the last lies before the first, and the table gets
  // columns but no rows.
  FTableFirstRow = FirstRow;
  FTableLastRow = LastRow;
  out.Raw("<table:table table:name=\"")
      .Escaped(frxGet(8322) + u" " + Int(PageIndex + 1))
      .Raw("\" table:style-name=\"PageDef")
      .Int(PageStyle)
      .Raw("ta1\" table:print=\"false\">");
  double width = 0;
  for (int32_t c = 0; c <= m.Width() - 2; ++c) {
    const double wcm = (m.GetXPosById(c + 1) - m.GetXPosById(c)) / kPixelsPerCm;
    width += wcm;
    const UnicodeString name = Fixed(wcm, 3);
    // Collects the widths whose column styles WriteContent has to define. Name and style match
    // because both are made from this text.
    FColumnWidths.insert(name);
    out.Raw("<table:table-column table:style-name=\"co").Text(name).Raw("\"/>");
  }
  // The table styles share one width, that of the widest table in the document.
  FTableWidth = std::max(FTableWidth, width);
  // A single sheet marks where each page starts by a row style that breaks the page.
  int32_t page = Page;
  for (int32_t r = FirstRow; r <= LastRow; ++r) {
    // True for the first row at or below the current page's break. The page then advances by one,
    // so each break is used for one row.
    const bool brk = FExportPageBreaks && page < m.PagesCount() && m.GetYPosById(r) >= m.GetPageBreak(page);
    // Must precede WriteRow: a streamed grid does not hold the cells of all its rows at once.
    m.LoadRow(r);
    WriteRow(r, brk);
    if (brk) ++page;
    // Leaves the loop but still closes the table below, so a cancelled export remains well-formed
    // XML.
    if (FProgress && IsTerminated()) break;
  }
  out.Raw("</table:table>");
  return page;
}

// The name is made of the height and a "b" for a page break, so 30 pixels give "ro0.778" or
// "ro0.778b". The set makes sure that a style is defined once, however many rows use it.
UnicodeString TfrxODFExport::RowStyleName(int32_t Row, bool PageBreak) {
  const UnicodeString h = Fixed((FMatrix->GetYPosById(Row + 1) - FMatrix->GetYPosById(Row)) / kPixelsPerCm, 3);
  UnicodeString name = u"ro" + h;
  if (PageBreak) name += u"b";
  if (FRowStyleNames.insert(name).second)
    FStyleNode += u"<style:style style:name=\"" + name +
                  u"\" style:family=\"table-row\"><style:table-row-properties fo:break-before=\"" +
                  (PageBreak ? u"page" : u"auto") + u"\" style:row-height=\"" + h + u"cm\"/></style:style>";
  return name;
}

// True for the left column of an object that began above this row. WriteRow uses it to write the
// object anew at the top of a further table.
bool TfrxODFExport::StartsAgain(int32_t Cell, int32_t Column, int32_t Row) const {
  int32_t x, y, dx, dy;
  FMatrix->GetObjectPos(Cell, x, y, dx, dy);
  return y < Row && x == Column;
}

// Writes one row. An object is written in full at the first of its cells to be reached and marked
// by its counter; its other cells become covered cells. An object three columns wide and two rows
// high gives one cell and two covered cells in the first row, then three covered cells in the
// second.
void TfrxODFExport::WriteRow(int32_t Row, bool PageBreak) {
  TfrxIEMatrix& m = *FMatrix;
  TfrxUtf8Writer& out = *FBodyOut;
  out.Raw("<table:table-row table:style-name=\"").Text(RowStyleName(Row, PageBreak)).Raw("\">");
  int32_t pending = 0;
  // Writes the covered cells counted so far as one element with a repeat count. It must be called
  // before any other cell and at the end of the row, or the columns would shift.
  auto covered = [&] {
    if (pending <= 0) return;
    out.Raw("<table:covered-table-cell table:style-name=\"ceb\"");
    if (pending > 1) out.Raw(" table:number-columns-repeated=\"").Int(pending).Raw("\"");
    out.Raw("/>");
    pending = 0;
  };
  for (int32_t c = 0; c <= m.Width() - 2; ++c) {
    const int32_t cell = m.GetCell(c, Row);
    TfrxIEMObject* obj = cell >= 0 ? m.GetObjectById(cell) : nullptr;
    if (!obj) {
      covered();
      out.Raw("<table:table-cell/>");
    } else if (obj->Counter() != 0 && !(Row == FTableFirstRow && StartsAgain(cell, c, Row))) {
      ++pending;
    } else {
      covered();
      // Marks the object as written, so its remaining cells in this and later rows count as
      // covered.
      obj->SetCounter(1);
      int32_t x, y, dx, dy;
      m.GetObjectPos(cell, x, y, dx, dy);
      // Within this table's rows.
      const int32_t top = std::max(y, FTableFirstRow), bottom = std::min(y + dy, FTableLastRow + 1);
      WriteCell(obj, bottom - top, dx);
    }
  }
  covered();
  out.Raw("</table:table-row>");
}

namespace {

// A line the text helpers leave as it is: nothing to escape, no control character, tab or
// line feed, and no space that needs a marker (leading, final, or one of a run).
bool IsPlainLine(const UnicodeString& Line) {
  // Spares most lines the four passes of the text helpers. The test must stay at least as strict
  // as they are: a character they would change but this lets through would reach the XML
  // unaltered.
  if (Line.empty()) return true;
  if (Line.front() == u' ' || Line.back() == u' ') return false;
  char16_t previous = 0;
  for (char16_t c : Line) {
    if (c < 32 || c == u'&' || c == u'"' || c == u'<' || c == u'>' || (c == u' ' && previous == u' ')) return false;
    previous = c;
  }
  return true;
}

}  // namespace

// Writes one cell with its style, span, value and content. The content is built first in a reused
// buffer, because the attributes of the opening tag depend on what is found in it.
void TfrxODFExport::WriteCell(TfrxIEMObject* Obj, int32_t dy, int32_t dx) {
  TfrxUtf8Writer& out = *FBodyOut;
  UnicodeString& content = FCellContent;
  content.clear();
  const char* valueType = nullptr;
  std::string& value = FCellValue;  // plain ASCII: digits, sign, point, exponent
  if (!Obj->IsText()) {
    // The size of a stored picture is known without loading it.
    if (Obj->Image() || Obj->MetafileSize().cx > 0) WritePictureFrame(content, Obj);
  } else {
    TfrxWideStrings& memo = *Obj->Memo();
    const TfrxIEMStyle* st = Obj->Style();
    if (st && st->DisplayFormat()->Kind() == fkNumeric) {
      UnicodeString type;
      // In a numeric cell empty lines are skipped, and outer blanks are trimmed from lines that
      // need the helpers. If no line has text the cell gets neither content nor a value type.
      for (int l = 0; l < memo.Count(); ++l) {
        const UnicodeString& raw = memo.Line(l);
        if (raw.empty()) continue;
        content += u"<text:p>";
        if (IsPlainLine(raw)) {
          content += raw;
        } else {
          UnicodeString line = EscapeText(raw);
          size_t b = 0, e = line.size();
          while (b < e && line[b] <= 32) ++b;
          while (e > b && line[e - 1] <= 32) --e;
          // The order matters: escaping first, so that it leaves the inserted elements alone; tabs
          // before control characters, which would take the tabs with them.
          content += ProcessControlSymbols(ProcessTabs(ProcessSpaces(line.substr(b, e - b))));
        }
        content += u"</text:p>";
        type = u"string";
      }
      // The whole text is the number or the cell is text, as in every spreadsheet export. The
      // blanks and control characters around the number do not count: one line is read in
      // place, without the line break that ends it in the memo's text.
      if (!type.empty()) {
        const TfrxFormat& format = *st->DisplayFormat();
        // The joined text is needed for several lines only. The view below then points into this
        // member, so it must not be changed while the number is read.
        if (memo.Count() > 1) FCellNumberText = memo.Text();
        const UnicodeStringView text = memo.Count() == 1 ? UnicodeStringView(memo.Line(0)) : UnicodeStringView(FCellNumberText);
        value.clear();
        valueType = frxNumberText(text, frxFormatThousandSeparator(format), frxFormatDecimalSeparator(format), value)
                        ? "float"
                        : "string";
      }
    } else {
      const UnicodeString& url = Obj->URL();
      // Addresses starting with # or @ are not external and get no link.
      const bool link = !url.empty() && url[0] != u'#' && url[0] != u'@';
      for (int l = 0; l < memo.Count(); ++l) {
        // Unlike in a numeric cell, an empty line still gives a paragraph, so the lines keep their
        // places.
        const UnicodeString& raw = memo.Line(l);
        content += u"<text:p>";
        if (link) content += u"<text:a xlink:href=\"" + Attr(url) + u"\">";
        if (Obj->HTMLTags())
          WriteSpans(content, Obj, raw);
        else if (IsPlainLine(raw))
          content += raw;
        else
          content += ProcessControlSymbols(ProcessTabs(ProcessSpaces(EscapeText(raw))));
        if (link) content += u"</text:a>";
        content += u"</text:p>";
      }
      if (memo.Count() > 0) valueType = "string";
    }
  }
  const int32_t grid = Obj->StyleIndex();
  // Translates the grid's style number through the map of TakeGridStyles; a number outside the map
  // falls back to style 0.
  const int32_t style =
      grid >= 0 && grid < static_cast<int32_t>(FStyleMap.size()) ? FStyleMap[static_cast<size_t>(grid)] : 0;
  out.Raw("<table:table-cell table:style-name=\"ce").Int(style).Raw("\"");
  // Spans are written as a pair, even if one of them is 1. A cell of one row and one column has
  // neither attribute.
  if (dy > 1 || dx > 1)
    out.Raw(" table:number-columns-spanned=\"").Int(dx).Raw("\" table:number-rows-spanned=\"").Int(dy).Raw("\"");
  if (valueType) {
    out.Raw(" office:value-type=\"").Raw(valueType).Raw("\"");
    if (std::string_view(valueType) == "float") out.Raw(" office:value=\"").Raw(value).Raw("\"");
  }
  if (content.empty()) {
    out.Raw("/>");
  } else {
    out.Raw(">").Text(content).Raw("</table:table-cell>");
  }
}

// Saves the object's picture under the next number and adds a frame that refers to it, sized by
// the object's bounds in the grid.
void TfrxODFExport::WritePictureFrame(UnicodeString& Out, TfrxIEMObject* Obj) {
  const TfrxRect r = FMatrix->GetObjectBounds(Obj);
  const UnicodeString name = u"Pic" + Int(FPicCount) + u"." + PictureTypeToExtension(FPictureType);
  const UnicodeString file = FTempFolder + u"Pictures/" + name;
  const TPlainBitmap pixels = Obj->PicturePixels();
  if (pixels.Width > 0 && pixels.Height > 0) SaveGraphicToFile(pixels, file, FPictureType);
  // Comes after the pixels have been saved; releasing the image keeps a report with many pictures
  // from holding them all in memory.
  Obj->UnloadImage();
  Out += u"<draw:frame draw:z-index=\"0\" draw:name=\"Picture" + Int(FPicCount) +
         u"\" draw:style-name=\"gr1\" draw:text-style-name=\"P1\" svg:width=\"" +
         Fixed((r.Right - r.Left) / kPixelsPerCm, 3) + u"cm\" svg:height=\"" +
         Fixed((r.Bottom - r.Top) / kPixelsPerCm, 3) +
         u"cm\" svg:x=\"0cm\" svg:y=\"0cm\"><draw:image xlink:href=\"Pictures/" + name +
         u"\" xlink:type=\"simple\" xlink:show=\"embed\" text:anchor-type=\"frame\" xlink:actuate=\"onLoad\"/>"
         u"</draw:frame>";
  // Also the number of pictures the manifest lists, so it has to rise once for each frame name
  // used.
  ++FPicCount;
}

// Returns the name of the text style for a colour and font style, defining it on first use. The
// key holds the colour in its upper 32 bits and the font style in its lower 32.
UnicodeString TfrxODFExport::SpanStyleName(int32_t Color, TFontStyles Style) {
  const uint64_t key = (static_cast<uint64_t>(static_cast<uint32_t>(Color)) << 32) | static_cast<uint32_t>(Style);
  const auto found = FSpanStyleIds.find(key);
  if (found != FSpanStyleIds.end()) return FStyles[found->second].Name;
  TSpanStyle added;
  added.Color = Color;
  added.Style = Style;
  added.Name = u"ss-" + Int(static_cast<int64_t>(FStyles.size() + 1));
  // The index is taken before the element is appended, so it points at the new entry. Names count
  // from 1: entry 0 is "ss-1".
  FSpanStyleIds.emplace(key, FStyles.size());
  FStyles.push_back(added);
  UnicodeString p = u"<style:style style:name=\"" + added.Name +
                    u"\" style:family=\"text\"><style:text-properties fo:color=\"" + frxColorToHexRGB(Color) + u"\"";
  if (Style & (1u << fsItalic))
    p += u" fo:font-style=\"italic\" style:font-style-asian=\"italic\" style:font-style-complex=\"italic\"";
  if (Style & (1u << fsBold))
    p += u" fo:font-weight=\"bold\" style:font-weight-asian=\"bold\" style:font-weight-complex=\"bold\"";
  if (Style & (1u << fsUnderline))
    p += u" style:text-underline-style=\"solid\" style:text-underline-width=\"auto\" "
         u"style:text-underline-color=\"font-color\"";
  p += u"/></style:style>";
  FStyleNode += p;
  return added.Name;
}

// Writes a line with HTML tags as a series of spans, one for each stretch of equal colour and
// style. The cell's font supplies the values that hold outside any tag, or 0 if there is none.
void TfrxODFExport::WriteSpans(UnicodeString& Out, TfrxIEMObject* Obj, const UnicodeString& Line) {
  if (Line.empty()) return;
  const TfrxIEMStyle* st = Obj->Style();
  TfrxHTMLTagsList tags;
  tags.SetAllowTags(true);
  tags.SetDefaults(st && st->Font ? st->Font->Color() : 0, 0, st && st->Font ? st->Font->Style() : 0);
  UnicodeString expanded = Line;
  tags.ExpandHTMLTags(expanded);
  const TfrxHTMLTag* cur = nullptr;
  UnicodeString run;
  // Writes the collected characters in the style of the last one read. Before the first character
  // there is no style and nothing happens.
  auto write = [&] {
    if (!cur) return;
    Out += u"<text:span text:style-name=\"" + SpanStyleName(cur->Color, cur->Style) + u"\">" +
           ProcessControlSymbols(ProcessTabs(ProcessSpaces(EscapeText(run)))) + u"</text:span>";
    run.clear();
  };
  for (int l = 0; l < tags.Count(); ++l) {
    // Ends the span at the end of each parsed line, even if the next one continues in the same
    // style.
    if (cur) write();
    cur = nullptr;
    for (int k = 0; k < tags[l]->Count(); ++k) {
      const TfrxHTMLTag* t = tags[l]->GetItems(k);
      // The style changes with this character, so the run before it is written first, while cur
      // still points at the old style.
      if (cur && (t->Color != cur->Color || t->Style != cur->Style)) write();
      const int pos = t->Position - 1;
      // Positions count from 1 and refer to the line with its tags, so the character is taken from
      // Line and not from the expanded copy. Positions outside the line add nothing.
      if (pos >= 0 && pos < static_cast<int>(Line.size())) run += Line[static_cast<size_t>(pos)];
      cur = t;
    }
  }
  // The loop writes a run when the next one begins, so the last one is still waiting here.
  write();
}

}  // namespace vemora
