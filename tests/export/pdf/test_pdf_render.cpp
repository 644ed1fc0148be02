// The exported page as a PDF reader draws it (pdftoppm at 96 dots per inch) against the
// preview's own drawing of the same page on the bitmap canvas: frames of every style, lines with
// arrows, the seven shapes and check boxes must land on the same pixels, within a pixel or two
// (the reader antialiases and rounds differently, and dash patterns are the format's own).

#include <filesystem>

#include "PdfFixtures.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Graphic.h"
#include "report/frxCheckBox.h"
#include "report/frxLineView.h"

namespace vemora {
namespace {

using namespace pdf_testing;

// Ink: any pixel clearly away from white.
bool Ink(TColor c) {
  const int r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
  return r < 160 || g < 160 || b < 160;
}

using Mask = std::vector<std::vector<bool>>;

Mask InkMask(TCanvas& canvas, int w, int h) {
  Mask m(h, std::vector<bool>(w));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) m[y][x] = Ink(canvas.Pixel(x, y));
  return m;
}

// Share of A's ink pixels that have no ink of B within Radius pixels, and the number of A's.
double Misses(const Mask& a, const Mask& b, int Radius, size_t* InkCount) {
  const int h = static_cast<int>(a.size()), w = static_cast<int>(a[0].size());
  size_t ink = 0, missed = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      if (!a[y][x]) continue;
      ++ink;
      bool found = false;
      for (int dy = -Radius; dy <= Radius && !found; ++dy)
        for (int dx = -Radius; dx <= Radius && !found; ++dx) {
          const int yy = y + dy, xx = x + dx;
          found = yy >= 0 && yy < h && xx >= 0 && xx < w && b[yy][xx];
        }
      if (!found) ++missed;
    }
  *InkCount = ink;
  return ink ? static_cast<double>(missed) / ink : 0;
}

class PdfRender : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveTool("pdftoppm")) GTEST_SKIP() << "pdftoppm not installed";
    Page = A4Page(10);
    Page->Frame()->SetTyp(0x0F);
    Page->Frame()->SetWidth(2);
  }

  template <class T>
  T* Add(double L, double T_, double W, double H) {
    auto v = std::make_unique<T>(nullptr);
    v->SetLeft(L);
    v->SetTop(T_);
    v->SetWidth(W);
    v->SetHeight(H);
    T* p = v.get();
    Views.push_back(std::move(v));
    return p;
  }

  std::unique_ptr<TfrxReportPage> Page;
  std::vector<std::unique_ptr<TfrxView>> Views;
  // Plain views stand for any view's frame: only their frame is written and drawn.
  std::vector<TfrxView*> Frames;
};

