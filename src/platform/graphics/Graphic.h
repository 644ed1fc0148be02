#pragma once
// Pictures: the graphic classes a picture can hold (bitmap, PNG, JPEG, icon, metafile) and the
// picture container. Every graphic loaded from a stream keeps its original bytes and writes
// them back unchanged while its pixels were not changed, so a template's pictures round-trip
// byte for byte.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/graphics/Canvas.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/UnicodeString.h"

namespace vemora {

class TRecording;
class TRasterImpl;

class TGraphic {
 public:
  virtual ~TGraphic();
  // The class name stored in a picture's data ("TBitmap", "TPngImage" ...).
  virtual const char* ClassName() const = 0;
  virtual std::unique_ptr<TGraphic> Clone() const = 0;
  virtual int32_t Width() const = 0;
  virtual int32_t Height() const = 0;
  virtual bool Empty() const { return Width() == 0 || Height() == 0; }
  // Reads the graphic from the stream's position to its end; decoding errors raise
  // EInvalidGraphic.
  virtual void LoadFromStream(TStream& stream) = 0;
  virtual void SaveToStream(TStream& stream) const = 0;
  void LoadFromFile(const UnicodeString& fileName);
  void SaveToFile(const UnicodeString& fileName) const;
  // Draws the graphic stretched into r.
  virtual void DrawOn(TCanvas& canvas, const TRect& r) const = 0;
  // Transparency: bitmaps leave out TransparentColor, other graphics their alpha.
  bool Transparent() const { return FTransparent; }
  void SetTransparent(bool v) { FTransparent = v; }
  // The raster pixels of the graphic for the platform layer (null for metafiles).
  virtual const TRasterImpl* Raster() const { return nullptr; }

 protected:
  bool FTransparent = false;
};

class EInvalidGraphic : public Exception { using Exception::Exception; };

enum TPixelFormat : uint8_t { pfDevice, pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit };

// Raster graphics share one implementation: pixels plus the bytes they were read from.
class TRasterGraphic : public TGraphic {
 public:
  TRasterGraphic();
  ~TRasterGraphic() override;
  int32_t Width() const override;
  int32_t Height() const override;
  void LoadFromStream(TStream& stream) override;
  void SaveToStream(TStream& stream) const override;
  void DrawOn(TCanvas& canvas, const TRect& r) const override;
  const TRasterImpl* Raster() const override { return FRaster.get(); }
  TRasterImpl& RasterImpl() { return *FRaster; }

 protected:
  // The file format the pixels are encoded in when no original bytes apply ("BMP", "PNG" ...).
  virtual const char* Format() const = 0;
  void CopyFrom(const TRasterGraphic& other);
  std::unique_ptr<TRasterImpl> FRaster;
};

// A bitmap with a canvas to draw on.
class TBitmap : public TRasterGraphic {
 public:
  TBitmap();
  TBitmap(int32_t width, int32_t height);
  ~TBitmap() override;
  const char* ClassName() const override { return "TBitmap"; }
  std::unique_ptr<TGraphic> Clone() const override;
  int32_t Width() const override;
  int32_t Height() const override;
  void SetWidth(int32_t w) { SetSize(w, Height()); }
  void SetHeight(int32_t h) { SetSize(Width(), h); }
  void SetSize(int32_t w, int32_t h);
  TPixelFormat PixelFormat() const { return FPixelFormat; }
  void SetPixelFormat(TPixelFormat f) { FPixelFormat = f; }
  // The colour treated as transparent: TransparentColor when set (not clDefault), else the
  // colour of the lower-left pixel.
  TColor TransparentColor();
  void SetTransparentColor(TColor c) { FTransparentColor = c; }
  TBitmapCanvas& Canvas();
  void LoadFromStream(TStream& stream) override;
  void SaveToStream(TStream& stream) const override;
  void DrawOn(TCanvas& canvas, const TRect& r) const override;
  const TRasterImpl* Raster() const override;
  void Assign(const TGraphic& source);

 protected:
  const char* Format() const override { return "BMP"; }

