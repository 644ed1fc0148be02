// Text in fonts of every outline format, as outside readers show it: poppler (pdftoppm),
// Ghostscript and MuPDF each draw the exported page, and every drawing must match the preview's
// own drawing of the same memos; pdftotext gives the text back, pdffonts lists every font
// embedded and subset, qpdf finds nothing wrong. The fonts are a fixture: TrueType (Liberation,
// DejaVu), OpenType with CFF outlines and a name fontconfig resolves to a Type 1 file (the URW
// core fonts), and a collection built from two TrueType fonts. With EmbeddedFonts on and off, and
// as PDF/A.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "PdfFixtures.h"
#include "font_fixtures.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Graphic.h"
#include "platform/graphics/TextShaping.h"
#include "report/frxMemoView.h"
#include "report/frxReport.h"

namespace vemora {
namespace {

using namespace pdf_testing;

struct FontCase {
  const char16_t* Name;
  bool Bold;
};

// Liberation and DejaVu are TrueType; "Bookman Old Style" and "Helvetica" resolve to URW
// OpenType CFF files; "Arial Narrow" to a URW family installed as Type 1 beside its OpenType twin.
const FontCase kFonts[] = {
    {u"Arial", false}, {u"Tahoma", true}, {u"DejaVu Serif", false}, {u"Helvetica", false},
    {u"Bookman Old Style", false}, {u"Arial Narrow", false}, {u"Arial Narrow", true},
};

const std::string kNimbusSans = "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf";

const char16_t* const kLine = u"Text ёЁ Жир 123 - Arial";

// The bound on the mean grey difference of a piece of a memo between a reader's drawing and
// the preview: correct drawings stay under 11, one glyph missing gives 14 and more.
constexpr double kMeanDifference = 12.0;

double Luma(TColor c) { return ((c & 0xFF) + ((c >> 8) & 0xFF) + ((c >> 16) & 0xFF)) / 3.0; }

class PdfFontFormats : public ::testing::Test {
 protected:
  void SetUp() override {
    Page = A4Page(10);
    double top = 40;
    for (const FontCase& f : kFonts) {
      auto m = std::make_unique<TfrxMemoView>(nullptr);
      m->SetLeft(40);
      m->SetTop(top);
      m->SetWidth(560);
      m->SetHeight(34);
      m->Font()->SetName(f.Name);
      m->Font()->SetSize(16);
      m->Font()->SetStyle(f.Bold ? (1 << fsBold) : 0);
      m->Memo()->SetText(UnicodeString(kLine) + u" " + f.Name);
      Memos.push_back(std::move(m));
      top += 44;
    }
  }

  std::string Export(bool Embedded, bool PdfA, TfrxReport* Report = nullptr) {
    auto f = frxCreateNoRegister<TfrxPDFExport>();
    f->SetEmbeddedFonts(Embedded);
    f->SetPdfA(PdfA);
    if (Report) f->SetReport(Report);
    std::vector<TfrxView*> views;
    for (auto& m : Memos) views.push_back(m.get());
    return ExportPages(*f, {Page.get()}, {views});
  }