TEST_F(PdfRender, ShapesLinesFramesAndCheckBoxesMatchThePreview) {
  const TfrxFrameStyle styles[] = {fsSolid, fsDash, fsDot, fsDashDot, fsDashDotDot, fsDouble};
  for (int i = 0; i < 6; ++i)
    for (int w = 1; w <= 2; ++w) {
      TfrxView* v = Add<TfrxView>(60 + i * 115, 60 + (w - 1) * 60, 100, 40);
      v->Frame()->SetTyp(0x0F);
      v->Frame()->SetStyle(styles[i]);
      v->Frame()->SetWidth(w == 1 ? 1 : 3);
      Frames.push_back(v);
    }
  const TfrxShapeKind kinds[] = {skRectangle, skRoundRectangle, skEllipse, skTriangle,
                                 skDiamond,   skDiagonal1,      skDiagonal2};
  for (int i = 0; i < 7; ++i) {
    auto* s = Add<TfrxShapeView>(60 + i * 100, 200, 80, 60);
    s->SetShape(kinds[i]);
    s->Frame()->SetWidth(2);
    if (i % 2 == 0) s->SetColor(0x00C0FF);
  }
  auto* h = Add<TfrxLineView>(60, 300, 300, 0);
  h->SetArrowEnd(true);
  h->SetArrowSolid(true);
  auto* v = Add<TfrxLineView>(420, 300, 0, 150);
  v->SetArrowStart(true);
  v->SetArrowEnd(true);
  auto* d = Add<TfrxLineView>(480, 300, 200, 120);
  d->SetDiagonal(true);
  d->SetArrowEnd(true);
  d->SetArrowSolid(true);
  d->Frame()->SetWidth(2);
  auto* dh = Add<TfrxLineView>(60, 360, 300, 0);
  dh->Frame()->SetStyle(fsDouble);
  const TfrxCheckStyle checks[] = {csCross, csCheck, csLineCross, csPlus};
  for (int i = 0; i < 4; ++i) {
    auto* c = Add<TfrxCheckBoxView>(60 + i * 40, 480, 20, 20);
    c->SetCheckStyle(checks[i]);
    c->Frame()->SetTyp(0x0F);
  }
  const TfrxUncheckStyle unchecks[] = {usCross, usLineCross, usMinus, usEmpty};
  for (int i = 0; i < 4; ++i) {
    auto* c = Add<TfrxCheckBoxView>(240 + i * 40, 480, 20, 20);
    c->SetChecked(false);
    c->SetUncheckStyle(unchecks[i]);
    c->Frame()->SetTyp(0x0F);
  }

  // The PDF.
  auto f = frxCreateNoRegister<TfrxPDFExport>();
  TMemoryStream out;
  f->SetStream(&out);
  ASSERT_TRUE(f->Start());
  f->StartPage(Page.get(), 0);
  for (auto& view : Views) {
    if (std::find(Frames.begin(), Frames.end(), view.get()) != Frames.end()) {
      f->BeginView(view.get());
      f->WriteFrame();
    } else {
      f->ExportObject(view.get());
    }
  }
  f->FinishPage(Page.get(), 0);
  f->Finish();
  f->SetStream(nullptr);

  TempFile pdf(".pdf");
  WriteBytes(pdf.Path(), out.DataString());
  const std::string base = pdf.Path() + "-page";
  int rc = -1;
  RunCommand("pdftoppm -r 96 -png -singlefile " + pdf.Path() + " " + base + " 2>&1", &rc);
  ASSERT_EQ(rc, 0);
  const std::string png = base + ".png";
  TPicture rendered;
  rendered.LoadFromFile(Utf8ToUnicode(png));
  const int W = static_cast<int>(Page->Width()), H = static_cast<int>(Page->Height());
  ASSERT_EQ(rendered.Width(), W);
  ASSERT_EQ(rendered.Height(), H);
  TBitmapCanvas fromPdf(W, H);
  fromPdf.Draw(0, 0, *rendered.Graphic());

  // The preview's drawing of the same page.
  TBitmapCanvas preview(W, H);
  preview.Brush().SetColor(0xFFFFFF);
  preview.FillRect(TRect{0, 0, W, H});
  Page->Draw(&preview, 1, 1, 0, 0);
  for (auto& view : Views) view->Draw(&preview, 1, 1, 0, 0);

  if (const char* dir = std::getenv("VEMORA_SCREENSHOT_DIR")) {
    fromPdf.SavePng((std::filesystem::path(dir) / "pdf-render-reader.png").string());
    preview.SavePng((std::filesystem::path(dir) / "pdf-render-preview.png").string());
  }
  std::remove(png.c_str());

  const Mask a = InkMask(fromPdf, W, H), b = InkMask(preview, W, H);
  // The dashed frames (rows 50 to 170) use the format's dash lengths, six and two times the
  // width, where the preview uses the platform pen's: their ink differs along the gaps. The rest
  // of the page must match closely.
  auto rows = [](const Mask& m, int from, int to) { return Mask(m.begin() + from, m.begin() + to); };
  struct Region {
    int from, to;
    double tolerance;
  } regions[] = {{0, 50, 0.02}, {50, 170, 0.25}, {170, H, 0.02}};
  for (const Region& r : regions) {
    size_t inkPdf = 0, inkPreview = 0;
    const double pdfMissing = Misses(rows(a, r.from, r.to), rows(b, r.from, r.to), 2, &inkPdf);
    const double previewMissing = Misses(rows(b, r.from, r.to), rows(a, r.from, r.to), 2, &inkPreview);
    EXPECT_GT(inkPdf, 500u) << r.from;
    EXPECT_GT(inkPreview, 500u) << r.from;
    EXPECT_LT(pdfMissing, r.tolerance) << "rows " << r.from << "-" << r.to << ", " << inkPdf << " ink pixels";
    EXPECT_LT(previewMissing, r.tolerance) << "rows " << r.from << "-" << r.to << ", " << inkPreview << " ink pixels";
  }
}

}  // namespace
}  // namespace vemora
