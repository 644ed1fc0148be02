/*
 * Loads, draws and saves pictures, keeping the bytes each graphic was read from beside its decoded
 * pixels. Saving a raster graphic compares its current pixels with a snapshot taken at load: equal
 * pixels write the kept bytes, changed ones are encoded again. A bitmap's live pixels are in its
 * canvas, so its Raster() copies them into the shared raster before that comparison. Metafiles
 * hold either file bytes or a recording, and setting one discards the other. TPicture picks the
 * graphic class by signature, extension or stored class name, loads it completely, and only then
 * replaces the graphic it held.
 */
#include "platform/graphics/Graphic.h"

#include <algorithm>

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>

#include <cstring>

#include "platform/graphics/GraphicsPrivate_p.h"
#include "platform/graphics/MetafilePlayer.h"
#include "platform/graphics/Recording.h"

namespace vemora {

namespace {

std::string ReadRest(TStream& stream) { return stream.ReadAll(); }

// The decoder's own complaint goes into error (when given and decoding fails).
QImage Decode(const std::string& bytes, const char* format, std::string* error = nullptr) {
  // fromRawData does not copy, so bytes must outlive the read; the decoded image no longer depends
  // on it.
  QByteArray data = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, format);
  QImage img = reader.read();
  if (img.isNull() && error) *error = reader.errorString().toStdString();
  return img;
}

std::string Encode(const QImage& img, const char* format) {
  QByteArray out;
  QBuffer buf(&out);
  buf.open(QIODevice::WriteOnly);
  img.save(&buf, format);
  return std::string(out.constData(), static_cast<size_t>(out.size()));
}

// Little-endian read that gives 0 when fewer than four bytes remain. The top byte is widened to
// unsigned before its shift, since a value of 0x80 or more would not fit a signed int.
uint32_t Le32(const std::string& b, size_t off) {
  if (off + 4 > b.size()) return 0;
  return uint8_t(b[off]) | (uint8_t(b[off + 1]) << 8) | (uint8_t(b[off + 2]) << 16) | (uint32_t(uint8_t(b[off + 3])) << 24);
}
int32_t Le32s(const std::string& b, size_t off) { return static_cast<int32_t>(Le32(b, off)); }
// The result is signed, as metafile coordinates need: bytes FF FF give -1. Out of range gives 0.
int16_t Le16s(const std::string& b, size_t off) {
  if (off + 2 > b.size()) return 0;
  return static_cast<int16_t>(uint8_t(b[off]) | (uint8_t(b[off + 1]) << 8));
}

// Takes the text after the last dot and lowers ASCII letters only: "Logo.v2.PNG" gives "png". A
// name without a dot gives an empty extension, which TPicture::LoadFromFile rejects.
UnicodeString LowerExt(const UnicodeString& fileName) {
  size_t dot = fileName.rfind(u'.');
  if (dot == UnicodeString::npos) return u"";
  UnicodeString e = fileName.substr(dot + 1);
  for (auto& c : e)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
  return e;
}

}  // namespace

// ---- TGraphic ----

TGraphic::~TGraphic() = default;

void TGraphic::LoadFromFile(const UnicodeString& fileName) {
  TFileStream f(fileName, fmOpenRead);
  LoadFromStream(f);
}

void TGraphic::SaveToFile(const UnicodeString& fileName) const {
  TFileStream f(fileName, fmCreate);
  SaveToStream(f);
}

// ---- raster graphics ----

TRasterGraphic::TRasterGraphic() : FRaster(std::make_unique<TRasterImpl>()) {}
TRasterGraphic::~TRasterGraphic() = default;

int32_t TRasterGraphic::Width() const { return FRaster->Image.width(); }
int32_t TRasterGraphic::Height() const { return FRaster->Image.height(); }

void TRasterGraphic::LoadFromStream(TStream& stream) {
  std::string bytes = ReadRest(stream);
  std::string error;
  QImage img = Decode(bytes, Format(), &error);
  // Thrown before any field changes, so a failed load leaves the previous pixels and bytes in
  // place.
  if (img.isNull()) throw EInvalidGraphic(std::string("Invalid ") + Format() + " image: " + error);
  FRaster->Image = img;
  // Image and Loaded share one pixel buffer until one is written to; Qt then detaches it, and the
  // snapshot keeps the loaded state.
  FRaster->Loaded = img;
  FRaster->Bytes = std::move(bytes);
}

