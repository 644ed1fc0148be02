/*
 * Turns report views into a grid of cells that export code can walk. Adding a view stores an
 * object with a style index and a rectangle in one coordinate space, where pages lie below each
 * other, and records its four edges as column and row boundaries. Prepare then sorts and thins the
 * boundaries, writes object numbers into the cells so that later objects cover earlier ones, and
 * cuts what stays visible into rectangles. Objects share one style list and one picture store and
 * refer to both by index. The order of calls is adding, Prepare, queries, then Clear before the
 * next use.
 */
#include "export/common/frxExportMatrix.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "engine/frxPreviewPages.h"
#include "export/common/Picture.h"
#include "export/common/frxOfficeOpen.h"
#include "platform/graphics/BitmapPixels.h"
#include "platform/graphics/Colors.h"
#include "platform/graphics/Recording.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/Math.h"
#include "platform/rtl/SysUtils.h"
#include "report/Resources.h"
#include "report/frxPicture.h"
#include "report/frxBands.h"
#include "report/frxDialogControl.h"
#include "report/frxLineView.h"
#include "report/frxMemoView.h"
#include "report/frxProgress.h"
#include "report/frxReport.h"
#include "report/frxView.h"

namespace vemora {

namespace {

constexpr TfrxFrameTypes kTop = frxFrameTypeBit(ftTop);
constexpr TfrxFrameTypes kLeft = frxFrameTypeBit(ftLeft);
constexpr TfrxFrameTypes kBottom = frxFrameTypeBit(ftBottom);
constexpr TfrxFrameTypes kRight = frxFrameTypeBit(ftRight);
// The sides combine as bits, and a value up to this one also serves as the column number in the
// table of StyleWithSides.
constexpr TfrxFrameTypes kAllSides = kTop | kLeft | kBottom | kRight;

const UnicodeString kPageBackground = u"_pagebackground";

// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3. RenderPicture also uses the result as a
// test for sizes under half a unit, which give 0.
int32_t RoundToInt(double v) { return static_cast<int32_t>(std::lround(v)); }

// Compares exactly, without a tolerance. CopyFrameLines copies the same three attributes and
// StyleHash hashes them, so a fourth one has to go into all three places.
bool LinesEqual(const TfrxFrameLine& a, const TfrxFrameLine& b) {
  return a.Width() == b.Width() && a.Color() == b.Color() && a.Style() == b.Style();
}

// Text of a font with the OEM character set, read as the desktop does: through the OEM code
// page, the OEM-to-ANSI conversion and back through the ANSI code page.
UnicodeString OemFontText(const UnicodeString& s) {
  // A character that one of the two code pages lacks does not survive the trip, so the result can
  // differ from the input even where the text looked fine.
  std::string oem = UnicodeToAnsi(s, GetOEMCP());
  std::string ansi = UnicodeToAnsi(AnsiToUnicode(oem, GetOEMCP()), GetACP());
  return AnsiToUnicode(ansi, GetACP());
}

// Limits a text to what the ANSI code page can hold. It is applied to the text taken from rich
// views, both when they stay rich and when they become plain memos.
UnicodeString ThroughAnsi(const UnicodeString& s) { return AnsiToUnicode(UnicodeToAnsi(s, GetACP()), GetACP()); }

// How a view enters the grid. Shape is the odd one: it yields no object of its own, since
// AddReplacedShape adds lines or a rectangle memo in its place.
enum class TViewKind { Text, Rich, Line, Shape, Picture };

// The memo's text as its word-wrapping gives it, without laying it out when no line can change:
// without tags and without wrapping (or with lines too short to break) every line is kept as it
// stands and an empty one becomes a space. Laying out costs a measured pass over the text for
// every object, most of which neither wrap nor carry tags. An auto-width memo is left to the
// layout, which resizes it. SoftBreaksJoined: the lines a wrap would make count as joined back
// again, so wrapping changes nothing.
bool UnchangedByWrapping(TfrxCustomMemoView* Memo, UnicodeString& Text, bool SoftBreaksJoined = false) {
  // False means that the caller has to run the layout. It is returned before Text is touched, so
  // Text then still holds its earlier contents.
  if (Memo->AllowHTMLTags() || Memo->AutoWidth()) return false;
  const TfrxWideStrings& lines = *Memo->Memo();
  const int count = lines.Count();
  // One line of two or more UTF-16 units is enough to need the layout: the lines "a" and "" pass,
  // while "ab" does not.
  if (Memo->WordWrap() && !SoftBreaksJoined)
    for (int i = 0; i < count; ++i)
      if (lines.Line(i).size() >= 2) return false;
  Text.clear();
  for (int i = 0; i < count; ++i) {
    const UnicodeString& line = lines.Line(i);
    if (line.empty())
      Text += u' ';
    else
      Text += line;
    // The last line gets its break too: the lines "a" and "" become "a", CR LF, a blank, CR LF.
    Text += u"\r\n";
  }
  return true;
}

// A hash of what TfrxIEMStyle::Equals compares, but the font's size: Equals takes two fonts as
// the same size when either their heights or their point sizes agree.
size_t StyleHash(const TfrxIEMStyle& s) {
  // Styles that Equals accepts must hash alike, or FindStyle would miss them and store doubles. A
  // field may be left out here at the cost of a few more comparisons, but a field that Equals
  // ignores must not be added.
  size_t h = 0;
  // The running hash takes part in each step, so the order of the values counts: gaps of 2 and 3
  // mix differently from gaps of 3 and 2.
  auto mix = [&h](uint64_t v) { h ^= static_cast<size_t>(v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2)); };
  auto real = [&mix](double d) {
    if (d == 0) d = 0;  // -0 equals 0
    uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    mix(bits);
  };
  auto text = [&mix](const UnicodeString& t) { mix(std::hash<std::u16string>()(t)); };
  auto line = [&](const TfrxFrameLine& l) {
    real(l.Width());
    mix(static_cast<uint32_t>(l.Color()));
    mix(static_cast<uint64_t>(l.Style()));
  };
  mix(static_cast<uint32_t>(s.Color));
  mix(s.FrameTyp);
  mix(static_cast<uint64_t>(s.HAlign));
  mix(static_cast<uint64_t>(s.VAlign));
  mix(static_cast<uint32_t>(s.Font->Color()));
  mix(s.Font->Style());
  text(s.Font->Name());
  line(*s.LeftLine);
  line(*s.TopLine);
  line(*s.RightLine);
  line(*s.BottomLine);
  mix(static_cast<uint64_t>(s.DisplayFormat()->Kind()));
  text(s.DisplayFormat()->DecimalSeparator());
  text(s.DisplayFormat()->FormatStr());
  real(s.LineSpacing);
  real(s.GapX);
  real(s.GapY);
  real(s.ParagraphGap);
  real(s.CharSpacing);
  mix(static_cast<uint32_t>(s.Charset));
  mix(s.WordBreak);
  mix(static_cast<uint32_t>(s.Rotation));
  mix(s.WordWrap);
  mix(static_cast<uint64_t>(s.BrushStyle));
  return h;
}

}  // namespace

// ---- cache keys --------------------------------------------------------------------------------

size_t TfrxIEMKeyHash::operator()(const std::string& Key) const noexcept {
  // Eight bytes at a time, each folded in by a multiply; the keys are a few hundred bytes that
  // mostly differ in their last ones. Four words go into four lanes at a time, whose multiplies
  // do not wait for each other.
  constexpr uint64_t kMul = 0x9E3779B97F4A7C15ULL;
  // The length seeds the hash. Without it, keys that differ just by zero bytes at the end could
  // fall together, because the tail below is padded with zeros.
  uint64_t h = Key.size() * kMul;
  const char* p = Key.data();
  size_t n = Key.size();
  if (n >= 32) {
    // The lanes start from different values, so the same word does not act alike in two lanes and
    // cancel out when they are joined.
    uint64_t lane[4] = {h, h ^ 0x6A09E667F3BCC908ULL, h ^ 0xBB67AE8584CAA73BULL, h ^ 0x3C6EF372FE94F82BULL};
    // A key of 100 bytes takes three rounds here (100, 68, 36, then 4 left), skips the loop for
    // single words and leaves 4 bytes for the tail.
    for (; n >= 32; p += 32, n -= 32)
      for (int i = 0; i < 4; ++i) {
        uint64_t w;
        // Copying avoids a misaligned read. The word is in the machine's byte order, so the hash
        // suits tables in memory and not stored data.
        std::memcpy(&w, p + 8 * i, 8);
        lane[i] = (std::rotl(lane[i], 23) ^ w) * kMul;
      }
    // Different rotations keep the lanes apart, so swapping the contents of two lanes changes the
    // result.
    h = lane[0] ^ std::rotl(lane[1], 16) ^ std::rotl(lane[2], 32) ^ std::rotl(lane[3], 48);
  }
  for (; n >= 8; p += 8, n -= 8) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    h = (std::rotl(h, 23) ^ w) * kMul;
  }
  // Takes the last 0 to 7 bytes, padded with zeros. The step also runs when nothing is left, and
  // then mixes in a zero word.
  uint64_t tail = 0;
  std::memcpy(&tail, p, n);
  h = (std::rotl(h, 23) ^ tail) * kMul;
  // The final mix spreads every byte over the whole word.
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCDULL;
  h ^= h >> 33;
  return static_cast<size_t>(h);
}

// ---- TfrxIEMStyle ------------------------------------------------------------------------------

TfrxIEMStyle::TfrxIEMStyle()
    : Font(std::make_unique<TFont>()),
      LeftLine(std::make_unique<TfrxFrameLine>(nullptr)),
      TopLine(std::make_unique<TfrxFrameLine>(nullptr)),
      RightLine(std::make_unique<TfrxFrameLine>(nullptr)),
      BottomLine(std::make_unique<TfrxFrameLine>(nullptr)),
      FDisplayFormat(std::make_unique<TfrxFormat>()) {
  // A new style describes plain text without a format. AddStyle relies on this state when it
  // resets the scratch style from a fresh one.
  FDisplayFormat->SetDecimalSeparator(UnicodeString());
  FDisplayFormat->SetFormatStr(UnicodeString());
  FDisplayFormat->SetKind(fkText);
  BrushStyle = static_cast<TBrushStyle>(0);
}

TfrxIEMStyle::~TfrxIEMStyle() = default;

// Copies contents into the objects this style already owns, so the two styles share nothing
// afterwards. A new style field has to be added here, in Equals, in StyleHash, in BuildTextStyle
// and in the key that AddTextStyle builds.
void TfrxIEMStyle::Assign(const TfrxIEMStyle* Style) {
  Font->Assign(Style->Font.get());
  LineSpacing = Style->LineSpacing;
  VAlign = Style->VAlign;
  HAlign = Style->HAlign;
  FrameTyp = Style->FrameTyp;
  LeftLine->Assign(Style->LeftLine.get());
  TopLine->Assign(Style->TopLine.get());
  RightLine->Assign(Style->RightLine.get());
  BottomLine->Assign(Style->BottomLine.get());
  Color = Style->Color;
  Rotation = Style->Rotation;
  BrushStyle = Style->BrushStyle;
  ParagraphGap = Style->ParagraphGap;
  GapX = Style->GapX;
  GapY = Style->GapY;
  CharSpacing = Style->CharSpacing;
  WordBreak = Style->WordBreak;
  Charset = Style->Charset;
  FDisplayFormat->Assign(Style->FDisplayFormat.get());
  WordWrap = Style->WordWrap;
}

