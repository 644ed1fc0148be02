// The export grid laid out a window of rows at a time, for one sheet of a whole report.
//
// The objects go to a temporary file as they are added (a compact record of what the layout and
// the writers read), the boundaries stay in memory. Prepare then reads the file back in the
// order the objects came, in chunks (a page, or a fixed number of objects), and places them on
// a matrix of the rows still open. A row is cut into pieces once no object still in the file
// can reach it and every object on it ends above the first row such an object can reach: the
// whole grid would cut it the same way. Objects and pieces are numbered as the whole grid
// numbers them (objects in the order added, pieces after all objects in the order cut).
//
// The layout adds styles (a colour taken from the object below, the frame sides of a piece),
// and the writers turn every style into a format before the first row. So that the style list
// is complete and in the whole grid's order first, Prepare runs a whole layout without a
// writer (the pictures' places are noted; the styles it adds are then put in the whole grid's
// order: those of a colour, in object order, before those of the frame sides, in cut order),
// and then starts the pass the writer drives with LoadRow.

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <queue>
#include <unordered_set>
#include <unistd.h>

#include "export/common/frxExportMatrix.h"
#include "platform/graphics/Colors.h"
#include "platform/rtl/SysUtils.h"
#include "report/Utils.h"
#include "report/frxProgress.h"

namespace vemora {

struct TfrxIEMatrix::TfrxIEMStream {
  std::FILE* File = nullptr;
  std::string Buffer;  // records to write, or read ahead
  size_t ReadPos = 0;
  struct TChunk {
    int32_t Count = 0;
    double MinTop = 0;
    bool Closed = false;
  };
  std::vector<TChunk> Chunks;
  // The row boundaries' count as the objects are placed (before any empty row goes).
  int32_t Rows = 0;
  // The first row an object of chunk i or a later one can reach.
  std::vector<int32_t> ChunkMinRow;
  int32_t Objects = 0;
  bool AnyNoColor = false;
  UnicodeString Line;

  // ---- one pass ----
  size_t NextChunk = 0;
  int32_t NextObject = 0;
  // The first row an object still in the file can reach.
  int32_t Unloaded = INT32_MAX;
  // Rows Base .. Base + live rows - 1, after Dead released rows at the front of Cells.
  int32_t Base = 0;
  size_t Dead = 0;
  std::vector<int32_t> Cells;
  // Per held row: the last row of the objects placed over it.
  std::vector<int32_t> Reach;
  int32_t CutRows = 0;
  std::deque<TfrxIEMObjectList> Originals, Pieces;
  int32_t OriginalsBase = 0, PiecesBase = 0, PiecesCount = 0;
  // (last row, index) of the objects held, the first to end on top.
  std::priority_queue<std::pair<int32_t, int32_t>, std::vector<std::pair<int32_t, int32_t>>, std::greater<>> Ends;
  // Objects with a picture, kept to the end of the writer's pass.
  std::unordered_map<int32_t, TfrxIEMObjectList> Kept;
  bool Recording = false, Keeping = false;
  // Objects a writer asked to keep besides the pictures.
  std::unordered_set<int32_t> Wanted;

  ~TfrxIEMStream() {
    if (File) std::fclose(File);
  }

  void FlushWrite() {
    if (!Buffer.empty() && std::fwrite(Buffer.data(), 1, Buffer.size(), File) != Buffer.size())
      throw EWriteError(u"Cannot write the export's temporary file. " + Utf8ToUnicode(std::strerror(errno)));
    Buffer.clear();
  }
  void Put(const void* p, size_t n) {
    Buffer.append(static_cast<const char*>(p), n);
    if (Buffer.size() >= (1u << 20)) FlushWrite();
  }
  template <class T>
  void PutValue(T v) {
    Put(&v, sizeof v);
  }
  // Seven bits a byte, the lowest first; a byte below 128 ends the number.
  void PutNumber(uint64_t v) {
    char bytes[10];
    size_t n = 0;
    for (; v >= 0x80; v >>= 7) bytes[n++] = static_cast<char>(v | 0x80);
    bytes[n++] = static_cast<char>(v);
    Put(bytes, n);
  }
  void PutText(UnicodeStringView s) {
    PutNumber(s.size());
    Put(s.data(), s.size() * sizeof(char16_t));
  }
  // The size PutNumber and PutText give.
  static size_t NumberSize(uint64_t v) {
    size_t n = 1;
    for (; v >= 0x80; v >>= 7) ++n;
    return n;
  }
  static size_t TextSize(UnicodeStringView s) { return NumberSize(s.size()) + s.size() * sizeof(char16_t); }

