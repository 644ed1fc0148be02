#pragma once
// The pictures of the preview's tools: one list of 25 images, 16 x 16, that the standalone
// preview window's tool bar and menus refer to by index. Indexes without a tool of their own
// are empty (fully transparent) images, so the numbering stays fixed.

#include "platform/graphics/ImageList.h"

namespace vemora {

// Indexes of the preview tool pictures.
enum TfrxPreviewButtonImage : int {
  pbiOpen = 0, pbiSave = 1, pbiPrint = 2, pbiFind = 4, pbiThumbnails = 5, pbiPageSettings = 7,
  pbiFirst = 8, pbiPrior = 9, pbiNext = 10, pbiLast = 11, pbiOutline = 12, pbiCollapse = 13,
  pbiExpand = 14, pbiZoomIn = 15, pbiZoomOut = 16, pbiClose = 17, pbiEdit = 21, pbiFullScreen = 22,
  pbiEmail = 23, pbiPdf = 24, pbiCount = 25
};

// The process-wide list, drawn on first use.
TImageList& frxPreviewButtonImages();
// Registers the list as the "PreviewButtons" picture strip of the string resources (one row of
// 25 tiles on a fuchsia ground), so their preview button images can be asked for.
void frxRegisterPreviewButtonStrip();

}  // namespace vemora
