/*
 * Keeps one graphic as the bytes of its own file and works out its pixel size by reading header
 * fields, without decoding the image. Bytes arrive from a template stream, a file, a caller or
 * another picture; all but the last, which copies the size along, pass through MeasureSize. Kind,
 * class name, bytes and size change together, and Changed is called after them so that a listener
 * sees a consistent picture.
 */
#include "report/frxPicture.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/components/Filer.h"
#include "platform/components/Font.h"
#include "platform/rtl/SysUtils.h"

namespace vemora {

namespace {

// Reads past the end give 0 instead of failing, so header code can probe fixed offsets in
// truncated data without checking the length first.
uint16_t Le16(const std::string& d, size_t at) {
  return at + 2 <= d.size() ? static_cast<uint16_t>(static_cast<uint8_t>(d[at]) | static_cast<uint8_t>(d[at + 1]) << 8)
                            : 0;
}
uint32_t Le32(const std::string& d, size_t at) {
  return at + 4 <= d.size() ? static_cast<uint32_t>(Le16(d, at)) | static_cast<uint32_t>(Le16(d, at + 2)) << 16 : 0;
}
uint32_t Be16(const std::string& d, size_t at) {
  return at + 2 <= d.size() ? static_cast<uint32_t>(static_cast<uint8_t>(d[at])) << 8 | static_cast<uint8_t>(d[at + 1])
                            : 0;
}
uint32_t Be32(const std::string& d, size_t at) { return Be16(d, at) << 16 | Be16(d, at + 2); }

// v hundredths of a millimetre at 96 dpi, halves away from zero as MulDiv rounds. |v| < 2^33
// keeps every step inside 64 bits and the result inside 32.
int32_t HundredthsMmToPixels(int64_t v) {
  const int64_t p = v * 96;
  int64_t q = p / 2540;
  // Division truncates towards zero and the remainder takes the sign of p, hence the absolute
  // value and the signed step. For v = 21000, p is 2016000, q is 793 and the remainder 1780; twice
  // that reaches 2540, so the result is 794.
  if (2 * std::llabs(p % 2540) >= 2540) q += p < 0 ? -1 : 1;
  return static_cast<int32_t>(q);
}

constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
constexpr uint32_t kPlaceableKey = 0x9AC6CDD7u;
constexpr uint32_t kEmfSignature = 0x464D4520u;  // " EMF"

// Natural pixel size of the JPEG frame: the first start-of-frame marker's lines and samples.
void JpegSize(const std::string& d, int32_t& w, int32_t& h) {
  // Starts behind the two-byte start-of-image marker.
  size_t i = 2;
  while (i + 4 <= d.size()) {
    if (static_cast<uint8_t>(d[i]) != 0xFF) {
      ++i;
      continue;
    }
    uint8_t m = static_cast<uint8_t>(d[i + 1]);
    // Repeated FF bytes are padding before a marker, so only one is skipped and the next is tried
    // as the marker's start.
    if (m == 0xFF) {
      ++i;
      continue;
    }
    // These markers stand alone; reading a length after them would misread the data that follows.
    if (m == 0xD8 || m == 0x01 || (m >= 0xD0 && m <= 0xD7)) {
      i += 2;
      continue;
    }
    uint32_t len = Be16(d, i + 2);
    // C4, C8 and CC lie in the start-of-frame range but do not begin a frame. In a real frame the
    // marker, the length and one precision byte precede the height at offset 5 and the width at 7.
    if (m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC) {
      h = static_cast<int32_t>(Be16(d, i + 5));
      w = static_cast<int32_t>(Be16(d, i + 7));
      return;
    }
    // A segment length includes its own two bytes, so a smaller one is malformed and the search
    // ends with the size left as the caller set it.
    if (len < 2) return;
    i += 2 + len;
  }
}

}  // namespace

const TClassInfo& TfrxPicture::StaticClassInfo() {
  static const TClassInfo* info = TClassBuilder<TfrxPicture>("TPicture", &TPersistent::StaticClassInfo()).Build();
  return *info;
}

// A null source empties the picture, and a source of another class is left to the base class. The
// measured size is copied, as the bytes are the same.
void TfrxPicture::Assign(const TPersistent* Source) {
  if (!Source) {
    Clear();
    return;
  }
  auto* s = dynamic_cast<const TfrxPicture*>(Source);
  if (!s) {
    TPersistent::Assign(Source);
    return;
  }
  FKind = s->FKind;
  FClassName = s->FClassName;
  FData = s->FData;
  FWidth = s->FWidth;
  FHeight = s->FHeight;
  Changed();
}

// Matching is exact. Two names lead to gkPNG but ClassNameOfKind returns just one, so a name read
// from a stream must be kept rather than rebuilt from the kind.
TfrxGraphicKind TfrxPicture::KindOfClassName(UnicodeStringView Name) {
  if (Name == u"TBitmap") return gkBitmap;
  if (Name == u"TJPEGImage") return gkJPEG;
  if (Name == u"TPngImage" || Name == u"TPNGObject") return gkPNG;
  if (Name == u"TMetafile") return gkMetafile;
  if (Name == u"TIcon") return gkIcon;
  return gkNone;
}

UnicodeString TfrxPicture::ClassNameOfKind(TfrxGraphicKind Kind) {
  switch (Kind) {
    case gkBitmap: return u"TBitmap";
    case gkJPEG: return u"TJPEGImage";
    case gkPNG: return u"TPngImage";
    case gkMetafile: return u"TMetafile";
    case gkIcon: return u"TIcon";
    default: return UnicodeString();
  }
}

bool TfrxPicture::Enhanced() const { return FKind == gkMetafile && Le32(FData, 0) != kPlaceableKey; }

// With gkNone the bytes are dropped, so a picture without a graphic holds no data. Measuring comes
// before the notification, or a listener would see the old size.
void TfrxPicture::SetGraphic(TfrxGraphicKind Kind, std::string Data) {
  FKind = Kind;
  FClassName = ClassNameOfKind(Kind);
  FData = Kind == gkNone ? std::string() : std::move(Data);
  MeasureSize();
  Changed();
}

void TfrxPicture::Clear() {
  FKind = gkNone;
  FClassName.clear();
  FData.clear();
  FWidth = FHeight = 0;
  Changed();
}

void TfrxPicture::Changed() {
  if (OnChange) OnChange(this);
}

void TfrxPicture::MeasureSize() {
  // Reset first, so an unknown kind or a header too short to read does not keep the previous
  // graphic's size.
  FWidth = FHeight = 0;
  const std::string& d = FData;
  switch (FKind) {
    case gkBitmap:
      // The info header follows the 14-byte file header and begins with its own size, which tells
      // the two layouts apart.
      if (Le32(d, 14) == 12) {  // core header: 16-bit sizes
        FWidth = Le16(d, 18);
        FHeight = Le16(d, 20);
      } else {
        FWidth = static_cast<int32_t>(Le32(d, 18));
        // Negative heights mark top-down rows; the most negative one has no positive twin.
        FHeight = static_cast<int32_t>(std::min<int64_t>(std::llabs(static_cast<int32_t>(Le32(d, 22))), INT32_MAX));
      }
      break;
    case gkPNG:
      // The signature, chunk length and chunk type take 16 bytes before the big-endian width.
      FWidth = static_cast<int32_t>(Be32(d, 16));
      FHeight = static_cast<int32_t>(Be32(d, 20));
      break;
    case gkJPEG:
      JpegSize(d, FWidth, FHeight);
      break;
    case gkIcon:
      if (d.size() >= 8) {
        // Only the first directory entry is measured. One byte cannot hold 256, so the format
        // writes 0 for it.
        FWidth = static_cast<uint8_t>(d[6]) ? static_cast<uint8_t>(d[6]) : 256;
        FHeight = static_cast<uint8_t>(d[7]) ? static_cast<uint8_t>(d[7]) : 256;
      }
      break;
    case gkMetafile:
      if (Le32(d, 0) == kPlaceableKey) {
        // Bounding box in metafile units, Inch units per inch.
        int32_t inch = Le16(d, 14);
        int32_t w = static_cast<int16_t>(Le16(d, 10)) - static_cast<int16_t>(Le16(d, 6));
        int32_t h = static_cast<int16_t>(Le16(d, 12)) - static_cast<int16_t>(Le16(d, 8));
        // Without a positive unit count there is no scale, and the size stays 0. A box 2000 units
        // wide at 1000 per inch gives 5080 hundredths of a millimetre, then 192 pixels.
        if (inch > 0) {
          FWidth = MulDiv(MulDiv(w, 2540, inch), 96, 2540);
          FHeight = MulDiv(MulDiv(h, 2540, inch), 96, 2540);
        }
      } else {
        // The frame rectangle in hundredths of a millimetre.
        // The edges are any 32-bit values, so their distance is taken in 64 bits.
        int64_t w = int64_t{static_cast<int32_t>(Le32(d, 32))} - static_cast<int32_t>(Le32(d, 24));
        int64_t h = int64_t{static_cast<int32_t>(Le32(d, 36))} - static_cast<int32_t>(Le32(d, 28));
        // A difference of two 32-bit edges stays below 2^32 in magnitude, within the range the
        // conversion needs.
        FWidth = HundredthsMmToPixels(w);
        FHeight = HundredthsMmToPixels(h);
      }
      break;
    default:
      break;
  }
}

// ---- the binary "Data" property --------------------------------------------------------------

void TfrxPicture::DefineProperties(TFiler& Filer) {
  // The last argument limits writing to pictures that hold a graphic.
  Filer.DefineBinaryProperty(
      u"Data", [this](TStream& s) { ReadData(s); }, [this](TStream& s) { WriteData(s); }, HasGraphic());
}

void TfrxPicture::ReadData(TStream& Stream) {
  uint8_t n = 0;
  Stream.ReadBuffer(&n, 1);
  std::string name(n, '\0');
  Stream.ReadBuffer(name.data(), n);
  UnicodeString className = Utf8ToUnicode(name);
  TfrxGraphicKind kind = KindOfClassName(className);
  // An unregistered class name empties the picture without an error, and the remaining bytes are
  // not read.
  if (kind == gkNone) {
    Clear();
    return;
  }
  std::string rest = Stream.ReadAll();
  std::string data;
  if (kind == gkBitmap || kind == gkJPEG || kind == gkMetafile) {
    uint32_t len = Le32(rest, 0);
    // Must precede the subtraction below, which would wrap around for fewer than four bytes.
    if (rest.size() < 4) throw EReadError("Stream read error");
    // The metafile length counts its own four bytes: 100 bytes of data are stored as 104 and come
    // back as 100.
    if (kind == gkMetafile) len = len >= 4 ? len - 4 : 0;
    if (len > rest.size() - 4) throw EReadError("Stream read error");
    data = rest.substr(4, len);
  } else {
    data = std::move(rest);
  }
  // Members are touched only once the checks have passed, so a read error leaves the old picture
  // intact. The name is stored as read, not normalised.
  FKind = kind;
  FClassName = className;
  FData = std::move(data);
  MeasureSize();
  Changed();
}

void TfrxPicture::WriteData(TStream& Stream) const {
  std::string name = UnicodeToUtf8(FClassName);
  uint8_t n = static_cast<uint8_t>(name.size());
  Stream.WriteBuffer(&n, 1);
  Stream.WriteString(name);
  // Must mirror the cases in ReadData; PNG and icon data has no length and runs to the end of the
  // stream.
  if (FKind == gkBitmap || FKind == gkJPEG || FKind == gkMetafile) {
    uint32_t len = static_cast<uint32_t>(FData.size()) + (FKind == gkMetafile ? 4 : 0);
    Stream.WriteBuffer(&len, 4);
  }
  Stream.WriteString(FData);
}

void TfrxPicture::SaveGraphicToStream(TStream& Stream) const { Stream.WriteString(FData); }

// ---- format detection and files --------------------------------------------------------------

TfrxGraphicKind TfrxPicture::DetectKind(TStream& Stream) {
  const int64_t p = Stream.Position();
  const int64_t n = Stream.Size() - p;
  if (n <= 0) return gkNone;
  std::string head(static_cast<size_t>(n < 108 ? n : 108), '\0');
  Stream.ReadBuffer(head.data(), static_cast<int64_t>(head.size()));
  Stream.SetPosition(p);
  auto byte = [&](size_t i) { return static_cast<uint8_t>(head[i]); };
  if (n >= 14 && head[0] == 'B' && head[1] == 'M') return gkBitmap;
  if (n >= 2 && byte(0) == 0xFF && byte(1) == 0xD8) return gkJPEG;
  if (n >= 8 && std::memcmp(head.data(), kPngSignature, 8) == 0) return gkPNG;
  if (n >= 22 && Le32(head, 0) == kPlaceableKey) return gkMetafile;
  // Has to come before the icon test: an enhanced metafile starts with record type 1 as a 32-bit
  // value, whose upper half is 0 and would pass for an icon.
  if (n >= 108 && Le32(head, 40) == kEmfSignature) return gkMetafile;
  if (n >= 6 && (Le16(head, 2) == 0 || Le16(head, 2) == 1)) return gkIcon;
  return gkNone;
}

void TfrxPicture::LoadFromFile(const UnicodeString& FileName) {
  UnicodeString ext = LowerCase(ExtractFileExt(FileName));
  TfrxGraphicKind kind = gkNone;
  if (ext == u".bmp" || ext == u".dib") kind = gkBitmap;
  else if (ext == u".jpg" || ext == u".jpeg" || ext == u".jpe" || ext == u".jfif") kind = gkJPEG;
  else if (ext == u".png") kind = gkPNG;
  else if (ext == u".ico") kind = gkIcon;
  else if (ext == u".wmf" || ext == u".emf") kind = gkMetafile;
  // Thrown before the file is opened, so the current graphic survives. The extension alone decides
  // the kind; the contents are not compared with it.
  if (kind == gkNone) throw Exception(u"Unknown picture file extension (" + ext + u")");
  SetGraphic(kind, ReadFileBytes(FileName));
}

}  // namespace vemora
