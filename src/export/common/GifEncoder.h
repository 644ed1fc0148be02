#pragma once
// The GIF89a writer of the office exports: one image, a 256-entry global colour table, a
// graphic control block, a comment, and the pixels as an LZW code stream (minimum code size 8)
// in data sub-blocks of at most 254 bytes.

#include "export/common/PictureBitmap.h"
#include "platform/rtl/Streams.h"

namespace vemora {

// Writes one complete GIF89a file of the bitmap into the stream. The bitmap is first reduced
// to 8 bits per pixel (ReduceToPalette) and left in that form, as the caller hands over a
// bitmap it no longer needs unchanged.
void WriteGif89a(TStream& stream, TPlainBitmap& bitmap);
// The same for a bitmap that already is palettised. Palette entries past its end are black.
void WriteGif89a(TStream& stream, const TPaletteBitmap& bitmap);

}  // namespace vemora
