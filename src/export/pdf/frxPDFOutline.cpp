// Outline, link annotations and the PDF/A objects, written at the end of the document.

#include <cstdio>
#include <ctime>
#include <unordered_map>

#include "engine/frxPreviewPages.h"
#include "export/pdf/PdfA.h"
#include "export/pdf/PdfOutline.h"
#include "export/pdf/frxExportPDF.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/Math.h"
#include "platform/rtl/SysUtils.h"
#include "report/Utils.h"
#include "report/frxInterfaces.h"
#include "report/frxReport.h"

namespace vemora {

namespace {

// Where each report page stands among the written pages: the pages are written in ascending
// order, each once, the listed ones only (all of them for an empty list).
class TWrittenPages {
 public:
  explicit TWrittenPages(TfrxPDFExport& e) {
    TfrxReport* report = e.Report();
    int32_t count = 0;
    if (report && report->PreviewPages()) count = report->PreviewPages()->Count();
    if (e.PageNumbers().empty()) {
      FAll = true;
      return;
    }
    TStringList list;
    frxExpandPageRanges(e.PageNumbers(), list, count);
    std::vector<bool> listed(static_cast<size_t>(count > 0 ? count : 0));
    for (int k = 0; k < list.Count(); ++k) {
      const int32_t n = StrToInt(list.Get(k));
      if (n >= 1 && n <= count) listed[static_cast<size_t>(n - 1)] = true;
    }
    int32_t pos = 0;
    for (int32_t i = 0; i < count; ++i)
      if (listed[static_cast<size_t>(i)]) FPosition[i] = pos++;
  }
  bool Listed(int32_t page) const { return FAll ? page >= 0 : FPosition.count(page) > 0; }
  // The written position of the report page, -1 when it was not written.
  int32_t Position(int32_t page, int32_t written) const {
    int32_t pos = -1;
    if (FAll) pos = page;
    else if (auto it = FPosition.find(page); it != FPosition.end()) pos = it->second;
    return pos >= 0 && pos < written ? pos : -1;
  }

