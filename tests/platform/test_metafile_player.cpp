// The metafile player: enhanced and Windows metafiles drawn onto a bitmap canvas look like
// LibreOffice's own rendering of the same files (compared block by block, so antialiasing, font
// hinting and bitmap smoothing stay within the tolerance); pictures that are cut short or lie
// about their sizes draw what they can and never read outside their bytes.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QImage>
#include <QPainter>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>

#include "platform/forms/Application.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Graphic.h"
#include "platform/graphics/GraphicsPrivate_p.h"
#include "platform/graphics/MetafilePlayer.h"
#include "platform/graphics/PainterCanvas.h"

using namespace vemora;

namespace {

std::string Fixture(const std::string& name) {
  std::ifstream f(std::string(VEMORA_TEST_DATA) + "/graphics/metafiles/" + name, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

std::string ViewFixture(const std::string& name) {
  std::ifstream f(std::string(VEMORA_TEST_DATA) + "/views/" + name, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// The picture drawn into a white bitmap of the given size through the graphic class, as views
// draw it.
QImage Render(const std::string& bytes, int w, int h) {
  TBitmapCanvas canvas(w, h);
  canvas.Brush().SetColor(clWhite);
  canvas.FillRect(TRect{0, 0, w, h});
  TMetafile m;
  TMemoryStream s(bytes);
  m.LoadFromStream(s);
  canvas.StretchDraw(TRect{0, 0, w, h}, m);
  return canvas.Impl().Image.copy();
}

bool HasLibreOffice() { return std::system("command -v soffice >/dev/null 2>&1") == 0; }

// LibreOffice's drawings of the fixtures, converted once for the whole suite (one start of the
// office for all files, with a profile of its own so parallel runs do not meet).
class LibreOfficeRendering : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!HasLibreOffice()) return;
    char dir[] = "/tmp/vemora-mfXXXXXX";
    if (!mkdtemp(dir)) return;
    Dir = dir;
    for (const char* name : {"shapes.emf", "shapes16.wmf"}) {
      std::ofstream(Dir + "/" + name, std::ios::binary) << Fixture(name);
    }
    const std::string cmd = "cd " + Dir + " && timeout 180 soffice -env:UserInstallation=file://" + Dir +
                            "/profile --headless --convert-to png shapes.emf shapes16.wmf >/dev/null 2>&1";
    (void)std::system(cmd.c_str());
  }
  static void TearDownTestSuite() {
    if (!Dir.empty()) std::filesystem::remove_all(Dir);
  }
  static QImage Reference(const std::string& png) {
    QImage img(QString::fromStdString(Dir + "/" + png));
    if (img.isNull()) return img;
    // The office exports a whole page with the picture in its middle: cut the picture out (its
    // light grey background tells it from the page).
    QImage page(img.size(), QImage::Format_RGB32);
    page.fill(Qt::white);
    {
      QPainter p(&page);
      p.drawImage(0, 0, img);
    }
    int l = page.width(), t = page.height(), r = -1, b = -1;
    for (int y = 0; y < page.height(); ++y)
      for (int x = 0; x < page.width(); ++x) {
        const QRgb c = page.pixel(x, y);
        if (qRed(c) < 245 || qGreen(c) < 245 || qBlue(c) < 245) {
          l = std::min(l, x);
          t = std::min(t, y);
          r = std::max(r, x);
          b = std::max(b, y);
        }
      }
    if (r < l) return QImage();
    return page.copy(l, t, r - l + 1, b - t + 1);
  }
  static std::string Dir;
};
std::string LibreOfficeRendering::Dir;

struct Comparison {
  double meanDiff = 0;    // mean channel difference of the blocks, 0..255
  double badShare = 0;    // share of blocks whose mean colours differ by more than 48
};

// Both pictures cut into 8 x 8 pixel blocks, each block's mean colour compared.
Comparison Compare(const QImage& a, const QImage& b) {
  Comparison c;
  const int bw = 8, cols = a.width() / bw, rows = a.height() / bw;
  int bad = 0, n = 0;
  double sum = 0;
  for (int by = 0; by < rows; ++by)
    for (int bx = 0; bx < cols; ++bx) {
      double ma[3] = {0, 0, 0}, mb[3] = {0, 0, 0};
      for (int y = by * bw; y < (by + 1) * bw; ++y)
        for (int x = bx * bw; x < (bx + 1) * bw; ++x) {
          const QRgb pa = a.pixel(x, y), pb = b.pixel(x, y);
          ma[0] += qRed(pa), ma[1] += qGreen(pa), ma[2] += qBlue(pa);
          mb[0] += qRed(pb), mb[1] += qGreen(pb), mb[2] += qBlue(pb);
        }
      double d = 0;
      for (int k = 0; k < 3; ++k) d = std::max(d, std::abs(ma[k] - mb[k]) / (bw * bw));
      sum += d;
      bad += d > 48;
      ++n;
    }
  c.meanDiff = n ? sum / n : 255;
  c.badShare = n ? double(bad) / n : 1;
  return c;
}

}  // namespace

TEST_F(LibreOfficeRendering, EnhancedAndWindowsMetafilesLookAsTheOfficeDrawsThem) {
  if (!HasLibreOffice()) GTEST_SKIP() << "soffice is not installed";
  for (const auto& [file, png] : std::map<std::string, std::string>{{"shapes.emf", "shapes.png"},
                                                                      {"shapes16.wmf", "shapes16.png"}}) {
    const QImage reference = Reference(png);
    ASSERT_FALSE(reference.isNull()) << "LibreOffice did not convert " << file;
    // Both draw the picture 400 x 300 pixels (its frame at 96 dots per inch).
    EXPECT_NEAR(reference.width(), 400, 3) << file;
    EXPECT_NEAR(reference.height(), 300, 3) << file;
    const QImage ours = Render(Fixture(file), reference.width(), reference.height());
    const Comparison c = Compare(ours, reference.convertToFormat(QImage::Format_RGB32));
    std::printf("%s: mean block difference %.2f, blocks off %.2f%%\n", file.c_str(), c.meanDiff, c.badShare * 100);
    EXPECT_LT(c.meanDiff, 12) << file;
    EXPECT_LT(c.badShare, 0.05) << file;
    if (std::getenv("VEMORA_KEEP_RENDERINGS")) {
      ours.save(QString::fromStdString("/tmp/ours-" + png));
      reference.save(QString::fromStdString("/tmp/office-" + png));
    }
  }
}

// The small pictures of the view tests draw their red box.
TEST(MetafilePlayer, ViewFixturesPaintPixels) {
  for (const char* name : {"pic.emf", "pic.wmf"}) {
    const std::string bytes = ViewFixture(name);
    ASSERT_FALSE(bytes.empty()) << name;
    const QImage img = Render(bytes, 64, 64);
    int painted = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) painted += img.pixel(x, y) == qRgb(255, 0, 0);
    EXPECT_GT(painted, 64 * 64 / 3) << name;
  }
}