// Comparison is exact, except that fonts count as equally large when either their heights or their
// point sizes agree. Fields that are not compared come from whichever equal style entered the list
// first.
bool TfrxIEMStyle::Equals(const TfrxIEMStyle& o) const {
  // Cheap fields first: the style search compares every new style with the list.
  return Color == o.Color && FrameTyp == o.FrameTyp && HAlign == o.HAlign && VAlign == o.VAlign &&
         Font->Color() == o.Font->Color() && Font->Style() == o.Font->Style() &&
         (Font->Height() == o.Font->Height() || Font->Size() == o.Font->Size()) && Font->Name() == o.Font->Name() &&
         LinesEqual(*LeftLine, *o.LeftLine) && LinesEqual(*TopLine, *o.TopLine) &&
         LinesEqual(*RightLine, *o.RightLine) && LinesEqual(*BottomLine, *o.BottomLine) && FDisplayFormat->Kind() == o.FDisplayFormat->Kind() &&
         FDisplayFormat->DecimalSeparator() == o.FDisplayFormat->DecimalSeparator() &&
         FDisplayFormat->FormatStr() == o.FDisplayFormat->FormatStr() && LineSpacing == o.LineSpacing &&
         GapX == o.GapX && GapY == o.GapY && ParagraphGap == o.ParagraphGap && CharSpacing == o.CharSpacing &&
         Charset == o.Charset && WordBreak == o.WordBreak && Rotation == o.Rotation && WordWrap == o.WordWrap &&
         BrushStyle == o.BrushStyle;
}

// ---- pictures ----------------------------------------------------------------------------------

TfrxIEMPictureStore::TfrxIEMPictureStore(bool UseFileCache, const UnicodeString& TempDir) {
  FCache.SetUseFileCache(UseFileCache);
  FCache.SetTempDir(TempDir);
}

// Stores the bitmap in its own stream format, which GetBitmap loads again. An empty bitmap returns
// 0, the index that callers treat as no picture.
int32_t TfrxIEMPictureStore::AddBitmap(const TBitmap& Bitmap) {
  if (Bitmap.Empty()) return 0;
  TMemoryStream s;
  Bitmap.SaveToStream(s);
  TfrxPicture picture;
  picture.SetGraphic(gkBitmap, std::string(static_cast<const char*>(s.Memory()), static_cast<size_t>(s.Size())));
  int32_t index = 0;
  FCache.AddPicture(&picture, index);
  return index;
}

// A metafile is stored as the pixels of its drawing over the transparent key colour, three
// bytes (blue, green, red) a pixel, top row first: the exports take them as they are, with no
// picture format to encode and decode on the way.
int32_t TfrxIEMPictureStore::AddMetafile(std::unique_ptr<TMetafile> Metafile) {
  // The store takes the metafile over in every case: one that is missing, empty or without area is
  // dropped and gives index 0.
  if (!Metafile || Metafile->Empty()) return 0;
  const TSize size{Metafile->Width(), Metafile->Height()};
  if (size.cx <= 0 || size.cy <= 0) return 0;
  TBitmap bitmap(size.cx, size.cy);
  bitmap.SetPixelFormat(pf24bit);
  TBitmapCanvas& canvas = bitmap.Canvas();
  // The area is filled first, so pixels the drawing leaves alone hold the key colour, and
  // MetafilePixels can later tell them from drawn ones.
  canvas.Brush().SetColor(static_cast<int32_t>(kPictureTransparentColor));
  canvas.Brush().SetStyle(bsSolid);
  canvas.FillRect(TRect{0, 0, size.cx, size.cy});
  Metafile->DrawOn(canvas, TRect{0, 0, size.cx, size.cy});
  // The recording is freed before the pixel buffers are built, so they are not in memory together.
  Metafile.reset();
  const std::vector<uint32_t> pixels = ReadCanvasPixels(canvas);
  // Rows follow each other without padding: 100 by 50 pixels take 15,000 bytes. Both readers check
  // this length before they use the bytes.
  std::string bytes(pixels.size() * 3, '\0');
  char* out = bytes.data();
  // The low byte goes first, so a pixel value of 0x112233 is stored as 33, 22, 11 in hexadecimal.
  for (const uint32_t rgb : pixels) {
    *out++ = static_cast<char>(rgb & 0xFF);
    *out++ = static_cast<char>((rgb >> 8) & 0xFF);
    *out++ = static_cast<char>((rgb >> 16) & 0xFF);
  }
  TfrxPicture picture;
  picture.SetGraphic(gkBitmap, std::move(bytes));
  int32_t index = 0;
  FCache.AddPicture(&picture, index);
  // The raw bytes do not tell their shape, as 100 by 50 and 50 by 100 pixels are equally long. An
  // entry in this map is also what marks a stored picture as metafile pixels.
  if (index > 0) FMetafileSizes[index] = size;
  return index;
}

// The result is not null: an index without bytes, or bytes that fail to load, give an empty
// bitmap. The caller owns it.
std::unique_ptr<TBitmap> TfrxIEMPictureStore::GetBitmap(int32_t Index) {
  auto bitmap = std::make_unique<TBitmap>();
  std::string bytes = FCache.PictureBytes(Index);
  if (bytes.empty()) return bitmap;
  try {
    TMemoryStream s;
    s.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    // Writing leaves the position at the end, so the load would find nothing without going back to
    // the start.
    s.SetPosition(0);
    bitmap->LoadFromStream(s);
  } catch (const Exception&) {
    // A picture that cannot be read back leaves the cell without one.
    bitmap = std::make_unique<TBitmap>();
  }
  return bitmap;
}

namespace {

// Writes the low byte first whatever the machine's own order: 54 in four bytes becomes 36 00 00 00
// in hexadecimal.
void PutLe(std::string& Out, uint32_t Value, int Bytes) {
  for (int i = 0; i < Bytes; ++i) Out += static_cast<char>((Value >> (8 * i)) & 0xFF);
}

}  // namespace

// Rebuilds a metafile that draws the stored pixels as one picture. The failures handled here give
// an empty metafile and not null. The key colour stays in the bitmap that is drawn; MetafilePixels
// is the way to get transparent pixels.
std::unique_ptr<TMetafile> TfrxIEMPictureStore::GetMetafile(int32_t Index) {
  auto metafile = std::make_unique<TMetafile>();
  const TSize size = MetafileSize(Index);
  if (size.cx <= 0 || size.cy <= 0) return metafile;
  const std::string pixels = FCache.PictureBytes(Index);
  // Rows of a bitmap file end on a multiple of four bytes: a width of 5 gives a row of 15 bytes
  // and a stride of 16, while a width of 4 needs no padding.
  const size_t row = static_cast<size_t>(size.cx) * 3, stride = (row + 3) & ~size_t{3};
  // The loop below cuts rows out by offset, so the length has to match the size exactly.
  if (pixels.size() != row * static_cast<size_t>(size.cy)) return metafile;
  // The stored pixels as a bitmap file (rows bottom up, each padded to four bytes) to draw from.
  std::string bmp;
  const auto imageSize = static_cast<uint32_t>(stride * static_cast<size_t>(size.cy));
  // 54 is the 14-byte file header plus the 40-byte information header, and is also the offset of
  // the pixels. An image of 5 by 2 pixels has 32 bytes of rows and a file of 86.
  bmp.reserve(54 + imageSize);
  bmp += "BM";
  PutLe(bmp, 54 + imageSize, 4);
  PutLe(bmp, 0, 4);
  PutLe(bmp, 54, 4);
  PutLe(bmp, 40, 4);
  PutLe(bmp, static_cast<uint32_t>(size.cx), 4);
  // A positive height tells a bitmap reader that the bottom row comes first, which is why the loop
  // below starts at the last stored row.
  PutLe(bmp, static_cast<uint32_t>(size.cy), 4);
  PutLe(bmp, 1, 2);
  PutLe(bmp, 24, 2);
  PutLe(bmp, 0, 4);
  PutLe(bmp, imageSize, 4);
  PutLe(bmp, 2835, 4);
  PutLe(bmp, 2835, 4);
  PutLe(bmp, 0, 4);
  PutLe(bmp, 0, 4);
  for (int32_t y = size.cy - 1; y >= 0; --y) {
    bmp.append(pixels, static_cast<size_t>(y) * row, row);
    bmp.append(stride - row, '\0');
  }
  TBitmap bitmap;
  try {
    TMemoryStream s;
    s.WriteBuffer(bmp.data(), static_cast<int64_t>(bmp.size()));
    s.SetPosition(0);
    bitmap.LoadFromStream(s);
  } catch (const Exception&) {
    return metafile;
  }
  TRecordingCanvas canvas(size.cx, size.cy);
  canvas.Draw(0, 0, bitmap);
  metafile->SetSize(size.cx, size.cy);
  metafile->SetRecording(canvas.TakeRecording());
  metafile->SetSize(size.cx, size.cy);
  return metafile;
}

// Gives the stored pixels with an alpha byte directly, without the detour through a bitmap file
// and a recording that GetMetafile takes. An unknown index or a length that does not fit gives an
// empty result.
TPlainBitmap TfrxIEMPictureStore::MetafilePixels(int32_t Index) {
  const TSize size = MetafileSize(Index);
  if (size.cx <= 0 || size.cy <= 0) return TPlainBitmap{};
  const std::string pixels = FCache.PictureBytes(Index);
  const size_t count = static_cast<size_t>(size.cx) * static_cast<size_t>(size.cy);
  if (pixels.size() != count * 3) return TPlainBitmap{};
  TPlainBitmap out = TPlainBitmap::Create(size.cx, size.cy);
  // The key colour as blue, green, red bytes.
  const auto key = static_cast<uint32_t>(kPictureTransparentColor);
  // The colour constant has red in its low byte, the reverse of the stored pixels: 0x112233 would
  // give red 0x33, green 0x22 and blue 0x11.
  const uint8_t keyB = (key >> 16) & 0xFF, keyG = (key >> 8) & 0xFF, keyR = key & 0xFF;
  const auto* in = reinterpret_cast<const uint8_t*>(pixels.data());
  for (int32_t y = 0; y < size.cy; ++y) {
    uint8_t* dst = out.ScanLine(y);
    for (int32_t x = 0; x < size.cx; ++x, in += 3, dst += 4) {
      // A background pixel is left as Create made it. Both pointers still move on, since the loop
      // header advances them.
      if (in[0] == keyB && in[1] == keyG && in[2] == keyR) continue;
      dst[0] = in[0];
      dst[1] = in[1];
      dst[2] = in[2];
      dst[3] = 0xFF;
    }
  }
  return out;
}

// A size of zero stands for an index that is not a stored metafile; callers test for it before
// they read bytes.
TSize TfrxIEMPictureStore::MetafileSize(int32_t Index) const {
  const auto found = FMetafileSizes.find(Index);
  return found != FMetafileSizes.end() ? found->second : TSize{0, 0};
}

// The sizes go together with the pictures. A leftover size would otherwise be applied to a later
// picture with the same index.
void TfrxIEMPictureStore::Clear() {
  FCache.Clear();
  FMetafileSizes.clear();
}

// ---- TfrxIEMObject -----------------------------------------------------------------------------

TfrxIEMObject::TfrxIEMObject(TfrxIEMPictureStore* aPictureCache) : FPictureCache(aPictureCache) {}

TfrxIEMObject::~TfrxIEMObject() = default;

// Prepares a used object for NewObject to hand out again. Each field of the object's state has to
// be set back here, or the next view would inherit it. The picture store pointer stays, as spare
// objects return to the same matrix. Metafile set with index -1 is the state without a picture.
void TfrxIEMObject::Reset() {
  FMemo.Clear();
  FURL.clear();
  FStyleIndex = -1;
  FStyle = nullptr;
  FIsText = true;
  FIsRichText = false;
  FIsDialogObject = false;
  FLeft = FTop = FWidth = FHeight = 0;
  FImage.reset();
  FParent = nullptr;
  FCounter = 0;
  FLink = nullptr;
  FRTL = false;
  FAnchor.clear();
  FCached = false;
  FFooter = false;
  FHeader = false;
  FName.clear();
  FHTMLTags = false;
  FMetafile.reset();
  FIsMetaFile = true;
  FImageIndex = -1;
  FLineSpacing = 0;
}

// Loads the bitmap from the store on first use and keeps it until UnloadImage. The object owns it,
// so the pointer must not be used after that. An object marked as metafile gives null unless a
// bitmap was set.
TBitmap* TfrxIEMObject::Image() {
  if (FImage) return FImage.get();
  if (FIsMetaFile) return nullptr;
  FImage = FPictureCache->GetBitmap(FImageIndex);
  return FImage.get();
}

