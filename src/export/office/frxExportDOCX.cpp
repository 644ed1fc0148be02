/*
 * Turns the pages of a report into a word-processing package, one fixed-layout table for each
 * page. Start makes a temporary folder, writes the fixed parts and leaves the document and its
 * relationship list open. For a page, StartPage creates a grid, ExportObject adds the views and
 * FinishPage writes the grid out as table rows and cells. A page's paper is kept in FLastPage and
 * written only when the next page starts or in Finish, because section properties follow the
 * content they apply to. Finish closes the markup, packs the folder into the stream or file and
 * removes it.
 */
#include "export/office/frxExportDOCX.h"

#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>

#include "export/common/PictureBitmap.h"
#include "export/common/ZipArchive.h"
#include "export/office/frxExportDOCXDialog.h"
#include "export/common/frxFileUtils.h"
#include "export/common/frxrcExports.h"
#include "platform/forms/Shell.h"
#include "platform/graphics/Colors.h"
#include "platform/rtl/SysUtils.h"
#include "report/HTMLTags.h"
#include "report/Resources.h"
#include "report/Utils.h"
#include "report/frxPages.h"
#include "report/frxExportFilter.h"
#include "report/frxReport.h"
#include "report/frxReportOptions.h"
#include "report/frxView.h"

namespace vemora {

namespace {

const char16_t kDeclaration[] = u"<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>";
// Namespace strings are identifiers that readers compare character by character, so they must stay
// exactly as they are.
const char16_t kNsPackageRels[] = u"http://schemas.openxmlformats.org/package/2006/relationships";
const char16_t kNsOfficeRels[] = u"http://schemas.openxmlformats.org/officeDocument/2006/relationships";
const char16_t kNsMain[] = u"http://schemas.openxmlformats.org/wordprocessingml/2006/main";

// Joins the office namespace and a short type: Rel(u"image") ends in "/relationships/image". The
// core-properties relationship belongs to the package namespace and is therefore spelled out where
// it is used.
UnicodeString Rel(const char16_t* type) { return UnicodeString(kNsOfficeRels) + u"/" + type; }
UnicodeString Int(int64_t v) { return IntToStr(v); }

// Halves go up for negative values too: 2.5 gives 3 and -2.5 gives -2. The result must fit 32
// bits, as the cast does not check it.
int32_t RoundHalfUp(double v) { return static_cast<int32_t>(std::floor(v + 0.5)); }

// The grid's pixels are 96 an inch: 15 twips each, so the table has the size of the page.
constexpr double kTwipsPerPixel = 15;

// Six upper-case hexadecimal digits of red, green and blue, as the format's colour values are
// written (no "#": readers refuse it).
UnicodeString HexColor(int32_t color) {
  // The mask drops anything above the low 24 bits, so the width of six always gives exactly six
  // digits: 0xFF00 becomes "00FF00".
  char buf[16];
  std::snprintf(buf, sizeof buf, "%06X", static_cast<unsigned>(frxColorToRGB(color)) & 0xFFFFFF);
  return Utf8ToUnicode(buf);
}

const char16_t* BorderStyleName(TfrxFrameStyle s) {
  switch (s) {
    case fsSolid: return u"single";
    case fsDash: return u"dashed";
    case fsDot: return u"dotted";
    case fsDashDot:
    case fsAltDot: return u"dashDot";
    case fsDashDotDot: return u"dashDotDot";
    case fsDouble: return u"double";
    default: return u"thin";
  }
}

// Run properties of a font at a vertical position.
UnicodeString RunProperties(const TFont& font, TSubStyle sub) {
  // The name goes into attribute values, so it is escaped once here. The same font is named for
  // all four script groups; otherwise text in another script could fall back to a different font.
  const UnicodeString name = frxEscapeXML(font.Name());
  const TFontStyles st = font.Style();
  // The elements follow the sequence that the schema prescribes for run properties. A new one has
  // to be inserted at its own place, not simply appended.
  UnicodeString s = u"<w:rFonts w:ascii=\"" + name + u"\" w:hAnsi=\"" + name + u"\" w:cs=\"" + name +
                    u"\" w:eastAsia=\"" + name + u"\"/>";
  if (st & (1u << fsBold)) s += u"<w:b/>";
  s += u"<w:bCs/>";
  if (st & (1u << fsItalic)) s += u"<w:i/>";
  if (st & (1u << fsStrikeOut)) s += u"<w:strike/>";
  s += u"<w:color w:val=\"" + HexColor(font.Color()) + u"\"/>";
  // The format counts font sizes in half points, so 10 points are written as 20. The cast widens
  // the value before it is doubled.
  const UnicodeString size = Int(static_cast<int64_t>(font.Size()) * 2);
  s += u"<w:sz w:val=\"" + size + u"\"/><w:szCs w:val=\"" + size + u"\"/>";
  if (st & (1u << fsUnderline)) s += u"<w:u w:val=\"single\"/>";
  s += UnicodeString(u"<w:vertAlign w:val=\"") +
       (sub == ssSubscript ? u"subscript" : sub == ssSuperscript ? u"superscript" : u"baseline") + u"\"/>";
  return s;
}

// Default styles, font table and settings of the document (any equivalent parts serve).
const char16_t kStylesXml[] =
    u"<w:styles xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
    u"xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
    u"<w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:asciiTheme=\"minorHAnsi\" w:eastAsiaTheme=\"minorHAnsi\" "
    u"w:hAnsiTheme=\"minorHAnsi\" w:cstheme=\"minorBidi\"/><w:sz w:val=\"22\"/><w:szCs w:val=\"22\"/>"
    u"<w:lang w:val=\"ru-RU\" w:eastAsia=\"ru-RU\" w:bidi=\"ar-SA\"/></w:rPr></w:rPrDefault>"
    u"<w:pPrDefault><w:pPr><w:spacing w:after=\"200\" w:line=\"276\" w:lineRule=\"auto\"/></w:pPr></w:pPrDefault>"
    u"</w:docDefaults>"
    u"<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/><w:qFormat/></w:style>"
    u"<w:style w:type=\"character\" w:default=\"1\" w:styleId=\"DefaultParagraphFont\"><w:name w:val=\"Default "
    u"Paragraph Font\"/><w:uiPriority w:val=\"1\"/><w:semiHidden/><w:unhideWhenUsed/></w:style>"
    u"<w:style w:type=\"table\" w:default=\"1\" w:styleId=\"TableNormal\"><w:name w:val=\"Normal Table\"/>"
    u"<w:uiPriority w:val=\"99\"/><w:semiHidden/><w:unhideWhenUsed/><w:qFormat/><w:tblPr><w:tblInd w:w=\"0\" "
    u"w:type=\"dxa\"/><w:tblCellMar><w:top w:w=\"0\" w:type=\"dxa\"/><w:left w:w=\"108\" w:type=\"dxa\"/>"
    u"<w:bottom w:w=\"0\" w:type=\"dxa\"/><w:right w:w=\"108\" w:type=\"dxa\"/></w:tblCellMar></w:tblPr></w:style>"
    u"<w:style w:type=\"numbering\" w:default=\"1\" w:styleId=\"NoList\"><w:name w:val=\"No List\"/>"
    u"<w:uiPriority w:val=\"99\"/><w:semiHidden/><w:unhideWhenUsed/></w:style></w:styles>";

// The arguments are inserted without escaping, so they must already be valid attribute text, as
// the literals passed by WriteFixedParts are.
UnicodeString FontEntry(const char16_t* name, const char16_t* panose, const char16_t* family) {
  return UnicodeString(u"<w:font w:name=\"") + name + u"\"><w:panose1 w:val=\"" + panose +
         u"\"/><w:charset w:val=\"CC\"/><w:family w:val=\"" + family + u"\"/><w:pitch w:val=\"variable\"/></w:font>";
}

const char16_t kSettingsXml[] =
    u"<w:settings xmlns:m=\"http://schemas.openxmlformats.org/officeDocument/2006/math\" "
    u"xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
    u"<w:zoom w:percent=\"100\"/><w:embedSystemFonts/><w:bordersDoNotSurroundHeader/>"
    u"<w:bordersDoNotSurroundFooter/><w:defaultTabStop w:val=\"720\"/><w:drawingGridHorizontalSpacing "
    u"w:val=\"120\"/><w:drawingGridVerticalSpacing w:val=\"120\"/><w:displayHorizontalDrawingGridEvery w:val=\"0\"/>"
    u"<w:displayVerticalDrawingGridEvery w:val=\"3\"/><w:characterSpacingControl w:val=\"compressPunctuation\"/>"
    u"<w:doNotValidateAgainstSchema/><w:compat><w:spaceForUL/><w:balanceSingleByteDoubleByteWidth/>"
    u"<w:doNotLeaveBackslashAlone/><w:ulTrailSpace/><w:doNotExpandShiftReturn/><w:adjustLineHeightInTable/>"
    u"<w:useFELayout/></w:compat><m:mathPr><m:mathFont m:val=\"Cambria Math\"/></m:mathPr>"
    u"<w:themeFontLang w:val=\"ru-RU\"/><w:clrSchemeMapping w:bg1=\"light1\" w:t1=\"dark1\" w:bg2=\"light2\" "
    u"w:t2=\"dark2\" w:accent1=\"accent1\" w:accent2=\"accent2\" w:accent3=\"accent3\" w:accent4=\"accent4\" "
    u"w:accent5=\"accent5\" w:accent6=\"accent6\" w:hyperlink=\"hyperlink\" w:followedHyperlink="
    u"\"followedHyperlink\"/><w:decimalSymbol w:val=\",\"/><w:listSeparator w:val=\";\"/></w:settings>";

// Writes a complete part in one go. The explicit flush lets a write error surface here as an
// exception instead of during the writer's destruction. The cast is unchecked and relies on
// TfrxFileWriter using a buffered file stream.
void WriteWhole(const UnicodeString& fileName, std::initializer_list<UnicodeString> texts) {
  TfrxFileWriter w(fileName);
  w.Write(texts, true);
  static_cast<TfrxBufferedFileStream*>(w.Stream())->Flush();
}

}  // namespace

// ---- creation and settings ---------------------------------------------------------------------

const TClassInfo& TfrxDOCXExport::StaticClassInfo() {
  using T = TfrxDOCXExport;
  // Built once, on the first call. The parent's class info is requested as an argument, so it
  // exists before this one is built.
  static const TClassInfo* info = TClassBuilder<T>("TfrxDOCXExport", &TfrxCustomExportFilter::StaticClassInfo())
                                      .Bool<&T::OpenAfterExport, &T::SetOpenAfterExport>("OpenAfterExport", false)
                                      .Build();
  return *info;
}

TfrxDOCXExport::TfrxDOCXExport(TComponent* AOwner) : TfrxCustomExportFilter(AOwner) { Init(); }

// Both constructors go through Init, so an object made with the tag has the same extension and
// file filter as any other.
TfrxDOCXExport::TfrxDOCXExport(TfrxNoRegister tag) : TfrxCustomExportFilter(tag) { Init(); }

// Covers an export that was started but never finished. After a normal Finish both calls find
// nothing to do: the pointers are null and the folder name is empty.
TfrxDOCXExport::~TfrxDOCXExport() {
  CloseParts();
  RemoveFolder();
}

void TfrxDOCXExport::Init() {
  frxRegisterExportResources();
  SetDefaultExt(u".docx");
  SetFilterDesc(u"Microsoft Word 2007 XML (*.docx)|*.docx");
}

UnicodeString TfrxDOCXExport::GetDescriptionText() {
  frxRegisterExportResources();
  return frxGet(9203);
}

// The common end of the failure paths: Start, StartPage, FinishPage and Finish catch Exception and
// report its message here instead of letting it reach their caller.
void TfrxDOCXExport::Fail(const Exception& E) { frxReportExportError(Report(), E.Message()); }

// 1440 twips an inch.
int32_t TfrxDOCXExport::MMToTwips(double mm) { return RoundHalfUp(mm * 1440 / 25.4); }

TModalResult TfrxDOCXExport::ShowModal() {
  // With a target stream there is no file to name, so the export goes ahead without a dialog and
  // with the options already set.
  if (Stream()) return mrOk;
  TfrxDOCXExportDialog dialog(nullptr);
  // A slave export neither opens its result nor asks for a file name: the check box is disabled,
  // the option is cleared, and the save dialog is skipped further down.
  if (SlaveExport()) {
    dialog.OpenCB->SetEnabled(false);
    FOpenAfterExport = false;
  }
  if (OverwritePrompt()) dialog.sd->Options |= ofOverwritePrompt;
  dialog.sd->FileName = FileName();
  // A name is proposed only when none has been set; an existing one is offered again unchanged.
  if (FileName().empty() && !SlaveExport()) {
    dialog.sd->FileName = frxProposedExportFileName(Report(), u".docx");
  }
  dialog.OpenCB->SetChecked(FOpenAfterExport);
  dialog.LoadPageRange(*this);
  TModalResult result = static_cast<TModalResult>(dialog.ShowModal());
  if (result == mrOk) {
    // The options are stored before the file is asked for, so they are kept even when the save
    // dialog is cancelled. The file name changes only if that dialog is confirmed.
    dialog.StorePageRange(*this);
    FOpenAfterExport = dialog.OpenCB->Checked();
    if (!SlaveExport()) {
      if (!DefaultPath().empty()) dialog.sd->InitialDir = DefaultPath();
      if (dialog.sd->Execute())
        SetFileName(dialog.sd->FileName);
      else
        result = mrCancel;
    }
  }
  return result;
}

// ---- start -------------------------------------------------------------------------------------

bool TfrxDOCXExport::Start() {
  // What an export left behind (one that never reached Finish) goes first.
  CloseParts();
  RemoveFolder();
  // Leaving here needs no cleanup, since no folder or part has been created yet.
  if (!frxSettleExportFileName(*this, u".docx")) return false;
  // Both counters go into relationship ids and must start anew for each document. FPicNum also
  // numbers the picture files.
  FPicNum = 1;
  FURLNum = 1;
  // An empty paper size is how Finish recognises that no page has supplied one.
  FLastPage = TfrxDocxPage{};
  FFirstPage = true;
  // Stays false until every fixed part is written, so after a failed start StartPage and Finish
  // return at once and no grid is created.
  FStarted = false;
  FMadeParts.clear();
  try {
    // mkdtemp replaces the six X characters in place and therefore needs a writable buffer. It
    // creates the folder under an unused name, so exports running at the same time do not share
    // one. No separator is added, so the temporary path has to end with one.
    std::string tmpl = UnicodeToUtf8(frxTempFolderPath()) + "frXXXXXX";
    if (!::mkdtemp(tmpl.data())) throw EInOutError(u"Cannot create a temporary folder in " + frxTempFolderPath());
    // Stored at once, so that RemoveFolder can find the folder if a later step throws. Part names
    // are appended directly to it, which is why it ends with a slash.
    FDocFolder = Utf8ToUnicode(tmpl) + u"/";
    // Parents are listed before their subfolders: "word" has to exist before "word/media".
    frxCreateFolders(Utf8ToUnicode(tmpl),
                     {u"_rels", u"docProps", u"word", u"word/theme", u"word/_rels", u"word/media"});
    WriteFixedParts();
  } catch (const Exception& E) {
    CloseParts();
    RemoveFolder();
    Fail(E);
    return false;
  }
  FStarted = true;
  return true;
}

void TfrxDOCXExport::WriteFixedParts() {
  const UnicodeString ext = PictureTypeToExtension(FPictureType);
  UnicodeString pictureDefault;
  // The extensions "xml" and "rels" have their own defaults below, and an extension may be
  // declared only once. An empty extension gets no entry at all.
  if (!ext.empty() && ext != u"xml" && ext != u"rels")
    pictureDefault = u"<Default Extension=\"" + ext + u"\" ContentType=\"" + frxMimeOfPictureType(FPictureType) + u"\"/>";
  // A part's type comes from its Override if it has one, otherwise from the Default of its
  // extension. A new part whose type is not plain XML therefore needs an Override here, or readers
  // will not recognise it.
  WriteWhole(FDocFolder + u"[Content_Types].xml",
             {kDeclaration, u"<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">",
              pictureDefault,
              u"<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
              u"<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
              u"<Override PartName=\"/word/document.xml\" ContentType=\"application/vnd.openxmlformats-officedocument."
              u"wordprocessingml.document.main+xml\"/>"
              u"<Override PartName=\"/word/styles.xml\" ContentType=\"application/vnd.openxmlformats-officedocument."
              u"wordprocessingml.styles+xml\"/>"
              u"<Override PartName=\"/docProps/app.xml\" ContentType=\"application/vnd.openxmlformats-officedocument."
              u"extended-properties+xml\"/>"
              u"<Override PartName=\"/word/settings.xml\" ContentType=\"application/vnd.openxmlformats-officedocument."
              u"wordprocessingml.settings+xml\"/>"
              u"<Override PartName=\"/word/fontTable.xml\" ContentType=\"application/vnd.openxmlformats-officedocument."
              u"wordprocessingml.fontTable+xml\"/>"
              u"<Override PartName=\"/docProps/core.xml\" ContentType=\"application/vnd.openxmlformats-package."
              u"core-properties+xml\"/></Types>"});
  WriteWhole(FDocFolder + u"_rels/.rels",
             {kDeclaration, u"<Relationships xmlns=\"", kNsPackageRels, u"\">",
              u"<Relationship Id=\"rId3\" Type=\"", Rel(u"extended-properties"), u"\" Target=\"docProps/app.xml\"/>",
              u"<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/package/2006/relationships/metadata/"
              u"core-properties\" Target=\"docProps/core.xml\"/>",
              u"<Relationship Id=\"rId1\" Type=\"", Rel(u"officeDocument"), u"\" Target=\"word/document.xml\"/>",
              u"</Relationships>"});
  // An export without a report is allowed and gets an empty author. The text comes from the
  // report's options, so it is escaped below.
  const UnicodeString author = Report() ? Report()->ReportOptions()->FAuthor : UnicodeString();
  WriteWhole(FDocFolder + u"docProps/core.xml",
             {kDeclaration,
              u"<cp:coreProperties xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
              u"xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:dcterms=\"http://purl.org/dc/terms/\" "
              u"xmlns:dcmitype=\"http://purl.org/dc/dcmitype/\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">"
              u"<dc:title></dc:title><dc:subject></dc:subject><dc:creator>",
              frxEscapeXML(author),
              u"</dc:creator><cp:keywords></cp:keywords><dc:description></dc:description>"
              u"<cp:lastModifiedBy>User</cp:lastModifiedBy><cp:revision>2</cp:revision>"
              u"<dcterms:created xsi:type=\"dcterms:W3CDTF\">2010-05-06T08:40:00Z</dcterms:created>"
              u"<dcterms:modified xsi:type=\"dcterms:W3CDTF\">2010-05-06T08:40:00Z</dcterms:modified>"
              u"</cp:coreProperties>"});
  WriteWhole(FDocFolder + u"docProps/app.xml",
             {kDeclaration,
              u"<Properties xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/extended-properties\" "
              u"xmlns:vt=\"http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes\">"
              u"<Template>Normal.dotm</Template><TotalTime>1</TotalTime><Application>RuzuVezazaz</Application>"
              u"<DocSecurity>0</DocSecurity><ScaleCrop>false</ScaleCrop><Company></Company>"
              u"<LinksUpToDate>false</LinksUpToDate><SharedDoc>false</SharedDoc>"
              u"<HyperlinksChanged>false</HyperlinksChanged><AppVersion>12.0000</AppVersion></Properties>"});
  // This list stays open until Finish, because hyperlinks and pictures add their entries as they
  // are met. The fixed ids begin with "rId", the later ones with "rURLId" or "picId", so they
  // cannot collide.
  FDocRels = std::make_unique<TfrxFileWriter>(FDocFolder + u"word/_rels/document.xml.rels");
  FDocRels->Write({kDeclaration, u"<Relationships xmlns=\"", kNsPackageRels, u"\">",
                   u"<Relationship Id=\"rId2\" Type=\"", Rel(u"settings"), u"\" Target=\"settings.xml\"/>",
                   u"<Relationship Id=\"rId1\" Type=\"", Rel(u"styles"), u"\" Target=\"styles.xml\"/>",
                   u"<Relationship Id=\"rId4\" Type=\"", Rel(u"fontTable"), u"\" Target=\"fontTable.xml\"/>"},
                  true);
  WriteWhole(FDocFolder + u"word/styles.xml", {kDeclaration, kStylesXml});
  WriteWhole(FDocFolder + u"word/fontTable.xml",
             {kDeclaration, u"<w:fonts xmlns:r=\"", kNsOfficeRels, u"\" xmlns:w=\"", kNsMain, u"\">",
              FontEntry(u"Calibri", u"020F0502020204030204", u"swiss"),
              FontEntry(u"Times New Roman", u"02020603050405020304", u"roman"),
              FontEntry(u"Arial", u"020B0604020202020204", u"swiss"),
              FontEntry(u"Tahoma", u"020B0604030504040204", u"swiss"),
              FontEntry(u"Cambria", u"02040503050406030204", u"roman"), u"</w:fonts>"});
  WriteWhole(FDocFolder + u"word/settings.xml", {kDeclaration, kSettingsXml});
  // The document is by far the largest part (about a gigabyte for 3,000 pages): it is deflated
  // as it is written, at the fast level, where the archive's own level would take most of the
  // export's time.
  FDocPart = new TfrxZipDeflateStream(FDocFolder + u"word/document.xml", TfrxZipDeflateStream::kFastLevel);
  // FDocPart remains a plain pointer beside this writer, for the finishing calls and the checksum.
  // CloseParts clears it right after deleting the writer, and it must not be used after that.
  FDocument = std::make_unique<TfrxWriter>(FDocPart, true);
  FDocument->Write({kDeclaration,
                    u"<w:document xmlns:ve=\"http://schemas.openxmlformats.org/markup-compatibility/2006\" "
                    u"xmlns:o=\"urn:schemas-microsoft-com:office:office\" xmlns:r=\"",
                    kNsOfficeRels,
                    u"\" xmlns:m=\"http://schemas.openxmlformats.org/officeDocument/2006/math\" "
                    u"xmlns:v=\"urn:schemas-microsoft-com:vml\" "
                    u"xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" "
                    u"xmlns:w10=\"urn:schemas-microsoft-com:office:word\" xmlns:w=\"",
                    kNsMain, u"\" xmlns:wne=\"http://schemas.microsoft.com/office/word/2006/wordml\"><w:body>"},
                   true);
  // Writes to the same stream as FDocument. The opening tags above go through FDocument,
  // everything after them through FOut; using both in turn could put text out of order.
  FOut = std::make_unique<TfrxUtf8Writer>(*FDocument->Stream());
}

// ---- pages -------------------------------------------------------------------------------------

UnicodeString TfrxDOCXExport::SectionProperties(const TfrxDocxPage& Page) {
  // Width and height are written as they are, and the orientation is added only when the page is
  // wider than high: 16838 by 11906 is marked landscape, while a square page is not. The distances
  // of 720 twips are half an inch.
  UnicodeString s = u"<w:sectPr><w:pgSz w:w=\"" + Int(Page.Width) + u"\" w:h=\"" + Int(Page.Height) + u"\"";
  if (Page.Height < Page.Width) s += u" w:orient=\"landscape\"";
  s += u"/><w:pgMar w:top=\"" + Int(Page.TopMargin) + u"\" w:right=\"" + Int(Page.RightMargin) + u"\" w:bottom=\"" +
       Int(Page.BottomMargin) + u"\" w:left=\"" + Int(Page.LeftMargin) +
       u"\" w:header=\"720\" w:footer=\"720\" w:gutter=\"0\"/><w:cols w:space=\"720\"/><w:noEndnote/></w:sectPr>";
  return s;
}

void TfrxDOCXExport::StartPage(TfrxReportPage*, int32_t) {
  if (!FStarted) return;
  const UnicodeString tempDir = Report() ? Report()->EngineOptions()->TempDir() : UnicodeString();
  // Every page gets a grid of its own, so cell coordinates and object numbers are valid only until
  // FinishPage drops it.
  FMatrix = std::make_unique<TfrxIEMatrix>(UseFileCache(), tempDir);
  FMatrix->SetBackground(false);
  FMatrix->SetBackgroundImage(false);
  FMatrix->SetPrintable(ExportNotPrintable());
  FMatrix->SetRichText(false);
  FMatrix->SetPlainRich(false);
  FMatrix->SetInaccuracy(2);
  FMatrix->SetDeleteHTMLTags(false);
  FMatrix->SetImages(true);
  FMatrix->SetWrapText(false);
  FMatrix->SetShowProgress(false);
  FMatrix->SetEmptyLines(true);
  FMatrix->SetBrushAsBitmap(false);
  FMatrix->SetEMFPictures(true);
  FMatrix->SetMaxCellWidth(500);
  FMatrix->SetMaxCellHeight(500);
  // The break written here ends the previous page's section, using the paper that FinishPage
  // stored for it. Before the first page there is nothing to end, and the last section is closed
  // by Finish.
  if (!FFirstPage) {
    try {
      WriteSectionBreak();
    } catch (const Exception& E) {
      Fail(E);
    }
  }
  FFirstPage = false;
}

// The paragraph that follows a page's table (a table cannot end a section): one point high, so
// that a table filling the page's text area leaves room for it on the same page.
constexpr const char* kParagraphAfterTable =
    "<w:p><w:pPr><w:widowControl w:val=\"0\"/><w:autoSpaceDE w:val=\"0\"/>"
    "<w:autoSpaceDN w:val=\"0\"/><w:adjustRightInd w:val=\"0\"/>"
    "<w:spacing w:before=\"0\" w:after=\"0\" w:line=\"20\" w:lineRule=\"exact\"/><w:rPr><w:rFonts w:ascii=\"Tahoma\" "
    "w:hAnsi=\"Tahoma\" w:cs=\"Tahoma\"/><w:sz w:val=\"2\"/><w:szCs w:val=\"2\"/></w:rPr>";

// The paragraph constant leaves its w:p and w:pPr elements open, and whoever writes it must close
// them. Here the section properties go inside w:pPr, which makes this paragraph the last one of
// its section.
void TfrxDOCXExport::WriteSectionBreak() {
  FOut->Raw(kParagraphAfterTable).Text(SectionProperties(FLastPage)).Raw("</w:pPr></w:p>");
}

void TfrxDOCXExport::ExportObject(TfrxComponent* Obj) {
  // There is no grid before a successful Start or after FinishPage, and objects arriving then are
  // ignored. The page background object is left out by its name.
  if (!FMatrix || Obj->Name() == u"_pagebackground") return;
  auto* view = dynamic_cast<TfrxView*>(Obj);
  // Only views can be placed in the grid, and only those whose visibility includes vsExport; any
  // other component is passed over without an error.
  if (view && (view->Visibility() & (1u << vsExport)) != 0) FMatrix->AddObject(view);
}

// Converts the paper from millimetres to twips. A4 gives 210 * 1440 / 25.4 = 11905.5, rounded to
// 11906, and 297 gives 16838.
void TfrxDOCXExport::TakePaper(const TfrxReportPage& Page) {
  FLastPage.Width = MMToTwips(Page.PaperWidth());
  FLastPage.Height = MMToTwips(Page.PaperHeight());
  FLastPage.LeftMargin = MMToTwips(Page.LeftMargin());
  FLastPage.TopMargin = MMToTwips(Page.TopMargin());
  FLastPage.RightMargin = MMToTwips(Page.RightMargin());
  FLastPage.BottomMargin = MMToTwips(Page.BottomMargin());
}

void TfrxDOCXExport::FinishPage(TfrxReportPage* Page, int32_t Index) {
  if (!FMatrix) return;
  // Without a page object the previous paper stays in force.
  if (Page) TakePaper(*Page);
  (void)Index;
  try {
    FMatrix->Prepare();
    // The counter marks objects whose content has been written. WriteCell writes content only at 0
    // and then sets 1, so an object that covers several rows appears once.
    for (int32_t i = 0; i < FMatrix->ObjectsCount(); ++i) FMatrix->GetObjectById(i)->SetCounter(0);
    WriteTable();
  } catch (const Exception& E) {
    // FStyleParts is keyed by the addresses of the grid's styles, so it is emptied together with
    // the grid. A leftover entry could otherwise match a style of the next page that happens to
    // get the same address.
    FStyleParts.clear();
    FMatrix.reset();
    Fail(E);
    return;
  }
  // This page's styles go with its grid. A report whose every page brings new styles would
  // gather made markup without end: past a few thousand styles it starts over.
  FStyleParts.clear();
  // Clearing is possible only here, after FStyleParts has been emptied, because its entries point
  // into FMadeParts.
  if (FMadeParts.size() > kMadePartsLimit) FMadeParts.clear();
  FMatrix.reset();
}

void TfrxDOCXExport::WriteTable() {
  TfrxIEMatrix& m = *FMatrix;
  TfrxUtf8Writer& out = *FOut;
  out.Raw("<w:tbl><w:tblPr><w:tblW w:w=\"0\" w:type=\"auto\"/><w:tblInd w:w=\"15\" w:type=\"dxa\"/>"
          "<w:tblLayout w:type=\"fixed\"/><w:tblCellMar><w:left w:w=\"15\" w:type=\"dxa\"/>"
          "<w:right w:w=\"15\" w:type=\"dxa\"/></w:tblCellMar><w:tblLook w:val=\"0000\"/></w:tblPr>"
          "<w:tblGrid>");
  // Sizes are the differences of rounded boundaries: the rounding of one row or column does not
  // add up over the page.
  const auto twipsBetween = [](double From, double To) {
    // Boundaries at 0, 10.03 and 20.06 pixels become 0, 150 and 301 twips, so the columns are 150
    // and 151 wide and add up to 301. Rounded one by one they would give 150 twice and lose a
    // twip.
    return RoundHalfUp(kTwipsPerPixel * To) - RoundHalfUp(kTwipsPerPixel * From);
  };
  std::vector<int32_t> twips;
  // The positions are boundaries, one more than there are columns: with a Width() of 4 the columns
  // are 0, 1 and 2. Rows are counted in the same way.
  for (int32_t c = 0; c <= m.Width() - 2; ++c) {
    twips.push_back(twipsBetween(m.GetXPosById(c), m.GetXPosById(c + 1)));
    out.Raw("<w:gridCol w:w=\"").Int(twips.back()).Raw("\"/>");
  }
  out.Raw("</w:tblGrid>");
  for (int32_t y = 0; y <= m.Height() - 2; ++y) {
    const int32_t height = twipsBetween(m.GetYPosById(y), m.GetYPosById(y + 1));
    out.Raw("<w:tr><w:tblPrEx><w:tblCellMar><w:top w:w=\"0\" w:type=\"dxa\"/><w:bottom w:w=\"0\" "
            "w:type=\"dxa\"/></w:tblCellMar></w:tblPrEx><w:trPr><w:trHeight w:hRule=\"exact\" w:val=\"")
        .Int(height)
        .Raw("\"/></w:trPr>");
    // Every column is written, also past the 63rd: dropping cells would lose report data, and
    // the readers of these files lay out wider tables.
    int32_t x = 0;
    while (x <= m.Width() - 2) {
      // Neighbouring columns with the same number form one cell: the numbers 5, 5, 5, 7 give a
      // cell spanning three columns and then a single one. Empty positions have a negative number,
      // and a run of equal ones is joined too, with a null object. The style is that of the
      // leftmost column.
      const int32_t cell = m.GetCell(x, y);
      int32_t span = 1;
      while (x + span <= m.Width() - 2 && m.GetCell(x + span, y) == cell) ++span;
      TfrxIEMObject* obj = cell >= 0 ? m.GetObjectById(cell) : nullptr;
      TfrxIEMStyle* style = m.GetStyle(x, y);
      WriteCell(obj, style, x, y, span, twips);
      x += span;
    }
    out.Raw("</w:tr>");
  }
  out.Raw("</w:tbl>");
}

// Copies by value whatever MakeStyleParts reads from a style, so the key outlives the grid that
// the style belongs to. If MakeStyleParts starts to use another property, it must be added here,
// or styles that differ only in it would share one markup.
TfrxDOCXExport::TStyleKey::TStyleKey(const TfrxIEMStyle& Style)
    : GapX(Style.GapX),
      GapY(Style.GapY),
      FrameTyp(Style.FrameTyp),
      Color(Style.Color),
      Rotation(Style.Rotation),
      VAlign(Style.VAlign),
      HAlign(Style.HAlign),
      HasFont(Style.Font != nullptr) {
  const TfrxFrameLine* lines[4] = {Style.TopLine.get(), Style.LeftLine.get(), Style.BottomLine.get(),
                                   Style.RightLine.get()};
  for (int i = 0; i < 4; ++i) {
    // A missing line gets -1, which keeps it apart from a present line whose style has the value
    // 0.
    LineStyles[i] = lines[i] ? static_cast<int32_t>(lines[i]->Style()) : -1;
    LineColors[i] = lines[i] ? lines[i]->Color() : 0;
  }
  if (Style.Font) {
    FontName = Style.Font->Name();
    FontStyle = Style.Font->Style();
    FontColor = Style.Font->Color();
    FontSize = Style.Font->Size();
  }
}

// Works on the copied values alone and on no address, so equal styles from different pages get the
// same hash.
size_t TfrxDOCXExport::TStyleKeyHash::operator()(const TStyleKey& k) const {
  size_t h = std::hash<UnicodeString>()(k.FontName);
  const auto mix = [&h](size_t v) { h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2); };
  mix(std::hash<double>()(k.GapX));
  mix(std::hash<double>()(k.GapY));
  mix(static_cast<size_t>(k.FrameTyp));
  for (int i = 0; i < 4; ++i) mix(static_cast<size_t>(k.LineStyles[i]) * 31 + static_cast<uint32_t>(k.LineColors[i]));
  mix(static_cast<uint32_t>(k.Color));
  mix(static_cast<size_t>(k.Rotation));
  // Two small values are packed into one number. Eight places are left for HAlign, so the pairs do
  // not overlap; in the next line the lowest bit is left for HasFont, so style 3 with a font gives
  // 7.
  mix(static_cast<size_t>(k.VAlign) * 8 + static_cast<size_t>(k.HAlign));
  mix(static_cast<size_t>(k.FontStyle) * 2 + k.HasFont);
  mix(static_cast<uint32_t>(k.FontColor));
  mix(static_cast<size_t>(k.FontSize));
  return h;
}