// Known colours land where the records put them, on a canvas of the picture's own size.
TEST(MetafilePlayer, ShapesLandWhereTheRecordsPutThem) {
  struct Probe {
    int x, y;
    QRgb colour;
  };
  const Probe probes[] = {
      {80, 60, qRgb(255, 0, 0)},      // the red rectangle
      {280, 70, qRgb(0, 192, 0)},     // the green ellipse
      {240, 165, qRgb(255, 0, 255)},  // the magenta triangle
      {70, 265, qRgb(0, 255, 255)},   // the filled Bezier path
      {190, 240, qRgb(255, 128, 0)},  // the pie, above the clip line
      {10, 10, qRgb(240, 240, 240)},  // the background
  };
  const QImage emf = Render(Fixture("shapes.emf"), 400, 300);
  for (const Probe& p : probes) EXPECT_EQ(emf.pixel(p.x, p.y), p.colour) << p.x << "," << p.y;
  // The pie's lower half is clipped away.
  EXPECT_EQ(emf.pixel(162, 280), qRgb(240, 240, 240));
  const QImage wmf = Render(Fixture("shapes16.wmf"), 400, 300);
  for (const Probe& p : probes)
    if (p.colour != qRgb(0, 255, 255)) EXPECT_EQ(wmf.pixel(p.x, p.y), p.colour) << p.x << "," << p.y;
}

// Every prefix of a picture, and pictures with bytes changed at random, play without reading
// outside their bytes (the sanitizers watch) and give the caller's clip back.
TEST(MetafilePlayer, CutOrCorruptPicturesNeverCrash) {
  std::mt19937 random(22);
  for (const char* name : {"shapes.emf", "shapes16.wmf"}) {
    const std::string bytes = Fixture(name);
    TBitmapCanvas canvas(40, 30);
    const TRegion clip = TRegion::FromRect(TRect{1, 1, 39, 29});
    canvas.SetClipRegion(clip);
    for (size_t n = 0; n <= bytes.size(); n += n < 120 ? 1 : 9) PlayMetafile(canvas, TRect{0, 0, 40, 30}, std::string_view(bytes).substr(0, n));
    for (int i = 0; i < 250; ++i) {
      std::string broken = bytes;
      const int changes = 1 + static_cast<int>(random() % 4);
      for (int k = 0; k < changes; ++k) {
        const size_t at = random() % broken.size();
        // Sizes and counts are the interesting lies: all bits set, or a random byte.
        broken[at] = (random() % 2) ? '\xFF' : static_cast<char>(random());
      }
      PlayMetafile(canvas, TRect{0, 0, 40, 30}, broken);
    }
    ASSERT_TRUE(canvas.ClipRegion().has_value());
    EXPECT_EQ(canvas.ClipRegion()->BoundingRect(), clip.BoundingRect()) << name;
  }
}

