#pragma once
// The word-processing (Office Open XML) export. Each page becomes one fixed-layout table that
// reproduces the page's export grid cell by cell, followed by a section break carrying the
// page's size, orientation and margins. The package is built as files in a fresh temporary
// folder, "word/document.xml" and its relationships written page by page (the document, by
// far the largest part, deflated as it is written, at the fast level); at the end the folder
// is packed into the output and removed. One page's grid is held at a time.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "export/common/Picture.h"
#include "export/common/ZipArchive.h"
#include "export/common/frxExportMatrix.h"
#include "export/common/frxOfficeOpen.h"
#include "report/frxExportFilter.h"

namespace vemora {

class TfrxIEMObject;
class TfrxIEMStyle;

// A page's size and margins in twips.
struct TfrxDocxPage {
  int32_t Width = 0, Height = 0;
  int32_t LeftMargin = 0, TopMargin = 0, RightMargin = 0, BottomMargin = 0;
};

class TfrxDOCXExport : public TfrxCustomExportFilter {
 public:
  VEMORA_CLASS_INFO(TfrxDOCXExport)
  // Enters the export-filter registry; default extension ".docx".
  explicit TfrxDOCXExport(TComponent* AOwner);
  explicit TfrxDOCXExport(TfrxNoRegister);
  ~TfrxDOCXExport() override;

  // "Microsoft Word 2007 XML".
  static UnicodeString GetDescriptionText();
  UnicodeString GetDescription() override { return GetDescriptionText(); }
  TModalResult ShowModal() override;
  bool Start() override;
  void StartPage(TfrxReportPage* Page, int32_t Index) override;
  void ExportObject(TfrxComponent* Obj) override;
  void FinishPage(TfrxReportPage* Page, int32_t Index) override;
  void Finish() override;

  TfrxPictureType PictureType() const { return FPictureType; }
  void SetPictureType(TfrxPictureType v) { FPictureType = v; }

  // Millimetres to twips as the document's page records count them (56.79 per millimetre).
  static int32_t MMToTwips(double mm);
  // The page size and margins of the sections to come, from a page of the report.
  void TakePaper(const TfrxReportPage& Page);
  // The section properties of a page record.
  static UnicodeString SectionProperties(const TfrxDocxPage& Page);

 private:
  // The UTF-8 markup of one grid style, made once per page: the cell margins, borders, fill
  // and alignment of the cell properties, the paragraph's alignment and run properties, and
  // the run properties of its text.
  struct TStyleParts {
    std::string Margins, Borders, Fill, Paragraph, RunProperties;
  };
  // What a style's markup is made of: the styles of different pages that agree on it share
  // one made markup.
  struct TStyleKey {
    double GapX = 0, GapY = 0;
    TfrxFrameTypes FrameTyp = 0;
    int32_t LineStyles[4] = {}, LineColors[4] = {};
    int32_t Color = 0, Rotation = 0;
    TfrxVAlign VAlign = vaTop;
    TfrxHAlign HAlign = haLeft;
    bool HasFont = false;
    UnicodeString FontName;
    TFontStyles FontStyle = 0;
    int32_t FontColor = 0, FontSize = 0;
    explicit TStyleKey(const TfrxIEMStyle& Style);
    bool operator==(const TStyleKey&) const = default;
  };
  struct TStyleKeyHash {
    size_t operator()(const TStyleKey& Key) const;
  };

  void Init();
  void Fail(const Exception& E);
  void WriteFixedParts();
  void WriteSectionBreak();
  void WriteTable();
  void WriteCell(TfrxIEMObject* Obj, TfrxIEMStyle* Style, int32_t x, int32_t y, int32_t Span,
                 const std::vector<int32_t>& ColumnTwips);
  const TStyleParts& StyleParts(const TfrxIEMStyle& Style);
  static TStyleParts MakeStyleParts(const TfrxIEMStyle& Style);
  void WriteText(TfrxIEMObject* Obj, TfrxIEMStyle* Style, const TStyleParts& Parts);
  void WritePicture(TfrxIEMObject* Obj, TfrxIEMStyle* Style);
  UnicodeString AddHyperlink(const UnicodeString& URL);
  void CloseParts();
  void RemoveFolder();

  UnicodeString FDocFolder;  // ends with "/"
  std::unique_ptr<TfrxWriter> FDocument;
  TfrxZipDeflateStream* FDocPart = nullptr;  // FDocument's stream
  std::unique_ptr<TfrxUtf8Writer> FOut;  // the markup of "word/document.xml" after its header
  std::unique_ptr<TfrxWriter> FDocRels;
  std::unique_ptr<TfrxIEMatrix> FMatrix;
  // The markup made so far (at most about kMadePartsLimit styles), and this page's styles'
  // share of it.
  static constexpr size_t kMadePartsLimit = 4096;
  std::unordered_map<TStyleKey, TStyleParts, TStyleKeyHash> FMadeParts;
  std::unordered_map<const TfrxIEMStyle*, const TStyleParts*> FStyleParts;
  TfrxDocxPage FLastPage;
  int32_t FPicNum = 1;
  int32_t FURLNum = 1;
  bool FFirstPage = true;
  bool FStarted = false;
  TfrxPictureType FPictureType = gpPNG;
};

}  // namespace vemora