// Clearing the flag matters beyond this moment: it later decides whether the stored index is read
// back as a bitmap or as metafile pixels.
void TfrxIEMObject::SetImage(std::unique_ptr<TBitmap> Value) {
  FImage = std::move(Value);
  FIsMetaFile = false;
}

// The result is not null. An object that holds a bitmap gets an empty metafile, which is kept like
// a loaded one.
TMetafile* TfrxIEMObject::Metafile() {
  if (!FMetafile) FMetafile = FIsMetaFile ? FPictureCache->GetMetafile(FImageIndex) : std::make_unique<TMetafile>();
  return FMetafile.get();
}

// Unlike SetImage this leaves FIsMetaFile alone, so the caller has to set it, as RenderPicture
// does.
void TfrxIEMObject::SetMetafile(std::unique_ptr<TMetafile> Value) { FMetafile = std::move(Value); }

// Answers from the size map when the metafile is not loaded, so asking for the size does not fetch
// or decode the picture.
TSize TfrxIEMObject::MetafileSize() const {
  if (FMetafile) return TSize{FMetafile->Width(), FMetafile->Height()};
  return FIsMetaFile && FImageIndex > 0 ? FPictureCache->MetafileSize(FImageIndex) : TSize{0, 0};
}

// The direct path serves a metafile that is in the store and not loaded. Otherwise the loaded or
// loadable metafile is rendered, and one without area falls through to the bitmap.
TPlainBitmap TfrxIEMObject::PicturePixels() {
  if (!FMetafile && !FImage && FIsMetaFile && FImageIndex > 0) return FPictureCache->MetafilePixels(FImageIndex);
  if (FIsMetaFile || FMetafile) {
    TMetafile* mf = Metafile();
    if (mf->Width() > 0 && mf->Height() > 0) return frxRenderGraphic(*mf);
  }
  if (TBitmap* bmp = Image()) return frxRenderGraphic(*bmp);
  return TPlainBitmap{};
}

// Moves the picture into the store the first time and just releases it afterwards. Once the index
// is above 0 the picture is not written again, so changes made to a loaded picture are lost here.
void TfrxIEMObject::UnloadImage() {
  if (FImage) {
    if (!FImage->Empty() && FImageIndex <= 0) FImageIndex = FPictureCache->AddBitmap(*FImage);
    FImage.reset();
    FIsMetaFile = false;
  } else if (FMetafile) {
    // AddMetafile takes the metafile over and leaves the member null. The reset below covers the
    // case where it was stored already.
    if (!FMetafile->Empty() && FImageIndex <= 0)
      FImageIndex = FPictureCache->AddMetafile(std::move(FMetafile));
    FMetafile.reset();
  }
}

// ---- TfrxIEMatrix: collecting ------------------------------------------------------------------

void TfrxIEMatrix::Clear() {
  // Objects are kept for reuse up to the limit kSpareObjects. Resetting them first also drops
  // their pointers to styles and parents, which do not outlive this call.
  for (TfrxIEMObjectList& p : FIEMObjectList) {
    if (!p.Obj || FSpareObjects.size() >= kSpareObjects) continue;
    p.Obj->Reset();
    FSpareObjects.push_back(std::move(p.Obj));
  }
  FIEMObjectList.clear();
  // The hashes and the style caches below hold indexes into this list, so they must be emptied
  // together with it. The wrap caches are not touched: their keys consist of text and settings and
  // hold no such index.
  FIEMStyleList.clear();
  FStyleHashes.clear();
  FTextStyles.clear();
  FXPos.clear();
  FYPos.clear();
  FPages.clear();
  FFontList.clear();
  FDerivedStyles.clear();
  FSidesStyles.clear();
  FStyleOrder.reset();
  FMatrix.clear();
  StreamDrop();
  FPicturePlaces.clear();
  FRowUsed.clear();
  FPictureCache.Clear();
  FDeltaY = 0;
  FMaxWidth = 0;
  FMaxHeight = 0;
  FWidth = 0;
  FHeight = 0;
  FPrevObject = nullptr;
}

// A spare object comes back already reset, so callers can treat both results as new and set just
// the fields that differ.
std::unique_ptr<TfrxIEMObject> TfrxIEMatrix::NewObject() {
  if (FSpareObjects.empty()) return std::make_unique<TfrxIEMObject>(&FPictureCache);
  std::unique_ptr<TfrxIEMObject> o = std::move(FSpareObjects.back());
  FSpareObjects.pop_back();
  return o;
}

// Called for fonts with the default character set. The result is remembered by the name as
// written, so two spellings of a name make two entries with the same answer.
int32_t TfrxIEMatrix::GetFontCharset(TFont* Font) {
  auto it = FFontList.find(Font->Name());
  if (it != FFontList.end()) return it->second;
  // A font asked for with the default character set is realised in the character set of the
  // desktop's ANSI code page (Russian, 204), except the symbol fonts, which have only their own.
  UnicodeString name = UpperCase(Font->Name());
  int32_t charset = (name == u"WINGDINGS" || name == u"WEBDINGS" || name == u"SYMBOL" || name == u"MARLETT") ? 2 : 204;
  FFontList.emplace(Font->Name(), charset);
  return charset;
}

// Looks for an exact double among the last 100 entries, which bounds the cost for long reports.
// With 250 entries it checks numbers 150 to 249. Older doubles stay in the list until SortPos
// thins it.
void TfrxIEMatrix::AddPos(std::vector<TfrxIEMPos>& List, double Value) {
  const size_t n = List.size();
  const size_t from = n > 100 ? n - 100 : 0;
  for (size_t i = n; i > from; --i)
    if (List[i - 1].Value == Value) return;
  List.push_back(TfrxIEMPos{Value});
}

// Runs the casts once for each concrete class and remembers the answers in a short list. The entry
// is returned by value, so it stays usable when the list grows during the nested AddObject calls.
TfrxIEMClass TfrxIEMatrix::ClassOf(const TfrxComponent* Obj) {
  const std::type_info* type = &typeid(*Obj);
  for (const TfrxIEMClass& c : FClasses)
    if (c.Type == type) return c;
  TfrxIEMClass c;
  c.Type = type;
  c.View = dynamic_cast<const TfrxView*>(Obj) != nullptr;
  c.Memo = dynamic_cast<const TfrxCustomMemoView*>(Obj) != nullptr;
  // A memo is neither a line nor a shape.
  c.Line = !c.Memo && dynamic_cast<const TfrxCustomLineView*>(Obj) != nullptr;
  // Memo, line and shape exclude each other. AddViewObject relies on these flags for its static
  // casts.
  c.Shape = !c.Memo && !c.Line && dynamic_cast<const TfrxShapeView*>(Obj) != nullptr;
  c.Rich = Obj->ClassName() == u"TfrxRichView";
  c.Gradient = Obj->ClassName() == u"TfrxGradientView";
  FClasses.push_back(c);
  return c;
}

// Routes a view: a memo with a shadow and a rich view wanted as plain text are replaced by simpler
// views that come back through here, and the rest goes straight to AddViewObject.
void TfrxIEMatrix::AddObject(TfrxView* Obj) {
  // The page background is left out when backgrounds are off, with one exception: it still passes
  // when FPrintable is off and the view itself is not printable.
  if (Obj->Name() == kPageBackground && !FBackground && !(!FPrintable && !Obj->Printable())) return;

  const TfrxIEMClass cls = ClassOf(Obj);
  if (cls.Memo && Obj->Frame()->DropShadow()) {
    AddDropShadow(Obj);
    return;
  }
  if (cls.Rich && FRichText && FPlainRich) {
    TfrxMemoView plain(nullptr);
    plain.SetName(Obj->Name());
    plain.SetBounds(Obj->AbsLeft(), Obj->AbsTop(), Obj->Width(), Obj->Height());
    const bool saved = Obj->PlainText();
    // The flag decides what GetComponentText returns, so it is switched for this one call and put
    // back.
    Obj->SetPlainText(true);
    UnicodeString text = Obj->GetComponentText();
    Obj->SetPlainText(saved);
    plain.SetText(ThroughAnsi(text));
    AddObject(&plain);
    return;
  }
  AddViewObject(Obj, cls);
}

// Splits a memo with a shadow into the memo and two strips. A 100 by 40 memo at 0, 0 with a shadow
// of 4 is added as 96 by 36, followed by a strip of 4 by 36 at 96, 4 and one of 96 by 4 at 4, 36.
void TfrxIEMatrix::AddDropShadow(TfrxView* Obj) {
  TfrxFrame* frame = Obj->Frame();
  const double sw = frame->ShadowWidth();
  const double l = Obj->AbsLeft(), t = Obj->AbsTop(), w = Obj->Width(), h = Obj->Height();
  Obj->SetWidth(w - sw);
  Obj->SetHeight(h - sw);
  // AddObject would come straight back here if the flag stayed set. Size and flag belong to the
  // report's own view, so they are restored even when adding fails.
  frame->SetDropShadow(false);
  try {
    AddObject(Obj);
  } catch (...) {
    Obj->SetWidth(w);
    Obj->SetHeight(h);
    frame->SetDropShadow(true);
    throw;
  }
  Obj->SetWidth(w);
  Obj->SetHeight(h);
  frame->SetDropShadow(true);

  // The strips are memos without text, filled with the shadow colour. They overlap in the lower
  // right corner, where the one added last takes the cells.
  auto strip = [&](double sl, double st, double swidth, double sheight) {
    TfrxMemoView shadow(nullptr);
    shadow.SetName(u"Shadow");
    shadow.Font()->SetSize(1);
    shadow.SetColor(frame->ShadowColor());
    shadow.SetBounds(sl, st, swidth, sheight);
    AddObject(&shadow);
  };
  strip(l + w - sw, t + sw, sw, h - sw);
  strip(l + sw, t + h - sw, w - sw, sw);
}

// Without a fill the outline becomes four separate lines, so the cells inside stay free for
// whatever lies there. With a fill the shape becomes one coloured memo that covers its whole area.
void TfrxIEMatrix::AddReplacedShape(TfrxView* Obj) {
  const double l = Obj->AbsLeft(), t = Obj->AbsTop(), w = Obj->Width(), h = Obj->Height();
  if (Obj->Color() == clNone) {
    auto edge = [&](double el, double et, double ew, double eh) {
      TfrxLineView line(nullptr);
      line.SetName(u"Line");
      line.SetFrame(Obj->Frame());
      line.SetBounds(el, et, ew, eh);
      AddObject(&line);
    };
    // Each edge has a width or a height of 0, and that makes AddViewObject treat it as a line and
    // not as a picture.
    edge(l, t, w, 0);
    edge(l, t, 0, h);
    edge(l, t + h, w, 0);
    edge(l + w, t, 0, h);
  } else {
    TfrxMemoView rect(nullptr);
    rect.SetName(u"Rect");
    rect.SetBounds(l, t, w, h);
    rect.SetFrame(Obj->Frame());
    rect.Frame()->SetTyp(kAllSides);
    rect.SetColor(Obj->Color());
    rect.Font()->SetSize(1);
    AddObject(&rect);
  }
}