  // The page drawn by a reader at 96 dots per inch against the preview's drawing: the mean
  // difference of the grey levels over each memo's box.
  void CompareWithPreview(const std::string& Pdf, const std::string& Reader, const std::string& Command) {
    const int W = static_cast<int>(Page->Width()), H = static_cast<int>(Page->Height());
    TBitmapCanvas preview(W, H);
    preview.Brush().SetColor(0xFFFFFF);
    preview.FillRect(TRect{0, 0, W, H});
    for (auto& m : Memos) m->Draw(&preview, 1, 1, 0, 0);

    TempFile pdf(".pdf");
    WriteBytes(pdf.Path(), Pdf);
    const std::string png = pdf.Path() + "-" + Reader + ".png";
    int rc = -1;
    std::string cmd = Command;
    for (auto [key, value] : {std::pair<std::string, std::string>{"IN", pdf.Path()}, {"OUT", png}})
      for (size_t p = cmd.find("{" + key + "}"); p != std::string::npos; p = cmd.find("{" + key + "}"))
        cmd.replace(p, key.size() + 2, value);
    const std::string messages = RunCommand(cmd + " 2>&1", &rc);
    ASSERT_EQ(rc, 0) << Reader << ": " << messages;
    EXPECT_EQ(messages.find("rror"), std::string::npos) << Reader << ": " << messages;
    EXPECT_EQ(messages.find("arning"), std::string::npos) << Reader << ": " << messages;
    TPicture rendered;
    rendered.LoadFromFile(Utf8ToUnicode(png));
    std::remove(png.c_str());
    ASSERT_EQ(rendered.Width(), W) << Reader;
    ASSERT_EQ(rendered.Height(), H) << Reader;
    TBitmapCanvas drawn(W, H);
    drawn.Draw(0, 0, *rendered.Graphic());
    if (const char* dir = std::getenv("VEMORA_SCREENSHOT_DIR")) {
      drawn.SavePng((std::filesystem::path(dir) / ("pdf-fonts-" + Reader + ".png")).string());
      preview.SavePng((std::filesystem::path(dir) / "pdf-fonts-preview.png").string());
    }
    // Each memo is compared in pieces of 70 pixels: every piece of the reader's drawing, moved
    // by up to 4 pixels either way (the page text places its baseline by its own rule, and each
    // rasterizer rounds differently), must match the preview's piece within the bound. A
    // missing or other glyph leaves a piece far from any match.
    // Both drawings are blurred over 5 x 5 pixels first: stems hinted to whole pixels by one
    // and left in between by another then weigh the same, a glyph missing still weighs its ink.
    // Only the rows down to the last memo matter.
    const int rowsUsed = std::min(H, static_cast<int>(Memos.back()->Top() + Memos.back()->Height()) + 8);
    auto grey = [W, rowsUsed](TBitmapCanvas& canvas) {
      std::vector<double> g(static_cast<size_t>(W) * rowsUsed), blurred(g.size(), 255);
      for (int y = 0; y < rowsUsed; ++y)
        for (int x = 0; x < W; ++x) g[static_cast<size_t>(y) * W + x] = Luma(canvas.Pixel(x, y));
      for (int y = 2; y < rowsUsed - 2; ++y)
        for (int x = 2; x < W - 2; ++x) {
          double sum = 0;
          for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx) sum += g[static_cast<size_t>(y + dy) * W + x + dx];
          blurred[static_cast<size_t>(y) * W + x] = sum / 25;
        }
      return blurred;
    };
    const std::vector<double> a = grey(preview), b = grey(drawn);
    constexpr int kPiece = 70, kShift = 4;
    for (const auto& m : Memos) {
      const std::string what = Reader + ", " + UnicodeToUtf8(m->Font()->Name()) + (m->Font()->Style() ? " bold" : "");
      const int y0 = static_cast<int>(m->Top()), y1 = static_cast<int>(m->Top() + m->Height());
      double worst = 0, inkPreview = 0, inkDrawn = 0;
      for (int x0 = static_cast<int>(m->Left()); x0 + kPiece <= m->Left() + m->Width(); x0 += kPiece) {
        double best = 1e9;
        for (int dy = -kShift; dy <= kShift; ++dy)
          for (int dx = -kShift; dx <= kShift; ++dx) {
            double diff = 0;
            for (int y = y0; y < y1; ++y)
              for (int x = x0; x < x0 + kPiece; ++x)
                diff += std::abs(a[static_cast<size_t>(y) * W + x] - b[static_cast<size_t>(y + dy) * W + x + dx]);
            best = std::min(best, diff / (kPiece * (y1 - y0)));
          }
        worst = std::max(worst, best);
        for (int y = y0; y < y1; ++y)
          for (int x = x0; x < x0 + kPiece; ++x) {
            inkPreview += 255 - a[static_cast<size_t>(y) * W + x];
            inkDrawn += 255 - b[static_cast<size_t>(y) * W + x];
          }
      }
      EXPECT_LT(worst, kMeanDifference) << what;
      EXPECT_GT(inkDrawn, inkPreview * 0.8) << what;
      EXPECT_LT(inkDrawn, inkPreview * 1.25) << what;
      if (std::getenv("VEMORA_PDF_FONT_FIGURES")) std::printf("%s: %.2f %.3f\n", what.c_str(), worst, inkDrawn / inkPreview);
    }
  }

  void CheckAllReaders(const std::string& Pdf) {
    int rc = -1;
    const std::string check = QpdfCheck(Pdf, &rc);
    EXPECT_EQ(rc, 0) << check;
    TempFile file(".pdf");
    WriteBytes(file.Path(), Pdf);
    if (HaveTool("pdffonts")) {
      const std::string fonts = RunCommand("pdffonts " + file.Path() + " 2>&1");
      std::istringstream lines(fonts);
      std::string line;
      int listed = 0;
      while (std::getline(lines, line)) {
        if (line.size() < 10 || line.rfind("name", 0) == 0 || line.rfind("----", 0) == 0) continue;
        ++listed;
        // name, type, encoding, then the three yes/no columns emb, sub, uni.
        EXPECT_NE(line.find("yes yes yes"), std::string::npos) << line;
        EXPECT_EQ(line[6], '+') << line;
      }
      // Every memo here has a font of its own.
      EXPECT_EQ(listed, static_cast<int>(Memos.size())) << fonts;
    }
    if (HaveTool("pdftotext")) {
      const std::string text = RunCommand("pdftotext -enc UTF-8 " + file.Path() + " - 2>&1");
      for (auto& m : Memos) EXPECT_NE(text.find(UnicodeToUtf8(m->Memo()->Get(0))), std::string::npos) << text;
    }
    if (HaveTool("pdftoppm"))
      CompareWithPreview(Pdf, "poppler", "pdftoppm -r 96 -png -singlefile {IN} {OUT}.tmp && mv {OUT}.tmp.png {OUT}");
    if (HaveTool("gs"))
      CompareWithPreview(Pdf, "ghostscript",
                         "gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=png16m -r96 -dTextAlphaBits=4 -dGraphicsAlphaBits=4 "
                         "-sOutputFile={OUT} {IN}");
    // -N: this build of MuPDF has no colour management and would say so on every page.
    if (HaveTool("mutool")) CompareWithPreview(Pdf, "mupdf", "mutool draw -q -N -r 96 -o {OUT} {IN}");
  }

