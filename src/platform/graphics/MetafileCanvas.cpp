#include "platform/graphics/MetafileCanvas.h"

#include <algorithm>
#include <memory>

#include "platform/graphics/Graphic.h"

namespace vemora {

namespace {

// Room for a drawing whose size is not known yet: the largest extent a metafile frame holds.
constexpr int32_t kUnsized = 32767;

// The right and bottom edges of everything recorded (the origin stays the drawing's corner).
TSize DrawnExtent(const TRecording& Recording) {
  TSize Extent{0, 0};
  auto Cover = [&Extent](int32_t X, int32_t Y) {
    Extent.cx = std::max(Extent.cx, X);
    Extent.cy = std::max(Extent.cy, Y);
  };
  for (const TRecord& R : Recording.Records()) {
    switch (R.Kind) {
      case TRecordKind::Polyline:
      case TRecordKind::Polygon:
        for (const TPoint& P : R.Points) Cover(P.X + R.State.Pen.Width / 2 + 1, P.Y + R.State.Pen.Width / 2 + 1);
        break;
      case TRecordKind::SetPixel: Cover(R.Rect.Left + 1, R.Rect.Top + 1); break;
      case TRecordKind::Text:
      case TRecordKind::Clip: break;
      default: Cover(R.Rect.Right, R.Rect.Bottom); break;
    }
  }
  for (const TRecordedText& T : Recording.Texts()) Cover(T.Bounds.Right, T.Bounds.Bottom);
  return Extent;
}

}  // namespace

TMetafileCanvas::TMetafileCanvas(TMetafile& Metafile, uint64_t ReferenceDevice)
    : TRecordingCanvas(Metafile.Width() > 0 && Metafile.Height() > 0 ? Metafile.Width() : kUnsized,
                       Metafile.Width() > 0 && Metafile.Height() > 0 ? Metafile.Height() : kUnsized),
      FMetafile(&Metafile),
      FReferenceDevice(ReferenceDevice),
      FSized(Metafile.Width() > 0 && Metafile.Height() > 0) {}

TMetafileCanvas::~TMetafileCanvas() {
  if (!FMetafile) return;
  std::unique_ptr<TRecording> Drawing = TakeRecording();
  if (!FSized) Drawing->SetExtent(DrawnExtent(*Drawing));
  FMetafile->SetRecording(std::move(Drawing));
}

}  // namespace vemora