// Builds one grid object: chooses how the view is represented, finds its style, moves its
// rectangle to its place among the stacked pages and fills in text or picture.
void TfrxIEMatrix::AddViewObject(TfrxView* Obj, const TfrxIEMClass& cls) {
  auto* memo = cls.Memo ? static_cast<TfrxCustomMemoView*>(Obj) : nullptr;
  auto* line = cls.Line ? static_cast<TfrxCustomLineView*>(Obj) : nullptr;
  auto* shape = cls.Shape ? static_cast<TfrxShapeView*>(Obj) : nullptr;
  const bool isRich = cls.Rich;
  const bool isGradient = cls.Gradient;
  const TBrushStyle brush = memo ? memo->BrushStyle() : bsSolid;

  // The first match wins. A memo with a pattern brush under FBrushAsBitmap, or a turned one under
  // FRotatedImage, fails the text test and ends as a picture; so does a slanted line, which has
  // both width and height.
  TViewKind kind;
  if (memo && (brush == bsSolid || brush == bsClear || !FBrushAsBitmap) && (memo->Rotation() == 0 || !FRotatedImage))
    kind = TViewKind::Text;
  else if (isRich && FRichText && !FPlainRich)
    kind = TViewKind::Rich;
  else if (line && (Obj->Width() == 0 || Obj->Height() == 0))
    kind = TViewKind::Line;
  else if ((shape && shape->Shape() == skRectangle) || isGradient)
    kind = TViewKind::Shape;
  else
    kind = TViewKind::Picture;

  if (kind == TViewKind::Shape) {
    AddReplacedShape(Obj);
    return;
  }

  auto o = NewObject();
  o->FName = Obj->Name();
  o->FStyleIndex = kind == TViewKind::Text ? AddTextStyle(memo, brush)
                                            : AddStyle(Obj, kind == TViewKind::Line, line != nullptr);
  // The style object sits behind its own pointer, so this address stays good when the list grows.
  o->FStyle = FIEMStyleList[static_cast<size_t>(o->FStyleIndex)].get();
  if (Obj->Hyperlink()->Kind() == hkURL && !Obj->Hyperlink()->Value().empty()) o->FURL = Obj->Hyperlink()->Value();
  // A link to an anchor is turned into a page link: "#name" becomes "@" and the number of the page
  // that holds the anchor, or "@0" when there are no preview pages to ask.
  if (FReport && !o->FURL.empty() && o->FURL[0] == u'#') {
    auto* pages = dynamic_cast<TfrxPreviewPages*>(FReport->PreviewPages());
    const int32_t page = pages ? pages->GetAnchorPage(o->FURL.substr(1)) : 0;
    o->FURL = u"@" + IntToStr(page);
  }
  const double absLeft = Obj->AbsLeft(), absTop = Obj->AbsTop();
  // A negative edge moves to 0 and the size stays as it is. FDeltaY shifts the top to the current
  // page: with FDeltaY at 1000, a top of 50 becomes 1050.
  o->FLeft = absLeft < 0 ? 0 : absLeft;
  o->FTop = absTop < 0 ? FDeltaY : FDeltaY + absTop;
  o->FWidth = Obj->Width();
  o->FHeight = Obj->Height();

  switch (kind) {
    case TViewKind::Text: {
      if (FWrap)
        // A text stored wrapped is read as one text per paragraph (a field of a data file): a
        // line the layout broke goes on with the blank the break took, where the display lines
        // would glue its words together once line breaks are dropped. Only the paragraphs' own
        // breaks stay.
        o->FMemo.SetText(UnchangedByWrapping(memo, FWrapped, true) ? FWrapped : memo->WrapText(false));
      else if (FDeleteHTMLTags && memo->AllowHTMLTags())
        o->FMemo.SetText(UnchangedByWrapping(memo, FWrapped) ? FWrapped : WrappedText(memo));
      else
        o->FMemo.Assign(*memo->Memo());
      // When tags are to be deleted the flag stays false, so the object counts as plain text.
      if (!FDeleteHTMLTags) o->FHTMLTags = memo->AllowHTMLTags();
      // 255 is the OEM character set. The conversion works on the finished text and so comes after
      // wrapping.
      if (memo->Font()->Charset() == 255) o->FMemo.SetText(OemFontText(o->FMemo.Text()));
      o->FIsText = true;
      o->FIsRichText = false;
      o->FRTL = memo->RTLReading();
      o->FLineSpacing = memo->LineSpacing();
      break;
    }
    case TViewKind::Rich:
      o->FIsText = true;
      o->FIsRichText = true;
      o->FMemo.SetText(ThroughAnsi(Obj->GetComponentText()));
      break;
    case TViewKind::Line:
      o->FIsText = true;
      // A line drawn to the left or upwards is turned around: left 100 with width -30 becomes left
      // 70 with width 30.
      if (o->FWidth < 0) {
        o->FLeft += o->FWidth;
        o->FWidth = -o->FWidth;
      }
      if (o->FHeight < 0) {
        o->FTop += o->FHeight;
        o->FHeight = -o->FHeight;
      }
      // Without an extent of its own the line would have just one boundary on this axis.
      // PlaceAlong would then give it a span of 0 and it would fill no cell.
      if (o->FWidth == 0) o->FWidth = 1;
      if (o->FHeight == 0) o->FHeight = 1;
      break;
    case TViewKind::Picture:
      // With pictures turned off, or for a background without FBackImage, the object is still
      // added below with its style and place, just without a picture.
      if (FImages && (Obj->Name() != kPageBackground || FBackImage) && !isGradient) RenderPicture(Obj, o.get());
      break;
    case TViewKind::Shape:
      break;
  }
  AddPlacement(std::move(o), Obj);
}

namespace {

// Writes a cache key in one piece: its buffer is sized once (kept from key to key) and filled.
class TKeyWriter {
 public:
  // Size has to cover everything that will be written, as the put functions do not check for room.
  TKeyWriter(std::string& Key, size_t Size) : FKey(Key) {
    Key.resize(Size);
    FPos = Key.data();
  }
  // Cuts the key to what was written. The key is complete after the writer is gone, which is why
  // both users give the writer a block of its own before the lookup.
  ~TKeyWriter() { FKey.resize(static_cast<size_t>(FPos - FKey.data())); }
  TKeyWriter(const TKeyWriter&) = delete;
  TKeyWriter& operator=(const TKeyWriter&) = delete;

  template <typename T>
  void Put(const T& Value) {
    static_assert(std::is_trivially_copyable_v<T>);
    std::memcpy(FPos, &Value, sizeof(T));
    FPos += sizeof(T);
  }
  // A text, its length first so that texts one after another stay apart.
  void PutText(const UnicodeString& Text) {
    Put(static_cast<uint32_t>(Text.size()));
    std::memcpy(FPos, Text.data(), Text.size() * sizeof(char16_t));
    FPos += Text.size() * sizeof(char16_t);
  }
  // Has to agree with PutText, since the callers add up these sizes to allot the buffer.
  static size_t TextSize(const UnicodeString& Text) { return sizeof(uint32_t) + Text.size() * sizeof(char16_t); }

 private:
  std::string& FKey;
  char* FPos;
};

// The limit for one generation of wrapped texts. With the older generation next to it, up to twice
// as many can be held.
constexpr size_t kWrapCacheLimit = 1 << 14;

}  // namespace

// Returns the memo's text as the layout breaks it, from the cache when the same text was laid out
// with the same settings. The reference points into a cache or to FWrapped, so it has to be used
// before the next call.
const UnicodeString& TfrxIEMatrix::WrappedText(TfrxCustomMemoView* Memo) {
  // An auto-width memo is resized by its layout: it is always laid out.
  if (Memo->AutoWidth()) {
    FWrapped = Memo->WrapText(true);
    return FWrapped;
  }
  const TFont& font = *Memo->Font();
  struct TSettings {
    double ParagraphGap, CharSpacing, LineSpacing;
    int32_t WrapLength, Rotation;
    int32_t FontHeight, FontPixelsPerInch, FontColor, FontOrientation;
    uint8_t FontStyle, FontCharset, FontPitch;
    bool UseDefaultCharset, MonoFont, WordWrap, HTMLTags, RTLReading, WordBreak, Clipped, Wysiwyg, FirstParaBreak,
        LastParaBreak;
    // Brings the thirteen one-byte fields up to sixteen. The struct starts zeroed, so these bytes
    // are equal in all keys. A setting that affects line breaks and is missing here would hand one
    // memo the lines of another.
    uint8_t Unused[3];
  } settings{};
  // Compared as bytes: no padding.
  static_assert(sizeof(TSettings) == 3 * sizeof(double) + 6 * sizeof(int32_t) + 16, "TSettings has no padding");
  settings.ParagraphGap = Memo->ParagraphGap();
  settings.CharSpacing = Memo->CharSpacing();
  settings.LineSpacing = Memo->LineSpacing();
  // The lines break to the box's length along them; its other size does not change them.
  settings.WrapLength = Memo->WrapLength();
  settings.Rotation = Memo->Rotation();
  settings.FontHeight = font.Height();
  settings.FontPixelsPerInch = font.PixelsPerInch();
  settings.FontColor = font.Color();
  settings.FontOrientation = font.Orientation();
  settings.FontStyle = static_cast<uint8_t>(font.Style());
  settings.FontCharset = font.Charset();
  settings.FontPitch = static_cast<uint8_t>(font.Pitch());
  settings.UseDefaultCharset = Memo->UseDefaultCharset();
  settings.MonoFont = Memo->DrawAsMask();
  settings.WordWrap = Memo->WordWrap();
  settings.HTMLTags = Memo->AllowHTMLTags();
  settings.RTLReading = Memo->RTLReading();
  settings.WordBreak = Memo->WordBreak();
  settings.Clipped = Memo->Clipped();
  settings.Wysiwyg = Memo->Wysiwyg();
  settings.FirstParaBreak = Memo->FirstParaBreak();
  settings.LastParaBreak = Memo->LastParaBreak();

  const TfrxWideStrings& lines = *Memo->Memo();
  const int count = lines.Count();
  size_t size = sizeof(settings) + TKeyWriter::TextSize(font.Name());
  for (int i = 0; i < count; ++i) size += TKeyWriter::TextSize(lines.Line(i));
  // The key is a member so that its buffer is reused from memo to memo.
  std::string& key = FWrapKey;
  {
    TKeyWriter writer(key, size);
    writer.Put(settings);
    writer.PutText(font.Name());
    for (int i = 0; i < count; ++i) writer.PutText(lines.Line(i));
  }
  auto it = FWrapCache.find(key);
  if (it != FWrapCache.end()) return it->second;
  // A full cache becomes the older one: texts met again since are kept, the rest go.
  if (FWrapCache.size() >= kWrapCacheLimit) {
    // The swap puts the older texts where they can be cleared and makes the full cache the older
    // one. A text that is not asked for between two such swaps is gone after the second.
    FWrapCacheOld.swap(FWrapCache);
    FWrapCache.clear();
  }
  auto old = FWrapCacheOld.find(key);
  // The text moves to the newer cache and leaves an emptied entry behind. That entry does no harm,
  // because the newer cache is searched first.
  if (old != FWrapCacheOld.end()) return FWrapCache.emplace(key, std::move(old->second)).first->second;
  return FWrapCache.emplace(key, Memo->WrapText(true)).first->second;
}

