#pragma once
// Views exported as pictures: the view is drawn into a bitmap (at three times its size for
// memos and print-optimized output), the bitmap is encoded as JPEG and, for transparent
// pictures, an 8-bit soft mask is made. The document writer turns the result into image
// objects, shared between equal pictures of one page by their MD5 digests.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vemora {

class TfrxView;

struct TfrxPDFPictureSettings {
  int32_t Quality = 95;  // JPEG quality, 1 to 100
  bool Transparency = false;
  bool PrintOptimized = false;
  bool SaveOriginalImages = true;
};

// What a view gives the document.
struct TfrxPDFPicture {
  bool HasImage = false;          // false: only the view's frame is drawn
  int32_t Width = 0, Height = 0;  // bitmap size in pixels
  std::vector<uint8_t> Jpeg;      // baseline JPEG, three components
  bool Transparent = false;       // a soft mask goes with the image
  std::vector<uint8_t> Alpha;     // Width * Height bytes, rows from the top; 0 transparent
  double OffsetX = 0, OffsetY = 0;  // how far the drawn area reaches left of and above the view
  double DisplayWidth = 0, DisplayHeight = 0;  // the image's size on the page, pixels
};

// Draws the view. Its frame is not part of the picture (the frame width is 0 meanwhile and is
// put back); a failure while the view draws itself keeps what was drawn.
TfrxPDFPicture RenderViewPicture(TfrxView& view, const TfrxPDFPictureSettings& settings);

// Baseline JPEG of pixels 0x00RRGGBB (rows from the top) at the given quality (clamped to 1..100).
std::vector<uint8_t> EncodeJpeg(const std::vector<uint32_t>& pixels, int32_t width, int32_t height, int32_t quality);

using TfrxPictureDigest = std::array<uint8_t, 16>;
// MD5 of the bytes of first followed by those of second.
TfrxPictureDigest PictureDigest(const std::vector<uint8_t>& first, const std::vector<uint8_t>& second = {});

}  // namespace vemora
