#include "export/common/GifEncoder.h"

#include <cstring>
#include <memory>

namespace vemora {

namespace {

constexpr int kHashSize = 5003;  // prime, about 1.2 x the 4096 codes
constexpr int kMaxBits = 12;
constexpr int kMaxMaxCode = 1 << kMaxBits;  // 4096: no code is assigned from here on

// One pass of LZW over the pixels with fixed tables (no allocation per pixel), in the
// hashing scheme of the classic Unix compress, writing codes lowest bit first into sub-blocks.
class TGifLzwEncoder {
 public:
  TGifLzwEncoder(TStream& stream, const TPaletteBitmap& bitmap)
      : FStream(stream), FBitmap(bitmap), FPixelsLeft(int64_t{bitmap.Width} * bitmap.Height) {}

  void Compress() {
    int hshift = 0;
    for (long fcode = kHashSize; fcode < 65536L; fcode *= 2) ++hshift;
    hshift = 8 - hshift;  // 4 for a table of 5003
    ClearHash();
    Output(kClearCode);
    int ent = NextPixel();
    if (ent < 0) {  // no pixels: the clear code and the end code only
      Output(kEndCode);
      return;
    }
    int c;
    while ((c = NextPixel()) >= 0) {
      const int32_t fcode = (static_cast<int32_t>(c) << kMaxBits) + ent;
      int i = (c << hshift) ^ ent;
      if (FHash[i] == fcode) {
        ent = FCodes[i];
        continue;
      }
      if (FHash[i] >= 0) {
        const int disp = i == 0 ? 1 : kHashSize - i;
        bool found = false;
        do {
          i -= disp;
          if (i < 0) i += kHashSize;
          if (FHash[i] == fcode) {
            ent = FCodes[i];
            found = true;
            break;
          }
        } while (FHash[i] > 0);
        if (found) continue;
      }
      Output(ent);
      ent = c;
      if (FFreeCode < kMaxMaxCode) {
        FCodes[i] = FFreeCode++;
        FHash[i] = fcode;
      } else {
        ClearHash();
        FFreeCode = kFirstFree;
        FClearPending = true;
        Output(kClearCode);
      }
    }
    Output(ent);
    Output(kEndCode);
  }

 private:
  static constexpr int kInitBits = 9;
  static constexpr int kClearCode = 256;
  static constexpr int kEndCode = 257;
  static constexpr int kFirstFree = 258;

  void ClearHash() {
    for (int32_t& h : FHash) h = -1;
  }

  // The next palette index, row by row from the top; -1 at the end.
  int NextPixel() {
    if (FPixelsLeft == 0) return -1;
    --FPixelsLeft;
    const int pixel = FBitmap.Indices[static_cast<size_t>(FRow) * FBitmap.Width + FColumn];
    if (++FColumn == FBitmap.Width) {
      FColumn = 0;
      ++FRow;
    }
    return pixel;
  }

  void Output(int code) {
    FAccum &= FAccumBits ? (1u << FAccumBits) - 1 : 0u;
    if (FAccumBits > 0)
      FAccum |= static_cast<uint32_t>(code) << FAccumBits;
    else
      FAccum = static_cast<uint32_t>(code);
    FAccumBits += FCodeBits;
    while (FAccumBits >= 8) {
      BlockByte(static_cast<uint8_t>(FAccum & 0xFF));
      FAccum >>= 8;
      FAccumBits -= 8;
    }
    if (FFreeCode > FMaxCode || FClearPending) {
      if (FClearPending) {
        FCodeBits = kInitBits;
        FMaxCode = (1 << kInitBits) - 1;
        FClearPending = false;
      } else {
        ++FCodeBits;
        FMaxCode = FCodeBits == kMaxBits ? kMaxMaxCode : (1 << FCodeBits) - 1;
      }
    }
    if (code == kEndCode) {
      while (FAccumBits > 0) {
        BlockByte(static_cast<uint8_t>(FAccum & 0xFF));
        FAccum >>= 8;
        FAccumBits -= 8;
      }
      FlushBlock();
    }
  }

