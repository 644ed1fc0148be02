#pragma once
// The pixels of a bitmap canvas, for encoders outside the platform layer.

#include <cstdint>
#include <vector>

#include "platform/graphics/Canvas.h"

namespace vemora {

// Every pixel as 0x00RRGGBB, rows from the top, each row left to right.
std::vector<uint32_t> ReadCanvasPixels(TBitmapCanvas& canvas);

}  // namespace vemora
