#pragma once
// The picture formats the office exports write and the conversion of a graphic into a stream
// or file of one of them. The graphic arrives as a TPlainBitmap (PictureBitmap.h); PNG goes
// through libpng, JPEG through libjpeg, GIF through the system's own GIF89a writer, and BMP,
// EMF and WMF are written here.

#include <cstdint>

#include "export/common/PictureBitmap.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/UnicodeString.h"

namespace vemora {

enum TfrxPictureType : uint8_t {
  gpPNG,  // PNG, 8-bit RGB, with a transparent colour
  gpBMP,  // Windows bitmap, 24 bits per pixel
  gpEMF,  // enhanced metafile
  gpWMF,  // Windows metafile (placeable, not enhanced)
  gpJPG,  // JPEG
  gpGIF,  // GIF89a, 256-colour palette, LZW
};

// Platform colour (0x00BBGGRR) that BMP and PNG output is filled with before the graphic is
// drawn, and that PNG marks transparent: what the graphic does not paint stays transparent.
constexpr uint32_t kPictureTransparentColor = 0x123456;

// "png", "bmp", "emf", "wmf", "jpg", "gif" (no dot); empty for a value outside the enumeration.
UnicodeString PictureTypeToExtension(TfrxPictureType pictureType);

// Writes the graphic, unscaled, at the stream's position in the given format; the graphic is
// not changed. Another type value writes nothing. Encoder failures raise Exception.
//   PNG: RGB 8 bits, background $123456 marked transparent (tRNS).
//   BMP: 24 bits, background $123456.
//   JPEG: default settings of the JPEG library (quality 75); unpainted pixels white, as on a
//         new bitmap.
//   GIF: unpainted pixels white, then WriteGif89a.
//   EMF/WMF: a metafile of the graphic's size that draws it as one 24-bit device-independent
//         bitmap, unpainted pixels white.
void ConvertGraphicToStream(const TPlainBitmap& graphic, TStream& stream, TfrxPictureType pictureType);

// Creates (or replaces) the file and converts into it; the file is closed also on failure.
void SaveGraphicToFile(const TPlainBitmap& graphic, const UnicodeString& fileName, TfrxPictureType pictureType);

}  // namespace vemora
