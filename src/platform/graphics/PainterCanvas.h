#pragma once
// A canvas over a painter that the platform hands it, such as the painter on a printer page:
// shapes and text go out as vector drawing and text, so a page drawn here looks as it does on
// a bitmap while the output keeps its text. Text is laid out with the canvas's own measuring
// (every character at the advance the bitmap canvas gives it). Nothing is drawn while no
// painter is bound.

#include <cstdint>

#include "platform/graphics/Canvas.h"

class QPainter;

namespace vemora {

class TPainterCanvas : public TCanvas {
 public:
  TPainterCanvas() = default;
  ~TPainterCanvas() override = default;

  // Bound by the device when a document opens, null when it closes.
  void SetPainter(QPainter* painter) { FPainter = painter; }
  QPainter* Painter() const { return FPainter; }
  // The painter's device size; (0, 0) while none is bound.
  TSize DeviceSize() const override;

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
  // A painter cannot be read back.
  TColor DoGetPixel(int32_t x, int32_t y) override { return clNone; }
  void DoSetPixel(int32_t x, int32_t y, TColor c) override;

 private:
  QPainter* FPainter = nullptr;
};

}  // namespace vemora
