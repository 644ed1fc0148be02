// Memo text of the page content.

#include "export/pdf/PdfText.h"
#include "export/pdf/frxExportPDF.h"
#include "export/pdf/frxPDFFont.h"
#include "report/frxMemoView.h"

namespace vemora {

namespace {

// The text writer's view of the export: page content, colours, the frame and the fonts.
class TExportTextTarget : public TfrxPDFTextTarget {
 public:
  explicit TExportTextTarget(TfrxPDFExport& e) : E(e) {}
  void WriteContent(std::string_view bytes) override { E.WriteAnsi(*E.OutStream, bytes); }
  std::string ColorText(int32_t color) override { return E.ColorText(color); }
  void WriteFrame(std::string& Out) override { E.AppendFrame(Out); }
  double PageHeight() override { return E.FHeight; }
  double MarginLeft() override { return E.FMarginLeft; }
  double MarginTop() override { return E.FMarginTop; }
  TfrxPDFTextCache* TextCache() override {
    if (!E.FTextCache) E.FTextCache = std::make_unique<TfrxPDFTextCache>();
    return E.FTextCache.get();
  }
  // The document's font for the report font (made on first use, named "/F" and its index),
  // also listed among the fonts the page names.
  TfrxPDFFont* PageFont(const TFont& font) override {
    TfrxPDFFont* found = nullptr;
    for (auto& f : E.FFonts)
      if (f->Matches(font)) {
        found = f.get();
        break;
      }
    if (!found) {
      auto f = std::make_unique<TfrxPDFFont>(font);
      f->FillOutlineTextMetrix();
      f->Name = "/F" + std::to_string(E.FFonts.size());
      found = f.get();
      E.FFonts.push_back(std::move(f));
    }
    for (TfrxPDFFont* f : E.FPageFonts)
      if (f == found) return found;
    E.FPageFonts.push_back(found);
    return found;
  }

 private:
  TfrxPDFExport& E;
};

}  // namespace

// Writes the memo's background, text and frame (WriteFrame) into OutStream; the fonts it uses
// go into FFonts and FPageFonts.
void TfrxPDFExport::WriteMemoText(TfrxCustomMemoView* Memo) {
  if (!FTextTarget) FTextTarget = std::make_unique<TExportTextTarget>(*this);
  vemora::WriteMemoText(*Memo, *FTextTarget);
}

}  // namespace vemora
