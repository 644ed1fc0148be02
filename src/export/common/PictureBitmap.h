#pragma once
// TPlainBitmap stands in for the platform graphic that the picture conversion receives (a
// bitmap or metafile of the graphics layer). Until that layer exists, a graphic reaches the
// conversion as already-rendered pixels: 32-bit BGRA, top row first, where alpha tells what
// the graphic painted (0: nothing, so the target's background shows; 255: opaque). The
// graphics layer can hand its pictures over by rendering them into one of these.
//
// TPaletteBitmap is the 8-bit palettised form the GIF writer encodes.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vemora {

struct TPlainBitmap {
  int Width = 0;   // pixels
  int Height = 0;  // pixels
  int Stride = 0;  // bytes per row, at least Width * 4
  std::vector<uint8_t> Pixels;  // Height rows of Stride bytes: blue, green, red, alpha

  // A bitmap of the size, every pixel bgra (0 leaves it unpainted).
  static TPlainBitmap Create(int width, int height, uint32_t bgra = 0);
  // A platform colour value 0x00BBGGRR as an opaque BGRA pixel value 0xAARRGGBB.
  static uint32_t ColorToBGRA(uint32_t color);

  // Pixel as 0xAARRGGBB (bytes B, G, R, A in memory order).
  uint32_t Pixel(int x, int y) const;
  void SetPixel(int x, int y, uint32_t argb);
  const uint8_t* ScanLine(int y) const { return Pixels.data() + static_cast<size_t>(y) * Stride; }
  uint8_t* ScanLine(int y) { return Pixels.data() + static_cast<size_t>(y) * Stride; }
};

struct TPaletteBitmap {
  int Width = 0;
  int Height = 0;
  std::vector<uint8_t> Indices;                 // Width * Height palette indices, top row first
  std::vector<std::array<uint8_t, 3>> Palette;  // red, green, blue; at most 256 entries
};

// The graphic drawn unscaled at (0, 0) over a background of one colour (0xAARRGGBB, alpha
// ignored): painted pixels are blended over it by their alpha. The result is opaque.
TPlainBitmap DrawOnBackground(const TPlainBitmap& graphic, uint32_t backgroundArgb);

// Reduces an opaque bitmap to at most 256 colours. A picture of 256 colours or fewer keeps
// them exactly (in order of first appearance, top row first); one with more is mapped to the
// nearest colour of a fixed 6 x 7 x 6 colour cube plus four greys.
TPaletteBitmap ReduceToPalette(const TPlainBitmap& bitmap);

}  // namespace vemora