 private:
  void SyncToCanvas() const;
  mutable std::unique_ptr<TBitmapCanvas> FCanvas;
  TPixelFormat FPixelFormat = pf24bit;
  TColor FTransparentColor = clDefault;
  // The size asked for while one side is 0: a raster of no pixels keeps neither, and the other
  // side must survive until both are set (Width := 20; Height := 10).
  int32_t FEmptyWidth = 0;
  int32_t FEmptyHeight = 0;
};

class TPngImage : public TRasterGraphic {
 public:
  const char* ClassName() const override { return "TPngImage"; }
  std::unique_ptr<TGraphic> Clone() const override;

 protected:
  const char* Format() const override { return "PNG"; }
};

class TJPEGImage : public TRasterGraphic {
 public:
  const char* ClassName() const override { return "TJPEGImage"; }
  std::unique_ptr<TGraphic> Clone() const override;

 protected:
  const char* Format() const override { return "JPEG"; }
};

// Icons: the image of the first entry is drawn.
class TIcon : public TRasterGraphic {
 public:
  const char* ClassName() const override { return "TIcon"; }
  std::unique_ptr<TGraphic> Clone() const override;
  void LoadFromStream(TStream& stream) override;

 protected:
  const char* Format() const override { return "ICO"; }
};

// A vector picture: either the bytes of an enhanced or a placeable Windows metafile, kept as
// they are (sized from their header, drawn by the metafile player, see MetafilePlayer.h), or one
// of our recordings (see Recording.h), which is replayed at any scale.
class TMetafile : public TGraphic {
 public:
  TMetafile();
  ~TMetafile() override;
  const char* ClassName() const override { return "TMetafile"; }
  std::unique_ptr<TGraphic> Clone() const override;
  int32_t Width() const override { return FWidth; }
  int32_t Height() const override { return FHeight; }
  void SetSize(int32_t w, int32_t h) { FWidth = w; FHeight = h; }
  bool Enhanced() const { return FEnhanced; }
  void LoadFromStream(TStream& stream) override;
  void SaveToStream(TStream& stream) const override;
  void DrawOn(TCanvas& canvas, const TRect& r) const override;
  // The recording, when the metafile holds one (null for metafile bytes).
  const TRecording* Recording() const { return FRecording.get(); }
  void SetRecording(std::unique_ptr<TRecording> recording);
  const std::string& Bytes() const { return FBytes; }

 private:
  std::string FBytes;
  std::unique_ptr<TRecording> FRecording;
  int32_t FWidth = 0, FHeight = 0;
  bool FEnhanced = true;
};

// Which graphic class the bytes at the stream's position hold (by their signature), or none.
// The stream position is left unchanged.
std::unique_ptr<TGraphic> NewGraphicForStream(TStream& stream);

// A picture: holds at most one graphic.
class TPicture {
 public:
  TPicture();
  ~TPicture();
  TPicture(const TPicture&) = delete;
  TPicture& operator=(const TPicture&) = delete;

  TGraphic* Graphic() const { return FGraphic.get(); }
  // Takes a copy of graphic (none empties the picture).
  void SetGraphic(const TGraphic* graphic);
  void TakeGraphic(std::unique_ptr<TGraphic> graphic);
  int32_t Width() const { return FGraphic ? FGraphic->Width() : 0; }
  int32_t Height() const { return FGraphic ? FGraphic->Height() : 0; }
  bool Empty() const { return !FGraphic || FGraphic->Empty(); }
  void Assign(const TPicture& source) { SetGraphic(source.Graphic()); }
  // By content (format signatures); unknown content raises EInvalidGraphic.
  void LoadFromStream(TStream& stream);
  void SaveToStream(TStream& stream) const;
  // By extension: .bmp, .png, .jpg/.jpeg, .ico, .emf/.wmf; unknown ones raise EInvalidGraphic.
  void LoadFromFile(const UnicodeString& fileName);
  void SaveToFile(const UnicodeString& fileName) const;
  // The stored form of the picture in a component stream ("Data"): the graphic's class name as
  // a length-prefixed 8-bit string, then the graphic (bitmaps and JPEG images prefixed by their
  // 32-bit byte count); an empty picture writes nothing.
  void ReadData(TStream& stream);
  void WriteData(TStream& stream) const;

  std::function<void(TPicture*)> OnChange;

 private:
  void Changed() { if (OnChange) OnChange(this); }
  std::unique_ptr<TGraphic> FGraphic;
};

}  // namespace vemora