// Draws a view into a picture, sets the object's rectangle to the area drawn and hands the picture
// to the store.
void TfrxIEMatrix::RenderPicture(TfrxView* Obj, TfrxIEMObject* o) {
  TfrxFrame* frame = Obj->Frame();
  const bool isLine = dynamic_cast<TfrxCustomLineView*>(Obj) != nullptr;
  const bool saveWidth = frame->Typ() != 0 && frame->Width() > 0;
  const double savedWidth = frame->Width();
  // The object's style was taken before this call and carries the frame. Drawing the frame here
  // too would put it into the picture as well as around the cell.
  if (saveWidth) frame->SetWidth(0);
  // A line's frame width is its thickness: it is drawn with it.
  if (saveWidth && isLine) frame->SetWidth(savedWidth);
  // Puts the frame width back when drawing throws; the normal path does it by hand before the
  // picture is stored.
  struct RestoreWidth {
    TfrxFrame* Frame;
    bool Active;
    double Width;
    ~RestoreWidth() {
      if (Active) Frame->SetWidth(Width);
    }
  } restore{frame, saveWidth && !isLine, savedWidth};

  o->FIsText = false;
  o->FIsRichText = false;
  // A view may draw beyond its own box. The extra width lies fully to the left when the right
  // edges agree, and is split evenly otherwise. A box from 10 to 110 with real bounds from 0 to
  // 110 gives s = 10; real bounds from 0 to 120 give 20 / 2 = 10.
  const TfrxRect real = Obj->GetRealBounds();
  double dx = real.Right - real.Left;
  double dy = real.Bottom - real.Top;
  const double absLeft = Obj->AbsLeft(), absTop = Obj->AbsTop();
  double s = 0, t = 0;
  if (dx != Obj->Width() && absLeft != real.Left)
    s = (absLeft + Obj->Width() == real.Right) ? dx - Obj->Width() : (dx - Obj->Width()) / 2;
  if (dy != Obj->Height() && absTop != real.Top)
    t = (absTop + Obj->Height() == real.Bottom) ? dy - Obj->Height() : (dy - Obj->Height()) / 2;
  o->FLeft -= s;
  o->FTop -= t;
  // The origin stays in the view's own coordinates, whereas FLeft and FTop carry the page shift
  // and the clamping at 0. Drawing needs the first, the grid the second.
  double originX = absLeft - s, originY = absTop - t;
  // A size that rounds to 0 becomes 1, so there is a pixel to draw on. This comes before the sign
  // test and so also covers -0.3.
  if (RoundToInt(dx) == 0) dx = 1;
  // A negative width is turned around and the left edge moves by the same amount, both for the
  // grid and for drawing.
  if (dx < 0) {
    dx = -dx;
    o->FLeft -= dx;
    originX -= dx;
  }
  if (RoundToInt(dy) == 0) dy = 1;
  if (dy < 0) {
    dy = -dy;
    o->FTop -= dy;
    originY -= dy;
  }
  o->FWidth = dx;
  o->FHeight = dy;
  if (FEMFPictures) {
    auto metafile = std::make_unique<TMetafile>();
    const int32_t w = RoundToInt(dx), h = RoundToInt(dy);
    metafile->SetSize(w, h);
    TRecordingCanvas canvas(w, h);
    try {
      // The negative origin brings the upper left corner of the drawn area to 0, 0 at a scale of
      // 1.
      Obj->Draw(&canvas, 1, 1, -originX, -originY);
    } catch (const Exception&) {
      // What was drawn before the failure is kept.
    }
    metafile->SetRecording(canvas.TakeRecording());
    metafile->SetSize(w, h);
    o->SetMetafile(std::move(metafile));
    o->FIsMetaFile = true;
  } else {
    // The bitmap is one pixel larger each way than the rounded size. A failure while drawing is
    // passed on here, unlike in the metafile branch.
    auto bitmap = std::make_unique<TBitmap>(RoundToInt(dx) + 1, RoundToInt(dy) + 1);
    bitmap->SetPixelFormat(pf24bit);
    Obj->Draw(&bitmap->Canvas(), 1, 1, -originX, -originY);
    o->SetImage(std::move(bitmap));
  }
  if (restore.Active) {
    frame->SetWidth(savedWidth);
    restore.Active = false;
  }
  // Stored at once, so the pictures of a long report do not pile up in memory as live objects.
  o->UnloadImage();
}

// Takes the finished object over, widens the overall extents and records its edges. Obj is null
// for dialog controls, which then carry no header or footer mark.
void TfrxIEMatrix::AddPlacement(std::unique_ptr<TfrxIEMObject> o, TfrxView* Obj) {
  if (Obj && Obj->Parent() && (FHeader || FFooter)) {
    if (Obj->Parent() == FHeader) o->FHeader = true;
    if (Obj->Parent() == FFooter) o->FFooter = true;
  }
  // Worked out before the object is moved away below.
  const double right = o->FLeft + o->FWidth, bottom = o->FTop + o->FHeight;
  if (bottom > FMaxHeight) FMaxHeight = bottom;
  if (right > FMaxWidth) FMaxWidth = right;
  if (o->FLeft < FMinLeft) FMinLeft = o->FLeft;
  if (o->FTop < FMinTop) FMinTop = o->FTop;
  if (FLeft > o->FLeft || FLeft == 0) FLeft = o->FLeft;
  if (FTop > o->FTop || FTop == 0) FTop = o->FTop;
  AddPos(FXPos, o->FLeft);
  AddPos(FXPos, right);
  AddPos(FYPos, o->FTop);
  AddPos(FYPos, bottom);
  // Streaming begins with the first object and then stays on. It is not begun for a filled area,
  // which is put in front of the other objects at the end, or for frame optimisation, which goes
  // over the finished grid.
  if (FStream || (FStreamAsked && FIEMObjectList.empty() && !FFillArea && !FOptFrames)) {
    StreamAdd(std::move(o));
    return;
  }
  TfrxIEMObjectList placement;
  placement.Obj = std::move(o);
  // Placeholders until PlaceObject works out the real spans from the sorted boundaries.
  placement.dx = 1;
  placement.dy = 1;
  FIEMObjectList.push_back(std::move(placement));
}

// Accepts dialog controls and ignores other components. The object gets no style pointer, so code
// that follows FStyle must test it for null. FLink refers to the control without owning it.
void TfrxIEMatrix::AddDialogObject(TfrxReportComponent* Obj) {
  if (!dynamic_cast<TfrxDialogControl*>(Obj)) return;
  auto o = NewObject();
  o->FStyleIndex = 0;
  o->FLeft = Obj->AbsLeft();
  o->FTop = Obj->AbsTop();
  o->FWidth = Obj->Width();
  o->FHeight = Obj->Height();
  o->FIsText = false;
  o->FIsRichText = false;
  o->FIsDialogObject = true;
  o->FLink = Obj;
  AddPlacement(std::move(o), nullptr);
}

namespace {

void CopyFrameLines(TfrxIEMStyle& Style, const TfrxFrame& Frame) {
  auto copy = [](TfrxFrameLine& To, const TfrxFrameLine& From) {
    To.SetWidth(From.Width());
    To.SetColor(From.Color());
    To.SetStyle(From.Style());
  };
  copy(*Style.LeftLine, *Frame.LeftLine());
  copy(*Style.TopLine, *Frame.TopLine());
  copy(*Style.RightLine, *Frame.RightLine());
  copy(*Style.BottomLine, *Frame.BottomLine());
}

// The display format of a view without one (the view creates it on demand).
const TfrxFormat& DefaultFormat() {
  // One shared instance for the whole run. It spares creating a format in each memo that has none.
  static const TfrxFormat kDefault;
  return kDefault;
}

}  // namespace

// Builds the style for views that are not exported as text. A line is expressed as a frame side:
// the left one for a vertical line, the top one for a horizontal line.
int32_t TfrxIEMatrix::AddStyle(TfrxView* Obj, bool AsLine, bool IsLine) {
  if (!FScratchStyle) FScratchStyle = std::make_unique<TfrxIEMStyle>();
  TfrxIEMStyle* style = FScratchStyle.get();
  static const TfrxIEMStyle kFresh;
  // The branches below set just a part of the fields, so values from the previous view have to be
  // cleared first.
  style->Assign(&kFresh);
  if (AsLine) {
    style->Color = Obj->Color();
    style->FrameTyp = Obj->Width() == 0 ? kLeft : kTop;
    CopyFrameLines(*style, *Obj->Frame());
    style->Font->SetName(u"Arial");
    style->Font->SetSize(1);
  } else {
    style->Font->Assign(Obj->Font());
    if (FDotMatrix) style->Font->SetSize(9);
    style->Color = Obj->Color();
    CopyFrameLines(*style, *Obj->Frame());
    // A line that is drawn as a picture gets no frame sides, or a box would appear around it.
    style->FrameTyp = IsLine ? 0 : Obj->Frame()->Typ();
  }
  return AddStyleCopy(*style);
}

// Finds the style of a memo from a key of everything the style is made of, so repeated memos skip
// building and comparing styles. An input that BuildTextStyle reads and the key lacks would give a
// memo the style of another.
int32_t TfrxIEMatrix::AddTextStyle(TfrxCustomMemoView* memo, TBrushStyle Brush) {
  TfrxHighlight* highlight = memo->Highlights()->Count() > 0 ? memo->Highlights()->Items(0) : nullptr;
  // The same choice is made in BuildTextStyle. Both have to stay alike, because the key describes
  // what that method will read.
  const bool lit = highlight && highlight->Active() && highlight->Font();
  const TFont& font = lit ? *highlight->Font() : *memo->Font();
  int32_t color;
  if (lit) {
    auto* fill = dynamic_cast<TfrxBrushFill*>(highlight->Fill());
    // A highlight whose fill is not a plain brush fill counts as having no background colour.
    color = fill ? fill->BackColor() : clNone;
  } else {
    color = memo->Color();
  }
  const TfrxFormat& format = memo->Formats()->Count() > 0 ? *memo->Formats()->Items(0) : DefaultFormat();
  const TfrxFrame& frame = *memo->Frame();
  const TfrxFrameLine* lines[4] = {frame.LeftLine(), frame.TopLine(), frame.RightLine(), frame.BottomLine()};

  // Everything the style is built from; compared as bytes, so without padding.
  struct TSource {
    double LineSpacing, GapX, GapY, CharSpacing, ParagraphGap, LineWidth[4];
    int32_t Color, FontHeight, FontPixelsPerInch, FontColor, FontStyle, FontCharset, Rotation, FrameTyp;
    int32_t LineColor[4], LineStyle[4];
    // The unused field makes the number of 32-bit fields even, at 24, so the struct ends without
    // padding. It is zeroed with the rest.
    int32_t HAlign, VAlign, Brush, WordBreak, WordWrap, FormatKind, DotMatrix, Unused;
  } source{};
  static_assert(sizeof(TSource) == 9 * sizeof(double) + 24 * sizeof(int32_t), "TSource has no padding");
  source.LineSpacing = memo->LineSpacing();
  source.GapX = memo->GapX();
  source.GapY = memo->GapY();
  source.CharSpacing = memo->CharSpacing();
  source.ParagraphGap = memo->ParagraphGap();
  for (int i = 0; i < 4; ++i) {
    source.LineWidth[i] = lines[i]->Width();
    source.LineColor[i] = lines[i]->Color();
    source.LineStyle[i] = static_cast<int32_t>(lines[i]->Style());
  }
  source.Color = color;
  source.FontHeight = font.Height();
  source.FontPixelsPerInch = font.PixelsPerInch();
  source.FontColor = font.Color();
  source.FontStyle = static_cast<int32_t>(font.Style());
  source.FontCharset = font.Charset();
  source.Rotation = memo->Rotation();
  source.FrameTyp = static_cast<int32_t>(frame.Typ());
  source.HAlign = static_cast<int32_t>(memo->HAlign());
  source.VAlign = static_cast<int32_t>(memo->VAlign());
  source.Brush = static_cast<int32_t>(Brush);
  source.WordBreak = memo->WordBreak();
  source.WordWrap = memo->WordWrap();
  source.FormatKind = static_cast<int32_t>(format.Kind());
  // Part of the key because this setting replaces the font size in the style.
  source.DotMatrix = FDotMatrix;

  std::string& key = FTextStyleKey;
  {
    TKeyWriter writer(key, sizeof(source) + TKeyWriter::TextSize(font.Name()) +
                               TKeyWriter::TextSize(format.DecimalSeparator()) +
                               TKeyWriter::TextSize(format.FormatStr()));
    writer.Put(source);
    writer.PutText(font.Name());
    writer.PutText(format.DecimalSeparator());
    writer.PutText(format.FormatStr());
  }
  auto it = FTextStyles.find(key);
  if (it != FTextStyles.end()) return it->second;
  BuildTextStyle(memo, Brush);
  // Two different keys can still lead to one index, since the style list is searched by contents
  // here.
  const int32_t index = AddStyleCopy(*FScratchStyle);
  FTextStyles.emplace(key, index);
  return index;
}

