#pragma once
// The OpenDocument export. The pages go into one export grid; at the end the grid is written
// as a package built in a fresh temporary folder ("mimetype", manifest, meta data, styles,
// content with one table per page or a single table, pictures and a thumbnail of the first
// page), packed into the output with "mimetype" first and stored, and the folder removed.
// TfrxODFExport holds everything for a document kind given as text; TfrxODSExport is the
// spreadsheet kind.

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "export/Picture.h"
#include "export/frxExportMatrix.h"
#include "export/frxOfficeOpen.h"
#include "platform/rtl/SysUtils.h"
#include "report/frxExportFilter.h"

namespace vemora {

class TBitmap;
class TfrxIEMObject;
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
  bool OpenAfterExport() const { return FOpenAfterExport; }
  void SetOpenAfterExport(bool v) { FOpenAfterExport = v; }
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
  // The office:value of a numeric cell's line, false when the line holds no number.
  static bool NumberValue(const UnicodeString& Line, const UnicodeString& FormatDecimalSeparator, UnicodeString& Value);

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
  // The content writer.
  void WriteContent();
  void WriteBody(TfrxWriter& Body);
  void WriteTable(TfrxWriter& Body, int32_t FirstRow, int32_t LastRow, int32_t PageIndex);
  void WriteRow(UnicodeString& Out, int32_t Row, bool PageBreak);
  UnicodeString RowStyleName(int32_t Row, bool PageBreak);
  void WriteCell(UnicodeString& Out, TfrxIEMObject* Obj, int32_t dy, int32_t dx);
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
  bool FOpenAfterExport = false;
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
  int32_t FPicCount = 0;
  std::set<UnicodeString> FRowStyleNames;
  std::map<UnicodeString, const TfrxIEMPage*> FPageStyle;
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
