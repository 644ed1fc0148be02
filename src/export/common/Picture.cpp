#include "export/common/Picture.h"

#include <png.h>
#include <jpeglib.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "export/common/GifEncoder.h"

namespace vemora {

namespace {

constexpr uint32_t kWhite = 0xFFFFFFFFu;

// ---- little-endian byte assembly for BMP and metafiles ----

struct ByteWriter {
  std::string bytes;
  void U8(uint8_t v) { bytes.push_back(static_cast<char>(v)); }
  void U16(uint32_t v) { U8(static_cast<uint8_t>(v)); U8(static_cast<uint8_t>(v >> 8)); }
  void U32(uint32_t v) { U16(v & 0xFFFF); U16(v >> 16); }
  void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
};

// Bytes of one bottom-up 24-bit DIB row, padded to 4.
size_t DibRowSize(int width) { return (static_cast<size_t>(width) * 3 + 3) & ~size_t{3}; }

// BITMAPINFOHEADER of a 24-bit DIB.
void WriteBitmapInfoHeader(ByteWriter& w, int width, int height) {
  w.U32(40);
  w.I32(width);
  w.I32(height);  // positive: bottom-up rows
  w.U16(1);       // planes
  w.U16(24);      // bits per pixel
  w.U32(0);       // BI_RGB
  w.U32(static_cast<uint32_t>(DibRowSize(width) * height));
  w.I32(3780);    // 96 dpi in pixels per metre
  w.I32(3780);
  w.U32(0);
  w.U32(0);
}

// Rows bottom-up, blue-green-red, each padded to 4 bytes.
void WriteDibBits(ByteWriter& w, const TPlainBitmap& b) {
  const size_t pad = DibRowSize(b.Width) - static_cast<size_t>(b.Width) * 3;
  for (int y = b.Height - 1; y >= 0; --y) {
    const uint8_t* s = b.ScanLine(y);
    for (int x = 0; x < b.Width; ++x, s += 4) {
      w.U8(s[0]);
      w.U8(s[1]);
      w.U8(s[2]);
    }
    for (size_t i = 0; i < pad; ++i) w.U8(0);
  }
}

void WriteBmp(const TPlainBitmap& graphic, TStream& stream) {
  const TPlainBitmap b = DrawOnBackground(graphic, TPlainBitmap::ColorToBGRA(kPictureTransparentColor));
  const uint32_t bits = static_cast<uint32_t>(DibRowSize(b.Width) * b.Height);
  ByteWriter w;
  w.U8('B');
  w.U8('M');
  w.U32(14 + 40 + bits);  // file size
  w.U32(0);               // reserved
  w.U32(14 + 40);         // offset of the bits
  WriteBitmapInfoHeader(w, b.Width, b.Height);
  WriteDibBits(w, b);
  stream.WriteString(w.bytes);
}

// ---- PNG through libpng ----

struct PngTarget {
  std::string bytes;
};

void PngWrite(png_structp png, png_bytep data, png_size_t length) {
  auto* target = static_cast<PngTarget*>(png_get_io_ptr(png));
  try {
    target->bytes.append(reinterpret_cast<const char*>(data), length);
  } catch (...) {
    png_error(png, "out of memory");
  }
}

void PngFlush(png_structp) {}

[[noreturn]] void PngError(png_structp png, png_const_charp message) {
  auto* text = static_cast<char*>(png_get_error_ptr(png));
  std::snprintf(text, 200, "%s", message);
  png_longjmp(png, 1);
}

void PngWarning(png_structp, png_const_charp) {}

void WritePng(const TPlainBitmap& graphic, TStream& stream) {
  // The picture over the key colour, as DrawOnBackground would draw it, straight into the rows
  // of red, green and blue the encoder takes: no bitmap in between.
  const TPlainBitmap& b = graphic;
  const uint32_t key = TPlainBitmap::ColorToBGRA(kPictureTransparentColor);
  const uint8_t background[3] = {static_cast<uint8_t>(key & 0xFF), static_cast<uint8_t>((key >> 8) & 0xFF),
                                 static_cast<uint8_t>((key >> 16) & 0xFF)};
  std::vector<uint8_t> rgb(static_cast<size_t>(b.Width) * 3 * b.Height);
  for (int y = 0; y < b.Height; ++y) {
    const uint8_t* s = b.ScanLine(y);
    uint8_t* d = rgb.data() + static_cast<size_t>(y) * b.Width * 3;
    for (int x = 0; x < b.Width; ++x, s += 4, d += 3) {
      const unsigned a = s[3];
      for (int c = 0; c < 3; ++c) {
        const unsigned back = background[c];
        // Blue, green, red in the bitmap; red, green, blue in the row.
        d[2 - c] = a == 0 ? static_cast<uint8_t>(back) : static_cast<uint8_t>((s[c] * a + back * (255 - a) + 127) / 255);
      }
    }
  }
  std::vector<png_bytep> rows(b.Height);
  for (int y = 0; y < b.Height; ++y) rows[y] = rgb.data() + static_cast<size_t>(y) * b.Width * 3;
  PngTarget target;
  char error[200] = "PNG encoder error";
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, error, PngError, PngWarning);
  if (!png) throw Exception("PNG encoder error");
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    throw Exception("PNG encoder error");
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    throw Exception(std::string_view(error));
  }
  png_set_write_fn(png, &target, PngWrite, PngFlush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(b.Width), static_cast<png_uint_32>(b.Height), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color_16 transparent{};
  transparent.red = kPictureTransparentColor & 0xFF;
  transparent.green = (kPictureTransparentColor >> 8) & 0xFF;
  transparent.blue = (kPictureTransparentColor >> 16) & 0xFF;
  png_set_tRNS(png, info, nullptr, 0, &transparent);
  png_write_info(png, info);
  png_write_image(png, rows.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  stream.WriteString(target.bytes);
}

// ---- JPEG through libjpeg ----

struct JpegError {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
  char text[JMSG_LENGTH_MAX];
  unsigned char* buffer;  // the encoded bytes, owned by us once written
  unsigned long size;
};

[[noreturn]] void JpegErrorExit(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<JpegError*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, err->text);
  std::longjmp(err->jump, 1);
}

void WriteJpeg(const TPlainBitmap& graphic, TStream& stream) {
  const TPlainBitmap b = DrawOnBackground(graphic, kWhite);
  if (b.Width == 0 || b.Height == 0) throw Exception("JPEG image has no pixels");
  std::vector<uint8_t> row(static_cast<size_t>(b.Width) * 3);
  jpeg_compress_struct cinfo{};
  JpegError err{};
  cinfo.err = jpeg_std_error(&err.manager);
  err.manager.error_exit = JpegErrorExit;
  if (setjmp(err.jump)) {
    jpeg_destroy_compress(&cinfo);
    std::free(err.buffer);
    throw Exception(std::string_view(err.text));
  }
  jpeg_create_compress(&cinfo);
  jpeg_mem_dest(&cinfo, &err.buffer, &err.size);
  cinfo.image_width = static_cast<JDIMENSION>(b.Width);
  cinfo.image_height = static_cast<JDIMENSION>(b.Height);
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    const uint8_t* s = b.ScanLine(static_cast<int>(cinfo.next_scanline));
    for (int x = 0; x < b.Width; ++x, s += 4) {
      row[3 * x] = s[2];
      row[3 * x + 1] = s[1];
      row[3 * x + 2] = s[0];
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  std::string bytes(reinterpret_cast<const char*>(err.buffer), err.size);
  std::free(err.buffer);
  stream.WriteString(bytes);
}

// ---- metafiles ----

// Enhanced metafile: header, one STRETCHDIBITS record drawing the picture at (0, 0) in its
// own size, end of file. Frame in 0.01 mm at 96 pixels per inch.
void WriteEmf(const TPlainBitmap& graphic, TStream& stream) {
  const TPlainBitmap b = DrawOnBackground(graphic, kWhite);
  const uint32_t bits = static_cast<uint32_t>(DibRowSize(b.Width) * b.Height);
  const uint32_t headerSize = 88, blitSize = 80 + 40 + bits, eofSize = 20;
  const int32_t right = b.Width > 0 ? b.Width - 1 : 0, bottom = b.Height > 0 ? b.Height - 1 : 0;
  ByteWriter w;
  w.U32(1);  // EMR_HEADER
  w.U32(headerSize);
  w.I32(0), w.I32(0), w.I32(right), w.I32(bottom);  // bounds, device units, inclusive
  w.I32(0), w.I32(0), w.I32(b.Width * 2540 / 96), w.I32(b.Height * 2540 / 96);  // frame, 0.01 mm
  w.U32(0x464D4520);  // " EMF"
  w.U32(0x00010000);  // version
  w.U32(headerSize + blitSize + eofSize);
  w.U32(3);           // records
  w.U16(1);           // handles (the reserved one)
  w.U16(0);
  w.U32(0), w.U32(0);  // no description
  w.U32(0);            // no palette
  w.I32(1024), w.I32(768);  // reference device, pixels (96 per inch)
  w.I32(271), w.I32(203);   // and millimetres
  w.U32(81);  // EMR_STRETCHDIBITS
  w.U32(blitSize);
  w.I32(0), w.I32(0), w.I32(right), w.I32(bottom);
  w.I32(0), w.I32(0);               // destination
  w.I32(0), w.I32(0);               // source origin
  w.I32(b.Width), w.I32(b.Height);  // source size
  w.U32(80), w.U32(40);             // bitmap info: offset, size
  w.U32(120), w.U32(bits);          // bits: offset, size
  w.U32(0);                         // DIB_RGB_COLORS
  w.U32(0x00CC0020);                // SRCCOPY
  w.I32(b.Width), w.I32(b.Height);  // destination size
  WriteBitmapInfoHeader(w, b.Width, b.Height);
  WriteDibBits(w, b);
  w.U32(14);  // EMR_EOF
  w.U32(eofSize);
  w.U32(0);   // no palette entries
  w.U32(16);  // their offset
  w.U32(eofSize);
  stream.WriteString(w.bytes);
}

// Placeable Windows metafile: the picture as one META_STRETCHDIB in a window of its size,
// 96 units per inch.
void WriteWmf(const TPlainBitmap& graphic, TStream& stream) {
  const TPlainBitmap b = DrawOnBackground(graphic, kWhite);
  if (b.Width > 0x7FFF || b.Height > 0x7FFF) throw Exception("Picture too large for a Windows metafile");
  const uint32_t dibBytes = 40 + static_cast<uint32_t>(DibRowSize(b.Width) * b.Height);
  const uint32_t stretchWords = (6 + 4 + 2 + 16 + dibBytes) / 2;  // size, function, raster op, usage, 8 params, DIB
  ByteWriter w;
  // Placeable header.
  std::vector<uint16_t> aldus = {0xCDD7, 0x9AC6, 0, 0, 0, static_cast<uint16_t>(b.Width), static_cast<uint16_t>(b.Height), 96, 0, 0};
  uint16_t check = 0;
  for (uint16_t v : aldus) {
    w.U16(v);
    check ^= v;
  }
  w.U16(check);
  const uint32_t windowWords = 5;
  const uint32_t totalWords = 9 + windowWords * 2 + stretchWords + 3;
  w.U16(1);       // memory metafile
  w.U16(9);       // header words
  w.U16(0x0300);  // version
  w.U32(totalWords);
  w.U16(0);       // objects
  w.U32(stretchWords);  // largest record, words
  w.U16(0);
  w.U32(windowWords), w.U16(0x020B), w.U16(0), w.U16(0);  // SETWINDOWORG y, x
  w.U32(windowWords), w.U16(0x020C), w.U16(static_cast<uint32_t>(b.Height)), w.U16(static_cast<uint32_t>(b.Width));  // SETWINDOWEXT
  w.U32(stretchWords);
  w.U16(0x0F43);        // META_STRETCHDIB
  w.U32(0x00CC0020);    // SRCCOPY
  w.U16(0);             // DIB_RGB_COLORS
  w.U16(static_cast<uint32_t>(b.Height)), w.U16(static_cast<uint32_t>(b.Width));  // source size
  w.U16(0), w.U16(0);   // source origin y, x
  w.U16(static_cast<uint32_t>(b.Height)), w.U16(static_cast<uint32_t>(b.Width));  // destination size
  w.U16(0), w.U16(0);   // destination y, x
  WriteBitmapInfoHeader(w, b.Width, b.Height);
  WriteDibBits(w, b);
  w.U32(3), w.U16(0);   // META_EOF
  stream.WriteString(w.bytes);
}

}  // namespace

UnicodeString PictureTypeToExtension(TfrxPictureType pictureType) {
  switch (pictureType) {
    case gpPNG: return u"png";
    case gpBMP: return u"bmp";
    case gpEMF: return u"emf";
    case gpWMF: return u"wmf";
    case gpJPG: return u"jpg";
    case gpGIF: return u"gif";
  }
  return {};
}

void ConvertGraphicToStream(const TPlainBitmap& graphic, TStream& stream, TfrxPictureType pictureType) {
  switch (pictureType) {
    case gpPNG: WritePng(graphic, stream); break;
    case gpBMP: WriteBmp(graphic, stream); break;
    case gpEMF: WriteEmf(graphic, stream); break;
    case gpWMF: WriteWmf(graphic, stream); break;
    case gpJPG: WriteJpeg(graphic, stream); break;
    case gpGIF: {
      TPlainBitmap bitmap = DrawOnBackground(graphic, kWhite);
      WriteGif89a(stream, bitmap);
      break;
    }
  }
}

void SaveGraphicToFile(const TPlainBitmap& graphic, const UnicodeString& fileName, TfrxPictureType pictureType) {
  TFileStream file(fileName, fmCreate);
  ConvertGraphicToStream(graphic, file, pictureType);
}

}  // namespace vemora