// Looks a style up in two steps: first by address, which is quick and serves repeated cells of one
// page, then by value, which finds markup made for an equal style on an earlier page. Only when
// both fail is the markup built. The returned reference is valid until FMadeParts is cleared.
const TfrxDOCXExport::TStyleParts& TfrxDOCXExport::StyleParts(const TfrxIEMStyle& Style) {
  auto found = FStyleParts.find(&Style);
  if (found != FStyleParts.end()) return *found->second;
  TStyleKey key(Style);
  auto made = FMadeParts.find(key);
  if (made == FMadeParts.end()) made = FMadeParts.emplace(std::move(key), MakeStyleParts(Style)).first;
  // Keeps a pointer to the stored element, so FMadeParts must be a container whose elements stay
  // in place when others are inserted, as those of std::unordered_map do.
  FStyleParts.emplace(&Style, &made->second);
  return made->second;
}

TfrxDOCXExport::TStyleParts TfrxDOCXExport::MakeStyleParts(const TfrxIEMStyle& Style) {
  TStyleParts parts;
  // Pixels become twips at 1440 / 96 = 15 each, with the fraction cut off. A GapX of 3 gives 45;
  // for GapY one pixel is taken off first, so 4 gives 45 as well. The right margin is always 0.
  const UnicodeString tb = Int(static_cast<int64_t>(std::trunc((Style.GapY - 1) / 96 * 1440)));
  const UnicodeString lr = Int(static_cast<int64_t>(std::trunc(Style.GapX / 96 * 1440)));
  frxAppendUtf8(parts.Margins, u"<w:tcMar><w:top w:w=\"" + tb + u"\" w:type=\"dxa\"/><w:left w:w=\"" + lr +
                                   u"\" w:type=\"dxa\"/><w:bottom w:w=\"" + tb + u"\" w:type=\"dxa\"/><w:right w:w=\"0\" w:type=\"dxa\"/></w:tcMar>");
  UnicodeString b = u"<w:tcBorders>";
  struct Side {
    const char16_t* name;
    TfrxFrameType type;
    const TfrxFrameLine* line;
  };
  for (const Side& side : {Side{u"top", ftTop, Style.TopLine.get()}, Side{u"left", ftLeft, Style.LeftLine.get()},
                           Side{u"bottom", ftBottom, Style.BottomLine.get()},
                           Side{u"right", ftRight, Style.RightLine.get()}}) {
    // The line is used only if the side's bit is set in FrameTyp, so a style with that bit must
    // also have the line. Sides without it are written as "nil", so that no border is inherited.
    // The size of 4 is in eighths of a point, half a point for any frame width.
    if (Style.FrameTyp & frxFrameTypeBit(side.type))
      b += UnicodeString(u"<w:") + side.name + u" w:val=\"" + BorderStyleName(side.line->Style()) +
           u"\" w:sz=\"4\" w:space=\"0\" w:color=\"" + HexColor(side.line->Color()) + u"\"/>";
    else
      b += UnicodeString(u"<w:") + side.name + u" w:val=\"nil\"/>";
  }
  b += u"</w:tcBorders>";
  frxAppendUtf8(parts.Borders, b);
  UnicodeString fill;
  if (Style.Color == 0)
    fill = u"auto";
  else if (Style.Color == clNone)
    fill = u"FFFFFF";
  else
    fill = HexColor(Style.Color);
  UnicodeString f = u"<w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"" + fill + u"\"/>";
  f += UnicodeString(u"<w:vAlign w:val=\"") +
       (Style.VAlign == vaBottom ? u"bottom" : Style.VAlign == vaCenter ? u"center" : u"top") + u"\"/>";
  // Unrotated text needs no element. Only 90 and 270 degrees turn the text; any other angle is
  // written as ordinary horizontal text.
  if (Style.Rotation != 0)
    f += UnicodeString(u"<w:textDirection w:val=\"") +
         (Style.Rotation == 90 ? u"btLr" : Style.Rotation == 270 ? u"tbRlV" : u"lrTb") + u"\"/>";
  frxAppendUtf8(parts.Fill, f);
  UnicodeString j = UnicodeString(u"<w:jc w:val=\"") +
                    (Style.HAlign == haRight    ? u"right"
                     : Style.HAlign == haCenter ? u"center"
                     : Style.HAlign == haBlock  ? u"both"
                                                : u"left") +
                    u"\"/>";
  // The font is needed twice: as run properties for the text, and inside the paragraph properties
  // for the paragraph mark, whose font affects the height of a line without text. There it has to
  // follow the alignment element.
  if (Style.Font) {
    frxAppendUtf8(parts.RunProperties, u"<w:rPr>" + RunProperties(*Style.Font, ssNormal) + u"</w:rPr>");
    j += u"<w:rPr>" + RunProperties(*Style.Font, ssNormal) + u"</w:rPr>";
  }
  frxAppendUtf8(parts.Paragraph, j);
  return parts;
}