  void Rewind() {
    FlushWrite();
    if (std::fseek(File, 0, SEEK_SET) != 0) throw EReadError(u"Cannot read the export's temporary file.");
    Buffer.clear();
    ReadPos = 0;
    LastGot = TRepeated{};
  }
  void Get(void* p, size_t n) {
    if (ReadPos + n <= Buffer.size()) {
      std::memcpy(p, Buffer.data() + ReadPos, n);
      ReadPos += n;
      return;
    }
    Refill(p, n);
  }
  // Get past the end of what was read ahead.
  void Refill(void* p, size_t n) {
    Buffer.erase(0, ReadPos);
    ReadPos = 0;
    const size_t have = Buffer.size();
    Buffer.resize(std::max<size_t>(n, 1u << 20) + have);
    const size_t got = std::fread(Buffer.data() + have, 1, Buffer.size() - have, File);
    Buffer.resize(have + got);
    if (Buffer.size() < n) throw EReadError(u"The export's temporary file ends early.");
    std::memcpy(p, Buffer.data() + ReadPos, n);
    ReadPos += n;
  }
  template <class T>
  T GetValue() {
    T v;
    Get(&v, sizeof v);
    return v;
  }
  uint64_t GetNumber() {
    uint64_t v = 0;
    for (int shift = 0; shift < 64; shift += 7) {
      const auto b = GetValue<uint8_t>();
      v |= static_cast<uint64_t>(b & 0x7F) << shift;
      if (b < 0x80) return v;
    }
    throw EReadError(u"The export's temporary file is damaged.");
  }
  void GetText(UnicodeString& s) {
    const auto n = static_cast<size_t>(GetNumber());
    s.resize(n);
    Get(s.data(), n * sizeof(char16_t));
  }
  // The last record's top, height and line spacing, which the next one mostly repeats (the
  // cells of a row): a repeated one is only flagged. Bits are compared, so -0 stays -0.
  struct TRepeated {
    uint64_t Top = 0, Height = 0, LineSpacing = 0;
  } LastPut, LastGot;
  void Skip(size_t n) {
    while (n > 0) {
      if (ReadPos == Buffer.size()) {
        Buffer.resize(1u << 20);
        Buffer.resize(std::fread(Buffer.data(), 1, Buffer.size(), File));
        ReadPos = 0;
        if (Buffer.empty()) throw EReadError(u"The export's temporary file ends early.");
      }
      const size_t take = std::min(n, Buffer.size() - ReadPos);
      ReadPos += take;
      n -= take;
    }
  }

  // The slot of object or piece k while the window holds it (empty once it is done with).
  TfrxIEMObjectList* Held(int32_t k) {
    if (k < Objects) {
      if (k >= OriginalsBase && static_cast<size_t>(k - OriginalsBase) < Originals.size())
        return &Originals[static_cast<size_t>(k - OriginalsBase)];
      return nullptr;
    }
    const int32_t i = k - Objects - PiecesBase;
    return i >= 0 && static_cast<size_t>(i) < Pieces.size() ? &Pieces[static_cast<size_t>(i)] : nullptr;
  }

  size_t Width = 0;
  // Reach has a value per row of Cells, and no division to take.
  int32_t LiveRows() const { return Width ? static_cast<int32_t>(Reach.size() - Dead) : 0; }

