#pragma once
// Our metafile: a display list of canvas calls with the state that draws each, recorded by
// TRecordingCanvas and replayed onto any canvas at any scale. The preview searches it for text
// and the exports read its text runs and shapes from it.

#include <cstdint>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "platform/graphics/Canvas.h"

namespace vemora {

class TGraphic;

// The state of a recorded call.
struct TRecordedPen {
  TColor Color = clBlack;
  int32_t Width = 1;
  TPenStyle Style = psSolid;
  TPenMode Mode = pmCopy;
  TPenEndCap EndCap = pecRound;
  std::vector<int32_t> Dashes;
};
struct TRecordedBrush {
  TColor Color = clWhite;
  TBrushStyle Style = bsSolid;
};
struct TRecordedFont {
  UnicodeString Name;
  int32_t Height = 0;
  TFontStyles Style = 0;
  TColor Color = clBlack;
  uint8_t Charset = 1;
  int32_t Orientation = 0;
};
struct TRecordedState {
  TRecordedPen Pen;
  TRecordedBrush Brush;
  TBkMode BkMode = bkOpaque;
  TColor BkColor = clWhite;
};

enum class TRecordKind : uint8_t {
  Polyline, Polygon, Rectangle, RoundRect, Ellipse, FillRect, FrameRect, Text, Picture, SetPixel, Clip
};

struct TRecord {
  TRecordKind Kind = TRecordKind::Polyline;
  TRecordedState State;
  std::vector<TPoint> Points;             // Polyline, Polygon
  TRect Rect;                             // shapes, FillRect, FrameRect, Picture, SetPixel (Left, Top)
  int32_t CornerW = 0, CornerH = 0;       // RoundRect
  TColor PixelColor = clBlack;            // SetPixel
  TRecordedFont Font;                     // Text
  TTextRun Run;                           // Text
  std::shared_ptr<const TGraphic> Picture;  // Picture (shared by copies of the recording)
  std::optional<TRegion> Clip;            // Clip: the new clip region, none for no clip
};

// A piece of recorded text with its box on the recording (unrotated: the character cells).
struct TRecordedText {
  UnicodeString Text;
  TRect Bounds;
  size_t RecordIndex = 0;
};

class TRecording {
 public:
  const std::vector<TRecord>& Records() const { return FRecords; }
  std::vector<TRecord>& Records() { return FRecords; }
  // The recorded extent (the recording canvas's size).
  TSize Extent() const { return FExtent; }
  void SetExtent(TSize s) { FExtent = s; }
  // Plays every call onto target mapping (x, y) to (x * scaleX + offsetX, y * scaleY + offsetY);
  // font heights, pen widths and advances scale with them. Recorded clip regions are combined
  // with the target's clip, which is restored afterwards.
  void Replay(TCanvas& target, double scaleX, double scaleY, double offsetX, double offsetY) const;
  // Every text run in recording order.
  std::vector<TRecordedText> Texts() const;
  // Boxes of the runs that contain needle (case ignored for Latin and Cyrillic letters unless
  // matchCase).
  std::vector<TRect> FindText(UnicodeStringView needle, bool matchCase = false) const;

 private:
  std::vector<TRecord> FRecords;
  TSize FExtent;
};

// A canvas that records instead of drawing; it measures text like a 96 dpi screen.
class TRecordingCanvas : public TCanvas {
 public:
  TRecordingCanvas(int32_t width, int32_t height);
  ~TRecordingCanvas() override;
  TSize DeviceSize() const override { return FRecording->Extent(); }
  TRecording& Recording() { return *FRecording; }
  // Hands the recording over; the canvas starts a new, empty one of the same extent.
  std::unique_ptr<TRecording> TakeRecording();

 protected:
  void DoPolyline(const std::vector<TPoint>& points) override;
  void DoPolygon(const std::vector<TPoint>& points) override;
  void DoRectangle(const TRect& r) override;
  void DoRoundRect(const TRect& r, int32_t cornerW, int32_t cornerH) override;
  void DoEllipse(const TRect& r) override;
  void DoFillRect(const TRect& r) override;
  void DoFrameRect(const TRect& r) override;
  void DoExtTextOut(const TTextRun& run) override;
  void DoStretchDraw(const TRect& r, const TGraphic& graphic) override;
  void DoCopyRect(const TRect& dest, TCanvas& source, const TRect& sourceRect) override;
  TColor DoGetPixel(int32_t x, int32_t y) override { return clNone; }
  void DoSetPixel(int32_t x, int32_t y, TColor c) override;
  void DoClipChanged() override;

 private:
  TRecord& Add(TRecordKind kind);
  std::unique_ptr<TRecording> FRecording;
};

}  // namespace vemora
