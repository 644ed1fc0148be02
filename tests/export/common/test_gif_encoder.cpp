// The GIF89a writer: exact bytes for the smallest pictures, and outside decoders (python3 PIL,
// ImageMagick) reading larger ones back pixel for pixel.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

#include "export/common/GifEncoder.h"

namespace vemora {
namespace {

// Returns the file as a string, so that tests can cut and index it by byte offset.
std::string Encode(const TPaletteBitmap& b) {
  TMemoryStream s;
  WriteGif89a(s, b);
  return s.DataString();
}

// Gives a picture whose pixels all have index 0; callers overwrite Indices afterwards. The palette
// may hold fewer than 256 colours, or none until the caller adds them.
TPaletteBitmap Make(int w, int h, std::vector<std::array<uint8_t, 3>> palette) {
  TPaletteBitmap b;
  b.Width = w;
  b.Height = h;
  b.Indices.assign(static_cast<size_t>(w) * h, 0);
  b.Palette = std::move(palette);
  return b;
}

// Everything before the code stream: 6 + 7 + 768 + 8 + 3 + 10 + 1 + 10 + 1 bytes.
constexpr size_t kCodeStreamAt = 6 + 7 + 768 + 8 + 14 + 10 + 1;

// Two digits and a blank per byte, which makes a failed comparison readable. The loop variable is
// unsigned because a negative char would print as FFFFFFE7 instead of E7.
std::string Hex(const std::string& bytes) {
  std::string out;
  char buf[4];
  for (unsigned char c : bytes) {
    std::snprintf(buf, sizeof buf, "%02X ", c);
    out += buf;
  }
  return out;
}

TEST(GifEncoder, OnePixelGivesTheWholeFileExactly) {
  TPaletteBitmap b = Make(1, 1, {{10, 20, 30}, {40, 50, 60}});
  const std::string gif = Encode(b);
  std::string expected = "GIF89a";
  // Width 1 and height 1, low byte first, then the flags: 0xE7 says that a global colour table
  // follows, and its low three bits, 7, give 2^(7+1) = 256 entries. The length is passed because
  // the literal holds zero bytes.
  expected += std::string("\x01\x00\x01\x00\xE7\x00\x00", 7);
  // The table takes 256 * 3 = 768 bytes even for two colours; the unused entries stay zero.
  std::string table(768, '\0');
  table[0] = 10, table[1] = 20, table[2] = 30, table[3] = 40, table[4] = 50, table[5] = 60;
  expected += table;
  // Graphic control block with all flags zero: no transparent colour and no delay.
  expected += std::string("\x21\xF9\x04\x00\x00\x00\x00\x00", 8);
  // Comment block: 0x0A is the length of the ten letters, and a zero closes it.
  expected += std::string("\x21\xFE\x0A", 3) + "DazeZizedi" + std::string(1, '\0');
  // Image descriptor at (0, 0), 1 x 1, without a colour table of its own. The last byte, 8, is the
  // minimum code size, so codes start at 9 bits, with 256 to clear and 257 to end.
  expected += std::string("\x2C\x00\x00\x00\x00\x01\x00\x01\x00\x00\x08", 11);
  // Ties the hand-built prefix to the constant, 814 bytes, at which the other tests cut their
  // files.
  ASSERT_EQ(expected.size(), kCodeStreamAt);
  // Clear code 256, index 0, end code 257, 9 bits each, lowest bit first.
  expected += std::string("\x04\x00\x01\x04\x04", 5);
  // An empty sub-block ends the code stream and 0x3B ends the file.
  expected += std::string("\x00\x3B", 2);
  EXPECT_EQ(Hex(gif), Hex(expected));
}

// Without pixels only 256 and 257 are written: 18 bits, bits 8, 9 and 17 set, which gives 00 03
// 02. Index 5 sets bits 9 and 11 between them, so the second byte becomes 1 + 2 + 8 = 0x0B.
TEST(GifEncoder, CodeStreamsOfTinyPictures) {
  struct Case {
    const char* name;
    int w, h;
    std::vector<uint8_t> pixels;
    std::string codeStream;  // sub-blocks, terminator and trailer
  } cases[] = {
      {"no pixels", 0, 0, {}, std::string("\x03\x00\x03\x02\x00\x3B", 6)},
      {"index 5", 1, 1, {5}, std::string("\x04\x00\x0B\x04\x04\x00\x3B", 7)},
      // 256, 1, 1, 257: after the first code a string "1 1" gets code 258 and width stays 9.
      {"two equal pixels", 2, 1, {1, 1}, std::string("\x05\x00\x03\x04\x08\x08\x00\x3B", 8)},
  };
  for (const auto& c : cases) {
    TPaletteBitmap b = Make(c.w, c.h, {{0, 0, 0}});
    // The palette has one colour while index 5 points past it; the index goes into the code stream
    // as it is.
    b.Indices = c.pixels;
    const std::string gif = Encode(b);
    // The prefix has the same length whatever the size and palette, so one offset fits all cases.
    EXPECT_EQ(Hex(gif.substr(kCodeStreamAt)), Hex(c.codeStream)) << c.name;
  }
}

// 65539 is 0x10003, of which the two width bytes keep 0x0003.
TEST(GifEncoder, SizesAreWrittenAsTheirLow16Bits) {
  TPaletteBitmap b = Make(65536 + 3, 1, {{0, 0, 0}});
  const std::string gif = Encode(b);
  EXPECT_EQ(static_cast<uint8_t>(gif[6]), 3);
  EXPECT_EQ(static_cast<uint8_t>(gif[7]), 0);
}

// Walks the sub-blocks of the code stream; all of 1 to 254 bytes, then 0 and the trailer.
void ExpectWellFormedBlocks(const std::string& gif) {
  size_t p = kCodeStreamAt;
  size_t blocks = 0;
  // The checked access throws when the terminator is missing, so the walk can't run off the end.
  while (static_cast<uint8_t>(gif.at(p)) != 0) {
    const size_t n = static_cast<uint8_t>(gif[p]);
    EXPECT_LE(n, 254u);
    // A sub-block is its length byte and n data bytes.
    p += n + 1;
    ++blocks;
  }
  EXPECT_GT(blocks, 0u);
  // The walk stops on the zero terminator; just the trailer may follow it.
  EXPECT_EQ(p + 2, gif.size());
  EXPECT_EQ(static_cast<uint8_t>(gif.back()), 0x3B);
}

// Returns the first interpreter that can import the module, judged by its exit status, or an empty
// string, which callers take as a reason to skip.
std::string FindPython(const std::string& module) {
  for (const char* py : {"/usr/bin/python3", "python3"}) {
    const std::string cmd = std::string(py) + " -c \"import " + module + "\" >/dev/null 2>&1";
    if (std::system(cmd.c_str()) == 0) return py;
  }
  return {};
}

// Error output is mixed into the result, so a failing tool shows its message in the comparison.
// The exit status is not looked at.
std::string RunCommand(const std::string& command) {
  std::string out;
  if (FILE* p = popen((command + " 2>&1").c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
  }
  return out;
}

// The process number keeps test runs going on side by side apart; within one run the names must
// differ.
std::string TempPath(const std::string& name) {
  return (std::filesystem::temp_directory_path() / ("vemora_gif_" + std::to_string(getpid()) + "_" + name)).string();
}

// The stream is a temporary and closes at the end of the statement, so an outside program finds
// the whole file.
void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// PIL decodes the file to RGB bytes equal to what the palette and indices say.
void ExpectPilDecodes(const TPaletteBitmap& b, const std::string& gif, const std::string& name) {
  const std::string py = FindPython("PIL");
  // The skip leaves this helper alone; the calling test goes on after it.
  if (py.empty()) GTEST_SKIP() << "python3 PIL not installed";
  std::string rgb;
  for (uint8_t i : b.Indices) rgb.append(reinterpret_cast<const char*>(b.Palette[i].data()), 3);
  const std::string gifPath = TempPath(name + ".gif"), rgbPath = TempPath(name + ".rgb");
  WriteFile(gifPath, gif);
  WriteFile(rgbPath, rgb);
  // The script is handed to the shell in double quotes and so uses single quotes itself.
  const std::string script =
      "import sys\nfrom PIL import Image\nim = Image.open(sys.argv[1])\n"
      "ok = im.format == 'GIF' and im.size == (int(sys.argv[3]), int(sys.argv[4])) and "
      "im.convert('RGB').tobytes() == open(sys.argv[2], 'rb').read()\nprint('OK' if ok else 'BAD %r %r' % (im.format, im.size))\n";
  const std::string out = RunCommand(py + " -c \"" + script + "\" " + gifPath + " " + rgbPath + " " + std::to_string(b.Width) + " " +
                              std::to_string(b.Height));
  EXPECT_EQ(out, "OK\n") << name;
  std::remove(gifPath.c_str());
  std::remove(rgbPath.c_str());
}

TEST(GifEncoder, TwoColourPictureDecodesPixelIdentical) {
  TPaletteBitmap b = Make(16, 16, {{255, 255, 255}, {200, 0, 30}});
  // Stripes three pixels wide that shift every two rows, plus the diagonal. (1, 0) gives 0, white;
  // (3, 0) gives 3 / 3 = 1, the second colour. Both are looked up in ImageMagick's output below.
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) b.Indices[y * 16 + x] = ((x / 3 + y / 2) % 2) != 0 || x == y;
  const std::string gif = Encode(b);
  ExpectWellFormedBlocks(gif);
  ExpectPilDecodes(b, gif, "two");

  if (std::system("identify -version >/dev/null 2>&1") != 0) GTEST_SKIP() << "ImageMagick not installed";
  const std::string path = TempPath("two-im.gif");
  WriteFile(path, gif);
  // The last number is the count of different colours, which must stay 2.
  EXPECT_EQ(RunCommand("identify -format '%m %w %h %k' " + path), "GIF 16 16 2");
  // ImageMagick's own decode, as text pixels, agrees on two sample points.
  const std::string txt = RunCommand("convert " + path + " -depth 8 txt:-");
  EXPECT_NE(txt.find("1,0: (255,255,255)"), std::string::npos) << txt.substr(0, 300);
  EXPECT_NE(txt.find("3,0: (200,0,30)"), std::string::npos) << txt.substr(0, 300);
  std::remove(path.c_str());
}

TEST(GifEncoder, LargeNoisyPictureResetsTheTableAndStillDecodes) {
  // Random indices exhaust the 4096 codes several times over.
  TPaletteBitmap b = Make(301, 203, {});
  // Red alone already makes the 256 entries distinct; the blue value wraps, for example 40 * 7 =
  // 280 becomes 24.
  for (int i = 0; i < 256; ++i) b.Palette.push_back({static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i * 7)});
  // The fixed seed gives the same picture in each run.
  std::mt19937 random(1234);
  for (auto& p : b.Indices) p = static_cast<uint8_t>(random() % 256);
  // A run of one colour in the middle gives long strings too.
  for (int i = 20000; i < 30000; ++i) b.Indices[i] = 42;
  const std::string gif = Encode(b);
  ExpectWellFormedBlocks(gif);
  ExpectPilDecodes(b, gif, "noise");
}

TEST(GifEncoder, PlainBitmapIsReducedAndKeepsItsColours) {
  TPlainBitmap plain = TPlainBitmap::Create(16, 16, 0xFFFFFFFF);
  for (int i = 0; i < 16; ++i) plain.SetPixel(i, i, 0xFF0000FF);
  TMemoryStream s;
  WriteGif89a(s, plain);
  const std::string gif = s.DataString();
  // In order of first appearance: blue at (0, 0), then white.
  EXPECT_EQ(Hex(gif.substr(13, 6)), "00 00 FF FF FF FF ");
  // The same reduction supplies the pixels that PIL's reading is compared with.
  const TPaletteBitmap reduced = ReduceToPalette(plain);
  ASSERT_EQ(reduced.Palette.size(), 2u);
  ExpectPilDecodes(reduced, gif, "plain");
}

// Red follows x and green follows y, so the 4096 pixels have 4096 different colours, far more than
// a palette can hold.
TEST(GifEncoder, ManyColoursAreReducedToAFixedPalette) {
  TPlainBitmap plain = TPlainBitmap::Create(64, 64);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) plain.SetPixel(x, y, 0xFF000000u | (x * 4) << 16 | (y * 4) << 8 | ((x + y) * 2));
  const TPaletteBitmap reduced = ReduceToPalette(plain);
  EXPECT_EQ(reduced.Palette.size(), 256u);
  // Each pixel maps to a colour near its own.
  for (int y = 0; y < 64; y += 7)
    for (int x = 0; x < 64; x += 5) {
      const uint32_t c = plain.Pixel(x, y);
      const auto& p = reduced.Palette[reduced.Indices[y * 64 + x]];
      // The allowed error is per channel, and a little tighter for green than for red and blue.
      EXPECT_LE(std::abs(p[0] - static_cast<int>((c >> 16) & 0xFF)), 26);
      EXPECT_LE(std::abs(p[1] - static_cast<int>((c >> 8) & 0xFF)), 22);
      EXPECT_LE(std::abs(p[2] - static_cast<int>(c & 0xFF)), 26);
    }
}

}  // namespace
}  // namespace vemora
