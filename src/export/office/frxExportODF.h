#pragma once
// The OpenDocument export. Each page goes into an export grid of its own, written as one table
// when the page ends and then freed, so memory does not grow with the number of pages; a single
// sheet is one table over every page and one grid for all of them. The package is built in a
// fresh temporary folder ("mimetype", manifest, meta data, styles, content, pictures and a
// thumbnail of the first page), packed into the output with "mimetype" first and stored, and
// the folder removed.
// TfrxODFExport holds everything for a document kind given as text; TfrxODSExport is the
// spreadsheet kind.

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "export/common/Picture.h"
#include "export/common/frxExportMatrix.h"
#include "export/common/ZipArchive.h"
#include "export/common/frxOfficeOpen.h"
#include "platform/rtl/SysUtils.h"
#include "report/frxExportFilter.h"

namespace vemora {

class TBitmap;
class TfrxIEMObject;
class TfrxIEMStyle;
class TfrxProgress;

// One text-span style of the content: a colour and font style pair.
struct TSpanStyle {
  int32_t Color = 0;
  TFontStyles Style = 0;
  UnicodeString Name;
};

class TfrxODFExport : public TfrxCustomExportFilter {
 public:
  VEMORA_CLASS_INFO(TfrxODFExport)
  explicit TfrxODFExport(TComponent* AOwner);
  explicit TfrxODFExport(TfrxNoRegister);
  ~TfrxODFExport() override;

  UnicodeString GetDescription() override { return UnicodeString(); }
  TModalResult ShowModal() override;
  bool Start() override;
  void StartPage(TfrxReportPage* Page, int32_t Index) override;
  void ExportObject(TfrxComponent* Obj) override;
  void FinishPage(TfrxReportPage* Page, int32_t Index) override;
  void Finish() override;

  bool ExportPageBreaks() const { return FExportPageBreaks; }
  void SetExportPageBreaks(bool v) { FExportPageBreaks = v; }
  bool ExportStyles() const { return FExportStyles; }
  void SetExportStyles(bool v) { FExportStyles = v; }
  bool Wysiwyg() const { return FWysiwyg; }
  void SetWysiwyg(bool v) { FWysiwyg = v; }
  bool Background() const { return FBackground; }
  void SetBackground(bool v) { FBackground = v; }
  const UnicodeString& Creator() const { return FCreator; }
  void SetCreator(const UnicodeString& v) { FCreator = v; }
  bool EmptyLines() const { return FEmptyLines; }
  void SetEmptyLines(bool v) { FEmptyLines = v; }
  bool SingleSheet() const { return FSingleSheet; }
  void SetSingleSheet(bool v) { FSingleSheet = v; }
  const UnicodeString& Language() const { return FLanguage; }
  void SetLanguage(const UnicodeString& v) { FLanguage = v; }
  TfrxPictureType PictureType() const { return FPictureType; }
  void SetPictureType(TfrxPictureType v) { FPictureType = v; }
  // Rows a table of the single sheet may hold: what spreadsheets read, unless a test sets fewer.
  static constexpr int32_t kMaxSheetRows = 1048576;
  int32_t MaxSheetRows() const { return FMaxSheetRows; }
  void SetMaxSheetRows(int32_t v) { FMaxSheetRows = v > 0 && v < kMaxSheetRows ? v : kMaxSheetRows; }
  // Test hook: how many objects the one-sheet grid reads back at a time (0 a page); below 0
  // it holds the whole report instead of laying the rows out a window at a time.
  void SetGridChunk(int32_t v) { FGridChunk = v; }

  // ---- text helpers (pieces with fixed results) ----
  // A final CR LF removed; "&", '"', "<", ">" as entities; line feeds dropped.
  static UnicodeString EscapeText(const UnicodeString& S);
  // Runs of more than one space (and leading or final spaces) as space markers.
  static UnicodeString ProcessSpaces(const UnicodeString& S);
  static UnicodeString ProcessTabs(const UnicodeString& S);
  static UnicodeString ProcessControlSymbols(const UnicodeString& S);
  static UnicodeString PageStyleKey(const TfrxIEMPage& Page);
  // The decimal places of a numeric display format string ("%2.2n" -> "2", "#,##0.00" -> "2").
  static UnicodeString NumberDecimals(const UnicodeString& Format);
  // The office:value of a numeric cell's text, false when the text is not one number.
  static bool NumberValue(const UnicodeString& Text, const TfrxFormat& Format, UnicodeString& Value);

 protected:
  void SetExportType(const UnicodeString& v) { FExportType = v; }