 private:
  bool FAll = false;
  std::unordered_map<int32_t, int32_t> FPosition;
};

void WriteOutlineItem(TfrxPDFExport& e, const TWrittenPages& pages, TfrxPDFOutlineNode* node) {
  // Siblings in a loop, children by recursion: the depth of the outline is small.
  for (; node; node = node->Next) {
    node->Number = e.NewObject();
    std::string s = TfrxPDFExport::ObjHeader(node->Number) + "\r\n<<\r\n";
    s += "/Title " + e.TextString(node->Title, e.Protection(), node->Number) + "\r\n";
    s += "/Parent " + TfrxPDFExport::ObjRef(node->Parent->Number) + "\r\n";
    if (node->Prev) s += "/Prev " + TfrxPDFExport::ObjRef(node->Prev->Number) + "\r\n";
    if (node->Next) s += "/Next " + TfrxPDFExport::ObjRef(node->Next->Number) + "\r\n";
    if (node->First) {
      s += "/First " + TfrxPDFExport::ObjRef(node->First->Number) + "\r\n";
      s += "/Last " + TfrxPDFExport::ObjRef(node->Last->Number) + "\r\n";
      s += "/Count " + std::to_string(node->Count) + "\r\n";
    }
    const int32_t pos = pages.Position(node->Dest, static_cast<int32_t>(e.FPagesRef.size()));
    if (pos >= 0) {
      const double y = e.FPages[static_cast<size_t>(pos)].Height - node->Top * 0.75;
      s += "/Dest [" + std::to_string(e.FPagesRef[static_cast<size_t>(pos)]) + " 0 R /XYZ 0 " +
           std::to_string(Round(y)) + " 0]\r\n";
    }
    s += ">>\r\nendobj\r\n";
    e.WriteAnsi(*e.pdf, s);
    WriteOutlineItem(e, pages, node->First);
  }
}

// The bytes a quoted string stands for: the characters of a literal (its doubled backslashes
// single again), the code units high byte first of a hexadecimal one.
std::string QuotedBytes(const std::string& quoted) {
  std::string out;
  if (quoted.size() < 2) return out;
  const std::string_view inner(quoted.data() + 1, quoted.size() - 2);
  if (quoted[0] == '(') {
    for (size_t i = 0; i < inner.size(); ++i) {
      if (inner[i] == '\\' && i + 1 < inner.size() && inner[i + 1] == '\\') ++i;
      out += inner[i];
    }
    return out;
  }
  for (size_t i = 0; i + 1 < inner.size(); i += 2) out += static_cast<char>(std::stoi(std::string(inner.substr(i, 2)), nullptr, 16));
  return out;
}

}  // namespace

// The structure tree root, metadata and output intent; sets FStructId, FMetaFileId and
// FColorProfileId for the catalog.
void TfrxPDFExport::WritePdfAObjects() {
  const int32_t roleMap = NewObject();
  WriteAnsi(*pdf, ObjHeader(roleMap) +
                      "\r\n<<\r\n/Footnote /Note\r\n/Endnote /Note\r\n/Textbox /Sect\r\n/Header /Sect\r\n/Footer /Sect\r\n"
                      "/InlineShape /Sect\r\n/Annotation /Sect\r\n/Artifact /Sect\r\n/Workbook /Document\r\n"
                      "/Worksheet /Part\r\n/Macrosheet /Part\r\n/Chartsheet /Part\r\n/Dialogsheet /Part\r\n"
                      "/Slide /Part\r\n/Chart /Sect\r\n/Diagram /Figure\r\n>>\r\nendobj\r\n");
  FStructId = NewObject();
  WriteAnsi(*pdf, ObjHeader(FStructId) + "\r\n<<\r\n/Type /StructTreeRoot\r\n/RoleMap " + ObjRef(roleMap) +
                      "\r\n>>\r\nendobj\r\n");

  TfrxPDFAInfo info;
  info.Creator = Creator();
  info.Subject = Subject();
  info.Title = Title();
  info.Keywords = Keywords();
  info.Producer = Producer();
  info.FileId = FileID();
  info.UtcNow = FCreationTime;
  FMetaFileId = NewObject();
  WriteAnsiLn(*pdf, ObjHeader(FMetaFileId));
  WriteAnsiLn(*pdf, "<< /Type /Metadata /Subtype /XML ");
  WriteStreamObject(*pdf, std::make_unique<TMemoryStream>(PdfAMetadata(info) + "\r\n"), FMetaFileId, false, FProtection,
                    false, true);

  const std::vector<uint8_t> profile = SRGBColorProfile();
  const int32_t p = NewObject();
  WriteAnsi(*pdf, ObjHeader(p) + "\r\n<<\r\n/N 3\r\n");
  WriteStreamObject(*pdf, std::make_unique<TMemoryStream>(std::string(profile.begin(), profile.end())), p,
                    FCompressed, FProtection, false, true);
  FColorProfileId = NewObject();
  WriteAnsi(*pdf, ObjHeader(FColorProfileId) +
                      "\r\n<<\r\n/Type /OutputIntent\r\n/S /GTS_PDFA1\r\n/OutputCondition (sRGB IEC61966-2.1)\r\n"
                      "/OutputConditionIdentifier (sRGB IEC61966-2.1)\r\n/Info (sRGB IEC61966-2.1)\r\n"
                      "/DestOutputProfile " +
                      ObjRef(p) + "\r\n>>\r\nendobj\r\n");
}

// The outline of FPreviewOutline when Outline is on; sets FOutlineRoot when it wrote a root.
void TfrxPDFExport::WriteOutline() {
  if (!FOutline || !FPreviewOutline) return;
  TWrittenPages pages(*this);
  FPreviewOutline->LevelRoot();
  TfrxPDFOutlineNode root;
  root.Number = static_cast<int32_t>(FXRef.size()) + 1;
  BuildOutline(*FPreviewOutline, &root, root.Number, [&pages](int32_t page) { return pages.Listed(page); });
  FPreviewOutline->LevelRoot();
  if (root.CountTree < 1) return;
  const int32_t r = NewObject();
  root.Number = r;
  WriteAnsi(*pdf, ObjHeader(r) + "\r\n<<\r\n/Type /Outlines\r\n/Count " + std::to_string(root.Count) + "\r\n/First " +
                      ObjRef(root.First->Number) + "\r\n/Last " + ObjRef(root.Last->Number) + "\r\n>>\r\nendobj\r\n");
  FOutlineRoot = r;
  WriteOutlineItem(*this, pages, root.First);
}

// The objects of FAnnots at the numbers taken when their links were drawn.
void TfrxPDFExport::WriteAnnotations() {
  if (FAnnots.empty()) return;
  TWrittenPages pages(*this);
  for (const TfrxPDFAnnot& a : FAnnots) {
    SetXRefOffset(a.Number);
    std::string s = ObjHeader(a.Number) + "\r\n<<\r\n/Type /Annot\r\n/Subtype /Link\r\n/Rect [" + a.Rect + "]\r\n";
    // PDF/A wants every annotation printable.
    if (FPdfA) s += "/F 4\r\n";
    if (!a.Hyperlink.empty()) {
      s += "/BS << /W 0 >>\r\n/A <<\r\n";
      if (FProtection) s += "/URI (" + CryptLiteral(QuotedBytes(a.Hyperlink), true, a.Number) + ")\r\n";
      else s += "/URI " + a.Hyperlink + "\r\n";
      s += "/Type /Action\r\n/S /URI\r\n>>\r\n";
    } else {
      const int32_t pos = pages.Position(a.DestPage, static_cast<int32_t>(FPagesRef.size()));
      if (pos >= 0)
        s += "/Border [16 16 0]\r\n/Dest [" + std::to_string(FPagesRef[static_cast<size_t>(pos)]) + " 0 R /XYZ null " +
             std::to_string(a.DestY) + " null]\r\n";
    }
    s += ">>\r\nendobj\r\n";
    WriteAnsi(*pdf, s);
  }
}

}  // namespace vemora
