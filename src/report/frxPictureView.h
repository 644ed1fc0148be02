#pragma once
// The picture view: a raster or vector image from the template, a file or a dataset blob. It also
// serves as every report page's background picture, and its pictures travel through the
// prepared pages' picture cache by ImageIndex, which is why it detects formats from raw bytes.

#include <memory>

#include "report/frxPicture.h"
#include "report/frxView.h"

namespace vemora {

class TGraphic;

class TfrxPictureView : public TfrxView {
 public:
  VEMORA_CLASS_INFO(TfrxPictureView)
  // Leaves out csDefaultDiff; KeepAspectRatio and Stretched on, TransparentColor white.
  explicit TfrxPictureView(TComponent* AOwner);
  ~TfrxPictureView() override;

  UnicodeString GetDescription() const override;
  // Hands a changed picture to the report's picture cache first (which sets ImageIndex), then
  // " " + the view's diff + ImageIndex always, Transparent "1" when set, TransparentColor when
  // not white.
  UnicodeString Diff(TfrxComponent* AComponent) override;

  // Loads a picture from raw bytes by its content, from the stream's start or (ResetStreamPos
  // false) from its current position, skipping an 8-byte field-graphic header; S_OK, or
  // E_INVALIDARG with an emptied picture when no format is recognised.
  int32_t LoadPictureFromStream(TStream& Stream, bool ResetStreamPos = true);
  // The view's data step, then the picture of the row: the file FileLink names (its bracketed
  // expressions expanded; a missing file empties the picture), or else the blob of the bound
  // field (a field that is no blob leaves the picture as it is). Bytes that the image decoder
  // refuses raise its error.
  void GetData() override;
  // Background (unless drawn as a mask), the picture stretched (keeping its proportions,
  // centred) or at its natural size clipped to the box, then the frame.
  void Draw(TCanvas* Canvas, double ScaleX, double ScaleY, double OffsetX, double OffsetY) override;
  // The picture decoded for drawing (kept until the picture changes); null for an empty picture
  // or bytes that do not decode.
  TGraphic* Graphic();

  bool AutoSize() const { return FAutoSize; }
  // True with a graphic: the view takes the picture's size (directly, without the setters).
  void SetAutoSize(bool v);
  bool Center() const { return FCenter; }
  void SetCenter(bool v) { FCenter = v; }
  const UnicodeString& FileLink() const { return FFileLink; }
  void SetFileLink(const UnicodeString& v) { FFileLink = v; }
  int32_t ImageIndex() const { return FImageIndex; }
  void SetImageIndex(int32_t v) { FImageIndex = v; }
  bool IsImageIndexStored() const { return FIsImageIndexStored; }
  void SetIsImageIndexStored(bool v) { FIsImageIndexStored = v; }
  bool IsPictureStored() const { return FIsPictureStored; }
  void SetIsPictureStored(bool v) { FIsPictureStored = v; }
  bool KeepAspectRatio() const { return FKeepAspectRatio; }
  void SetKeepAspectRatio(bool v) { FKeepAspectRatio = v; }
  TfrxPicture* Picture() const { return FPicture.get(); }
  // Copies the given picture.
  void SetPicture(TfrxPicture* v) { FPicture->Assign(v); }
  bool PictureChanged() const { return FPictureChanged; }
  void SetPictureChanged(bool v) { FPictureChanged = v; }
  bool Stretched() const { return FStretched; }
  void SetStretched(bool v) { FStretched = v; }
  bool HightQuality() const { return FHightQuality; }
  void SetHightQuality(bool v) { FHightQuality = v; }
  bool Transparent() const { return FTransparent; }
  void SetTransparent(bool v) { FTransparent = v; }
  int32_t TransparentColor() const { return FTransparentColor; }
  void SetTransparentColor(int32_t v) { FTransparentColor = v; }

 private:
  void PictureChangedHandler();
  // Decodes the picture's bytes into FGraphic; the decoder's error is raised when Raise is set
  // and swallowed (an empty drawing) otherwise.
  void DecodeGraphic(bool Raise);

  bool FAutoSize = false;
  bool FCenter = false;
  UnicodeString FFileLink;
  int32_t FImageIndex = 0;
  bool FIsImageIndexStored = false;
  bool FIsPictureStored = true;
  bool FKeepAspectRatio = true;
  std::unique_ptr<TfrxPicture> FPicture;
  bool FPictureChanged = false;
  bool FStretched = true;
  bool FHightQuality = false;
  bool FTransparent = false;
  int32_t FTransparentColor = clWhite;
  std::unique_ptr<TGraphic> FGraphic;  // decoded from FPicture's bytes
  bool FGraphicValid = false;
};

// A picture view's diff hands a changed picture to its report's prepared pages (AddPicture, which
// sets the view's ImageIndex). A view under another root (no report, or a report without
// prepared pages) goes to this hook instead when one is set; otherwise it keeps its ImageIndex.
using TfrxAddPictureHook = void (*)(TfrxComponent* Report, TfrxPictureView* Picture);
void frxSetAddPictureHook(TfrxAddPictureHook Hook);

}  // namespace vemora
