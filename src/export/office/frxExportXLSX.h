#pragma once
// The spreadsheet (Office Open XML) export. The pages go into the export grid; the grid is
// written as worksheets deflated straight into the package at the output as each is made; the
// parts that grow until the end are files in a fresh temporary folder, packed after the sheets
// and removed.
//
// Sheets: one per report page (SingleSheet off, ChunkSize 0), one for everything (SingleSheet
// on, the default) or consecutive sheets of ChunkSize rows (ChunkSize > 0). Styles, fonts,
// fills, borders, number formats and shared strings are de-duplicated across the sheets.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "export/common/Picture.h"
#include "export/common/ZipArchive.h"
#include "export/common/frxExportMatrix.h"
#include "export/common/frxOfficeOpen.h"
#include "report/frxExportFilter.h"

namespace vemora {

class TfrxXLSXExport : public TfrxCustomExportFilter {
 public:
  VEMORA_CLASS_INFO(TfrxXLSXExport)
  // Enters the export-filter registry; default extension ".xlsx"; Wysiwyg, ExportPageBreaks,
  // SingleSheet and EmptyLines on.
  explicit TfrxXLSXExport(TComponent* AOwner);
  explicit TfrxXLSXExport(TfrxNoRegister);
  ~TfrxXLSXExport() override;

  // "Microsoft Excel 2007 XML".
  static UnicodeString GetDescriptionText();
  UnicodeString GetDescription() override { return GetDescriptionText(); }
  TModalResult ShowModal() override;
  bool Start() override;
  void ExportObject(TfrxComponent* Obj) override;
  void FinishPage(TfrxReportPage* Page, int32_t Index) override;
  void Finish() override;

  int32_t ChunkSize() const { return FChunkSize; }
  void SetChunkSize(int32_t v) { FChunkSize = v; }
  bool EmptyLines() const { return FEmptyLines; }
  void SetEmptyLines(bool v) { FEmptyLines = v; }
  bool ExportPageBreaks() const { return FExportPageBreaks; }
  void SetExportPageBreaks(bool v) { FExportPageBreaks = v; }
  TfrxPictureType PictureType() const { return FPictureType; }
  void SetPictureType(TfrxPictureType v) { FPictureType = v; }
  bool SingleSheet() const { return FSingleSheet; }
  void SetSingleSheet(bool v) { FSingleSheet = v; }
  bool Wysiwyg() const { return FWysiwyg; }
  void SetWysiwyg(bool v) { FWysiwyg = v; }

  // ---- pieces with fixed results (public for their tests) ----
  // A1 notation of a 0-based column ("A", ..., "Z", "AA", ...).
  static UnicodeString ColumnName(int32_t Column);
  // The number-format code of a display format string ("%2.2f" -> "0.00").
  static UnicodeString ConvertFormat(const UnicodeString& Format);
  // The value text of a cell written as a number, or false for a text that is no number.
  static bool NumberValue(const UnicodeString& Text, const TfrxFormat& Format, UnicodeString& Value);
  // The same test with the separators already chosen (Thousand, Decimal: the format's, else the
  // system's); the value is appended to Value (ASCII) only for a number.
  static bool NumberValue(UnicodeStringView Text, char16_t Thousand, char16_t Decimal, std::string& Value);
  // The palette index of a colour (Part of the style sheet's indexed colours).
  int32_t GetColorIndex(int32_t Color);
  const std::vector<int32_t>& Palette() const { return FColors; }
  TfrxIEMatrix* Matrix() const { return FMatrix.get(); }
  // Cells written by the last export.
  int64_t CellsWritten() const { return FCellsWritten; }
  // Rows a sheet may hold: the format's own limit unless a test sets a smaller one.
  static constexpr int32_t kMaxSheetRows = 1048576;
  int32_t MaxSheetRows() const { return FMaxSheetRows; }
  void SetMaxSheetRows(int32_t v) { FMaxSheetRows = v > 0 && v < kMaxSheetRows ? v : kMaxSheetRows; }
  // Test hook: how many objects the one-sheet grid reads back at a time (0 a page); below 0
  // it holds the whole report instead of laying the rows out a window at a time.
  void SetGridChunk(int32_t v) { FGridChunk = v; }

