// Picture conversion: extensions, and files of every format read back by their own decoders
// (libpng, libjpeg) or checked field by field (BMP, EMF, WMF).

#include <gtest/gtest.h>
#include <png.h>
#include <jpeglib.h>
#include <unistd.h>

#include <csetjmp>
#include <cstring>
#include <filesystem>

#include "export/common/Picture.h"

namespace vemora {
namespace {

// Reads the low byte first: the bytes 34 12 give 0x1234. The access is checked, so a file that is
// too short ends the test with an exception.
uint16_t Le16(const std::string& b, size_t at) { return static_cast<uint16_t>(static_cast<uint8_t>(b.at(at)) | static_cast<uint8_t>(b.at(at + 1)) << 8); }
uint32_t Le32(const std::string& b, size_t at) { return Le16(b, at) | static_cast<uint32_t>(Le16(b, at + 2)) << 16; }

// 20 x 10, the left half painted opaque red, the right half not painted.
TPlainBitmap HalfRed(int w = 20, int h = 10) {
  TPlainBitmap b = TPlainBitmap::Create(w, h);
  // Half the width is rounded down: 33 columns give 16 red ones, and the last column stays
  // unpainted.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w / 2; ++x) b.SetPixel(x, y, 0xFFFF0000);
  return b;
}

// Gives the converted file as a string; the result is empty when the type is not known.
std::string Convert(const TPlainBitmap& b, TfrxPictureType type) {
  TMemoryStream s;
  ConvertGraphicToStream(b, s, type);
  return s.DataString();
}

TEST(PictureConversion, Extensions) {
  const std::pair<TfrxPictureType, const char16_t*> table[] = {
      {gpPNG, u"png"}, {gpBMP, u"bmp"}, {gpEMF, u"emf"}, {gpWMF, u"wmf"}, {gpJPG, u"jpg"}, {gpGIF, u"gif"}};
  for (const auto& [type, ext] : table) EXPECT_EQ(PictureTypeToExtension(type), ext);
  // 6 is one past the last type and has no extension.
  EXPECT_EQ(PictureTypeToExtension(static_cast<TfrxPictureType>(6)), u"");
  // Pins the number of the last type, so a type put in between would show here.
  EXPECT_EQ(static_cast<int>(gpGIF), 5);
}

TEST(PictureConversion, UnknownTypeWritesNothing) {
  EXPECT_TRUE(Convert(HalfRed(), static_cast<TfrxPictureType>(9)).empty());
}

// The start values are ones a good file can't give, such as colour type -1, so a failed read shows
// in the checks.
struct PngRead {
  png_uint_32 width = 0, height = 0;
  int colorType = -1, bitDepth = 0;
  bool hasTrns = false;
  png_color_16 trns{};
  std::vector<uint8_t> rgb;
};

// Reads the whole picture with libpng and keeps the header fields apart from the pixels, so that a
// test can check how the file is stored and not just how it looks.
PngRead ReadPng(const std::string& bytes) {
  PngRead r;
  // Header fields through the classic interface.
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  struct Source {
    const std::string* bytes;
    size_t pos;
  } source{&bytes, 0};
  // libpng reports errors by jumping back to this point. Its structures are freed here and the
  // failure is recorded.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    ADD_FAILURE() << "libpng could not read the file";
    return r;
  }
  // Hands out the bytes from the string, moving pos along. png_error does not return, so a short
  // file never reaches the copy.
  png_set_read_fn(png, &source, [](png_structp p, png_bytep out, png_size_t n) {
    auto* s = static_cast<Source*>(png_get_io_ptr(p));
    if (s->pos + n > s->bytes->size()) png_error(p, "short");
    std::memcpy(out, s->bytes->data() + s->pos, n);
    s->pos += n;
  });
  png_read_info(png, info);
  r.width = png_get_image_width(png, info);
  r.height = png_get_image_height(png, info);
  r.colorType = png_get_color_type(png, info);
  r.bitDepth = png_get_bit_depth(png, info);
  png_color_16p trns = nullptr;
  // For an RGB picture this chunk names one colour that counts as transparent, rather than a list
  // of alpha values.
  if (png_get_tRNS(png, info, nullptr, nullptr, &trns) && trns) {
    r.hasTrns = true;
    r.trns = *trns;
  }
  // The buffer is laid out for 8-bit RGB, three bytes a pixel and no alpha.
  r.rgb.resize(static_cast<size_t>(r.width) * r.height * 3);
  std::vector<png_bytep> rows(r.height);
  // libpng wants a pointer to each row, here into the one buffer.
  for (png_uint_32 y = 0; y < r.height; ++y) rows[y] = r.rgb.data() + static_cast<size_t>(y) * r.width * 3;
  png_read_image(png, rows.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return r;
}

TEST(PictureConversion, PngReadsBackWithTheTransparentBackground) {
  const PngRead r = ReadPng(Convert(HalfRed(), gpPNG));
  EXPECT_EQ(r.width, 20u);
  EXPECT_EQ(r.height, 10u);
  EXPECT_EQ(r.colorType, PNG_COLOR_TYPE_RGB);
  EXPECT_EQ(r.bitDepth, 8);
  ASSERT_TRUE(r.hasTrns);
  EXPECT_EQ(r.trns.red, 0x56);
  EXPECT_EQ(r.trns.green, 0x34);
  EXPECT_EQ(r.trns.blue, 0x12);
  ASSERT_EQ(r.rgb.size(), 600u);
  EXPECT_EQ(r.rgb[0], 255);  // painted: red
  EXPECT_EQ(r.rgb[1], 0);
  // Row 5, column 15 lies in the right half: (5 * 20 + 15) * 3 = 345.
  const size_t right = (5 * 20 + 15) * 3;  // unpainted: the transparent colour
  EXPECT_EQ(r.rgb[right], 0x56);
  EXPECT_EQ(r.rgb[right + 1], 0x34);
  EXPECT_EQ(r.rgb[right + 2], 0x12);
}

// The manager must stay the first member: the error handler gets a pointer to it and casts it back
// to the whole struct to reach the jump buffer.
struct JpegReadError {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

TEST(PictureConversion, JpegReadsBackWithItsSize) {
  const std::string bytes = Convert(HalfRed(33, 17), gpJPG);
  jpeg_decompress_struct cinfo{};
  JpegReadError err{};
  cinfo.err = jpeg_std_error(&err.manager);
  // The default handler of libjpeg ends the process, so it is replaced by a jump to the test's own
  // error branch.
  err.manager.error_exit = [](j_common_ptr c) { std::longjmp(reinterpret_cast<JpegReadError*>(c->err)->jump, 1); };
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&cinfo);
    FAIL() << "libjpeg could not read the file";
  }
  jpeg_create_decompress(&cinfo);
  // The decoder reads straight from the string, which must live until decoding is over.
  jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  ASSERT_EQ(jpeg_read_header(&cinfo, TRUE), JPEG_HEADER_OK);
  jpeg_start_decompress(&cinfo);
  EXPECT_EQ(cinfo.output_width, 33u);
  EXPECT_EQ(cinfo.output_height, 17u);
  EXPECT_EQ(cinfo.output_components, 3);
  std::vector<uint8_t> row(33 * 3);
  JSAMPROW rows[1] = {row.data()};
  // The top row is enough: it crosses both the red and the unpainted half.
  jpeg_read_scanlines(&cinfo, rows, 1);
  EXPECT_GT(row[0], 200);             // red, within JPEG's loss
  EXPECT_GT(row[32 * 3 + 1], 200);    // unpainted: white
  // Just one of the 17 rows was read, and libjpeg treats finishing early as an error, so the
  // decoding is aborted before the object is freed.
  jpeg_abort_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
}

TEST(PictureConversion, BmpIs24BitWithTheBackgroundColour) {
  const std::string b = Convert(HalfRed(), gpBMP);
  ASSERT_GE(b.size(), 54u);
  EXPECT_EQ(b.substr(0, 2), "BM");
  // BMP rows are padded to a multiple of four bytes. 20 * 3 = 60 already is one, so the file has
  // 54 + 60 * 10 = 654 bytes.
  const uint32_t rowSize = (20 * 3 + 3) & ~3u;
  EXPECT_EQ(Le32(b, 2), 54 + rowSize * 10);
  EXPECT_EQ(b.size(), 54 + rowSize * 10);
  EXPECT_EQ(Le32(b, 10), 54u);
  EXPECT_EQ(Le32(b, 18), 20u);
  // A positive height means that the rows are stored from the bottom up.
  EXPECT_EQ(Le32(b, 22), 10u);
  EXPECT_EQ(Le16(b, 28), 24);
  // Bottom row first; pixel (19, 9) unpainted: blue 0x12, green 0x34, red 0x56.
  EXPECT_EQ(static_cast<uint8_t>(b[54 + 19 * 3]), 0x12);
  EXPECT_EQ(static_cast<uint8_t>(b[54 + 19 * 3 + 1]), 0x34);
  EXPECT_EQ(static_cast<uint8_t>(b[54 + 19 * 3 + 2]), 0x56);
  EXPECT_EQ(static_cast<uint8_t>(b[54 + 2]), 0xFF);  // (0, 9) red
}

TEST(PictureConversion, EmfIsAnEnhancedMetafileOfTheGraphicsSize) {
  const std::string e = Convert(HalfRed(), gpEMF);
  EXPECT_EQ(Le32(e, 0), 1u);                   // EMR_HEADER
  EXPECT_EQ(Le32(e, 40), 0x464D4520u);         // " EMF"
  EXPECT_EQ(Le32(e, 48), e.size());            // nBytes
  EXPECT_EQ(Le32(e, 52), 3u);                  // records
  // The bounds include their last pixel, so 20 columns end at 19 and 10 rows at 9.
  EXPECT_EQ(Le32(e, 16), 19u);                 // bounds right
  EXPECT_EQ(Le32(e, 20), 9u);                  // bounds bottom
  // The second field of a record is its length in bytes; the header's own length leads to the
  // picture record, and that one's to the end record.
  const uint32_t header = Le32(e, 4);
  EXPECT_EQ(Le32(e, header), 81u);             // EMR_STRETCHDIBITS
  EXPECT_EQ(Le32(e, header + 40), 20u);        // source width
  EXPECT_EQ(Le32(e, header + 44), 10u);        // source height
  const uint32_t eof = header + Le32(e, header + 4);
  EXPECT_EQ(Le32(e, eof), 14u);                // EMR_EOF
  // The end record takes 20 bytes and nothing may follow it.
  EXPECT_EQ(eof + 20, e.size());
}

TEST(PictureConversion, WmfIsAPlaceableWindowsMetafile) {
  const std::string w = Convert(HalfRed(), gpWMF);
  EXPECT_EQ(Le32(w, 0), 0x9AC6CDD7u);  // placeable key
  EXPECT_EQ(Le16(w, 10), 20);          // bounding box right
  EXPECT_EQ(Le16(w, 12), 10);          // bottom
  EXPECT_EQ(Le16(w, 14), 96);          // units per inch
  // The checksum is the exclusive or of the ten words before it, bytes 0 to 19.
  uint16_t check = 0;
  for (int i = 0; i < 10; ++i) check ^= Le16(w, 2 * i);
  EXPECT_EQ(Le16(w, 20), check);
  EXPECT_EQ(Le16(w, 22), 1);                      // memory metafile
  EXPECT_EQ(Le16(w, 24), 9);                      // header words
  EXPECT_EQ(Le16(w, 26), 0x0300);                 // not enhanced: version 3
  // The size counts 16-bit words and leaves out the 22 bytes of the placeable header.
  EXPECT_EQ(22 + 2 * Le32(w, 28), w.size());      // size in words
  // Records chain to META_EOF.
  size_t p = 22 + 18;
  uint32_t largest = 0, records = 0;
  // Each record starts with its length in words and a function number; function 0 is the end
  // record. A broken length runs into the checked reads and throws.
  while (true) {
    const uint32_t words = Le32(w, p);
    const uint16_t function = Le16(w, p + 4);
    largest = std::max(largest, words);
    ++records;
    if (function == 0) break;
    p += 2 * words;
  }
  // The end record has three words, 6 bytes, and closes the file.
  EXPECT_EQ(p + 6, w.size());
  EXPECT_EQ(records, 4u);
  // The header must name the longest record, found here by the walk.
  EXPECT_EQ(Le32(w, 34), largest);
}

TEST(PictureConversion, GifThroughTheConversion) {
  const std::string g = Convert(HalfRed(), gpGIF);
  EXPECT_EQ(g.substr(0, 6), "GIF89a");
  EXPECT_EQ(Le16(g, 6), 20);
  EXPECT_EQ(Le16(g, 8), 10);
  // Unpainted pixels are white, painted red: two palette entries.
  EXPECT_EQ(static_cast<uint8_t>(g[13]), 0xFF);
  EXPECT_EQ(static_cast<uint8_t>(g[14]), 0x00);
}

TEST(PictureConversion, SaveGraphicToFileReplacesTheFileAndReportsFailures) {
  const std::string path =
      (std::filesystem::temp_directory_path() / ("vemora_pic_" + std::to_string(getpid()) + ".png")).string();
  WriteFileBytes(Utf8ToUnicode(path), "old content that is longer than nothing at all, surely longer");
  SaveGraphicToFile(HalfRed(), Utf8ToUnicode(path), gpPNG);
  // The old content must be gone without a trace: the file equals the stream's bytes exactly.
  EXPECT_EQ(ReadFileBytes(Utf8ToUnicode(path)), Convert(HalfRed(), gpPNG));
  std::filesystem::remove(path);
  // A folder that does not exist is not created; the caller gets the open error.
  EXPECT_THROW(SaveGraphicToFile(HalfRed(), u"/nonexistent-folder/x.png", gpPNG), EFOpenError);
}

}  // namespace
}  // namespace vemora