  // ---- empty rows deleted ----
  // The window, the objects' placements and their ends keep the rows as placed; the cuts, the
  // pieces and the writer see the rows left after the empty ones go. RowOrig gives the placed
  // row of each row left (complete after the layout before the writer's pass, which decides
  // every row); the boundaries the objects are placed on stay in YOrig.
  bool Deleting = false;
  std::vector<TfrxIEMPos> YOrig;
  std::vector<int32_t> RowOrig;
  // The next placed row to decide.
  int32_t Judged = 0;
  // Every boundary below a deleted row moves up by its height, one deletion after the other in
  // the order the rows go, as the whole grid moves them: the rounding of each step is kept.
  // A boundary is asked for once every row above it is decided, so all the shifts so far apply
  // to it. Within one binade [2^e, 2^(e+1)) doubles are the multiples of u = 2^(e-52), and
  // subtracting h rounds to v - round(h / u) * u, whatever v is, but for a tie (h / u ending
  // in exactly one half), which rounds to the even multiple. So per binade the shifts so far
  // add up to a count of u: a boundary that stays inside its binade through every step moves by
  // that count; after a tie the result is even, so only the first tie depends on the boundary
  // and the later ones are the same for all. A boundary that leaves its binade goes through
  // the shifts one by one (YWork, moved a block at a time when one of the block is asked for).
  struct TBinade {
    int64_t Units = 0;                  // the shifts' rounded counts of u (a tie counted down)
    int64_t UnitsBefore = 0, First = 0;  // before the first tie, and that tie's count
    int64_t Later = 0;                  // what the later ties took beyond their counts
    bool Tie = false, Odd = false, Spent = false;
  };
  static constexpr int kMinExp = -40, kMaxExp = 80;
  std::array<TBinade, kMaxExp - kMinExp> Binades;
  void AddShift(int32_t Row, double h) {
    Shifts.emplace_back(Row, h);
    for (int e = kMinExp; e < kMaxExp; ++e) {
      TBinade& b = Binades[static_cast<size_t>(e - kMinExp)];
      if (b.Spent) continue;
      const double x = std::ldexp(h, 52 - e);
      // A shift of 2^53 units or more leaves no boundary of the binade inside it.
      if (!(x < 0x1p53)) {
        b.Spent = true;
        continue;
      }
      const double whole = std::floor(x), part = x - whole;
      auto units = static_cast<int64_t>(whole);
      if (part == 0.5) {
        if (!b.Tie) {
          b.Tie = true;
          b.UnitsBefore = b.Units;
          b.First = units;
        } else if (b.Odd != ((units & 1) != 0)) {
          ++b.Later;  // an odd v - units: the even result is one further down
        }
        b.Odd = false;
      } else {
        if (part > 0.5) ++units;
        if (b.Tie) b.Odd = b.Odd != ((units & 1) != 0);
      }
      b.Units += units;
      if (b.Units + b.Later >= (int64_t{1} << 53)) b.Spent = true;
    }
  }
  // Boundary j moved by every shift so far, when it stays inside its binade.
  bool ShiftedInBinade(size_t j, double& Value) const {
    const double v = YOrig[j].Value;
    if (!(v > 0) || !std::isfinite(v)) return false;
    const int e = std::ilogb(v);
    if (e < kMinExp || e >= kMaxExp) return false;
    const TBinade& b = Binades[static_cast<size_t>(e - kMinExp)];
    if (b.Spent) return false;
    const auto start = static_cast<int64_t>(std::ldexp(v, 52 - e));
    int64_t a = start - b.Units - b.Later;
    if (b.Tie && ((start - b.UnitsBefore - b.First) & 1) != 0) --a;
    // Above the binade's lowest double: then no step went below it.
    if (a <= (int64_t{1} << 52)) return false;
    Value = std::ldexp(static_cast<double>(a), e - 52);
    return true;
  }
  // Left uninitialised: a block is copied from YOrig when first asked for, so the blocks no
  // boundary of which leaves its binade never take memory.
  std::unique_ptr<double[]> YWork;
  std::vector<std::pair<int32_t, double>> Shifts;  // (top boundary of the deleted row, its height)
  static constexpr uint32_t kNotCopied = UINT32_MAX;
  std::vector<uint32_t> BlockShifts;  // per block: the shifts applied so far, or kNotCopied
  static constexpr size_t kBlock = 256;
  void BeginShifts() {
    YWork.reset(new double[YOrig.size()]);
    BlockShifts.assign(YOrig.size() / kBlock + 1, kNotCopied);
    Shifts.clear();
    Binades = {};
  }
  void EndShifts() {
    YWork.reset();
    Shifts = {};
    BlockShifts = {};
  }
  double Shifted(size_t j) {
    if (double v; ShiftedInBinade(j, v)) return v;
    const size_t block = j / kBlock, begin = block * kBlock, end = std::min(begin + kBlock, YOrig.size());
    double* y = YWork.get();
    if (BlockShifts[block] == kNotCopied) {
      for (size_t e = begin; e < end; ++e) y[e] = YOrig[e].Value;
      BlockShifts[block] = 0;
    }
    for (size_t m = BlockShifts[block]; m < Shifts.size(); ++m) {
      const double h = Shifts[m].second;
      for (size_t e = std::max(begin, static_cast<size_t>(Shifts[m].first) + 1); e < end; ++e) y[e] -= h;
    }
    BlockShifts[block] = static_cast<uint32_t>(Shifts.size());
    return y[j];
  }
  // The placed row of row y as the writer sees it (-1 for one not decided yet).
  int32_t Orig(int32_t y) const {
    if (!Deleting) return y;
    return y >= 0 && static_cast<size_t>(y) < RowOrig.size() ? RowOrig[static_cast<size_t>(y)] : -1;
  }
};

namespace {

enum : uint16_t {
  kIsText = 1,
  kIsRichText = 2,
  kIsDialog = 4,
  kRTL = 8,
  kCached = 16,
  kFooter = 32,
  kHeader = 64,
  kHTMLTags = 128,
  kIsMetafile = 256,
  kHasStyle = 512,
  // What the record leaves out: a top, height or line spacing the last record had, a counter
  // of 0 with a picture number of -1, no link, and a memo of other than one line.
  kSameTop = 1024,
  kSameHeight = 2048,
  kSameLineSpacing = 4096,
  kNumbers = 8192,
  kLink = 16384,
  kOneLine = 32768,
};

uint64_t Bits(double v) { return std::bit_cast<uint64_t>(v); }

}  // namespace

void TfrxIEMatrix::StreamAdd(std::unique_ptr<TfrxIEMObject> o) {
  if (!FStream) {
    FStream = std::make_unique<TfrxIEMStream>();
    std::string path = UnicodeToUtf8(FPictureCache.Cache().TempDir().empty() ? frxTempFolderPath()
                                                                              : FPictureCache.Cache().TempDir());
    if (path.empty() || path.back() != '/') path.push_back('/');
    path += "frGridXXXXXX";
    const int fd = ::mkstemp(path.data());
    if (fd < 0)
      throw EWriteError(u"Cannot create file \"" + Utf8ToUnicode(path) + u"\". " + Utf8ToUnicode(std::strerror(errno)));
    // Gone from the folder at once: the file lives as long as the grid holds it open.
    ::unlink(path.c_str());
    FStream->File = ::fdopen(fd, "w+b");
    if (!FStream->File) {
      ::close(fd);
      FStream.reset();
      throw EWriteError(u"Cannot open file \"" + Utf8ToUnicode(path) + u"\".");
    }
  }
  TfrxIEMStream& s = *FStream;
  // The picture goes to the store: the record keeps its number.
  o->UnloadImage();
  const int32_t limit = FStreamChunk > 0 ? FStreamChunk : 4096;
  if (s.Chunks.empty() || s.Chunks.back().Closed || s.Chunks.back().Count >= limit) s.Chunks.push_back({0, o->FTop, false});
  TfrxIEMStream::TChunk& chunk = s.Chunks.back();
  ++chunk.Count;
  chunk.MinTop = std::min(chunk.MinTop, o->FTop);
  ++s.Objects;
  if (o->FStyle && o->FStyle->Color == clNone) s.AnyNoColor = true;

  uint16_t flags = 0;
  if (o->FIsText) flags |= kIsText;
  if (o->FIsRichText) flags |= kIsRichText;
  if (o->FIsDialogObject) flags |= kIsDialog;
  if (o->FRTL) flags |= kRTL;
  if (o->FCached) flags |= kCached;
  if (o->FFooter) flags |= kFooter;
  if (o->FHeader) flags |= kHeader;
  if (o->FHTMLTags) flags |= kHTMLTags;
  if (o->FIsMetaFile) flags |= kIsMetafile;
  if (o->FStyle) flags |= kHasStyle;
  TfrxIEMStream::TRepeated& last = s.LastPut;
  const TfrxIEMStream::TRepeated now{Bits(o->FTop), Bits(o->FHeight), Bits(o->FLineSpacing)};
  if (now.Top == last.Top) flags |= kSameTop;
  if (now.Height == last.Height) flags |= kSameHeight;
  if (now.LineSpacing == last.LineSpacing) flags |= kSameLineSpacing;
  last = now;
  if (o->FCounter != 0 || o->FImageIndex != -1) flags |= kNumbers;
  if (o->FLink) flags |= kLink;
  const int lines = o->FMemo.Count();
  if (lines == 1) flags |= kOneLine;
  // The fixed part is made in one piece and appended at once.
  char record[80];
  char* at = record;
  auto put = [&at](const auto& v) {
    std::memcpy(at, &v, sizeof v);
    at += sizeof v;
  };
  put(flags);
  put(o->FLeft);
  put(o->FWidth);
  if (!(flags & kSameTop)) put(o->FTop);
  if (!(flags & kSameHeight)) put(o->FHeight);
  if (!(flags & kSameLineSpacing)) put(o->FLineSpacing);
  if (flags & kNumbers) {
    put(o->FImageIndex);
    put(o->FCounter);
  }
  if (flags & kLink) put(reinterpret_cast<uintptr_t>(o->FLink));
  s.Put(record, static_cast<size_t>(at - record));
  s.PutNumber(static_cast<uint32_t>(o->FStyleIndex + 1));
  // The texts come last, after their length in bytes: only the writer's pass reads them.
  size_t textBytes = TfrxIEMStream::TextSize(o->FURL) + TfrxIEMStream::TextSize(o->FAnchor) +
                     TfrxIEMStream::TextSize(o->FName) + (lines == 1 ? 0 : TfrxIEMStream::NumberSize(lines));
  for (int i = 0; i < lines; ++i) textBytes += TfrxIEMStream::TextSize(o->FMemo.Line(i));
  s.PutNumber(textBytes);
  s.PutText(o->FURL);
  s.PutText(o->FAnchor);
  s.PutText(o->FName);
  if (lines != 1) s.PutNumber(static_cast<uint32_t>(lines));
  for (int i = 0; i < lines; ++i) s.PutText(o->FMemo.Line(i));
  if (o.get() == FPrevObject) FPrevObject = nullptr;
  o->Reset();
  if (FSpareObjects.size() < kSpareObjects) FSpareObjects.push_back(std::move(o));
}

void TfrxIEMatrix::StreamPrepare() {
  TfrxIEMStream& s = *FStream;
  s.FlushWrite();
  SortPos(FXPos, FMaxCellWidth);
  SortPos(FYPos, FMaxCellHeight);
  ProgressTick();
  FWidth = static_cast<int32_t>(FXPos.size());
  FHeight = static_cast<int32_t>(FYPos.size());
  s.Width = static_cast<size_t>(FWidth);
  s.Rows = FHeight;

  s.ChunkMinRow.assign(s.Chunks.size(), 0);
  int32_t lowest = INT32_MAX;
  for (size_t i = s.Chunks.size(); i-- > 0;) {
    int32_t row = 0, span = 0;
    PlaceAlong(FYPos, s.Chunks[i].MinTop, 0, row, span);
    lowest = std::min(lowest, row);
    s.ChunkMinRow[i] = lowest;
  }

  ProgressTick();
  StreamBegin();
  s.Recording = true;
  if (s.AnyNoColor) {
    FStyleOrder = std::make_unique<TfrxIEMStyleOrder>();
    FStyleOrder->Before = GetStylesCount();
  }
  FRowUsed.assign(static_cast<size_t>(FHeight), false);
  s.Deleting = !FEmptyLines;
  if (s.Deleting) {
    // The rows are decided as the layout goes: the boundaries left are gathered afresh.
    s.YOrig = std::move(FYPos);
    FYPos.clear();
    FYPos.reserve(s.YOrig.size());
    s.BeginShifts();
    s.RowOrig.clear();
    s.RowOrig.reserve(s.YOrig.size());
    s.Judged = 0;
  }
  for (int32_t y = 0; y < FHeight; ++y) StreamLoadRow(y);
  StreamRelease(INT32_MAX);
  s.Recording = false;
  if (s.Deleting) s.EndShifts();
  if (FStyleOrder) StreamStyleOrder();
  std::sort(FPicturePlaces.begin(), FPicturePlaces.end(),
            [](const TfrxIEMPicturePlace& a, const TfrxIEMPicturePlace& b) { return a.Index < b.Index; });
  ProgressTick();
  StreamBegin();
  s.Keeping = true;
}

void TfrxIEMatrix::StreamBegin() {
  TfrxIEMStream& s = *FStream;
  StreamRelease(INT32_MAX);
  s.Kept.clear();
  s.Wanted.clear();
  s.Rewind();
  s.NextChunk = 0;
  s.NextObject = 0;
  s.Unloaded = s.ChunkMinRow.empty() ? INT32_MAX : s.ChunkMinRow[0];
  s.Base = 0;
  s.Dead = 0;
  s.Cells.clear();
  s.Reach.clear();
  s.CutRows = 0;
  s.Originals.clear();
  s.Pieces.clear();
  s.OriginalsBase = s.PiecesBase = s.PiecesCount = 0;
  FPrevObject = nullptr;
}

void TfrxIEMatrix::StreamLoadChunk() {
  TfrxIEMStream& s = *FStream;
  const TfrxIEMStream::TChunk& chunk = s.Chunks[s.NextChunk++];
  for (int32_t i = 0; i < chunk.Count; ++i) {
    auto o = NewObject();
    const auto flags = s.GetValue<uint16_t>();
    o->FIsText = flags & kIsText;
    o->FIsRichText = flags & kIsRichText;
    o->FIsDialogObject = flags & kIsDialog;
    o->FRTL = flags & kRTL;
    o->FCached = flags & kCached;
    o->FFooter = flags & kFooter;
    o->FHeader = flags & kHeader;
    o->FHTMLTags = flags & kHTMLTags;
    o->FIsMetaFile = flags & kIsMetafile;
    o->FLeft = s.GetValue<double>();
    o->FWidth = s.GetValue<double>();
    TfrxIEMStream::TRepeated& last = s.LastGot;
    if (!(flags & kSameTop)) last.Top = Bits(s.GetValue<double>());
    if (!(flags & kSameHeight)) last.Height = Bits(s.GetValue<double>());
    if (!(flags & kSameLineSpacing)) last.LineSpacing = Bits(s.GetValue<double>());
    o->FTop = std::bit_cast<double>(last.Top);
    o->FHeight = std::bit_cast<double>(last.Height);
    o->FLineSpacing = std::bit_cast<double>(last.LineSpacing);
    o->FImageIndex = -1;
    o->FCounter = 0;
    if (flags & kNumbers) {
      o->FImageIndex = s.GetValue<int32_t>();
      o->FCounter = s.GetValue<int32_t>();
    }
    o->FLink = flags & kLink ? reinterpret_cast<TfrxReportComponent*>(s.GetValue<uintptr_t>()) : nullptr;
    o->FStyleIndex = static_cast<int32_t>(static_cast<uint32_t>(s.GetNumber())) - 1;
    const auto textBytes = s.GetNumber();
    if (!s.Keeping) {
      // The layout before the writer's pass looks at places and styles only.
      s.Skip(static_cast<size_t>(textBytes));
    } else {
      s.GetText(o->FURL);
      s.GetText(o->FAnchor);
      s.GetText(o->FName);
      const auto lines = flags & kOneLine ? 1 : static_cast<int32_t>(s.GetNumber());
      for (int32_t l = 0; l < lines; ++l) {
        s.GetText(s.Line);
        o->FMemo.Add(s.Line);
      }
    }
    if ((flags & kHasStyle) && o->FStyleIndex >= 0 && o->FStyleIndex < GetStylesCount())
      o->FStyle = FIEMStyleList[static_cast<size_t>(o->FStyleIndex)].get();
    TfrxIEMObjectList placement;
    placement.Obj = std::move(o);
    placement.dx = 1;
    placement.dy = 1;
    const int32_t k = s.NextObject++;
    s.Originals.push_back(std::move(placement));
    PlaceObject(s.Originals.back(), k);
  }
  s.Unloaded = s.NextChunk < s.Chunks.size() ? s.ChunkMinRow[s.NextChunk] : INT32_MAX;
}

void TfrxIEMatrix::StreamHold(const TfrxIEMObjectList& p, int32_t k) {
  TfrxIEMStream& s = *FStream;
  const int32_t last = std::max(p.y, p.y + p.dy - 1);
  s.Ends.emplace(last, k);
  if (s.Width == 0) return;
  const int32_t end = std::min(p.y + p.dy, s.Rows);
  while (s.Base + s.LiveRows() < end) {
    s.Cells.resize(s.Cells.size() + s.Width, -1);
    s.Reach.push_back(-1);
  }
  for (int32_t y = std::max(p.y, s.Base); y < end; ++y) {
    int32_t& reach = s.Reach[s.Dead + static_cast<size_t>(y - s.Base)];
    reach = std::max(reach, last);
  }
}

int32_t* TfrxIEMatrix::StreamPlacedCell(int32_t x, int32_t y) const {
  TfrxIEMStream& s = *FStream;
  if (y < s.Base || y >= s.Base + s.LiveRows()) return nullptr;
  return s.Cells.data() + (s.Dead + static_cast<size_t>(y - s.Base)) * s.Width + static_cast<size_t>(x);
}

int32_t* TfrxIEMatrix::StreamCell(int32_t x, int32_t y) const {
  return StreamPlacedCell(x, FStream->Deleting ? FStream->Orig(y) : y);
}

const std::vector<TfrxIEMPos>& TfrxIEMatrix::PlacedRows() const {
  return FStream && FStream->Deleting ? FStream->YOrig : FYPos;
}

void TfrxIEMatrix::StreamJudgeRow() {
  TfrxIEMStream& s = *FStream;
  const int32_t row = s.Judged++;
  while (s.NextChunk < s.Chunks.size() && !(row < s.Unloaded)) StreamLoadChunk();
  // The last boundary is no row of its own and stays.
  bool empty = row < s.Rows - 1;
  if (empty && row >= s.Base && row < s.Base + s.LiveRows()) {
    const int32_t* cells = StreamPlacedCell(0, row);
    empty = std::all_of(cells, cells + FWidth, [](int32_t c) { return c == -1; });
  }
  if (empty) {
    const double h = s.Shifted(static_cast<size_t>(row) + 1) - s.Shifted(static_cast<size_t>(row));
    s.AddShift(row, h);
    --FHeight;
  } else {
    s.RowOrig.push_back(row);
    FYPos.push_back({s.Shifted(static_cast<size_t>(row))});
  }
}

TfrxIEMObjectList* TfrxIEMatrix::StreamSlot(int32_t k) const {
  TfrxIEMStream& s = *FStream;
  TfrxIEMObjectList* slot = s.Held(k);
  if (slot && slot->Obj) return slot;
  const auto kept = s.Kept.find(k);
  return kept != s.Kept.end() ? &kept->second : nullptr;
}

int32_t TfrxIEMatrix::StreamAddPiece(TfrxIEMObjectList Piece) {
  TfrxIEMStream& s = *FStream;
  const int32_t k = s.Objects + s.PiecesCount++;
  s.Ends.emplace(s.Orig(std::max(Piece.y, Piece.y + Piece.dy - 1)), k);
  s.Pieces.push_back(std::move(Piece));
  return k;
}

void TfrxIEMatrix::StreamLoadRow(int32_t y) {
  TfrxIEMStream& s = *FStream;
  // Rows are cut (and, with empty rows deleted, decided) until row y; FHeight drops as rows go.
  while (s.CutRows <= std::min(y, FHeight - 1)) {
    const int32_t row = s.CutRows;
    int32_t placed = row;
    if (s.Deleting) {
      if (s.Recording)
        while (s.RowOrig.size() <= static_cast<size_t>(row) && s.Judged < s.Rows) StreamJudgeRow();
      if (row >= FHeight) break;
      placed = s.RowOrig[static_cast<size_t>(row)];
    }
    auto reach = [&] {
      return placed >= s.Base && placed < s.Base + s.LiveRows() ? s.Reach[s.Dead + static_cast<size_t>(placed - s.Base)]
                                                                 : -1;
    };
    while (s.NextChunk < s.Chunks.size() && !(placed < s.Unloaded && reach() < s.Unloaded)) StreamLoadChunk();
    if (s.Deleting && s.Recording) {
      // A cut reads the boundary below the last row of each object on the row: the rows are
      // decided until one past them stays.
      const int32_t last = std::max(placed, reach());
      while (s.Judged < s.Rows && s.RowOrig.back() <= last) StreamJudgeRow();
    }
    CutRow(row);
    if (s.Recording)
      for (int32_t x = 0; x < FWidth; ++x)
        if (const int32_t* cell = StreamCell(x, row); cell && *cell >= 0) {
          FRowUsed[static_cast<size_t>(row)] = true;
          break;
        }
    ++s.CutRows;
  }
  if (s.Deleting && y != INT32_MAX) {
    // Past the rows left every placed row is done with.
    const int32_t placed = s.Orig(y);
    y = placed >= 0 ? placed : s.Rows;
  }
  StreamRelease(y);
}

void TfrxIEMatrix::StreamRelease(int32_t y) {
  TfrxIEMStream& s = *FStream;
  while (!s.Ends.empty() && s.Ends.top().first < y) {
    const int32_t k = s.Ends.top().second;
    s.Ends.pop();
    TfrxIEMObjectList* slot = s.Held(k);
    if (!slot || !slot->Obj) continue;
    TfrxIEMObject* o = slot->Obj.get();
    if (o == FPrevObject) FPrevObject = nullptr;
    const bool wanted = s.Wanted.erase(k) > 0;
    if (o->HasPicture() || wanted) {
      if (s.Recording && o->HasPicture()) FPicturePlaces.push_back({k, slot->y, o->FIsText, o->MetafileSize()});
      if (s.Keeping) {
        o->FParent = nullptr;
        s.Kept.emplace(k, std::move(*slot));
        slot->Obj.reset();
        continue;
      }
    }
    o->Reset();
    if (FSpareObjects.size() < kSpareObjects)
      FSpareObjects.push_back(std::move(slot->Obj));
    else
      slot->Obj.reset();
  }
  while (!s.Originals.empty() && !s.Originals.front().Obj) {
    s.Originals.pop_front();
    ++s.OriginalsBase;
  }
  while (!s.Pieces.empty() && !s.Pieces.front().Obj) {
    s.Pieces.pop_front();
    ++s.PiecesBase;
  }
  // The rows above y are done with.
  if (y > s.Base && s.Width > 0) {
    const int32_t drop = std::min(y - s.Base, s.LiveRows());
    s.Dead += static_cast<size_t>(drop);
    s.Base = y == INT32_MAX ? s.Base + drop : y;
    if (s.LiveRows() == 0) {
      s.Cells.clear();
      s.Reach.clear();
      s.Dead = 0;
    } else if (s.Dead * 2 > s.Cells.size() / s.Width) {
      s.Cells.erase(s.Cells.begin(), s.Cells.begin() + static_cast<ptrdiff_t>(s.Dead * s.Width));
      s.Reach.erase(s.Reach.begin(), s.Reach.begin() + static_cast<ptrdiff_t>(s.Dead));
      s.Dead = 0;
    }
  }
}

// Here, where the window's type is whole.
TfrxIEMatrix::TfrxIEMatrix(bool UseFileCache, const UnicodeString& TempDir) : FPictureCache(UseFileCache, TempDir) {}

TfrxIEMatrix::~TfrxIEMatrix() { Clear(); }

void TfrxIEMatrix::StreamDrop() { FStream.reset(); }

void TfrxIEMatrix::KeepObject(int32_t Index) {
  if (FStream && FStream->Keeping && FStream->Held(Index)) FStream->Wanted.insert(Index);
}

void TfrxIEMatrix::StreamPageEnd() {
  if (!FStream->Chunks.empty()) FStream->Chunks.back().Closed = true;
}

int32_t TfrxIEMatrix::GetObjectsCount() const {
  return FStream ? FStream->Objects + FStream->PiecesCount : static_cast<int32_t>(FIEMObjectList.size());
}

bool TfrxIEMatrix::IsPiece(int32_t Index) const { return FStream && Index >= FStream->Objects; }

int32_t TfrxIEMatrix::FirstLiveObject(bool Pieces) const {
  if (!FStream) return 0;
  const TfrxIEMStream& s = *FStream;
  if (Pieces) return s.Objects + (s.Pieces.empty() ? s.PiecesCount : s.PiecesBase);
  return s.Originals.empty() ? s.NextObject : s.OriginalsBase;
}

}  // namespace vemora
