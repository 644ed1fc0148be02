// Picture loading (format detection, every decoder, the template picture's sizing) and drawing
// onto a bitmap canvas.

#include "FuzzSupport.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Graphic.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Streams.h"
#include "report/frxPicture.h"

using namespace vemora;

// Byte 0 picks the declared kind and the rest is the picture. The two stages have separate try
// blocks, so an exception in the first still lets the second run.
VEMORA_FUZZ_TARGET {
  fuzz::InitReport();
  if (Size == 0) return 0;
  const std::string bytes = fuzz::Bytes(Data + 1, Size - 1);
  try {
    TfrxPicture frxPicture;
    // Gives kinds 1 to 5, never 0: byte 7 becomes 3.
    frxPicture.SetGraphic(static_cast<TfrxGraphicKind>(1 + Data[0] % 5), bytes);
  } catch (const Exception&) {
  }
  try {
    TMemoryStream stream(bytes);
    TPicture picture;
    picture.LoadFromStream(stream);
    if (!picture.Graphic()) return 0;
    TBitmap target;
    target.SetSize(48, 32);
    target.Canvas().StretchDraw(TRect{2, 3, 45, 30}, *picture.Graphic());
    // Unscaled drawing is kept to pictures of at most 64 by 64; larger ones are only stretched.
    if (picture.Width() > 0 && picture.Height() > 0 && picture.Width() <= 64 && picture.Height() <= 64)
      target.Canvas().Draw(1, 1, *picture.Graphic());
  } catch (const Exception&) {
  }
  return 0;
}
