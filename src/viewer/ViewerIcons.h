#pragma once
// The pictures of the viewer's tool bar, drawn in code at 32 x 32 on a fuchsia background that
// the image list leaves out: print, spreadsheet, the spreadsheet with a table layout, word
// processing, PDF, whole page and page width.

#include "platform/graphics/ImageList.h"

namespace vemora {

// Image indexes the viewer's actions use.
enum : int {
  viPrint = 10, viSpreadsheet = 19, viWordProcessing = 20, viPdf = 21, viWholePage = 22, viPageWidth = 23
};

// Fills the list with 24 images of 32 x 32: the indexes above are drawn, the others are empty.
void FillViewerImages(TImageList& List);

}  // namespace vemora