void TRasterGraphic::SaveToStream(TStream& stream) const {
  const TRasterImpl* r = Raster();
  if (r->Image.isNull()) return;
  // The comparison is by content, so pixels that were edited and put back still save the original
  // bytes. Raster() is virtual and must be called first, because for a bitmap it refreshes Image.
  if (!r->Bytes.empty() && r->Image == r->Loaded) {
    stream.WriteString(r->Bytes);
    return;
  }
  stream.WriteString(Encode(r->Image, Format()));
}

void TRasterGraphic::DrawOn(TCanvas& canvas, const TRect& r) const {
  const TRasterImpl* raster = Raster();
  // Other devices take pictures in their own DoStretchDraw (a recording keeps a copy).
  if (auto* bc = dynamic_cast<TBitmapCanvas*>(&canvas)) BlitImage(*bc, raster->Image, r, std::nullopt, false);
}

// Copies the pixels, the snapshot and the original bytes together, so a clone saves the same bytes
// as its source.
void TRasterGraphic::CopyFrom(const TRasterGraphic& other) {
  *FRaster = *other.Raster();
  FTransparent = other.FTransparent;
}

std::unique_ptr<TGraphic> TPngImage::Clone() const {
  auto g = std::make_unique<TPngImage>();
  g->CopyFrom(*this);
  return g;
}

std::unique_ptr<TGraphic> TJPEGImage::Clone() const {
  auto g = std::make_unique<TJPEGImage>();
  g->CopyFrom(*this);
  return g;
}

std::unique_ptr<TGraphic> TIcon::Clone() const {
  auto g = std::make_unique<TIcon>();
  g->CopyFrom(*this);
  return g;
}