// Leaves its result in the scratch style, from which AddTextStyle takes it. A field added to the
// style must be set here too, or the value of the previous view stays in it.
void TfrxIEMatrix::BuildTextStyle(TfrxCustomMemoView* memo, TBrushStyle Brush) {
  if (!FScratchStyle) FScratchStyle = std::make_unique<TfrxIEMStyle>();
  TfrxIEMStyle* style = FScratchStyle.get();
  // A memo states every field of its style: the scratch style needs no reset.
  TfrxHighlight* highlight = memo->Highlights()->Count() > 0 ? memo->Highlights()->Items(0) : nullptr;
  if (highlight && highlight->Active() && highlight->Font()) {
    style->Font->Assign(highlight->Font());
    auto* fill = dynamic_cast<TfrxBrushFill*>(highlight->Fill());
    style->Color = fill ? fill->BackColor() : clNone;
  } else {
    style->Font->Assign(memo->Font());
    style->Color = memo->Color();
  }
  if (FDotMatrix) style->Font->SetSize(9);
  style->SetDisplayFormat(memo->Formats()->Count() > 0 ? memo->Formats()->Items(0) : &DefaultFormat());
  style->HAlign = memo->HAlign();
  style->VAlign = memo->VAlign();
  style->LineSpacing = memo->LineSpacing();
  style->GapX = memo->GapX();
  style->GapY = memo->GapY();
  style->CharSpacing = memo->CharSpacing();
  style->ParagraphGap = memo->ParagraphGap();
  style->WordBreak = memo->WordBreak();
  style->WordWrap = memo->WordWrap();
  style->Rotation = memo->Rotation();
  style->BrushStyle = Brush;
  // 1 is the default character set, which is resolved by font name. The font has to be assigned
  // before this line.
  style->Charset = style->Font->Charset() == 1 ? GetFontCharset(style->Font.get()) : style->Font->Charset();
  style->FrameTyp = memo->Frame()->Typ();
  CopyFrameLines(*style, *memo->Frame());
}

// Returns the lowest index among equal styles, or -1. The order inside a hash bucket is not
// defined, so taking the lowest gives the answer a search from the front of the list would give.
int32_t TfrxIEMatrix::FindStyle(const TfrxIEMStyle& Style) const {
  int32_t found = -1;
  auto [first, last] = FStyleHashes.equal_range(StyleHash(Style));
  for (auto it = first; it != last; ++it)
    if ((found < 0 || it->second < found) && FIEMStyleList[static_cast<size_t>(it->second)]->Equals(Style))
      found = it->second;
  return found;
}

// List and hashes have to grow together. The hashed fields of a listed style must not change
// afterwards, or FindStyle would look for it in the wrong place.
void TfrxIEMatrix::AppendStyle(std::unique_ptr<TfrxIEMStyle> Style) {
  const size_t hash = StyleHash(*Style);
  FIEMStyleList.push_back(std::move(Style));
  FStyleHashes.emplace(hash, static_cast<int32_t>(FIEMStyleList.size() - 1));
}

// Copies the style just when no equal one exists, so the scratch style can be passed in and used
// again.
int32_t TfrxIEMatrix::AddStyleCopy(const TfrxIEMStyle& Style) {
  const int32_t found = FindStyle(Style);
  if (found >= 0) return found;
  auto copy = std::make_unique<TfrxIEMStyle>();
  copy->Assign(&Style);
  AppendStyle(std::move(copy));
  return static_cast<int32_t>(FIEMStyleList.size() - 1);
}

int32_t TfrxIEMatrix::StyleWithColor(int32_t Index, int32_t Color) {
  // The top bit marks a change of colour, the index follows and the colour fills the low half:
  // index 2 with colour 255 gives 0x80000002000000FF. The keys of StyleWithSides lack the top bit,
  // so both kinds share one map.
  const uint64_t key = (uint64_t{1} << 63) | (static_cast<uint64_t>(static_cast<uint32_t>(Index)) << 32) |
                       static_cast<uint32_t>(Color);
  auto it = FDerivedStyles.find(key);
  if (it != FDerivedStyles.end()) return it->second;
  auto copy = std::make_unique<TfrxIEMStyle>();
  copy->Assign(FIEMStyleList[static_cast<size_t>(Index)].get());
  copy->Color = Color;
  const int32_t result = AddStyleInternal(std::move(copy));
  FDerivedStyles.emplace(key, result);
  if (FStyleOrder && result >= FStyleOrder->Before &&
      static_cast<size_t>(result - FStyleOrder->Before) < FStyleOrder->MadeBy.size() &&
      FStyleOrder->MadeBy[static_cast<size_t>(result - FStyleOrder->Before)] == kBySides) {
    // The whole grid makes this style from the colour, before any sides: its copy is the one
    // kept (the fields Equals passes over come from it).
    TfrxIEMStyle& made = *FIEMStyleList[static_cast<size_t>(result)];
    made.Assign(FIEMStyleList[static_cast<size_t>(Index)].get());
    made.Color = Color;
  }
  NoteStyle(result, kByColor);
  return result;
}

// Records whether a style made while streaming came from a colour or from frame sides. Colour
// outranks sides: a style noted for sides and later for a colour is added to the colour list as
// well.
void TfrxIEMatrix::NoteStyle(int32_t Index, uint8_t By) {
  if (!FStyleOrder || Index < FStyleOrder->Before) return;
  TfrxIEMStyleOrder& order = *FStyleOrder;
  const size_t i = static_cast<size_t>(Index - order.Before);
  if (i >= order.MadeBy.size()) order.MadeBy.resize(i + 1, 0);
  if (order.MadeBy[i] == kByColor || order.MadeBy[i] == By) return;
  order.MadeBy[i] = By;
  (By == kByColor ? order.ByColor : order.BySides).push_back(Index);
}

// Puts the styles in the order the whole grid makes them, where all objects are placed and
// coloured before the first is cut. With Before at 3, a style 3 from sides, 4 from a colour and 5
// from sides become the order 0, 1, 2, 4, 3, 5.
void TfrxIEMatrix::StreamStyleOrder() {
  const TfrxIEMStyleOrder& order = *FStyleOrder;
  std::vector<std::unique_ptr<TfrxIEMStyle>> list(FIEMStyleList.size());
  for (int32_t i = 0; i < order.Before; ++i) list[static_cast<size_t>(i)] = std::move(FIEMStyleList[static_cast<size_t>(i)]);
  size_t next = static_cast<size_t>(order.Before);
  for (int32_t i : order.ByColor) list[next++] = std::move(FIEMStyleList[static_cast<size_t>(i)]);
  // Entries that were noted for a colour later on are passed over here, as the loop above has
  // moved them.
  for (int32_t i : order.BySides)
    if (order.MadeBy[static_cast<size_t>(i - order.Before)] == kBySides) list[next++] = std::move(FIEMStyleList[static_cast<size_t>(i)]);
  FStyleOrder.reset();
  if (next != list.size()) throw EListError(u"The export grid lost track of its styles.");
  FIEMStyleList = std::move(list);
  // The style objects keep their addresses but get new indexes, so everything that maps to an
  // index is rebuilt or emptied.
  FStyleHashes.clear();
  for (size_t i = 0; i < FIEMStyleList.size(); ++i) FStyleHashes.emplace(StyleHash(*FIEMStyleList[i]), static_cast<int32_t>(i));
  // The derived styles are found again by their contents.
  FDerivedStyles.clear();
  FSidesStyles.clear();
}

int32_t TfrxIEMatrix::StyleWithSides(int32_t Index, TfrxFrameTypes Sides) {
  // Frame optimisation asks once for nearly every object: the four sides' combinations are kept
  // in a table by style.
  static_assert(kAllSides == 15, "the four sides are the low four bits");
  const bool tabled = Sides <= kAllSides;
  // Each style has sixteen slots: index 5 with sides 3 is slot 83. An empty slot holds -1.
  const size_t slot = static_cast<size_t>(Index) * 16 + Sides;
  if (tabled && slot < FSidesStyles.size() && FSidesStyles[slot] >= 0) return FSidesStyles[slot];
  const uint64_t key = (static_cast<uint64_t>(static_cast<uint32_t>(Index)) << 32) | Sides;
  if (!tabled) {
    auto it = FDerivedStyles.find(key);
    if (it != FDerivedStyles.end()) return it->second;
  }
  auto copy = std::make_unique<TfrxIEMStyle>();
  copy->Assign(FIEMStyleList[static_cast<size_t>(Index)].get());
  copy->FrameTyp = Sides;
  const int32_t result = AddStyleInternal(std::move(copy));
  if (tabled) {
    // Grows to the end of this style's row, so index 5 makes room for 96 slots.
    if (slot >= FSidesStyles.size()) FSidesStyles.resize((static_cast<size_t>(Index) + 1) * 16, -1);
    FSidesStyles[slot] = result;
  } else {
    FDerivedStyles.emplace(key, result);
  }
  NoteStyle(result, kBySides);
  return result;
}

// Takes the style over. When an equal one is listed already, the new one is discarded and the
// existing index returned.
int32_t TfrxIEMatrix::AddStyleInternal(std::unique_ptr<TfrxIEMStyle> New) {
  const int32_t found = FindStyle(*New);
  if (found >= 0) return found;
  AppendStyle(std::move(New));
  return static_cast<int32_t>(FIEMStyleList.size() - 1);
}

// Starts a new stretch of the common coordinate space. Objects added after this call are shifted
// by the lowest bottom edge reached so far, so pages follow each other by their contents and not
// by their paper height.
void TfrxIEMatrix::AddPage(TPrinterOrientation Orientation, double Width, double Height, double LeftMargin,
                           double TopMargin, double RightMargin, double BottomMargin, bool MirrorMargins,
                           int32_t Index) {
  if (FStream) StreamPageEnd();
  FDeltaY = FMaxHeight;
  auto page = std::make_unique<TfrxIEMPage>();
  page->Value = FMaxHeight;
  page->Orientation = Orientation;
  page->Width = Width;
  page->Height = Height;
  page->TopMargin = TopMargin;
  page->BottomMargin = BottomMargin;
  // Mirrored margins swap left and right on every second page, which are indexes 1, 3 and so on.
  if (MirrorMargins && (Index + 1) % 2 == 0) {
    page->MirrorMargin = true;
    page->LeftMargin = RightMargin;
    page->RightMargin = LeftMargin;
  } else {
    page->LeftMargin = LeftMargin;
    page->RightMargin = RightMargin;
  }
  FPages.push_back(std::move(page));
}

// ---- TfrxIEMatrix: rows, columns and cells -----------------------------------------------------

void TfrxIEMatrix::ProgressTick() {
  if (FProgress) FProgress->Tick();
}

void TfrxIEMatrix::SortPos(std::vector<TfrxIEMPos>& List, double Limit) {
  auto less = [](const TfrxIEMPos& a, const TfrxIEMPos& b) { return a.Value < b.Value; };
  std::sort(List.begin(), List.end(), less);
  ProgressTick();
  // Of a run of boundaries each closer than Inaccuracy to the next only the last survives: an
  // entry goes exactly when its original successor lies closer than Inaccuracy.
  size_t kept = 0;
  // With an Inaccuracy of 0.5 the values 10, 10.4 and 10.8 shrink to 10.8. Writing never overtakes
  // reading, so the comparison sees the original successor.
  for (size_t i = 0; i < List.size(); ++i)
    if (i + 1 == List.size() || !(FInaccuracy > List[i + 1].Value - List[i].Value)) List[kept++] = List[i];
  List.resize(kept);
  ProgressTick();
  if (Limit > 0) {
    const size_t n = List.size();
    const size_t before = n;
    // A gap of 250 with a limit of 100 gets boundaries at 100 and 200. New ones go to the end of
    // the list and n is fixed beforehand, so they are not split again; the sort below puts them in
    // place.
    for (size_t i = 0; i + 1 < n; ++i) {
      const double a = List[i].Value, b = List[i + 1].Value;
      if (b - a > Limit) {
        const int64_t parts = static_cast<int64_t>(std::trunc((b - a) / Limit));
        for (int64_t k = 1; k <= parts; ++k) AddPos(List, a + static_cast<double>(k) * Limit);
      }
    }
    if (List.size() != before) std::sort(List.begin(), List.end(), less);
  }
  ProgressTick();
  ProgressTick();
}

