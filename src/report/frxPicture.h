#pragma once
// The picture a picture view (and a page background) owns: one stored graphic kept as the bytes
// of its own file form (bitmap, JPEG, PNG, icon, placeable or enhanced metafile) together with
// the class name it was stored under, so that a template reads and writes it back byte for byte.
// Decoding and drawing belong to the graphics layer, which takes the bytes from here.
//
// In templates the picture is the binary property "Data" (in PropData): the graphic's class name
// (one length byte, then the name) followed by the graphic's data: a bitmap and a JPEG image
// with a 32-bit length before the file, a metafile with a 32-bit length that counts itself too,
// PNG and icon as the bare file.

#include <cstdint>
#include <functional>
#include <string>

#include "platform/components/Persistent.h"
#include "platform/rtl/Streams.h"

namespace vemora {

enum TfrxGraphicKind : uint8_t { gkNone, gkBitmap, gkJPEG, gkPNG, gkMetafile, gkIcon };

// Result codes of loading a picture from raw stream bytes.
constexpr int32_t S_OK = 0;
constexpr int32_t E_INVALIDARG = static_cast<int32_t>(0x80070057u);

class TfrxPicture : public TPersistent {
 public:
  VEMORA_CLASS_INFO(TfrxPicture)
  TfrxPicture() = default;

  // Copies another picture's graphic (bytes, kind and class name).
  void Assign(const TPersistent* Source) override;
  // "Data" while the picture holds a graphic.
  void DefineProperties(TFiler& Filer) override;

  bool HasGraphic() const { return FKind != gkNone; }
  TfrxGraphicKind Kind() const { return FKind; }
  // The class name the graphic is stored under ("TBitmap", "TJPEGImage", "TPngImage", "TIcon",
  // "TMetafile"; a PNG read under the older "TPNGObject" keeps that name).
  const UnicodeString& GraphicClassName() const { return FClassName; }
  // The graphic's file bytes; empty without a graphic.
  const std::string& Data() const { return FData; }
  // Natural size in pixels (metafiles at 96 pixels per inch); 0 without a graphic.
  int32_t Width() const { return FWidth; }
  int32_t Height() const { return FHeight; }
  // True for an enhanced metafile, false for a placeable one (metafiles only).
  bool Enhanced() const;

  // Takes a graphic of the given kind from its file bytes (the kind's usual class name).
  void SetGraphic(TfrxGraphicKind Kind, std::string Data);
  // Empties the picture.
  void Clear();
  // Writes the graphic's file form (nothing without a graphic).
  void SaveGraphicToStream(TStream& Stream) const;
  // Loads a file, the kind chosen by the extension (bmp, dib, jpg, jpeg, jpe, jfif, png, ico,
  // wmf, emf); an unknown extension raises EInvalidGraphic-like Exception "Unknown picture file
  // extension (.x)".
  void LoadFromFile(const UnicodeString& FileName);

  // The kind whose file form starts at the stream's position (rules of the picture cache: bitmap,
  // JPEG, PNG, placeable metafile, enhanced metafile, icon); gkNone for none. The position is
  // left unchanged.
  static TfrxGraphicKind DetectKind(TStream& Stream);
  // The kind stored under a graphic class name; gkNone for a name that is not registered.
  static TfrxGraphicKind KindOfClassName(UnicodeStringView Name);
  static UnicodeString ClassNameOfKind(TfrxGraphicKind Kind);

  // Called after every change of the graphic.
  std::function<void(TfrxPicture*)> OnChange;

 private:
  void ReadData(TStream& Stream);
  void WriteData(TStream& Stream) const;
  void Changed();
  void MeasureSize();

  TfrxGraphicKind FKind = gkNone;
  UnicodeString FClassName;
  std::string FData;
  int32_t FWidth = 0;
  int32_t FHeight = 0;
};

}  // namespace vemora