 private:
  void Init();
  void Fail(const Exception& E);
  void WriteContentFile(TStream& Output);
  void WriteStylesFile();
  void WriteMetaFile(const UnicodeString& FileName, const UnicodeString& Creator);
  void WriteManifestFile(const UnicodeString& FileName, int32_t PicCount, const UnicodeString& Kind);
  void WriteMimetypeFile(const UnicodeString& FileName, const UnicodeString& Kind);
  void SaveThumbnail(const UnicodeString& FileName);
  // The content part, deflated; its CRC and size.
  std::pair<uint32_t, uint64_t> WriteContent();
  void CreateMatrix();
  // Takes the header and footer texts and the cell styles of the grid just prepared.
  void TakeGridStyles();
  // The number of the content's cell style ("ce<n>") of a grid style, added when new.
  int32_t CellStyleId(const TfrxIEMStyle& Style);
  void WriteBody();
  // Writes the grid's rows FirstRow..LastRow as one table; page breaks are counted from Page on,
  // and the page the next row would start is returned.
  int32_t WriteTable(int32_t FirstRow, int32_t LastRow, int32_t PageIndex, int32_t PageStyle, int32_t Page);
  void CloseBody();
  void WriteRow(int32_t Row, bool PageBreak);
  // Whether the object of Cell, begun in a table above, starts again at Column of the first row.
  bool StartsAgain(int32_t Cell, int32_t Column, int32_t Row) const;
  UnicodeString RowStyleName(int32_t Row, bool PageBreak);
  void WriteCell(TfrxIEMObject* Obj, int32_t dy, int32_t dx);
  void WritePictureFrame(UnicodeString& Out, TfrxIEMObject* Obj);
  void WriteSpans(UnicodeString& Out, TfrxIEMObject* Obj, const UnicodeString& Line);
  UnicodeString SpanStyleName(int32_t Color, TFontStyles Style);
  bool IsRowEmpty(int32_t Row) const;
  int32_t PageStyleIndex(int32_t PageIndex) const;
  void RemoveFolder();
  void ProgressTick();
  bool IsTerminated() const;

  UnicodeString FExportType;
  bool FExportPageBreaks = true;
  bool FExportStyles = true;
  bool FWysiwyg = true;
  bool FBackground = true;
  UnicodeString FCreator = u"DazeZizedi";
  bool FEmptyLines = true;
  bool FSingleSheet = false;
  UnicodeString FLanguage = u"en";
  TfrxPictureType FPictureType = gpPNG;

  bool FFirstPage = true;
  std::unique_ptr<TfrxIEMatrix> FMatrix;
  double FPageWidth = 0, FPageHeight = 0;
  int32_t FPageIndex = 0;
  UnicodeString FTempFolder;  // ends with "/"
  std::unique_ptr<TBitmap> FThumbImage;
  std::unique_ptr<TfrxProgress> FProgress;
  UnicodeString FStyleNode;  // automatic styles added while the body is written
  std::vector<TSpanStyle> FStyles;
  std::unordered_map<uint64_t, size_t> FSpanStyleIds;  // colour and font style -> FStyles index
  int32_t FPicCount = 0;
  std::set<UnicodeString> FRowStyleNames;
  bool FStarted = false;
  int32_t FTablesWritten = 0;
  int32_t FMaxSheetRows = kMaxSheetRows;
  int32_t FGridChunk = 0;
  // The rows of the table being written: a cell spanning from a table above starts again on its
  // first row and ends with its last.
  int32_t FTableFirstRow = 0, FTableLastRow = 0;
  // Tables the single sheet went on over (told in the error list once the file is written).
  int32_t FContinuedTables = 0;
  // "body.part": the tables as they are written, deflated on the way; its CRC and size once
  // finished. The content part takes its bytes as they are.
  std::unique_ptr<TfrxZipDeflateStream> FBody;
  std::unique_ptr<TfrxUtf8Writer> FBodyOut;    // over FBody
  uint32_t FBodyCrc = 0;
  uint64_t FBodySize = 0;
  // Page layouts in the order met, their keys, and the layout of every exported page.
  std::vector<TfrxIEMPage> FPageStyles;
  std::unordered_map<UnicodeString, int32_t> FPageStyleIds;
  std::vector<int32_t> FPageStyleOfPage;
  // Cell styles of the content by their markup, and the current grid's styles mapped to them.
  std::unordered_map<UnicodeString, int32_t> FCellStyleIds;
  std::vector<int32_t> FStyleMap;
  UnicodeString FNumberStylesXml, FCellStylesXml;
  std::map<UnicodeString, UnicodeString> FFonts;  // upper-case name -> first spelling met
  std::set<UnicodeString> FColumnWidths;
  double FTableWidth = 0;
  UnicodeString FHeaderText, FFooterText;
  UnicodeString FCellContent;  // one cell's paragraphs, reused
  // A numeric cell's joined lines and value, kept from cell to cell.
  UnicodeString FCellNumberText;
  std::string FCellValue;
};

class TfrxODSExport : public TfrxODFExport {
 public:
  VEMORA_CLASS_INFO(TfrxODSExport)
  explicit TfrxODSExport(TComponent* AOwner);
  explicit TfrxODSExport(TfrxNoRegister);
  // "Open Document Таблица".
  static UnicodeString GetDescriptionText();
  UnicodeString GetDescription() override { return GetDescriptionText(); }

 private:
  void InitODS();
};

}  // namespace vemora
