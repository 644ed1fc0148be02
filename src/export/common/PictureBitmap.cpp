/*
 * Holds the pixel work between a rendered graphic and the picture encoders: flattening
 * transparency onto one colour, then cutting the colours down to a byte-sized palette. Both steps
 * return new bitmaps and leave their input as it was. Flattening comes first where transparency
 * matters, because the palette step ignores alpha. Coordinates are not checked anywhere here, so
 * callers keep them inside the bitmap.
 */
#include "export/common/PictureBitmap.h"

#include <cmath>
#include <stdexcept>
#include <unordered_map>

#include "platform/rtl/Exception.h"

namespace vemora {

TPlainBitmap TPlainBitmap::Create(int width, int height, uint32_t bgra) {
  // Zero is accepted and gives a bitmap without pixels, over which the loops here do nothing.
  if (width < 0 || height < 0) throw Exception("Invalid bitmap size");
  TPlainBitmap b;
  b.Width = width;
  b.Height = height;
  b.Stride = width * 4;
  b.Pixels.resize(static_cast<size_t>(b.Stride) * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) b.SetPixel(x, y, bgra);
  return b;
}

uint32_t TPlainBitmap::ColorToBGRA(uint32_t color) {
  // Red sits in the low byte of the platform colour but in the third byte of the pixel: 0x123456
  // becomes 0xFF563412.
  const uint32_t r = color & 0xFF, g = (color >> 8) & 0xFF, bl = (color >> 16) & 0xFF;
  return 0xFF000000u | r << 16 | g << 8 | bl;
}

uint32_t TPlainBitmap::Pixel(int x, int y) const {
  const uint8_t* p = ScanLine(y) + 4 * x;
  return static_cast<uint32_t>(p[3]) << 24 | static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[0];
}

void TPlainBitmap::SetPixel(int x, int y, uint32_t argb) {
  uint8_t* p = ScanLine(y) + 4 * x;
  p[0] = static_cast<uint8_t>(argb);
  p[1] = static_cast<uint8_t>(argb >> 8);
  p[2] = static_cast<uint8_t>(argb >> 16);
  p[3] = static_cast<uint8_t>(argb >> 24);
}

TPlainBitmap DrawOnBackground(const TPlainBitmap& graphic, uint32_t backgroundArgb) {
  TPlainBitmap out = TPlainBitmap::Create(graphic.Width, graphic.Height, backgroundArgb | 0xFF000000u);
  for (int y = 0; y < graphic.Height; ++y) {
    const uint8_t* s = graphic.ScanLine(y);
    uint8_t* d = out.ScanLine(y);
    for (int x = 0; x < graphic.Width; ++x, s += 4, d += 4) {
      const unsigned a = s[3];
      if (a == 0) continue;
      // Adding 127 rounds to nearest: 200 at alpha 128 over 255 gives 58112 / 255 = 227. The
      // fourth byte is left alone, so the result keeps the background's 255.
      for (int c = 0; c < 3; ++c) d[c] = static_cast<uint8_t>((s[c] * a + d[c] * (255 - a) + 127) / 255);
    }
  }
  return out;
}

namespace {

// Levels of the fixed palette used for pictures of more than 256 colours.
constexpr int kRedLevels = 6, kGreenLevels = 7, kBlueLevels = 6;

uint8_t Level(int index, int levels) { return static_cast<uint8_t>((index * 255 + (levels - 1) / 2) / (levels - 1)); }
// Inverse of Level: 100 on 6 levels gives 627 / 255 = 2, and level 2 is 102.
int Nearest(int value, int levels) { return (value * (levels - 1) + 127) / 255; }

}  // namespace

TPaletteBitmap ReduceToPalette(const TPlainBitmap& bitmap) {
  TPaletteBitmap out;
  out.Width = bitmap.Width;
  out.Height = bitmap.Height;
  out.Indices.resize(static_cast<size_t>(bitmap.Width) * bitmap.Height);
  std::unordered_map<uint32_t, uint8_t> seen;
  bool exact = true;
  for (int y = 0; y < bitmap.Height && exact; ++y)
    for (int x = 0; x < bitmap.Width; ++x) {
      const uint32_t rgb = bitmap.Pixel(x, y) & 0xFFFFFF;
      auto it = seen.find(rgb);
      if (it == seen.end()) {
        if (seen.size() == 256) {
          exact = false;
          break;
        }
        // The size is read before the insertion, so the index equals the position the colour takes
        // in the palette just below, 0 to 255.
        it = seen.emplace(rgb, static_cast<uint8_t>(seen.size())).first;
        out.Palette.push_back({static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8), static_cast<uint8_t>(rgb)});
      }
      out.Indices[static_cast<size_t>(y) * bitmap.Width + x] = it->second;
    }
  if (exact) return out;

  out.Palette.clear();
  for (int r = 0; r < kRedLevels; ++r)
    for (int g = 0; g < kGreenLevels; ++g)
      for (int b = 0; b < kBlueLevels; ++b)
        out.Palette.push_back({Level(r, kRedLevels), Level(g, kGreenLevels), Level(b, kBlueLevels)});
  // The cube's 252 entries and these four fill the 256 a byte can index.
  for (uint8_t grey : {0x33, 0x66, 0x99, 0xCC}) out.Palette.push_back({grey, grey, grey});
  for (int y = 0; y < bitmap.Height; ++y)
    for (int x = 0; x < bitmap.Width; ++x) {
      const uint32_t rgb = bitmap.Pixel(x, y);
      const int r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
      // Must follow the nesting of the loops that filled the palette: levels 1, 2, 1 give (1 * 7 +
      // 2) * 6 + 1 = 55.
      int best = (Nearest(r, kRedLevels) * kGreenLevels + Nearest(g, kGreenLevels)) * kBlueLevels + Nearest(b, kBlueLevels);
      auto distance = [&](int index) {
        const auto& p = out.Palette[index];
        return (p[0] - r) * (p[0] - r) + (p[1] - g) * (p[1] - g) + (p[2] - b) * (p[2] - b);
      };
      // Only the greys need comparing. For grey 102 the cube offers (102, 85, 102) at distance
      // 289, so entry 253 wins with 0; a tie keeps the cube colour.
      for (int i = kRedLevels * kGreenLevels * kBlueLevels; i < static_cast<int>(out.Palette.size()); ++i)
        if (distance(i) < distance(best)) best = i;
      out.Indices[static_cast<size_t>(y) * bitmap.Width + x] = static_cast<uint8_t>(best);
    }
  return out;
}

}  // namespace vemora