  void BlockByte(uint8_t b) {
    FBlock[FBlockLength++] = b;
    if (FBlockLength >= 254) FlushBlock();
  }

  void FlushBlock() {
    if (FBlockLength == 0) return;
    FStream.WriteByte(static_cast<uint8_t>(FBlockLength));
    FStream.WriteBuffer(FBlock, FBlockLength);
    FBlockLength = 0;
  }

  TStream& FStream;
  const TPaletteBitmap& FBitmap;
  int FColumn = 0, FRow = 0;
  int64_t FPixelsLeft;
  int FFreeCode = kFirstFree;
  int FCodeBits = kInitBits;
  int FMaxCode = (1 << kInitBits) - 1;
  bool FClearPending = false;
  uint32_t FAccum = 0;
  int FAccumBits = 0;
  uint8_t FBlock[256];
  int FBlockLength = 0;
  int32_t FHash[kHashSize];
  int32_t FCodes[kHashSize];
};

void WriteWord(TStream& s, uint32_t v) {
  const uint8_t b[2] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
  s.WriteBuffer(b, 2);
}

}  // namespace

void WriteGif89a(TStream& stream, const TPaletteBitmap& bitmap) {
  if (bitmap.Width < 0 || bitmap.Height < 0 || bitmap.Indices.size() < static_cast<size_t>(bitmap.Width) * bitmap.Height)
    throw Exception("Invalid bitmap size");
  stream.WriteString("GIF89a");
  WriteWord(stream, static_cast<uint32_t>(bitmap.Width));
  WriteWord(stream, static_cast<uint32_t>(bitmap.Height));
  stream.WriteByte(0xE7);  // global colour table of 256 entries, colour resolution 7
  stream.WriteByte(0);     // background colour index
  stream.WriteByte(0);     // pixel aspect ratio
  uint8_t table[768] = {};
  for (size_t i = 0; i < bitmap.Palette.size() && i < 256; ++i) std::memcpy(table + 3 * i, bitmap.Palette[i].data(), 3);
  stream.WriteBuffer(table, sizeof table);
  // Graphic control extension: no disposal, no user input, no transparency.
  const uint8_t control[] = {0x21, 0xF9, 4, 0, 0, 0, 0, 0};
  stream.WriteBuffer(control, sizeof control);
  // Comment extension.
  const uint8_t comment[] = {0x21, 0xFE, 10};
  stream.WriteBuffer(comment, sizeof comment);
  stream.WriteString("DazeZizedi");
  stream.WriteByte(0);
  // Image descriptor: the whole screen, no local table, not interlaced.
  stream.WriteByte(0x2C);
  WriteWord(stream, 0);
  WriteWord(stream, 0);
  WriteWord(stream, static_cast<uint32_t>(bitmap.Width));
  WriteWord(stream, static_cast<uint32_t>(bitmap.Height));
  stream.WriteByte(0);
  stream.WriteByte(8);  // LZW minimum code size
  {
    auto encoder = std::make_unique<TGifLzwEncoder>(stream, bitmap);  // 40 KB of tables: not on the stack
    encoder->Compress();
  }
  stream.WriteByte(0);     // block terminator
  stream.WriteByte(0x3B);  // trailer
}

void WriteGif89a(TStream& stream, TPlainBitmap& bitmap) {
  const TPaletteBitmap palettised = ReduceToPalette(bitmap);
  // The bitmap now holds the reduced colours, as after a change of its pixel format.
  for (int y = 0; y < bitmap.Height; ++y)
    for (int x = 0; x < bitmap.Width; ++x) {
      const auto& rgb = palettised.Palette[palettised.Indices[static_cast<size_t>(y) * bitmap.Width + x]];
      bitmap.SetPixel(x, y, 0xFF000000u | static_cast<uint32_t>(rgb[0]) << 16 | static_cast<uint32_t>(rgb[1]) << 8 | rgb[2]);
    }
  WriteGif89a(stream, palettised);
}

}  // namespace vemora