// Writes one table cell, in which the style, the object or both may be absent. Margins and borders
// need only a style, while fill and alignment need an object as well. The paragraph is written in
// any case, because a cell without one is not valid.
void TfrxDOCXExport::WriteCell(TfrxIEMObject* Obj, TfrxIEMStyle* Style, int32_t x, int32_t y, int32_t Span,
                               const std::vector<int32_t>& ColumnTwips) {
  TfrxIEMatrix& m = *FMatrix;
  TfrxUtf8Writer& out = *FOut;
  const TStyleParts* parts = Style ? &StyleParts(*Style) : nullptr;
  int32_t width = 0;
  // A joined cell is as wide as the columns it covers, summed from the rounded widths so that it
  // agrees with the table grid.
  for (int32_t c = x; c < x + Span; ++c) width += ColumnTwips[static_cast<size_t>(c)];
  out.Raw("<w:tc><w:tcPr><w:tcW w:w=\"").Int(width).Raw("\" w:type=\"dxa\"/>");
  if (Span > 1) out.Raw("<w:gridSpan w:val=\"").Int(Span).Raw("\"/>");
  if (parts) out.Raw(parts->Margins);
  if (Obj) {
    const int32_t cell = m.GetCell(x, y);
    int32_t ox, oy, odx, ody;
    m.GetObjectPos(cell, ox, oy, odx, ody);
    // A cell continued downwards must be present in every row it covers. For an object starting in
    // row 3 and three rows high, row 3 writes "restart", and rows 4 and 5 write the plain element
    // that continues the merge.
    if (ody > 1) out.Raw(oy == y ? "<w:vMerge w:val=\"restart\"/>" : "<w:vMerge/>");
  }
  if (parts) out.Raw(parts->Borders);
  if (Obj && parts) out.Raw(parts->Fill);
  // A picture fills its cell from the top: space above it would push its bottom out of the
  // row, whose height is exact.
  const bool picture = Obj && !Obj->IsText();
  out.Raw("</w:tcPr><w:p><w:pPr><w:widowControl w:val=\"0\"/><w:autoSpaceDE w:val=\"0\"/><w:autoSpaceDN w:val=\"0\"/>"
          "<w:adjustRightInd w:val=\"0\"/>")
      .Raw(picture ? "<w:spacing w:before=\"0\" w:after=\"0\" " : "<w:spacing w:before=\"29\" w:after=\"0\" ");
  if (Obj && Obj->IsText() && Style && Style->Font) {
    // The line height is the font size plus the extra spacing, converted from pixels to points,
    // times 20 twips. Size 10 with a spacing of 1 gives 200; a spacing of 2 adds 0.7125 points and
    // gives 214 after truncation.
    const double line = (Style->Font->Size() + (Obj->LineSpacing() - 1) * 0.95 / 96 * 72) * 20;
    out.Raw("w:line=\"").Int(static_cast<int64_t>(std::trunc(line))).Raw("\" w:lineRule=\"exact\"/>");
  } else {
    // Pictures and empty cells use automatic height, since an exact line height would crop an
    // inline picture to that height.
    out.Raw("w:line=\"213\" w:lineRule=\"auto\"/>");
  }
  if (Obj && parts) out.Raw(parts->Paragraph);
  out.Raw("</w:pPr>");
  // Content goes only into the first cell reached for an object. The check of Style also
  // guarantees that parts is not null for WriteText.
  if (Obj && Obj->Counter() == 0 && Style && Style->Font) {
    TMetafile* mf = Obj->IsText() ? nullptr : Obj->Metafile();
    // An object that is not text but has no metafile, or one less than a pixel wide, is handled as
    // text.
    if (mf && mf->Width() >= 1)
      WritePicture(Obj, Style);
    else
      WriteText(Obj, Style, *parts);
  }
  out.Raw("</w:p></w:tc>");
  // Set even if nothing was written, so the lower rows of a merged cell keep an empty paragraph.
  if (Obj) Obj->SetCounter(1);
}