 private:
  class TEntryTable;

  void Init();
  void Fail(const Exception& E);
  void WriteFixedParts();
  void AddDefaultStyles();
  void AddNumFmts();
  // The shared-string index of a grid object's text (its lines joined by CR LF).
  int32_t AddSharedString(const TfrxWideStrings& Lines);
  // The grid objects drawn as pictures on a sheet.
  std::vector<int32_t> SheetPictures(const TfrxMap& Map) const;
  // The sheet's entries in the content types, the workbook and its relationships (and its
  // drawing's, with pictures).
  void DeclareSheet(const TfrxMap& Map, bool HasPictures);
  // Declared: DeclareSheet was called for it beforehand.
  void WriteSheet(const TfrxMap& Map, bool Declared = false);
  // The part of a sheet that failed: an empty sheet in its place (its declarations stand).
  void WriteEmptySheet(const UnicodeString& Number);
  // Ends the content types, the workbook and its relationships and puts them into the package
  // now, when every sheet is declared.
  void PackDeclarations();
  // The index in FCellXfs of a grid style's cell format with the number format NumFmt.
  int32_t CellFormat(const TfrxIEMStyle& Style, int32_t NumFmt);
  void WriteStyles();
  void WriteSharedStrings();
  void CloseParts();
  void RemoveFolder();
  // Drops the package and closes the output file made by Start, which is removed unless Keep.
  void CloseOutput(bool Keep);

  bool FExportPageBreaks = true;
  bool FEmptyLines = true;
  std::unique_ptr<TfrxIEMatrix> FMatrix;
  // The parts that grow until the end (content types, workbook, styles, shared strings) and
  // the pictures' parts are files in this folder, packed last; the sheets and the fixed parts
  // go into the package (FZip) at the output (FOut: the caller's stream or FOutFile) as they
  // are written, so a sheet never lies on disk unpacked. FBroken: the package cannot be
  // finished. FTruncate: a failed sheet's entry was given up, so the output may run on past
  // the archive's end. FDrawingsDeclared: the sheets whose drawing part is declared.
  UnicodeString FDocFolder;
  std::unique_ptr<TfrxZipArchive> FZip;
  std::unique_ptr<TFileStream> FOutFile;
  TStream* FOut = nullptr;
  bool FBroken = false;
  bool FTruncate = false;
  std::vector<UnicodeString> FDrawingsDeclared;
  std::unique_ptr<TfrxWriter> FContentTypes, FStyles, FWorkbook, FSharedStrings, FWorkbookRels;
  std::unique_ptr<TfrxStrList> FFonts, FFills, FBorders, FCellStyleXfs;
  std::unique_ptr<TEntryTable> FCellXfs, FNumFmts, FStrings;
  // A grid style's font, fill and border ids and the rest of its xf element, by what the style
  // is made of; the xf id too when the number format does not change from grid to grid.
  struct TConvertedStyle {
    int32_t FontId = 0, FillId = 0, BorderId = 0, XfId = -1;
    UnicodeString Alignment;
  };
  std::unordered_map<UnicodeString, TConvertedStyle> FConvertedStyles;
  UnicodeString FStyleKey;
  // Reused from cell to cell and sheet to sheet: the sheet's bytes before they go to its file,
  // a shared string's entry, and a joined memo text.
  std::string FSheetBuffer, FEntry;
  UnicodeString FJoined;
  std::vector<int32_t> FColors;
  int32_t FPreviousNumFmtsCount = 0;
  int32_t FStringsCount = 0;
  bool FSingleSheet = true;
  int32_t FChunkSize = 0;
  int32_t FMaxSheetRows = kMaxSheetRows;
  int32_t FGridChunk = 0;
  TfrxMap FLastPage;
  bool FWysiwyg = true;
  TfrxPictureType FPictureType = gpPNG;
  // The sheets written so far (a workbook needs one) and the picture extensions declared.
  int32_t FSheetsWritten = 0;
  int64_t FCellsWritten = 0;
  std::vector<UnicodeString> FMediaExtensions;
};

}  // namespace vemora