TEST(MetafilePlayer, RecordsThatLieAboutTheirCountsEndTheDrawing) {
  // An enhanced picture whose polygon claims four thousand million points.
  std::string emf = Fixture("shapes.emf");
  const size_t header = 108;
  std::string lying = emf.substr(0, header);
  std::string poly;
  auto put32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) poly.push_back(static_cast<char>(v >> (8 * i)));
  };
  put32(3);   // EMR_POLYGON
  put32(36);  // its size: bounds, count and one point
  for (int i = 0; i < 4; ++i) put32(0);
  put32(0xFFFFFFFFu);
  put32(1);
  put32(1);
  lying += poly + emf.substr(header);
  const QImage img = Render(lying, 40, 30);
  // Nothing after the lying record is drawn: the picture stays white.
  EXPECT_EQ(img.pixel(20, 15), qRgb(255, 255, 255));
  // Unknown records are stepped over: the same picture with the polygon replaced by a record of
  // an unknown type draws as before.
  std::string unknown = emf.substr(0, header);
  poly[0] = static_cast<char>(250);
  unknown += poly + emf.substr(header);
  const QImage a = Render(unknown, 400, 300), b = Render(emf, 400, 300);
  int differing = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) differing += a.pixel(x, y) != b.pixel(x, y);
  EXPECT_EQ(differing, 0);
}

// Curves whose points lie far off the page (found by fuzzing): a Bezier, and an arc whose step
// counts come from lengths no int holds, must still stay within their limits.
TEST(MetafilePlayer, CurvesFarAwayStayWithinTheStepLimits) {
  const std::string hexes[] = {
      "010000006c0000000112000000000000600070003000010000000000000000006e0000006d04000020454d46000000bc"
      "27ffffffffffff08d7cdc69af34224616d653d22000000006e000000f604000067696620454d4600000100bc27ffffff"
      "ffffff08d7cdc69af3fb005a000000802000000060c007ffffffffffffffffffffffffffffff2cffffff04f205000000"
      "6c00000000120000000000007000700030000180050000005d0000006e000000f604000020454d46004f6e5000000000"
      "000000000000000000000000000000000000000000009a4243e74221e746000001436c6f736500446174615300000101"
      "000000ffffffffffffffff08d72dff00",
      "010000006c0000000112000000000000600070003000010000000000000000006e0003006d04000020454d46000000bc"
      "27ffffffffffff08d7cdc69af34224616d653d22000000006e000000f604000067696620454d4600000100bc27ffffff"
      "ffffff08d7cd469af3fb005a000000802000000060c007ffffffffffffffffffffffffffffff2cffffff04f22e000000"
      "6c000000000000000000009a4243e74221e746000001436c6f736500446174615300000101000000fff2ffffffffffff"
      "000000000000000000000000000000000000000000ffffffffffffffffffff2cffffff04f2050000006c000000001200"
      "000000000000000000000000ff08d72dff00"};
  for (const std::string& hex : hexes) {
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    TBitmap target;
    target.SetSize(48, 32);
    PlayMetafile(target.Canvas(), TRect{2, 3, 45, 30}, bytes);
  }
  SUCCEED();
}

TEST(MetafilePlayer, BytesOfNoMetafileDrawNothing) {
  TBitmapCanvas canvas(10, 10);
  EXPECT_FALSE(PlayMetafile(canvas, TRect{0, 0, 10, 10}, "not a picture at all, just some text"));
  EXPECT_FALSE(PlayMetafile(canvas, TRect{0, 0, 10, 10}, std::string_view()));
}

// On paper the same records go out through the printer's painter.
TEST(MetafilePlayer, PlaysOntoAPainterAsOnPaper) {
  Application();  // the painter's text needs the application's fonts
  QImage page(400, 300, QImage::Format_RGB32);
  page.fill(Qt::white);
  QPainter painter(&page);
  TPainterCanvas canvas;
  canvas.SetPainter(&painter);
  TMetafile m;
  TMemoryStream s(Fixture("shapes.emf"));
  m.LoadFromStream(s);
  canvas.StretchDraw(TRect{0, 0, 400, 300}, m);
  canvas.SetPainter(nullptr);
  painter.end();
  EXPECT_EQ(page.pixel(80, 60), qRgb(255, 0, 0));
  EXPECT_EQ(page.pixel(280, 70), qRgb(0, 192, 0));
  EXPECT_EQ(page.pixel(10, 10), qRgb(240, 240, 240));
}