  // How many of the memos' fonts (one each) are TrueType rather than OpenType with CFF outlines
  // (all of them when the URW fonts are missing).
  size_t TrueTypePrograms() const {
    size_t n = 0;
    for (const auto& m : Memos) {
      auto shaper = TTextShaper::ForFont(m->Font()->Name(), m->Font()->Style());
      n += shaper && !shaper->CffOutlines();
    }
    return n;
  }

  std::unique_ptr<TfrxReportPage> Page;
  std::vector<std::unique_ptr<TfrxMemoView>> Memos;
};

// The viewer's settings (EmbeddedFonts off): every reader shows every line.
TEST_F(PdfFontFormats, EveryReaderShowsEveryLineWithTheViewersSettings) {
  if (!HaveTool("qpdf")) GTEST_SKIP() << "qpdf not installed";
  const std::string pdf = Export(false, false);
  // OpenType programs are a PDF 1.6 feature; TrueType ones stay FontFile2.
  if (TrueTypePrograms() < Memos.size()) {
    EXPECT_NE(pdf.find("/Version /1.6"), std::string::npos);
    EXPECT_NE(pdf.find("/Subtype /OpenType"), std::string::npos);
  }
  EXPECT_NE(pdf.find("/FontFile2 "), std::string::npos);
  CheckAllReaders(pdf);
}

// EmbeddedFonts on writes the very same fonts, subset tags and programs as off.
TEST_F(PdfFontFormats, EmbeddedFontsOnWritesTheSameFonts) {
  auto fonts = [](const std::string& pdf) {
    std::vector<std::string> found;
    for (size_t p = pdf.find("/BaseFont /"); p != std::string::npos; p = pdf.find("/BaseFont /", p + 1))
      found.push_back(pdf.substr(p, pdf.find('\r', p) - p));
    for (size_t p = pdf.find("/Length1 "); p != std::string::npos; p = pdf.find("/Length1 ", p + 1))
      found.push_back(pdf.substr(p, pdf.find(' ', p + 9) - p));
    return found;
  };
  const std::vector<std::string> on = fonts(Export(true, false)), off = fonts(Export(false, false));
  EXPECT_EQ(on.size(), 2 * Memos.size() + TrueTypePrograms());  // Type0 and descendant per font
  EXPECT_EQ(on, off);
}

TEST_F(PdfFontFormats, PdfAEmbedsEveryFontAndClaimsPdfA) {
  if (!HaveTool("qpdf")) GTEST_SKIP() << "qpdf not installed";
  TfrxReport report;
  const std::string pdf = Export(false, true, &report);
  EXPECT_EQ(report.Errors()->Count(), 0) << UnicodeToUtf8(report.Errors()->Text());
  EXPECT_NE(pdf.find("/Metadata "), std::string::npos);
  CheckAllReaders(pdf);
}

// Fonts the test makes and shows to fontconfig through a configuration of its own: a collection
// of two installed TrueType fonts under family names of their own, a font whose GSUB table the
// table reader refuses (the platform's subsetter then serves it), and a font whose licence
// forbids embedding (OS/2 fsType 2). fontconfig reads the
// configuration only when it starts, so the export runs in a child run of this test program.
TEST_F(PdfFontFormats, CollectionAndRefusedFontThroughFontMatching) {
  if (const char* child = std::getenv("VEMORA_FONT_COLLECTION_CHILD")) {
    Memos.clear();
    double top = 40;
    for (const char16_t* name : {u"Vemora Pair Two", u"Vemora Pair One", u"Vemora Refused"}) {
      auto m = std::make_unique<TfrxMemoView>(nullptr);
      m->SetLeft(40);
      m->SetTop(top);
      m->SetWidth(560);
      m->SetHeight(34);
      m->Font()->SetName(name);
      m->Font()->SetSize(16);
      m->Memo()->SetText(UnicodeString(kLine) + u" " + name);
      Memos.push_back(std::move(m));
      top += 44;
    }
    const std::string pdf = Export(false, false);
    // Each face of the collection file is embedded as a font program of its own.
    EXPECT_NE(pdf.find("Vemora#20Pair#20Two"), std::string::npos);
    CheckAllReaders(pdf);

    // A font that may not be embedded has no place in PDF/A: the export says so in the report's
    // errors and makes no PDF/A claim.
    Memos.resize(1);
    Memos[0]->Font()->SetName(u"Vemora Unembeddable");
    TfrxReport report;
    const std::string pdfA = Export(false, true, &report);
    ASSERT_EQ(report.Errors()->Count(), 1);
    EXPECT_NE(report.Errors()->Get(0).find(u"Vemora Unembeddable"), UnicodeString::npos);
    EXPECT_EQ(pdfA.find("/Metadata"), std::string::npos);
    EXPECT_EQ(pdfA.find("pdfaid"), std::string::npos);
    EXPECT_EQ(pdfA.find("/OutputIntents"), std::string::npos);
    return;
  }
  const std::string py = fonttest::FindPython("fontTools");
  if (py.empty() || !HaveTool("qpdf")) GTEST_SKIP() << "fontTools or qpdf not installed";
  if (!std::filesystem::exists(kNimbusSans)) GTEST_SKIP() << "the URW fonts are not installed";
  char tmpl[] = "/tmp/vemora-ttc-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string dir = tmpl;
  WriteBytes(dir + "/make.py",
             "import sys\n"
             "from fontTools.ttLib import TTFont\n"
             "from fontTools.ttLib.ttCollection import TTCollection\n"
             "fonts = []\n"
             "for path, family in ((sys.argv[1], 'Vemora Pair One'), (sys.argv[2], 'Vemora Pair Two')):\n"
             "    f = TTFont(path)\n"
             "    for rec in f['name'].names:\n"
             "        if rec.nameID in (1, 4, 16, 18): rec.string = family\n"
             "        elif rec.nameID == 3: rec.string = family + ' Regular'\n"
             "        elif rec.nameID == 6: rec.string = family.replace(' ', '')\n"
             "    fonts.append(f)\n"
             "c = TTCollection()\n"
             "c.fonts = fonts\n"
             "c.save(sys.argv[3])\n"
             "f = TTFont(sys.argv[4])\n"
             "for rec in f['name'].names:\n"
             "    if rec.nameID in (1, 3, 4, 6, 16, 18): rec.string = 'Vemora Refused'\n"
             "f.save(sys.argv[5])\n"
             "data = bytearray(open(sys.argv[5], 'rb').read())\n"
             "for i in range(int.from_bytes(data[4:6], 'big')):\n"
             "    at = 12 + 16 * i\n"
             "    if data[at:at + 4] == b'GSUB': data[at + 12:at + 16] = (6).to_bytes(4, 'big')\n"
             "open(sys.argv[5], 'wb').write(data)\n"
             "f = TTFont(sys.argv[6])\n"
             "for rec in f['name'].names:\n"
             "    if rec.nameID in (1, 3, 4, 6, 16, 18): rec.string = 'Vemora Unembeddable'\n"
             "f['OS/2'].fsType = 2\n"
             "f.save(sys.argv[7])\n");
  int rc = -1;
  const std::string args = std::string(fonttest::kLiberationSans) + " " + fonttest::kDejaVuSans + " " + dir +
                           "/pair.ttc /usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf " + dir +
                           "/refused.ttf " + kNimbusSans + " " + dir +
                           "/restricted.otf";
  std::string out = RunCommand(py + " " + dir + "/make.py " + args + " 2>&1", &rc);
  ASSERT_EQ(rc, 0) << out;
  WriteBytes(dir + "/fonts.conf", "<?xml version=\"1.0\"?>\n<fontconfig>\n<include ignore_missing=\"yes\">/etc/fonts/fonts.conf</include>\n<dir>" +
                                      dir + "</dir>\n<cachedir>" + dir + "/cache</cachedir>\n</fontconfig>\n");
  out = RunCommand("VEMORA_FONT_COLLECTION_CHILD=1 FONTCONFIG_FILE=" + dir + "/fonts.conf /proc/" +
                       std::to_string(getpid()) + "/exe --gtest_filter=PdfFontFormats.CollectionAndRefusedFontThroughFontMatching 2>&1",
                   &rc);
  EXPECT_EQ(rc, 0) << out;
  EXPECT_NE(out.find("[  PASSED  ] 1 test"), std::string::npos) << out;
  if (std::getenv("VEMORA_PDF_FONT_FIGURES")) std::printf("%s", out.c_str());
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace vemora