// Adds an external target to the relationship list and returns the id by which the document refers
// to it. Each call makes a new entry, so two cells with the same address get, say, rURLId1 and
// rURLId2.
UnicodeString TfrxDOCXExport::AddHyperlink(const UnicodeString& URL) {
  const UnicodeString id = u"rURLId" + Int(FURLNum);
  FDocRels->Write({u"<Relationship Id=\"", id, u"\" Type=\"", Rel(u"hyperlink"), u"\" Target=\"", frxEscapeXML(URL),
                   u"\" TargetMode=\"External\"/>"},
                  true);
  ++FURLNum;
  return id;
}

// Writes the text of a cell as runs. With HTML tags enabled, the text is split wherever the
// formatting changes; otherwise, or if the tags cannot be matched to the characters, each memo
// line becomes a run of its own. Style must have a font, which WriteCell has checked.
void TfrxDOCXExport::WriteText(TfrxIEMObject* Obj, TfrxIEMStyle* Style, const TStyleParts& Parts) {
  TfrxUtf8Writer& out = *FOut;
  const bool link = !Obj->URL().empty();
  if (link) out.Raw("<w:hyperlink r:id=\"").Text(AddHyperlink(Obj->URL())).Raw("\">");
  TfrxWideStrings& memo = *Obj->Memo();
  bool plain = true;
  if (Obj->HTMLTags()) {
    UnicodeString text;
    // Every line gets a line break, the last one too; the loop below takes care of the surplus
    // one.
    for (int i = 0; i < memo.Count(); ++i) text += memo.Line(i) + u"\r\n";
    TfrxHTMLTagsList tags;
    tags.SetAllowTags(true);
    tags.SetDefaults(Style->Font->Color(), Style->Font->Size(), Style->Font->Style());
    UnicodeString stripped = text;
    // Works on the copy in place: the tags are taken out of the text, and their formatting is kept
    // in the tag list.
    tags.ExpandHTMLTags(stripped);
    std::vector<const TfrxHTMLTag*> runs;
    for (int l = 0; l < tags.Count(); ++l)
      for (int k = 0; k < tags[l]->Count(); ++k) runs.push_back(tags[l]->GetItems(k));
    // The loop below uses one index for the text and its formatting, so there must be exactly one
    // entry per character. If the numbers differ, the plain branch writes the memo lines as they
    // are.
    if (!runs.empty() && runs.size() == stripped.size()) {
      plain = false;
      UnicodeString s;
      TFont font;
      font.Assign(Style->Font.get());
      TFont breakFont;
      breakFont.Assign(Style->Font.get());
      breakFont.SetStyle(1u << fsBold);
      const TfrxHTMLTag* cur = runs[0];
      font.SetStyle(cur->Style);
      font.SetColor(cur->Color);
      UnicodeString gathered;
      // Writes the gathered characters with the current formatting, so it has to run before cur or
      // font changes. Nothing is written for empty text, which makes extra calls harmless.
      auto flush = [&] {
        if (gathered.empty()) return;
        s += u"<w:r><w:rPr>" + RunProperties(font, cur->SubType) + u"</w:rPr><w:t xml:space=\"preserve\">" +
             frxEscapeXML(gathered) + u"</w:t></w:r>";
        gathered.clear();
      };
      for (size_t i = 0; i < stripped.size(); ++i) {
        if (stripped[i] == u'\r' && i + 1 < stripped.size() && stripped[i + 1] == u'\n') {
          flush();
          s += u"<w:r><w:rPr>" + RunProperties(breakFont, ssNormal) + u"</w:rPr>";
          // The break at the very end comes from joining the lines and must not add an empty line.
          // The lines "ab" and "c" give "ab\r\nc\r\n": the break at index 2 is written, the one at
          // index 5 is not.
          if (i + 2 < stripped.size()) s += u"<w:br/>";
          s += u"</w:r>";
          // Steps over the line feed, so the pair counts as one break.
          ++i;
          continue;
        }
        const TfrxHTMLTag* t = runs[i];
        // A new run starts only when style, colour or vertical position changes, so neighbouring
        // characters with equal formatting share one run. The size is not compared: all runs keep
        // that of the cell's font.
        if (t->Style != cur->Style || t->Color != cur->Color || t->SubType != cur->SubType) {
          flush();
          cur = t;
          font.SetStyle(cur->Style);
          font.SetColor(cur->Color);
        }
        gathered += stripped[i];
      }
      flush();
      // The string is finished markup whose text was escaped when it was gathered; escaping it
      // again would show the tags as text.
      out.Text(s);
    }
  }
  if (plain) {
    for (int i = 0; i < memo.Count(); ++i) {
      out.Raw("<w:r>").Raw(Parts.RunProperties);
      // The break stands before each line except the first, so none trails at the end. An empty
      // line still gets its run and break and so keeps its place.
      if (i > 0) out.Raw("<w:br/>");
      if (!memo.Line(i).empty()) out.Raw("<w:t xml:space=\"preserve\">").Escaped(memo.Line(i)).Raw("</w:t>");
      out.Raw("</w:r>");
    }
  }
  if (link) out.Raw("</w:hyperlink>");
}

