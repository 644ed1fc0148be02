// Drawing of picture views: the stored bytes are decoded once into a graphic of the graphics
// layer and drawn stretched, proportional, centred or at their natural size.

#include <optional>

#include "platform/graphics/Canvas.h"
#include "platform/graphics/Graphic.h"
#include "platform/rtl/Math.h"
#include "report/DrawHelpers.h"
#include "report/frxPictureView.h"

namespace vemora {

namespace {

inline int32_t Nearest(double v) { return static_cast<int32_t>(Round(v)); }

// The graphic class of a stored picture's kind: a file keeps the kind its extension gave it.
std::unique_ptr<TGraphic> NewGraphicOfKind(TfrxGraphicKind kind) {
  switch (kind) {
    case gkBitmap: return std::make_unique<TBitmap>();
    case gkJPEG: return std::make_unique<TJPEGImage>();
    case gkPNG: return std::make_unique<TPngImage>();
    case gkMetafile: return std::make_unique<TMetafile>();
    case gkIcon: return std::make_unique<TIcon>();
    default: return nullptr;
  }
}

}  // namespace

void TfrxPictureView::DecodeGraphic(bool Raise) {
  FGraphicValid = true;
  FGraphic.reset();
  if (!FPicture->HasGraphic() || FPicture->Data().empty()) return;
  TMemoryStream stream;
  stream.WriteBuffer(FPicture->Data().data(), static_cast<int64_t>(FPicture->Data().size()));
  stream.SetPosition(0);
  std::unique_ptr<TGraphic> g = NewGraphicOfKind(FPicture->Kind());
  if (!g) return;
  try {
    g->LoadFromStream(stream);
    FGraphic = std::move(g);
  } catch (const EInvalidGraphic&) {
    // Drawing shows bytes that do not decode as an empty picture; the data step reports them.
    if (Raise) throw;
  }
}

TGraphic* TfrxPictureView::Graphic() {
  if (!FGraphicValid) DecodeGraphic(false);
  return FGraphic.get();
}

void TfrxPictureView::Draw(TCanvas* Canvas, double ScaleX, double ScaleY, double OffsetX, double OffsetY) {
  BeginDraw(Canvas, ScaleX, ScaleY, OffsetX, OffsetY);
  if (!FDrawAsMask) DrawBackground();
  TGraphic* graphic = Graphic();
  if (graphic && !graphic->Empty()) {
    const int32_t pw = graphic->Width(), ph = graphic->Height();
    const bool transparent = FTransparent && FTransparentColor != clNone;
    TRect r{FX, FY, FX1, FY1};
    if (FStretched) {
      if (FKeepAspectRatio) {
        const double kx = pw == 0 ? 0 : static_cast<double>(FDX) / pw;
        const double ky = ph == 0 ? 0 : static_cast<double>(FDY) / ph;
        if (kx < ky)
          r.Bottom = r.Top + Nearest(ph * kx);
        else
          r.Right = r.Left + Nearest(pw * ky);
        if (FCenter) {
          const int32_t dx = (FDX - r.Width()) / 2, dy = (FDY - r.Height()) / 2;
          r = TRect{r.Left + dx, r.Top + dy, r.Right + dx, r.Bottom + dy};
        }
      }
      frxDrawGraphic(*Canvas, r, *graphic, IsPrinting(), FHightQuality, transparent, FTransparentColor);
    } else {
      std::optional<TRegion> saved = Canvas->ClipRegion();
      Canvas->IntersectClipRect(TRect{FX, FY, FX1, FY1});
      const int32_t sw = Nearest(pw * ScaleX), sh = Nearest(ph * ScaleY);
      if (FCenter) {
        r.Left += (FDX - sw) / 2;
        r.Top += (FDY - sh) / 2;
      }
      r.Right = r.Left + sw;
      r.Bottom = r.Top + sh;
      frxDrawGraphic(*Canvas, r, *graphic, IsPrinting(), FHightQuality, transparent, FTransparentColor);
      Canvas->SetClipRegion(saved);
    }
  }
  DrawFrame();
}

}  // namespace vemora