void TIcon::LoadFromStream(TStream& stream) {
  std::string bytes = ReadRest(stream);
  QImage img = Decode(bytes, "ICO");
  if (img.isNull()) {
    // Without an icon decoder the first entry's size still sizes the picture.
    if (bytes.size() < 22 || Le16s(bytes, 2) != 1) throw EInvalidGraphic("Invalid icon");
    // The 6-byte header is followed by a 16-byte first entry, hence the minimum of 22 bytes, with
    // width and height in the entry's first two bytes. One byte cannot hold 256, so the format
    // stores it as 0: bytes 0 and 32 give 256 by 32.
    int w = uint8_t(bytes[6]) ? uint8_t(bytes[6]) : 256, h = uint8_t(bytes[7]) ? uint8_t(bytes[7]) : 256;
    img = QImage(w, h, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
  }
  FRaster->Image = img;
  FRaster->Loaded = img;
  // The original bytes are kept even for the transparent placeholder, and since its pixels equal
  // Loaded, saving writes the real icon back.
  FRaster->Bytes = std::move(bytes);
}

// ---- TBitmap ----

TBitmap::TBitmap() : TBitmap(0, 0) {}

TBitmap::TBitmap(int32_t width, int32_t height) { FCanvas = std::make_unique<TBitmapCanvas>(width, height); }

TBitmap::~TBitmap() = default;

std::unique_ptr<TGraphic> TBitmap::Clone() const {
  auto b = std::make_unique<TBitmap>();
  b->Assign(*this);
  return b;
}

void TBitmap::Assign(const TGraphic& source) {
  if (auto* sb = dynamic_cast<const TBitmap*>(&source)) {
    *FRaster = *sb->Raster();
    // Two bitmaps must not share drawing state, so the pixels are deep-copied into this bitmap's
    // own canvas.
    FCanvas->Impl().Image = sb->FCanvas->Impl().Image.copy();
    FPixelFormat = sb->FPixelFormat;
    FTransparentColor = sb->FTransparentColor;
    FTransparent = sb->FTransparent;
    return;
  }
  // Any other graphic is drawn onto a white bitmap of its size.
  SetSize(source.Width(), source.Height());
  // SetSize returns at once when the size already matches, leaving the old drawing in place, so
  // the fill is what clears it.
  FCanvas->Impl().Image.fill(Qt::white);
  source.DrawOn(*FCanvas, TRect{0, 0, source.Width(), source.Height()});
  // The kept bytes described the earlier content; without them saving encodes the new pixels.
  FRaster->Bytes.clear();
}

int32_t TBitmap::Width() const {
  const QImage& image = FCanvas->Impl().Image;
  return image.isNull() ? FEmptyWidth : image.width();
}
int32_t TBitmap::Height() const {
  const QImage& image = FCanvas->Impl().Image;
  return image.isNull() ? FEmptyHeight : image.height();
}

// The sides are remembered before resizing because an image with a zero side is null and has no
// size of its own. On an empty bitmap SetWidth(20) stores 20 and 0; SetHeight(10) then gets 20
// back from Width() and asks for 20 by 10.
void TBitmap::SetSize(int32_t w, int32_t h) {
  if (w == Width() && h == Height()) return;
  FEmptyWidth = std::max(0, w);
  FEmptyHeight = std::max(0, h);
  FCanvas->Resize(w, h);
}

TBitmapCanvas& TBitmap::Canvas() { return *FCanvas; }

// Refreshes the shared raster from the canvas on each call, although the method is const. Callers
// that need current pixels must call it again after drawing.
const TRasterImpl* TBitmap::Raster() const {
  FRaster->Image = FCanvas->Impl().Image;
  return FRaster.get();
}

TColor TBitmap::TransparentColor() {
  if (FTransparentColor != clDefault) return FTransparentColor;
  if (Width() == 0 || Height() == 0) return clNone;
  return FCanvas->Pixel(0, Height() - 1);
}

void TBitmap::LoadFromStream(TStream& stream) {
  std::string bytes = ReadRest(stream);
  std::string error;
  QImage img = Decode(bytes, "BMP", &error);
  if (img.isNull()) throw EInvalidGraphic("Bitmap image is not valid: " + error);
  // The format follows the decoded image: up to 8 bits the depth decides, above that only the
  // presence of an alpha channel, so a deeper image without alpha becomes pf24bit.
  FPixelFormat = img.depth() == 1 ? pf1bit : img.depth() <= 4 ? pf4bit : img.depth() <= 8 ? pf8bit : img.hasAlphaChannel() ? pf32bit : pf24bit;
  QImage rgb = img.convertToFormat(QImage::Format_RGB32);
  FCanvas->Impl().Image = rgb;
  FRaster->Image = rgb;
  // Loaded must be the converted image, not the decoded one. QImage treats images of different
  // formats as unequal, so a snapshot in the file's own format would make an untouched bitmap be
  // encoded again on saving.
  FRaster->Loaded = rgb;
  FRaster->Bytes = std::move(bytes);
}

void TBitmap::SaveToStream(TStream& stream) const { TRasterGraphic::SaveToStream(stream); }

void TBitmap::DrawOn(TCanvas& canvas, const TRect& r) const {
  auto* bc = dynamic_cast<TBitmapCanvas*>(&canvas);
  if (!bc) return;
  std::optional<QRgb> key;
  // The key is looked up at each draw, so with no colour set it follows whatever the lower-left
  // pixel is now.
  if (FTransparent) key = ToQRgb(const_cast<TBitmap*>(this)->TransparentColor());
  BlitImage(*bc, FCanvas->Impl().Image, r, key, false);
}

// ---- TMetafile ----

TMetafile::TMetafile() = default;
TMetafile::~TMetafile() = default;

std::unique_ptr<TGraphic> TMetafile::Clone() const {
  auto m = std::make_unique<TMetafile>();
  m->FBytes = FBytes;
  // The recording is copied, not shared, so each metafile owns its own.
  if (FRecording) m->FRecording = std::make_unique<TRecording>(*FRecording);
  m->FWidth = FWidth;
  m->FHeight = FHeight;
  m->FEnhanced = FEnhanced;
  m->FTransparent = FTransparent;
  return m;
}

// Replaces any file bytes and takes the size from the recording. Passing null drops both contents
// but leaves the size as it was.
void TMetafile::SetRecording(std::unique_ptr<TRecording> recording) {
  FRecording = std::move(recording);
  FBytes.clear();
  if (FRecording) {
    FWidth = FRecording->Extent().cx;
    FHeight = FRecording->Extent().cy;
  }
}

void TMetafile::LoadFromStream(TStream& stream) {
  std::string b = ReadRest(stream);
  if (b.size() >= 22 && Le32(b, 0) == 0x9AC6CDD7u) {
    // Placeable Windows metafile: bounding box in units of "inch" units per inch.
    int32_t l = Le16s(b, 6), t = Le16s(b, 8), r = Le16s(b, 10), bt = Le16s(b, 12);
    // The units per inch are unsigned in the file, so the cast undoes the sign of Le16s: 40000
    // would otherwise read as negative. Zero is replaced because it divides below. A box 2880 wide
    // at 1440 per inch gives 2880 * 96 / 1440 = 192 pixels.
    int32_t inch = static_cast<uint16_t>(Le16s(b, 14));
    if (inch == 0) inch = 1440;
    FWidth = MulDiv(std::abs(r - l), 96, inch);
    FHeight = MulDiv(std::abs(bt - t), 96, inch);
    FEnhanced = false;
  } else if (b.size() >= 88 && Le32(b, 0) == 1 && Le32(b, 40) == 0x464D4520u) {
    // Enhanced metafile: the frame rectangle in 0.01 mm.
    int32_t l = Le32s(b, 24), t = Le32s(b, 28), r = Le32s(b, 32), bt = Le32s(b, 36);
    // An inch is 2540 hundredths of a millimetre, so a frame 5080 wide gives 192 pixels at 96 per
    // inch. Subtracting as doubles avoids integer overflow for extreme coordinates.
    FWidth = static_cast<int32_t>(std::lround((double(r) - l) * 96.0 / 2540.0));
    FHeight = static_cast<int32_t>(std::lround((double(bt) - t) * 96.0 / 2540.0));
    FEnhanced = true;
  } else {
    throw EInvalidGraphic("Metafile is not valid");
  }
  // Reached only after a header was recognised, so rejected data leaves the earlier bytes or
  // recording intact.
  FBytes = std::move(b);
  FRecording.reset();
}

void TMetafile::SaveToStream(TStream& stream) const {
  if (!FBytes.empty()) stream.WriteString(FBytes);
}

void TMetafile::DrawOn(TCanvas& canvas, const TRect& r) const {
  if (!FRecording) {
    // Foreign metafile bytes are played record by record onto whatever canvas draws them.
    if (!FBytes.empty()) PlayMetafile(canvas, r, FBytes);
    return;
  }
  // Both sizes are divisors for the replay scale: a recording 200 wide drawn into a rectangle 100
  // wide is replayed at 0.5.
  if (FWidth == 0 || FHeight == 0) return;
  FRecording->Replay(canvas, double(r.Width()) / FWidth, double(r.Height()) / FHeight, r.Left, r.Top);
}

// ---- format detection and the picture ----

std::unique_ptr<TGraphic> NewGraphicForStream(TStream& stream) {
  int64_t p = stream.Position();
  int64_t n = stream.Size() - p;
  // Reads at most 108 bytes, the most that the tests below need. Each test checks n before
  // touching head, because a shorter stream gives a shorter buffer.
  std::string head(static_cast<size_t>(std::min<int64_t>(std::max<int64_t>(n, 0), 108)), '\0');
  if (!head.empty()) stream.ReadBuffer(head.data(), static_cast<int64_t>(head.size()));
  stream.SetPosition(p);
  static const char kPng[] = "\x89PNG\r\n\x1a\n";
  if (n >= 14 && head[0] == 'B' && head[1] == 'M') return std::make_unique<TBitmap>();
  if (n >= 2 && uint8_t(head[0]) == 0xFF && uint8_t(head[1]) == 0xD8) return std::make_unique<TJPEGImage>();
  if (n >= 8 && std::memcmp(head.data(), kPng, 8) == 0) return std::make_unique<TPngImage>();
  if (n >= 22 && Le32(head, 0) == 0x9AC6CDD7u) return std::make_unique<TMetafile>();
  if (n >= 108 && Le32(head, 40) == 0x464D4520u) return std::make_unique<TMetafile>();
  // The icon test is the weakest and must stay last. An enhanced metafile starts with 01 00 00 00,
  // whose second word is 0, so it would pass as an icon if it were not caught above.
  if (n >= 6 && (Le16s(head, 2) == 0 || Le16s(head, 2) == 1)) return std::make_unique<TIcon>();
  return nullptr;
}

TPicture::TPicture() = default;
TPicture::~TPicture() = default;

void TPicture::SetGraphic(const TGraphic* graphic) {
  // The clone is made before the old graphic is released, so passing this picture's own Graphic()
  // works.
  FGraphic = graphic ? graphic->Clone() : nullptr;
  Changed();
}

// Takes ownership; null empties the picture. The new graphic is in place before OnChange runs, so
// a handler sees the new content.
void TPicture::TakeGraphic(std::unique_ptr<TGraphic> graphic) {
  FGraphic = std::move(graphic);
  Changed();
}

void TPicture::LoadFromStream(TStream& stream) {
  auto g = NewGraphicForStream(stream);
  if (!g) throw EInvalidGraphic("Unknown picture format");
  // Loading happens outside the picture: if it throws, the old graphic stays and OnChange is not
  // called.
  g->LoadFromStream(stream);
  TakeGraphic(std::move(g));
}

void TPicture::SaveToStream(TStream& stream) const {
  if (FGraphic) FGraphic->SaveToStream(stream);
}

void TPicture::LoadFromFile(const UnicodeString& fileName) {
  UnicodeString ext = LowerExt(fileName);
  std::unique_ptr<TGraphic> g;
  if (ext == u"bmp") g = std::make_unique<TBitmap>();
  else if (ext == u"png") g = std::make_unique<TPngImage>();
  else if (ext == u"jpg" || ext == u"jpeg" || ext == u"jpe") g = std::make_unique<TJPEGImage>();
  else if (ext == u"ico") g = std::make_unique<TIcon>();
  else if (ext == u"emf" || ext == u"wmf") g = std::make_unique<TMetafile>();
  else throw EInvalidGraphic("Unknown picture file extension (." + UnicodeToUtf8(ext) + ")");
  // The extension alone chose the class, so a PNG file named .bmp goes to the bitmap decoder.
  g->LoadFromFile(fileName);
  TakeGraphic(std::move(g));
}

void TPicture::SaveToFile(const UnicodeString& fileName) const {
  if (FGraphic) FGraphic->SaveToFile(fileName);
}

// Reads what WriteData wrote. A stream with no byte left means an empty picture, matching the
// nothing that is written for one. The name is stored as one length byte and its characters, so
// "TBitmap" begins with 7; some PNG names that WriteData does not write are accepted too.
void TPicture::ReadData(TStream& stream) {
  uint8_t len = 0;
  if (stream.Read(&len, 1) != 1) {
    TakeGraphic(nullptr);
    return;
  }
  std::string name(len, '\0');
  if (len) stream.ReadBuffer(name.data(), len);
  std::unique_ptr<TGraphic> g;
  bool sized = false;
  if (name == "TBitmap") { g = std::make_unique<TBitmap>(); sized = true; }
  else if (name == "TJPEGImage") { g = std::make_unique<TJPEGImage>(); sized = true; }
  else if (name == "TPngImage" || name == "TPNGObject" || name == "TPNGGraphic") g = std::make_unique<TPngImage>();
  else if (name == "TIcon") g = std::make_unique<TIcon>();
  else if (name == "TMetafile") g = std::make_unique<TMetafile>();
  else throw EInvalidGraphic("Unknown picture format " + name);
  // Graphics read to the end of their stream, so a sized one is first cut out into a stream of its
  // own, and whatever follows it stays unread. A count of zero or less leaves a new, empty
  // graphic. The other classes take all the remaining data.
  if (sized) {
    int32_t size = 0;
    stream.ReadBuffer(&size, 4);
    TMemoryStream part;
    if (size > 0) {
      std::string bytes(static_cast<size_t>(size), '\0');
      stream.ReadBuffer(bytes.data(), size);
      part.WriteString(bytes);
      // Writing left the position at the end, and loading starts from the current position.
      part.SetPosition(0);
      g->LoadFromStream(part);
    }
  } else {
    g->LoadFromStream(stream);
  }
  TakeGraphic(std::move(g));
}

void TPicture::WriteData(TStream& stream) const {
  if (!FGraphic) return;
  std::string name = FGraphic->ClassName();
  stream.WriteByte(static_cast<uint8_t>(name.size()));
  stream.WriteString(name);
  // The byte count precedes the data, so these graphics are saved to memory first to learn their
  // size. This choice of classes must match the sized ones in ReadData, or the count would be read
  // as picture data.
  if (dynamic_cast<const TBitmap*>(FGraphic.get()) || dynamic_cast<const TJPEGImage*>(FGraphic.get())) {
    TMemoryStream part;
    FGraphic->SaveToStream(part);
    int32_t size = static_cast<int32_t>(part.Size());
    stream.WriteBuffer(&size, 4);
    part.SetPosition(0);
    stream.WriteString(part.ReadAll());
  } else {
    FGraphic->SaveToStream(stream);
  }
}

}  // namespace vemora