void TfrxIEMatrix::Prepare() {
  FPrevObject = nullptr;
  if (FShowProgress) {
    FProgress = std::make_unique<TfrxProgress>(nullptr);
    FProgress->Execute(11, frxResources().Get(u"ProgressWait"), false, true);
  }
  // Ends the progress display on every way out, also when a step throws.
  struct ProgressEnd {
    std::unique_ptr<TfrxProgress>& Progress;
    ~ProgressEnd() { Progress.reset(); }
  } progressEnd{FProgress};

  // The white area goes to the front of the list, so each other object is placed over it. This has
  // to happen before placement, since a cell holds the object's position in the list.
  if (FFillArea) {
    auto style = std::make_unique<TfrxIEMStyle>();
    style->FrameTyp = 0;
    style->Color = clWhite;
    auto fill = NewObject();
    fill->FStyleIndex = AddStyleInternal(std::move(style));
    fill->FStyle = FIEMStyleList[static_cast<size_t>(fill->FStyleIndex)].get();
    fill->FLeft = FCropFillArea ? FMinLeft : 0;
    fill->FTop = FCropFillArea ? FMinTop : 0;
    fill->FWidth = FMaxWidth;
    fill->FHeight = FMaxHeight;
    AddPos(FXPos, 0);
    AddPos(FYPos, 0);
    TfrxIEMObjectList placement;
    placement.Obj = std::move(fill);
    placement.dx = 1;
    placement.dy = 1;
    FIEMObjectList.insert(FIEMObjectList.begin(), std::move(placement));
  }

  if (FStream) {
    StreamPrepare();
    return;
  }

  SortPos(FXPos, FMaxCellWidth);
  SortPos(FYPos, FMaxCellHeight);
  ProgressTick();

  // Counts boundaries, which are one more than the columns between them. With boundaries at 0, 50
  // and 100 the width is 3, and the third column stays empty because no object reaches past the
  // last boundary.
  FWidth = static_cast<int32_t>(FXPos.size());
  FHeight = static_cast<int32_t>(FYPos.size());

  FMatrix.assign(static_cast<size_t>(FWidth) * static_cast<size_t>(FHeight), -1);
  // List order is the order of covering: where two objects meet, the later one takes the cell.
  for (int32_t k = 0; k < static_cast<int32_t>(FIEMObjectList.size()); ++k) PlaceObject(FIEMObjectList[static_cast<size_t>(k)], k);
  ProgressTick();

  if (!FEmptyLines) {
    int32_t i = 0;
    // The index stays put after a deletion, because the next row has moved up to it. The last row
    // is kept, since it stands for the bottom boundary.
    while (i < FHeight - 1) {
      const int32_t* row = FMatrix.data() + static_cast<size_t>(i) * FWidth;
      if (std::all_of(row, row + FWidth, [](int32_t c) { return c == -1; }))
        DeleteMatrixLine(i);
      else
        ++i;
    }
  }

  // Cutting follows the deletion of rows, as the positions and sizes it records refer to the rows
  // that remain.
  for (int32_t y = 0; y < FHeight; ++y) CutRow(y);
  ProgressTick();

  // Comes last because cutting decides which sides a piece has.
  if (FOptFrames) OptimizeFrames();
}

// Placement: the first boundary not less than the edge, then as many boundaries as the object
// reaches past.
void TfrxIEMatrix::PlaceAlong(const std::vector<TfrxIEMPos>& list, double start, double size, int32_t& first, int32_t& span,
                              size_t* Near) {
  const auto below = [](const TfrxIEMPos& p, double v) { return p.Value < v; };
  auto from = list.begin(), to = list.end();
  if (Near && *Near <= list.size()) {
    // Objects come in the order of their pages and bands: the next edge mostly lies at or just
    // past the last one, found by steps doubling from there (a search anywhere else otherwise).
    const size_t hint = *Near;
    // The hint holds when the boundary before it lies below the edge. From hint 4 to a boundary at
    // 10 the steps look at 4, 5, 7 and 11, and the search is then limited to 8 up to 11.
    if (hint == 0 || list[hint - 1].Value < start) {
      size_t lo = hint, step = 1;
      from = list.begin() + static_cast<ptrdiff_t>(hint);
      while (lo < list.size() && list[lo].Value < start) {
        from = list.begin() + static_cast<ptrdiff_t>(lo + 1);
        lo += step;
        step *= 2;
      }
      to = list.begin() + static_cast<ptrdiff_t>(std::min(lo + 1, list.size()));
    } else {
      to = list.begin() + static_cast<ptrdiff_t>(hint);
    }
  }
  auto it = std::lower_bound(from, to, start, below);
  if (Near) *Near = static_cast<size_t>(it - list.begin());
  // An edge beyond the last boundary leaves first and span as the caller set them.
  if (it == list.end()) return;
  const int32_t n = static_cast<int32_t>(list.size());
  int32_t i = static_cast<int32_t>(it - list.begin());
  first = i;
  span = 0;
  const double end = start + size;
  double current = start;
  // With boundaries 0, 50, 100 and 150, a start of 50 and a size of 100 give first = 1 and span =
  // 2. An end that fell away in thinning runs on to the next boundary that is left.
  while (end > current && i < n - 1) {
    ++i;
    current = list[static_cast<size_t>(i)].Value;
    ++span;
  }
}

// Gives access to a placement by its number, wherever it is kept. The number has to be a live one,
// and the reference can become invalid when pieces are added.
TfrxIEMObjectList& TfrxIEMatrix::Slot(int32_t k) const {
  if (FStream) return *StreamSlot(k);
  return const_cast<TfrxIEMObjectList&>(FIEMObjectList[static_cast<size_t>(k)]);
}

// Cells lie row by row. A position outside the grid gives null, which the callers treat as an
// empty cell.
int32_t* TfrxIEMatrix::CellAt(int32_t x, int32_t y) const {
  if (x < 0 || y < 0 || x >= FWidth || y >= FHeight) return nullptr;
  if (FStream) return StreamCell(x, y);
  return const_cast<int32_t*>(FMatrix.data() + static_cast<size_t>(y) * FWidth + x);
}

int32_t* TfrxIEMatrix::PlacedCellAt(int32_t x, int32_t y) const {
  if (!FStream) return CellAt(x, y);
  return x >= 0 && x < FWidth ? StreamPlacedCell(x, y) : nullptr;
}

// Finds the object's cells and writes its number into them, over whatever was there. It has to run
// in list order.
void TfrxIEMatrix::PlaceObject(TfrxIEMObjectList& p, int32_t k) {
  PlaceAlong(FXPos, p.Obj->FLeft, p.Obj->FWidth, p.x, p.dx);
  PlaceAlong(PlacedRows(), p.Obj->FTop, p.Obj->FHeight, p.y, p.dy, &FYNear);
  if (FStream) StreamHold(p, k);
  // An object without a background would hide the colour beneath it, because a cell holds just one
  // object. It therefore takes over the colour found under its upper left cell.
  TfrxIEMStyle* style = p.Obj->FStyle;
  if (style && style->Color == clNone) {
    const int32_t* cell = PlacedCellAt(p.x, p.y);
    const int32_t below = cell ? *cell : -1;
    if (below >= 0 && below != k) {
      TfrxIEMStyle* other = Slot(below).Obj->FStyle;
      // A colour equal to the object's own font colour is not taken over, since the text would
      // vanish in it.
      if (other && other->Color != clNone && other->Color != style->Font->Color()) {
        p.Obj->FStyleIndex = StyleWithColor(p.Obj->FStyleIndex, other->Color);
        p.Obj->FStyle = FIEMStyleList[static_cast<size_t>(p.Obj->FStyleIndex)].get();
      }
    }
  }
  // Limits the filled run to the grid's width, so it does not spill into the next row.
  const int32_t across = std::min(p.dx, FWidth - p.x);
  for (int32_t y = p.y; y < p.y + p.dy; ++y)
    if (int32_t* row = PlacedCellAt(p.x, y)) std::fill_n(row, across, k);
}

// Finds the rectangles in which each object is still visible, starting at its first uncut cell in
// this row. It expects the rows above to have been cut before.
void TfrxIEMatrix::CutRow(int32_t y) {
  auto cell = [this](int32_t x, int32_t y) {
    const int32_t* c = CellAt(x, y);
    return c ? *c : -1;
  };
  for (int32_t x = 0; x < FWidth; ++x) {
    const int32_t k = cell(x, y);
    // The cell belongs to an object or piece that already has its final place.
    if (k < 0 || Slot(k).Exist) continue;
    int32_t w = 0;
    while (x + w < FWidth && cell(x + w, y) == k) ++w;
    int32_t h = 0;
    // Rows join while they hold at least w cells of the object from x on. An object of 4 by 3
    // cells whose lower right 2 by 2 is covered gives a piece of 4 by 1 and, in the next row, one
    // of 2 by 2.
    while (y + h < FHeight && cell(x, y + h) == k) {
      int32_t run = 0;
      while (x + run < FWidth && cell(x + run, y + h) == k) ++run;
      if (run < w) break;
      ++h;
    }
    CutObject(k, x, y, w, h);
  }
}

void TfrxIEMatrix::CutObject(int32_t k, int32_t x, int32_t y, int32_t w, int32_t h) {
  TfrxIEMObjectList& placement = Slot(k);
  // Nothing of the object is covered, so it keeps its own entry and no piece is made.
  if (w == placement.dx && h == placement.dy) {
    placement.x = x;
    placement.y = y;
    placement.Exist = true;
    return;
  }
  TfrxIEMObject* parent = placement.Obj.get();
  auto piece = NewObject();
  piece->FStyleIndex = parent->FStyleIndex;
  piece->FStyle = parent->FStyle;
  // A piece takes its rectangle from the boundaries, because its new edges lie where other objects
  // cut in.
  piece->FLeft = FXPos[static_cast<size_t>(x)].Value;
  piece->FTop = FYPos[static_cast<size_t>(y)].Value;
  piece->FWidth = FXPos[static_cast<size_t>(x + w)].Value - piece->FLeft;
  piece->FHeight = FYPos[static_cast<size_t>(y + h)].Value - piece->FTop;
  piece->FParent = parent;
  piece->FIsText = parent->FIsText;
  piece->FIsRichText = parent->FIsRichText;
  piece->FHTMLTags = parent->FHTMLTags;
  // The contents go to a piece that has more than a third of the parent's width and height from
  // its corner to the parent's far corner. In a parent of 90 by 90, a piece at 50, 50 has 40 left
  // and qualifies, while one at 65, 65 has 25 and does not.
  if (parent->FTop + parent->FHeight - piece->FTop > parent->FHeight / 3 &&
      parent->FLeft + parent->FWidth - piece->FLeft > parent->FWidth / 3) {
    piece->FImage = std::move(parent->FImage);
    piece->FMetafile = std::move(parent->FMetafile);
    piece->FImageIndex = parent->FImageIndex;
    piece->FIsMetaFile = parent->FIsMetaFile;
    piece->FURL = parent->FURL;
    piece->FIsText = parent->FIsText;
    piece->FMemo.Assign(parent->FMemo);
    // The parent is emptied so that no text, link or picture comes out twice.
    parent->FMemo.Clear();
    parent->FIsText = true;
    parent->FURL.clear();
    parent->FImageIndex = -1;
    parent->FIsMetaFile = true;
    // The picture has left the parent, so SetPrevObject has nothing to unload there.
    if (FPrevObject == parent) FPrevObject = nullptr;
  }
  TfrxIEMObject* pieceObj = piece.get();
  TfrxIEMObjectList newPlacement;
  newPlacement.Obj = std::move(piece);
  newPlacement.x = x;
  newPlacement.y = y;
  newPlacement.dx = w;
  newPlacement.dy = h;
  newPlacement.Exist = true;
  const int32_t index = AddPiece(std::move(newPlacement));
  // The cells get the piece's number. Otherwise CutRow would meet the parent's number again and
  // cut the same rectangle once more.
  for (int32_t yy = y; yy < y + h; ++yy)
    for (int32_t xx = x; xx < x + w; ++xx) {
      int32_t* cell = CellAt(xx, yy);
      if (cell && *cell == k) *cell = index;
    }
  // Looked up afresh, because adding the piece may have moved the list that placement refers to.
  CloneFrames(Slot(k).Obj.get(), pieceObj);
}