// Saves the object's metafile as a picture file and places it inline in the cell. The caller
// guarantees the metafile and the font. FPicNum ties together the drawing's id, the file name and
// the relationship, so it is raised only after all three are made.
void TfrxDOCXExport::WritePicture(TfrxIEMObject* Obj, TfrxIEMStyle* Style) {
  TMetafile* mf = Obj->Metafile();
  UnicodeString docPr = u"<wp:docPr id=\"" + Int(FPicNum) + u"\" name=\"Picture " + Int(FPicNum) + u"\"";
  // A linked picture carries its hyperlink in its own drawing properties, not in an enclosing
  // element as text does.
  if (!Obj->URL().empty())
    docPr += u"><a:hlinkClick xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" r:id=\"" +
             AddHyperlink(Obj->URL()) + u"\"/></wp:docPr>";
  else
    docPr += u"/>";
  const UnicodeString media = u"image" + Int(FPicNum) + u"." + PictureTypeToExtension(FPictureType);
  SaveGraphicToFile(frxRenderGraphic(*mf), FDocFolder + u"word/media/" + media, FPictureType);
  const UnicodeString relId = u"picId" + Int(FPicNum);
  // The target is relative to the document's folder: "media/image1" plus the extension means the
  // file in word/media.
  FDocRels->Write({u"<Relationship Id=\"", relId, u"\" Type=\"", Rel(u"image"), u"\" Target=\"media/", media, u"\"/>"},
                  true);
  ++FPicNum;
  // Drawing sizes are counted in units of 360000 a centimetre, and 37.7953 pixels make a
  // centimetre at 96 an inch. A width of 96 pixels gives 914399, one unit short of a full inch.
  const UnicodeString cx = Int(static_cast<int64_t>(std::llround(mf->Width() * 360000 / 37.7953)));
  const UnicodeString cy = Int(static_cast<int64_t>(std::llround(mf->Height() * 360000 / 37.7953)));
  // The metafile must not be used after this point, which is why both sizes are worked out before
  // it.
  Obj->UnloadImage();
  FOut->Text(
      {u"<w:r><w:rPr>", RunProperties(*Style->Font, ssNormal),
       u"</w:rPr><w:drawing><wp:inline distT=\"0\" distB=\"0\" distL=\"0\" distR=\"0\"><wp:extent cx=\"", cx,
       u"\" cy=\"", cy, u"\"/><wp:effectExtent l=\"0\" t=\"0\" r=\"0\" b=\"0\"/>", docPr,
       u"<wp:cNvGraphicFramePr><a:graphicFrameLocks xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
       u"noChangeAspect=\"1\"/></wp:cNvGraphicFramePr>"
       u"<a:graphic xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"><a:graphicData "
       u"uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><pic:pic "
       u"xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><pic:nvPicPr><pic:cNvPr id=\"0\" "
       u"name=\"Picture\"/><pic:cNvPicPr><a:picLocks noChangeAspect=\"1\" noChangeArrowheads=\"1\"/></pic:cNvPicPr>"
       u"</pic:nvPicPr><pic:blipFill><a:blip r:embed=\"",
       relId,
       u"\"/><a:srcRect/><a:stretch><a:fillRect/></a:stretch></pic:blipFill><pic:spPr bwMode=\"auto\"><a:xfrm>"
       u"<a:off x=\"0\" y=\"0\"/><a:ext cx=\"",
       cx, u"\" cy=\"", cy,
       u"\"/></a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom><a:noFill/><a:ln w=\"9525\"><a:noFill/>"
       u"<a:miter lim=\"800000\"/><a:headEnd/><a:tailEnd/></a:ln></pic:spPr></pic:pic></a:graphicData></a:graphic>"
       u"</wp:inline></w:drawing></w:r>"});
}

