/*
 * Turns colours, text, lists and pictures into the forms that office documents store, and gets the
 * bytes to a stream. Text arrives as UTF-16 and passes through one encoder, which writes straight
 * into memory that its callers have sized for the worst case beforehand. TfrxUtf8Writer gathers
 * markup in a fixed buffer, while TfrxWriter sends a call's text on at once and leaves the
 * gathering to a buffered file stream below it. Both buffers are written out by an explicit Flush,
 * on reaching their limit, or at destruction, where a write error is swallowed. The string list
 * pairs its lines with a hash index, and the two have to change together.
 */
#include "export/common/frxOfficeOpen.h"

#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <cstring>

#include "platform/graphics/Colors.h"
#include "platform/graphics/Graphic.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/SysUtils.h"
#include "report/Resources.h"

namespace vemora {

int32_t frxColorToRGB(int32_t Color) {
  // The sign is tested before the cast, since a negative value has to be resolved to a real colour
  // first. Red and blue then trade places: 0x00112233 becomes 0x00332211. The top byte is dropped.
  const uint32_t value = static_cast<uint32_t>(Color < 0 ? ColorToRGB(Color) : Color);
  const uint32_t red = value & 0xFF, green = (value >> 8) & 0xFF, blue = (value >> 16) & 0xFF;
  return static_cast<int32_t>((red << 16) | (green << 8) | blue);
}

int32_t frxColorDistance(int32_t Color1, int32_t Color2) {
  // XOR compares bit patterns, not magnitudes, so neighbouring shades can score high: 0x7F against
  // 0x80 gives 0xFF, a distance of 255, while 0x80 against 0x81 gives 1.
  const uint32_t x = static_cast<uint32_t>(Color1) ^ static_cast<uint32_t>(Color2);
  return static_cast<int32_t>((x & 0xFF) + ((x >> 8) & 0xFF) + ((x >> 16) & 0xFF) + (x >> 24));
}

UnicodeString frxEscapeXML(const UnicodeString& S) {
  UnicodeString r;
  r.reserve(S.size());
  // One pass gives the same text as the four replace-all passes ("&" first), since no entity
  // is scanned again.
  for (char16_t c : S) {
    switch (c) {
      case u'&': r += u"&amp;"; break;
      case u'"': r += u"&quot;"; break;
      case u'<': r += u"&lt;"; break;
      case u'>': r += u"&gt;"; break;
      default: r += c;
    }
  }
  return r;
}

void frxCreateFolders(const UnicodeString& Folder, const std::vector<UnicodeString>& Names) {
  for (const UnicodeString& name : Names) {
    const UnicodeString path = Folder + u"/" + name;
    // mkdir makes a single level, so a parent has to stand before its children in Names: "xl"
    // before "xl/worksheets". Folders made before a failure stay on disk. Mode 0700 gives access
    // to the owner alone.
    if (::mkdir(UnicodeToUtf8(path).c_str(), 0700) != 0)
      throw EInOutError(u"Cannot create folder \"" + path + u"\". " + Utf8ToUnicode(std::strerror(errno)));
  }
}

void frxCreateFolders(const UnicodeString& Folder, std::initializer_list<UnicodeString> Names) {
  frxCreateFolders(Folder, std::vector<UnicodeString>(Names));
}

namespace {

// Writes the UTF-8 bytes of S at p (room for three bytes per unit is there) and returns the end.
// Escape: "&", '"', "<", ">" as entities (room for six bytes per unit).
template <bool Escape>
char* EncodeUtf8(char* p, std::u16string_view S) {
  const size_t n = S.size();
  for (size_t i = 0; i < n; ++i) {
    char32_t cp = S[i];
    if (cp < 0x80) {
      if constexpr (Escape) {
        switch (cp) {
          // The continue belongs to the outer loop: it skips the plain byte store below, which
          // would otherwise add the raw character after its entity.
          case u'&': std::memcpy(p, "&amp;", 5); p += 5; continue;
          case u'"': std::memcpy(p, "&quot;", 6); p += 6; continue;
          case u'<': std::memcpy(p, "&lt;", 4); p += 4; continue;
          case u'>': std::memcpy(p, "&gt;", 4); p += 4; continue;
          default: break;
        }
      }
      *p++ = static_cast<char>(cp);
      continue;
    }
    // The bound on i + 1 comes before the look at the next unit, so a high half at the end of the
    // text is not read past. D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < n && S[i + 1] >= 0xDC00 && S[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (S[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      // The replacement character takes three bytes, so a stray half still fits the room reckoned
      // for one unit.
      cp = 0xFFFD;
    }
    if (cp < 0x800) {
      *p++ = static_cast<char>(0xC0 | (cp >> 6));
      *p++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      *p++ = static_cast<char>(0xE0 | (cp >> 12));
      *p++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      *p++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      // Two units give four bytes: within the room of the pair.
      *p++ = static_cast<char>(0xF0 | (cp >> 18));
      *p++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      *p++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      *p++ = static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return p;
}

// Grows Out to the worst case, encodes in place and cuts it back to the end that was reached.
// Escaping "a<" adds 12 bytes of room and keeps 5. What Out held before stays in front.
template <bool Escape>
void AppendUtf8(std::string& Out, std::u16string_view S) {
  const size_t at = Out.size();
  Out.resize(at + S.size() * (Escape ? 6 : 3));
  char* end = EncodeUtf8<Escape>(Out.data() + at, S);
  Out.resize(static_cast<size_t>(end - Out.data()));
}

}  // namespace

void frxAppendUtf8(std::string& Out, std::u16string_view S) { AppendUtf8<false>(Out, S); }

void frxAppendEscapedUtf8(std::string& Out, std::u16string_view S) { AppendUtf8<true>(Out, S); }

void frxWriteString(TStream& Stream, const UnicodeString& S, bool UTF8) {
  if (S.empty()) return;
  if (!UTF8) {
    // Characters go through the system's current ANSI code page here, so the bytes depend on the
    // machine's setting.
    Stream.WriteString(UnicodeToAnsi(S, GetACP()));
    return;
  }
  std::string bytes;
  frxAppendUtf8(bytes, S);
  Stream.WriteString(bytes);
}

// The stream is held by reference and has to outlive the writer, whose destructor still writes to
// it.
TfrxUtf8Writer::TfrxUtf8Writer(TStream& Stream)
    : FStream(Stream), FBuffer(new char[kRoom]), FEnd(FBuffer.get()), FChunkEnd(FBuffer.get() + kChunk) {}

TfrxUtf8Writer::~TfrxUtf8Writer() {
  try {
    Flush();
  } catch (const Exception&) {
    // A destructor cannot report; writers that care call Flush first.
  }
}

bool TfrxUtf8Writer::Reserve(size_t Count) {
  // Measured against the whole buffer, not the chunk mark. After the Flush below FEnd is back at
  // the start, which is why the second test compares with kRoom alone.
  if (Count <= static_cast<size_t>(FBuffer.get() + kRoom - FEnd)) return true;
  Flush();
  return Count <= kRoom;
}

TfrxUtf8Writer& TfrxUtf8Writer::RawLong(std::string_view Bytes) {
  if (!Reserve(Bytes.size())) {
    // Reserve has already flushed the earlier bytes, so writing this oversized fragment directly
    // keeps the order of the output.
    FStream.WriteBuffer(Bytes.data(), static_cast<int64_t>(Bytes.size()));
    return *this;
  }
  std::memcpy(FEnd, Bytes.data(), Bytes.size());
  FEnd += Bytes.size();
  Spill();
  return *this;
}

TfrxUtf8Writer& TfrxUtf8Writer::Int(int64_t Value) {
  // The longest value, -9223372036854775808, takes 20 characters. The result needs no check,
  // because 24 bytes fit an emptied buffer.
  Reserve(24);
  FEnd = std::to_chars(FEnd, FEnd + 24, Value).ptr;
  Spill();
  return *this;
}

template <bool Escape>
TfrxUtf8Writer& TfrxUtf8Writer::Encoded(std::u16string_view S) {
  // A UTF-16 unit becomes at most 3 bytes, or 6 as an entity.
  if (!Reserve(S.size() * (Escape ? 6 : 3))) {
    // The worst case did not fit, but the real length may: 30000 plain letters to be escaped ask
    // for 180000 bytes, more than the 131072 there are, yet encode to 30000. RawLong decides again
    // on the true size.
    std::string bytes;
    AppendUtf8<Escape>(bytes, S);
    return RawLong(bytes);
  }
  FEnd = EncodeUtf8<Escape>(FEnd, S);
  Spill();
  return *this;
}

TfrxUtf8Writer& TfrxUtf8Writer::Text(std::u16string_view S) { return Encoded<false>(S); }

TfrxUtf8Writer& TfrxUtf8Writer::Escaped(std::u16string_view S) { return Encoded<true>(S); }

void TfrxUtf8Writer::Flush() {
  // Taken before FEnd is reset, since the length can't be worked out afterwards.
  const size_t pending = static_cast<size_t>(FEnd - FBuffer.get());
  if (pending == 0) return;
  // Emptied also when the write fails: the destructor must not offer the same bytes again.
  FEnd = FBuffer.get();
  FStream.WriteBuffer(FBuffer.get(), static_cast<int64_t>(pending));
}

// The tags go out in the ANSI code page and the lines in UTF-8. Lines are written unescaped, so
// they have to be finished markup already. An empty list still gives both tags, with a count of 0.
void frxWriteSection(TStream& Stream, const UnicodeString& Name, const TStrings& List) {
  frxWriteString(Stream, Format(u"<%s count=\"%d\">", {Variant(Name), Variant(List.Count())}), false);
  for (int i = 0; i < List.Count(); ++i) {
    frxWriteString(Stream, List.Get(i), true);
    Stream.WriteString("\r\n");
  }
  frxWriteString(Stream, Format(u"</%s>", {Variant(Name)}), false);
}

TPlainBitmap frxCanvasPixels(TBitmapCanvas& Canvas, int Width, int Height, bool KeyTransparent) {
  TPlainBitmap out = TPlainBitmap::Create(Width, Height);
  for (int y = 0; y < Height; ++y)
    for (int x = 0; x < Width; ++x) {
      const TColor c = Canvas.Pixel(x, y);
      // The match is exact: a colour that differs from the key in one bit counts as painted.
      if (KeyTransparent && c == kPictureTransparentColor) continue;
      out.SetPixel(x, y, TPlainBitmap::ColorToBGRA(static_cast<uint32_t>(c)));
    }
  return out;
}

TPlainBitmap frxRenderGraphic(const TGraphic& Graphic) {
  const int w = Graphic.Width(), h = Graphic.Height();
  TBitmap bitmap(w, h);
  TBitmapCanvas& canvas = bitmap.Canvas();
  // The ground is filled with the key colour before the graphic is drawn, so that whatever still
  // shows it afterwards can be told from painted pixels. Colour and style have to be set before
  // FillRect uses the brush.
  canvas.Brush().SetColor(kPictureTransparentColor);
  canvas.Brush().SetStyle(bsSolid);
  canvas.FillRect(TRect{0, 0, w, h});
  Graphic.DrawOn(canvas, TRect{0, 0, w, h});
  return frxCanvasPixels(canvas, w, h, true);
}

const char16_t* frxMimeOfPictureType(TfrxPictureType Type) {
  switch (Type) {
    case gpPNG: return u"image/png";
    case gpBMP: return u"image/bmp";
    case gpEMF: return u"image/x-emf";
    case gpWMF: return u"image/x-wmf";
    case gpJPG: return u"image/jpeg";
    case gpGIF: return u"image/gif";
  }
  // Reached for a value outside the cases above, so callers get a usable string and not null.
  return u"application/octet-stream";
}

TfrxBufferedFileStream::TfrxBufferedFileStream(const UnicodeString& FileName)
    : FFile(std::make_unique<TFileStream>(FileName, fmCreate)) {
  FBuffer.reserve(1 << 16);
}

TfrxBufferedFileStream::~TfrxBufferedFileStream() {
  try {
    Flush();
  } catch (const Exception&) {
    // A destructor cannot report; callers that care call Flush first.
  }
}

void TfrxBufferedFileStream::Flush() {
  if (FBuffer.empty()) return;
  // The bytes leave FBuffer before the write, so a failed write is not repeated by the destructor.
  // The swap also gives away the reserved capacity, hence the new reserve at the end.
  std::string pending;
  pending.swap(FBuffer);
  FFile->WriteBuffer(pending.data(), static_cast<int64_t>(pending.size()));
  FBuffer.reserve(1 << 16);
}

int64_t TfrxBufferedFileStream::Read(void* Buffer, int64_t Count) {
  // Gathered bytes belong before the current position; reading first would start at the wrong
  // place and miss them.
  Flush();
  return FFile->Read(Buffer, Count);
}

int64_t TfrxBufferedFileStream::Write(const void* Buffer, int64_t Count) {
  // The full count is reported although the bytes may still be in memory. A disk error therefore
  // surfaces in a later Write, Read, Seek or Flush.
  FBuffer.append(static_cast<const char*>(Buffer), static_cast<size_t>(Count));
  if (FBuffer.size() >= (1u << 16)) Flush();
  return Count;
}

int64_t TfrxBufferedFileStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  // Offsets from the current position or the end are right only once the gathered bytes are in the
  // file.
  Flush();
  return FFile->Seek(Offset, Origin);
}

TfrxWriter::TfrxWriter(TStream* Stream, bool Own) : FStream(Stream), FOwn(Own) {}

TfrxWriter::~TfrxWriter() {
  // Deleting the stream is also what writes out a buffered file's remainder. Without ownership the
  // caller's stream is left open.
  if (FOwn) delete FStream;
}

void TfrxWriter::Write(std::initializer_list<UnicodeString> Texts, bool UTF8) {
  for (const UnicodeString& s : Texts) frxWriteString(*FStream, s, UTF8);
}

void TfrxWriter::Write(const UnicodeString& Fmt, std::initializer_list<Variant> Args) {
  frxWriteString(*FStream, Format(Fmt, Args), false);
}

// The base class takes ownership of the new stream, so the file is closed when the writer is
// destroyed.
TfrxFileWriter::TfrxFileWriter(const UnicodeString& FileName)
    : TfrxWriter(new TfrxBufferedFileStream(FileName), true) {}

int TfrxStrList::AddObject(const UnicodeString& S, void* Object) {
  auto it = FIndex.find(S);
  // For a text already present the Object passed in is ignored; the first one stays attached.
  if (it != FIndex.end()) return it->second;
  const int index = TStringList::AddObject(S, Object);
  FIndex.emplace(S, index);
  return index;
}

int TfrxStrList::IndexOf(const UnicodeString& S) const {
  auto it = FIndex.find(S);
  return it == FIndex.end() ? -1 : it->second;
}

// Both halves are emptied together: an index left behind would make AddObject return positions of
// lines that are gone.
void TfrxStrList::Clear() {
  TStringList::Clear();
  FIndex.clear();
}

UnicodeString frxSheetRowsContinued(const UnicodeString& Key, int32_t Rows, int32_t Sheets) {
  return Format(frxResources().Get(Key), {Variant(Rows), Variant(Sheets)});
}

}  // namespace vemora