int32_t TfrxIEMatrix::AddPiece(TfrxIEMObjectList Piece) {
  if (FStream) return StreamAddPiece(std::move(Piece));
  FIEMObjectList.push_back(std::move(Piece));
  return static_cast<int32_t>(FIEMObjectList.size() - 1);
}

// A piece keeps a side of the parent's frame just where it touches that edge of the parent. Of a
// framed object cut into an upper and a lower part, the upper one loses its bottom side and the
// lower one its top side, so no line runs through the middle.
void TfrxIEMatrix::CloneFrames(TfrxIEMObject* Parent, TfrxIEMObject* Piece) {
  TfrxIEMStyle* ps = Parent->FStyle;
  if (!ps || !Piece->FStyle) return;
  TfrxFrameTypes sides = 0;
  if ((ps->FrameTyp & kTop) && Parent->FTop == Piece->FTop) sides |= kTop;
  if ((ps->FrameTyp & kLeft) && Parent->FLeft == Piece->FLeft) sides |= kLeft;
  if ((ps->FrameTyp & kBottom) && Parent->FTop + Parent->FHeight == Piece->FTop + Piece->FHeight) sides |= kBottom;
  if ((ps->FrameTyp & kRight) && Parent->FLeft + Parent->FWidth == Piece->FLeft + Piece->FWidth) sides |= kRight;
  if (sides == ps->FrameTyp) return;
  Piece->FStyleIndex = StyleWithSides(Parent->FStyleIndex, sides);
  Piece->FStyle = FIEMStyleList[static_cast<size_t>(Piece->FStyleIndex)].get();
}

// Removes borders that two neighbours would both draw: the upper object's bottom side and the left
// object's right side stay. Just top and left sides are dropped while bottom and right sides are
// consulted, so the order of the cells does not affect the outcome.
void TfrxIEMatrix::OptimizeFrames() {
  for (int32_t y = 0; y < FHeight; ++y) {
    for (int32_t x = 0; x < FWidth; ++x) {
      const int32_t k = GetCell(x, y);
      if (k < 0) continue;
      TfrxIEMObject* obj = FIEMObjectList[static_cast<size_t>(k)].Obj.get();
      TfrxIEMStyle* style = obj->FStyle;
      if (!style) continue;
      TfrxFrameTypes sides = style->FrameTyp;
      if ((sides & kTop) && y > 0) {
        const int32_t above = GetCell(x, y - 1);
        // The neighbour must be another object, as a large one meets itself in its inner cells.
        // One neighbour with a line of the same width and colour is enough to drop the side.
        if (above >= 0 && above != k) {
          TfrxIEMStyle* s = FIEMObjectList[static_cast<size_t>(above)].Obj->FStyle;
          if (s && (s->FrameTyp & kBottom) && s->BottomLine->Width() == style->TopLine->Width() &&
              s->BottomLine->Color() == style->TopLine->Color())
            sides &= static_cast<TfrxFrameTypes>(~kTop);
        }
      }
      if ((sides & kLeft) && x > 0) {
        const int32_t left = GetCell(x - 1, y);
        if (left >= 0 && left != k) {
          TfrxIEMStyle* s = FIEMObjectList[static_cast<size_t>(left)].Obj->FStyle;
          if (s && (s->FrameTyp & kRight) && s->RightLine->Width() == style->LeftLine->Width() &&
              s->RightLine->Color() == style->LeftLine->Color())
            sides &= static_cast<TfrxFrameTypes>(~kLeft);
        }
      }
      if (sides != style->FrameTyp) {
        obj->FStyleIndex = StyleWithSides(obj->FStyleIndex, sides);
        obj->FStyle = FIEMStyleList[static_cast<size_t>(obj->FStyleIndex)].get();
      }
    }
  }
}

void TfrxIEMatrix::DeleteMatrixLine(int32_t y) {
  if (y < 0 || y >= FHeight) return;
  const double h = (static_cast<size_t>(y) + 1 < FYPos.size()) ? FYPos[static_cast<size_t>(y) + 1].Value - FYPos[static_cast<size_t>(y)].Value : 0;
  // The boundaries below move up by the height of the removed row, so the other rows keep their
  // heights. With 0, 20, 50 and 80, deleting row 1 leaves 0, 20 and 50.
  for (size_t j = static_cast<size_t>(y) + 1; j < FYPos.size(); ++j) FYPos[j].Value -= h;
  if (static_cast<size_t>(y) < FYPos.size()) FYPos.erase(FYPos.begin() + y);
  const auto rowStart = FMatrix.begin() + static_cast<ptrdiff_t>(y) * FWidth;
  FMatrix.erase(rowStart, rowStart + FWidth);
  --FHeight;
}

// -1 stands both for an empty cell and for a position outside the grid.
int32_t TfrxIEMatrix::GetCell(int32_t x, int32_t y) const {
  const int32_t* cell = CellAt(x, y);
  return cell ? *cell : -1;
}

// While streaming the answer comes from a flag for each row, without a look at the cells. A row
// outside the grid counts as empty.
bool TfrxIEMatrix::RowEmpty(int32_t y) const {
  if (FStream) return y < 0 || static_cast<size_t>(y) >= FRowUsed.size() || !FRowUsed[static_cast<size_t>(y)];
  for (int32_t x = 0; x < FWidth; ++x)
    if (GetCell(x, y) != -1) return false;
  return true;
}

// Keeps at most the last requested object's picture loaded. Asking for another object unloads it,
// so an image or metafile pointer from the previous object must not be used after that.
void TfrxIEMatrix::SetPrevObject(TfrxIEMObject* Obj) {
  if (FPrevObject && FPrevObject != Obj) FPrevObject->UnloadImage();
  FPrevObject = Obj;
}

TfrxIEMObject* TfrxIEMatrix::GetObject(int32_t x, int32_t y) {
  const int32_t k = GetCell(x, y);
  if (k < 0) return nullptr;
  return GetObjectById(k);
}

// A negative number is an error, whereas one past the end gives null. A stream may also have no
// entry for a valid number, and that gives null too.
TfrxIEMObject* TfrxIEMatrix::GetObjectById(int32_t ObjIndex) {
  if (ObjIndex < 0) throw EListError(Format(u"List index out of bounds (%d)", {ObjIndex}));
  if (ObjIndex >= GetObjectsCount()) return nullptr;
  TfrxIEMObject* obj = nullptr;
  if (!FStream)
    obj = FIEMObjectList[static_cast<size_t>(ObjIndex)].Obj.get();
  else if (const TfrxIEMObjectList* slot = StreamSlot(ObjIndex))
    obj = slot->Obj.get();
  SetPrevObject(obj);
  return obj;
}

// Gives position and span in cells, not in report units. Unlike GetObjectById it throws for each
// number it cannot resolve, so the outputs are set whenever it returns.
void TfrxIEMatrix::GetObjectPos(int32_t ObjIndex, int32_t& x, int32_t& y, int32_t& dx, int32_t& dy) const {
  const TfrxIEMObjectList* slot = nullptr;
  if (ObjIndex >= 0 && ObjIndex < GetObjectsCount())
    slot = FStream ? StreamSlot(ObjIndex) : &FIEMObjectList[static_cast<size_t>(ObjIndex)];
  if (!slot) throw EListError(Format(u"List index out of bounds (%d)", {ObjIndex}));
  const TfrxIEMObjectList& p = *slot;
  x = p.x;
  y = p.y;
  dx = p.dx;
  dy = p.dy;
}

// In report units within the stacked pages, taken from the object's own edges and not from the
// boundaries of its cells.
TfrxRect TfrxIEMatrix::GetObjectBounds(const TfrxIEMObject* Obj) const {
  return TfrxRect{Obj->FLeft, Obj->FTop, Obj->FLeft + Obj->FWidth, Obj->FTop + Obj->FHeight};
}

// Goes through GetObject and so also unloads the picture of the object requested before.
TfrxIEMStyle* TfrxIEMatrix::GetStyle(int32_t x, int32_t y) {
  TfrxIEMObject* obj = GetObject(x, y);
  return obj ? obj->FStyle : nullptr;
}

TfrxIEMStyle* TfrxIEMatrix::GetStyleById(int32_t StyleIndex) const {
  if (StyleIndex < 0 || StyleIndex >= GetStylesCount())
    throw EListError(Format(u"List index out of bounds (%d)", {StyleIndex}));
  return FIEMStyleList[static_cast<size_t>(StyleIndex)].get();
}

// Gives the left boundary of a column. The width of column x is the value at x + 1 less the value
// at x, and the last valid x is the right edge of the grid.
double TfrxIEMatrix::GetCellXPos(int32_t x) const {
  if (x < 0 || static_cast<size_t>(x) >= FXPos.size()) throw EListError(Format(u"List index out of bounds (%d)", {x}));
  return FXPos[static_cast<size_t>(x)].Value;
}

// Rows work the same way, with positions that run on from page to page.
double TfrxIEMatrix::GetCellYPos(int32_t y) const {
  if (y < 0 || static_cast<size_t>(y) >= FYPos.size()) throw EListError(Format(u"List index out of bounds (%d)", {y}));
  return FYPos[static_cast<size_t>(y)].Value;
}

TfrxIEMPage* TfrxIEMatrix::GetIEPages(int32_t Index) const {
  if (Index < 0 || Index >= GetPagesCount()) return nullptr;
  return FPages[static_cast<size_t>(Index)].get();
}

namespace {
// A page index below 0 is an index error for the queries that do not allow it.
void CheckPageIndex(int32_t Page) {
  if (Page < 0) throw EListError(Format(u"List index out of bounds (%d)", {Page}));
}
}  // namespace

// The position in the stacked pages that AddPage recorded, which is the lowest edge reached before
// that call. A page past the end gives 0.
double TfrxIEMatrix::GetPageBreak(int32_t Page) const {
  CheckPageIndex(Page);
  return Page < GetPagesCount() ? FPages[static_cast<size_t>(Page)]->Value : 0;
}
double TfrxIEMatrix::GetPageWidth(int32_t Page) const {
  CheckPageIndex(Page);
  return Page < GetPagesCount() ? FPages[static_cast<size_t>(Page)]->Width : 0;
}
double TfrxIEMatrix::GetPageHeight(int32_t Page) const {
  CheckPageIndex(Page);
  return Page < GetPagesCount() ? FPages[static_cast<size_t>(Page)]->Height : 0;
}
// A negative page gives 0 here instead of an error. For mirrored pages AddPage has swapped the
// margins already, so callers must not swap them again.
double TfrxIEMatrix::GetPageLMargin(int32_t Page) const {
  return Page >= 0 && Page < GetPagesCount() ? FPages[static_cast<size_t>(Page)]->LeftMargin : 0;
}
double TfrxIEMatrix::GetPageTMargin(int32_t Page) const {
  CheckPageIndex(Page);
  return Page < GetPagesCount() ? FPages[static_cast<size_t>(Page)]->TopMargin : 0;
}
double TfrxIEMatrix::GetPageRMargin(int32_t Page) const {
  CheckPageIndex(Page);
  return Page < GetPagesCount() ? FPages[static_cast<size_t>(Page)]->RightMargin : 0;
}
double TfrxIEMatrix::GetPageBMargin(int32_t Page) const {
  CheckPageIndex(Page);
  return Page < GetPagesCount() ? FPages[static_cast<size_t>(Page)]->BottomMargin : 0;
}
// A page past the end counts as portrait.
TPrinterOrientation TfrxIEMatrix::GetPageOrientation(int32_t Page) const {
  CheckPageIndex(Page);
  return Page < GetPagesCount() ? FPages[static_cast<size_t>(Page)]->Orientation : poPortrait;
}
// Tells that the margins were swapped, and is false for a page outside the list.
bool TfrxIEMatrix::GetPageMirrorMargin(int32_t Page) const {
  return Page >= 0 && Page < GetPagesCount() && FPages[static_cast<size_t>(Page)]->MirrorMargin;
}

}  // namespace vemora