// ---- finish ------------------------------------------------------------------------------------

void TfrxDOCXExport::Finish() {
  if (!FStarted) return;
  // Cleared first, so that a second call does nothing, whether this one succeeds or fails.
  FStarted = false;
  FMatrix.reset();
  FMadeParts.clear();
  bool written = false;
  try {
    FDocRels->Write(u"</Relationships>", true);
    if (FLastPage.Width <= 0 || FLastPage.Height <= 0) {
      // No page had a paper (a report without pages): one empty page of the report's paper.
      TfrxReportPage defaultPage(nullptr);
      TakePaper(frxPaperOfEmptyReport(Report(), defaultPage));
    }
    // The properties of the last section stand directly in the body as its final element, so the
    // paragraph is closed before them, unlike in WriteSectionBreak.
    FOut->Raw(kParagraphAfterTable).Raw("</w:pPr></w:p>").Text(SectionProperties(FLastPage)).Raw("</w:body></w:document>");
    // The order matters here: the gathered text goes into the deflating stream, then that stream
    // is ended, and only then are checksum and size final. Both are read before CloseParts, which
    // gives up the stream.
    FOut->Flush();
    FDocPart->Finish();
    const uint32_t documentCrc = FDocPart->Crc32();
    const uint64_t documentSize = FDocPart->UnpackedSize();
    static_cast<TfrxBufferedFileStream*>(FDocRels->Stream())->Flush();
    CloseParts();
    TfrxZipArchive zip;
    zip.SetRootFolder(UnicodeToUtf8(FDocFolder));
    zip.AddDir(UnicodeToUtf8(FDocFolder));
    // This part is already compressed on disk, so its checksum and unpacked size, which a zip
    // entry has to state, are handed over instead of being worked out from the file.
    zip.SetDeflated(UnicodeToUtf8(FDocFolder + u"word/document.xml"), documentCrc, documentSize);
    if (Stream()) {
      zip.SaveToStream(*Stream());
    } else {
      TFileStream out(FileName(), fmCreate);
      try {
        zip.SaveToStream(out);
      } catch (...) {
        // An archive cut short is not left under the chosen name. Throwing on lets the outer
        // handler remove the folder and report the error.
        std::remove(UnicodeToUtf8(FileName()).c_str());
        throw;
      }
    }
    written = true;
  } catch (const Exception& E) {
    CloseParts();
    RemoveFolder();
    Fail(E);
    return;
  }
  RemoveFolder();
  // Only a file can be opened; an export to a stream leaves nothing under FileName().
  if (written && FOpenAfterExport && !Stream()) ShellOpen(FileName());
}

// FOut refers to the stream behind FDocument, so it goes first. The method can be called again at
// any time, as resetting empty pointers does nothing.
void TfrxDOCXExport::CloseParts() {
  FOut.reset();
  FDocument.reset();
  FDocPart = nullptr;
  FDocRels.reset();
}

void TfrxDOCXExport::RemoveFolder() {
  // Keeps an empty name away from the removal of a whole tree, and makes repeated calls harmless,
  // since the name is cleared below.
  if (FDocFolder.empty()) return;
  // Cuts off the slash that Start added, so "/tmp/frAb12Cd/" is removed as "/tmp/frAb12Cd".
  RemoveDirectoryTree(FDocFolder.substr(0, FDocFolder.size() - 1));
  FDocFolder.clear();
}

}  // namespace vemora
