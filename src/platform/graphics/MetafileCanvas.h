#pragma once
// A canvas that records onto a metafile: what is drawn on it becomes the metafile's picture when
// the canvas is destroyed. A metafile that has a size keeps it (the drawing is clipped to it);
// one without takes the extent of the drawing, measured from the origin.

#include <cstdint>

#include "platform/graphics/Recording.h"

namespace vemora {

class TMetafile;

class TMetafileCanvas : public TRecordingCanvas {
 public:
  // ReferenceDevice names the device the drawing is meant for; the recording measures text as a
  // 96 dpi screen whatever it is, so it is kept only to be asked for.
  TMetafileCanvas(TMetafile& Metafile, uint64_t ReferenceDevice);
  // Hands the recording to the metafile (unless the canvas was detached from it).
  ~TMetafileCanvas() override;

  uint64_t ReferenceDevice() const { return FReferenceDevice; }
  // Forgets the metafile: destroying the canvas then leaves it alone (for a metafile that is
  // gone before its canvas).
  void Detach() { FMetafile = nullptr; }

 private:
  TMetafile* FMetafile;
  uint64_t FReferenceDevice;
  bool FSized;
};

}  // namespace vemora
