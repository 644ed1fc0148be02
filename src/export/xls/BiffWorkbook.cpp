/*
 * Collects what the sheets of a workbook share (strings, fonts, formats, XFs, colours, pictures)
 * and writes the whole workbook stream. The Add methods take their table's lock and return the
 * index that cells and records store; strings, fonts, XFs and number formats are matched against
 * earlier entries first. Flush writes the shared tables in index order, then each sheet's
 * substream, filling in the sheet offsets as it goes, and encrypts last. It holds no lock over the
 * whole run, so the sheets must be complete before it starts.
 */
#include "export/xls/BiffWorkbook.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "platform/graphics/Colors.h"
#include "platform/graphics/Graphic.h"
#include "platform/rtl/SysUtils.h"

namespace vemora {

namespace {

// Appends the low n bytes of v, lowest first, as BIFF stores numbers: 0x0161 with n = 2 adds 61
// 01. n may not exceed 4, the size of v.
void Put(std::string& s, uint32_t v, int n) {
  for (int i = 0; i < n; ++i) s += static_cast<char>(v >> (8 * i));
}

void Record16(TBiffStream& Stream, uint16_t Id, uint16_t Value) {
  const char data[2] = {static_cast<char>(Value), static_cast<char>(Value >> 8)};
  Stream.AddRecord(Id, data, 2);
}

void AddRecord(TBiffStream& Stream, uint16_t Id, const std::string& Data) {
  TBiffRecord rec = Stream.Add(Id);
  if (!Data.empty()) rec.Write(Data.data(), static_cast<int>(Data.size()));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TBiffWindow, TBiffLinkTable

void TBiffWindow::Flush(TBiffStream& Stream) const {
  std::string s;
  for (uint16_t v : {HPos, VPos, Width, Height}) Put(s, v, 2);
  // The first two bits are inverted, set when the window is not visible or not open; the other
  // three are set when their part is shown.
  const uint32_t options = (Visible ? 0 : 1u) | (Open ? 0 : 2u) | (HSBVisible ? 8u : 0) | (VSBVisible ? 0x10u : 0) |
                           (TabVisible ? 0x20u : 0);
  Put(s, options, 2);
  for (uint16_t v : {ActiveSheet, FirstTab, SelSheet, TabWidth}) Put(s, v, 2);
  AddRecord(Stream, 0x003D, s);
}

int TBiffLinkTable::GetInternalSheetRef(const UnicodeString& SheetName) {
  for (size_t i = 0; i < FIntSheetNames.size(); ++i)
    if (FIntSheetNames[i] == SheetName) return static_cast<int>(i);
  FIntSheetNames.push_back(SheetName);
  // The reference handed out is the name's place in the list, so entries must not be reordered.
  // The sheet index is a placeholder until Flush sets it by name.
  FIntSheetIndex.push_back(0);
  return static_cast<int>(FIntSheetNames.size()) - 1;
}

void TBiffLinkTable::SetSheetIndex(const UnicodeString& SheetName, int Index) {
  for (size_t i = 0; i < FIntSheetNames.size(); ++i)
    if (FIntSheetNames[i] == SheetName) FIntSheetIndex[i] = Index;
}

void TBiffLinkTable::Flush(TBiffStream& Stream) {
  std::string s;
  Put(s, static_cast<uint32_t>(FSheetsCount), 2);
  Put(s, 0x01, 1);
  Put(s, 0x04, 1);
  AddRecord(Stream, 0x01AE, s);
  s.clear();
  Put(s, static_cast<uint32_t>(FIntSheetIndex.size()), 2);
  // Each entry names the SUPBOOK above by its index 0, then a first and a last sheet; both are the
  // same, so a reference covers one sheet.
  for (int index : FIntSheetIndex) {
    Put(s, 0, 2);
    Put(s, static_cast<uint32_t>(index), 2);
    Put(s, static_cast<uint32_t>(index), 2);
  }
  AddRecord(Stream, 0x0017, s);
}

// ---------------------------------------------------------------------------------------------
// TBiffWorkbook

TBiffWorkbook::TBiffWorkbook() {
  const uint32_t base[8] = {0x000000, 0xFFFFFF, 0x0000FF, 0x00FF00, 0xFF0000, 0x00FFFF, 0xFF00FF, 0xFFFF00};
  for (int i = 0; i < 8; ++i) FPalette[i] = base[i];
  FPalUsed = 8;
  // XFs 0 to 14 are style formats and 15 is the default cell format, the XF that cells, rows and
  // columns start with. They bypass Register, so AddXF does not match against them and its first
  // new item gets index 16.
  for (int i = 0; i < 16; ++i) {
    auto* xf = new TBiffXF();
    xf->Data.Prot |= 0x04;
    xf->Data.UsedAttrs |= 0x02;
    xf->XfIndex = i;
    XFs.Add(xf);
  }
  XFs[0]->Data.UsedAttrs = 0xFF;
  TBiffXF* cell = XFs[15];
  cell->Data.Parent = 0;
  cell->Data.Prot = 1;
  cell->Data.UsedAttrs = 0;
  Styles.Add(new TBiffStyle());
  // Four default fonts fill positions 0 to 3, so the first font added through AddFont lands at
  // position 4, where the numbering skips (see AddFont).
  for (int i = 0; i < 4; ++i) {
    auto* font = new TBiffFont();
    font->FontIndex = i;
    Fonts.Add(font);
  }
}

TBiffWorkbook::~TBiffWorkbook() = default;

int TBiffWorkbook::AddSheet(TBiffSheet* S) {
  if (!S) throw EBiffAssertion("No sheet to add");
  std::lock_guard lock(FCsSheets);
  return Sheets.Add(S);
}

TBiffSheet* TBiffWorkbook::Sheet(int Index) {
  std::lock_guard lock(FCsSheets);
  return Index >= 0 && Index < Sheets.Count() ? Sheets[Index] : nullptr;
}

int TBiffWorkbook::SheetsCount() {
  std::lock_guard lock(FCsSheets);
  return Sheets.Count();
}

// Returns an equal item already listed, leaving Item to the caller, or adds Item and returns null,
// after which the list holds it. Table keeps the first item for each hash code; later, different
// items with that code go to Collisions and are searched one by one. The caller must hold the
// list's lock.
template <class T>
T* TBiffWorkbook::Register(T* Item, TObjList<T>& List, TListHashTable& Table, std::vector<T*>& Collisions) {
  const uint32_t key = Item->GetHashCode();
  T* holder = static_cast<T*>(Table.GetValue(key));
  if (holder) {
    if (holder->Equals(Item)) return holder;
    // Equal codes of different items: each keeps its own entry, found by a full comparison.
    for (T* other : Collisions)
      if (other->GetHashCode() == key && other->Equals(Item)) return other;
  }
  List.Add(Item);
  if (holder)
    Collisions.push_back(Item);
  else
    Table.SetValue(key, Item);
  return nullptr;
}

uint32_t TBiffWorkbook::AddString(const UnicodeString& S) { return AddString(UnicodeStringView(S), StringKey(S)); }

// The length goes into the seed because the tail is padded with zeros: without it a text and the
// same text plus a zero character could get equal keys. Different texts may still share a key, so
// FindString also compares the characters.
uint32_t TBiffWorkbook::StringKey(UnicodeStringView S) {
  // Four code units a step, each step a multiply and a shift.
  uint64_t h = 0x9E3779B97F4A7C15ull ^ S.size();
  size_t i = 0;
  for (; i + 4 <= S.size(); i += 4) {
    uint64_t w;
    std::memcpy(&w, S.data() + i, 8);
    h = (h ^ w) * 0xFF51AFD7ED558CCDull;
    h ^= h >> 32;
  }
  uint64_t w = 0;
  if (i < S.size()) std::memcpy(&w, S.data() + i, (S.size() - i) * 2);
  h = (h ^ w) * 0xC4CEB9FE1A85EC53ull;
  h ^= h >> 29;
  return static_cast<uint32_t>(h);
}

// The view stays valid as strings are added: a new block moves only the pointers in FSstBlocks,
// not the characters.
UnicodeStringView TBiffWorkbook::SstText(const TSstEntry& Entry) const {
  return UnicodeStringView(FSstBlocks[Entry.Block].get() + Entry.Offset, Entry.Length);
}

// Linear probing from the key's low bits. A slot holds the key in its upper half and index + 1 in
// the lower, so 0 means free. On a miss Slot is the free place for PackString, good only while the
// lock is held. The loop ends because PackString keeps at least half the slots free.
int64_t TBiffWorkbook::FindString(UnicodeStringView S, uint32_t Key, size_t& Slot) {
  if (FSstSlots.empty()) FSstSlots.assign(size_t(1) << 16, 0);
  const size_t mask = FSstSlots.size() - 1;
  for (size_t at = Key & mask;; at = (at + 1) & mask) {
    const uint64_t slot = FSstSlots[at];
    if (slot == 0) {
      Slot = at;
      return -1;
    }
    if (static_cast<uint32_t>(slot >> 32) == Key) {
      const auto index = static_cast<uint32_t>(slot) - 1;
      if (SstText(FSst[index]) == S) return index;
    }
  }
}

uint32_t TBiffWorkbook::PackString(UnicodeStringView S, uint32_t Key, size_t Slot) {
  constexpr size_t kBlock = size_t(1) << 18;  // characters
  // A string never spans blocks; one longer than kBlock gets a block of its own size. The empty()
  // test matters for an empty first string, which passes the size test without any block to point
  // into.
  if (FSstBlocks.empty() || FSstBlockSize - FSstBlockUsed < S.size()) {
    FSstBlockSize = std::max(kBlock, S.size());
    FSstBlocks.push_back(std::make_unique<char16_t[]>(FSstBlockSize));
    FSstBlockUsed = 0;
  }
  std::copy(S.begin(), S.end(), FSstBlocks.back().get() + FSstBlockUsed);
  TSstEntry entry;
  entry.Block = static_cast<uint32_t>(FSstBlocks.size() - 1);
  entry.Offset = static_cast<uint32_t>(FSstBlockUsed);
  entry.Length = static_cast<uint32_t>(S.size());
  FSstBlockUsed += S.size();
  const auto index = static_cast<uint32_t>(FSst.size());
  FSst.push_back(entry);
  FSstSlots[Slot] = uint64_t(Key) << 32 | (uint64_t(index) + 1);
  // With 65536 slots this happens at string 32769. The strings are known to differ, so placing
  // them again needs only the stored keys and no text comparison. Slots found before the swap are
  // void.
  if (FSst.size() * 2 > FSstSlots.size()) {
    // Twice the slots, every string placed again by its key.
    std::vector<uint64_t> slots(FSstSlots.size() * 2, 0);
    const size_t mask = slots.size() - 1;
    for (uint64_t slot : FSstSlots)
      if (slot != 0) {
        size_t at = static_cast<uint32_t>(slot >> 32) & mask;
        while (slots[at] != 0) at = (at + 1) & mask;
        slots[at] = slot;
      }
    FSstSlots.swap(slots);
  }
  return index;
}

// Key must be StringKey(S), or equal texts would be stored twice. Search and insertion share one
// lock, so two threads adding the same text get one index.
uint32_t TBiffWorkbook::AddString(UnicodeStringView S, uint32_t Key) {
  std::lock_guard lock(FCsStrings);
  size_t slot = 0;
  const int64_t found = FindString(S, Key, slot);
  return found >= 0 ? static_cast<uint32_t>(found) : PackString(S, Key, slot);
}

// Takes ownership of S and deletes it when the text is already known, so callers should keep only
// the index. A new object stays in FSstObjects, from where Flush writes it instead of the packed
// text.
uint32_t TBiffWorkbook::AddString(TBiffUCS* S) {
  std::unique_ptr<TBiffUCS> item(S);
  const uint32_t key = StringKey(S->Data());
  std::lock_guard lock(FCsStrings);
  // An equal text registered before keeps its index, whatever runs either has.
  size_t slot = 0;
  const int64_t found = FindString(S->Data(), key, slot);
  if (found >= 0) return static_cast<uint32_t>(found);
  const uint32_t index = PackString(S->Data(), key, slot);
  S->SstIndex = index;
  FSstObjects[index] = std::move(item);
  return index;
}

// Packed strings have no object, so one is made on the first request and kept. Flush does not read
// FSstShown: changing such an object does not change the output.
TBiffUCS* TBiffWorkbook::SSTItem(int Index) {
  std::lock_guard lock(FCsStrings);
  if (Index < 0 || Index >= SSTCount()) throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
  const auto at = static_cast<uint32_t>(Index);
  if (auto object = FSstObjects.find(at); object != FSstObjects.end()) return object->second.get();
  std::unique_ptr<TBiffUCS>& shown = FSstShown[at];
  if (!shown) {
    shown = std::make_unique<TBiffUCS>(UnicodeString(SstText(FSst[at])), true);
    shown->SstIndex = at;
  }
  return shown.get();
}

int TBiffWorkbook::AddFont(TBiffFont* F) {
  std::unique_ptr<TBiffFont> item(F);
  std::lock_guard lock(FCsFonts);
  TBiffFont* font = Register(F, Fonts, FontHash, FFontCollisions);
  if (!font) {
    item.release();
    font = F;
    font->FontIndex = Fonts.Count() - 1;
  }
  // BIFF font numbers leave out 4, so list position 4 is reported as 5. Font() takes the list
  // position, not this number.
  const int p = font->FontIndex;
  return p <= 3 ? p : p + 1;
}

TBiffFont* TBiffWorkbook::Font(int Index) {
  std::lock_guard lock(FCsFonts);
  return Index >= 0 && Index < Fonts.Count() ? Fonts[Index] : nullptr;
}

int TBiffWorkbook::FontsCount() {
  std::lock_guard lock(FCsFonts);
  return Fonts.Count();
}

int TBiffWorkbook::AddXF(TBiffXF* X) {
  std::unique_ptr<TBiffXF> item(X);
  std::lock_guard lock(FCsXFs);
  if (TBiffXF* found = Register(X, XFs, XFHash, FXFCollisions)) return found->XfIndex;
  item.release();
  X->XfIndex = XFs.Count() - 1;
  return X->XfIndex;
}

int TBiffWorkbook::XFsCount() {
  std::lock_guard lock(FCsXFs);
  return XFs.Count();
}

int TBiffWorkbook::AddFormat(const UnicodeString& FormatStr, int FormatIndex) {
  if (FormatStr.empty()) return 0;
  std::lock_guard lock(FCsFormats);
  for (TBiffUCS* f : FFormats) {
    if (FormatIndex >= 0 && f->Tag == FormatIndex)
      throw EBiffError("Format #" + std::to_string(FormatIndex) + " already exists");
    if (f->Data() == FormatStr) return f->Tag;
  }
  auto* f = new TBiffUCS(FormatStr, true);
  // Numbers below 164 belong to built-in formats; the first one registered here without a number
  // of its own gets 164.
  f->Tag = FormatIndex >= 0 ? FormatIndex : FFormats.Count() + 164;
  FFormats.Add(f);
  return f->Tag;
}

int TBiffWorkbook::AddStyle(TBiffStyle* S) {
  std::lock_guard lock(FCsStyles);
  return Styles.Add(S);
}

// Returns the slot of an exact match, else adds the colour while there is room, else settles for
// the nearest of the 64. The search starts at slot 7, so black, though in slot 0, gets a slot of
// its own from 8 on, the range the PALETTE record carries. On equal distances the lower slot wins.
int TBiffWorkbook::AddColor(int32_t C) {
  const uint32_t rgb = static_cast<uint32_t>(ColorToRGB(C)) & 0xFFFFFF;
  std::lock_guard lock(FCsColors);
  int nearest = -1;
  int best = 0;
  if (FPalUsed >= 8)
    for (int i = 7; i < FPalUsed; ++i) {
      const uint32_t x = FPalette[i] ^ rgb;
      const int d = int(x & 0xFF) + int(x >> 8 & 0xFF) + int(x >> 16 & 0xFF) + int(x >> 24);
      if (nearest < 0 || d < best) {
        nearest = i;
        best = d;
      }
    }
  if (nearest >= 0 && (FPalette[nearest] == rgb || FPalUsed == 64)) return nearest;
  FPalette[FPalUsed] = rgb;
  return FPalUsed++;
}

int TBiffWorkbook::AddBitmap(uint8_t Kind, TStream& Contents) {
  auto pict = std::make_unique<TEscherBitmap>(Kind);
  Contents.SetPosition(0);
  pict->CopyFrom(Contents, Contents.Size());
  std::lock_guard lock(FCsPictures);
  TEscherBlip* blip = FEscher.AddImage(pict.release());
  ++blip->RefCount;
  return blip->Index;
}

int TBiffWorkbook::AddMetafile(const TMetafile& Metafile) {
  auto pict = std::make_unique<TEscherMetafile>();
  Metafile.SaveToStream(*pict);
  pict->Bounds.Right = Metafile.Width();
  pict->Bounds.Bottom = Metafile.Height();
  // 9525 EMU make a pixel at 96 dpi (914400 / 96), so a width of 100 gives 952500.
  pict->MFSize.X = static_cast<int32_t>(std::lround(Metafile.Width() * 9525.0));
  pict->MFSize.Y = static_cast<int32_t>(std::lround(Metafile.Height() * 9525.0));
  std::lock_guard lock(FCsPictures);
  TEscherBlip* blip = FEscher.AddImage(pict.release());
  ++blip->RefCount;
  return blip->Index;
}

TEscherGroup* TBiffWorkbook::AddDrawingGroup() {
  std::lock_guard lock(FCsPictures);
  return FEscher.AddGroup();
}

int TBiffWorkbook::StringsCount() {
  int total = 0;
  {
    std::lock_guard lock(FCsSheets);
    for (TBiffSheet* s : Sheets) total += s->TextCellsCount();
  }
  return total;
}

void TBiffWorkbook::SetPassword(const UnicodeString& S) {
  if (S.empty()) {
    FCipher.reset();
    return;
  }
  if (!FCipher) FCipher = std::make_unique<TBiffRC4>();
  std::string bytes;
  for (char16_t c : S) Put(bytes, c, 2);
  FCipher->Prepare(bytes.data(), static_cast<int>(bytes.size()));
}

TBiffStream& TBiffWorkbook::SheetStore(bool Cached) {
  std::lock_guard lock(FCsSheets);
  // Cached counts only on the first call; later calls get the same store whatever they pass.
  if (!FSheetStore) FSheetStore = std::make_unique<TBiffStream>(Cached);
  return *FSheetStore;
}

TBiffLinkTable* TBiffWorkbook::LinkTable() {
  std::lock_guard lock(FCsLinks);
  // Asking for the table also makes Flush write the link records; a workbook that never asks has
  // none.
  if (!FLinkTbl) FLinkTbl = std::make_unique<TBiffLinkTable>();
  return FLinkTbl.get();
}

void TBiffWorkbook::Flush(TBiffStream& Stream) {
  Stream.AddBOF(BIFF_BOF_GLOBALS);
  if (FCipher) FCipher->Flush(Stream);
  Record16(Stream, 0x00E1, 1200);  // INTERFACEHDR
  Record16(Stream, 0x00C1, 0);     // MMS
  Stream.AddRecord(0x00E2, nullptr, 0);  // INTERFACEEND
  {
    // The explicit length is needed because the literal contains zero bytes; with the padding the
    // body is 112 bytes.
    std::string s("\x02\x00\x00\x00", 4);
    s.append(108, ' ');
    AddRecord(Stream, 0x005C, s);  // WRITEACCESS
  }
  Record16(Stream, 0x0042, 1200);  // CODEPAGE
  Record16(Stream, 0x0161, 0);     // DSF
  // At two bytes a sheet, 4112 sheets fill the 8224 bytes a BIFF8 record can hold; beyond that the
  // record is left out.
  if (Sheets.Count() <= 4112) {
    std::string s;
    for (int i = 1; i <= Sheets.Count(); ++i) Put(s, static_cast<uint32_t>(i), 2);
    AddRecord(Stream, 0x013D, s);  // TABID
  }
  for (uint16_t id : {0x0019, 0x0012, 0x0013, 0x01AF, 0x01BC}) Record16(Stream, id, 0);
  Win.Flush(Stream);
  Record16(Stream, 0x0040, 0);  // BACKUP
  Record16(Stream, 0x008D, 0);  // HIDEOBJ
  Record16(Stream, 0x0022, 0);  // DATEMODE
  Record16(Stream, 0x000E, 1);  // PRECISION
  Record16(Stream, 0x01B7, 0);  // REFRESHALL
  Record16(Stream, 0x00DA, 0);  // BOOKBOOL
  FlushList(Fonts, Stream);
  for (TBiffUCS* f : FFormats) {
    TBiffRecord rec = Stream.Add(0x041E);
    rec.WriteConst(static_cast<uint32_t>(f->Tag), 2);
    f->Flush(Stream);
  }
  FlushList(XFs, Stream);
  FlushList(Styles, Stream);
  {
    std::string s;
    Put(s, 56, 2);
    for (int i = 8; i < 64; ++i) Put(s, i < FPalUsed ? FPalette[i] : 0, 4);
    AddRecord(Stream, 0x0092, s);  // PALETTE
  }
  Record16(Stream, 0x0160, 0);  // USESELFS
  for (TBiffSheet* sheet : Sheets) {
    TBiffRecord rec = Stream.Add(0x0085);
    // Must directly follow Stream.Add, while this record is still the last one. The four zero
    // bytes below hold the place of the sheet's offset.
    sheet->RecIndex = Stream.Count() - 1;
    rec.WriteConst(0, 4);
    rec.WriteConst(sheet->Visibility(), 1);
    rec.WriteConst(sheet->Kind(), 1);
    TBiffUCS(sheet->Name, false).Flush(Stream);
  }
  {
    std::string s;
    Put(s, 7, 2);
    Put(s, 7, 2);
    AddRecord(Stream, 0x008C, s);  // COUNTRY
  }
  if (!FEscher.Empty()) {
    TEscherStream tree;
    FEscher.Flush(tree);
    TMemoryStream bytes;
    tree.Flush(bytes);
    TBiffRecord rec = Stream.Add(0x00EB);  // MSODRAWINGGROUP
    rec.Write(bytes.Memory(), static_cast<int>(bytes.Size()));
  }
  if (!FSst.empty()) {
    TBiffRecord rec = Stream.Add(0x00FC);
    // Text cells first, repeats included, then distinct strings: three cells with one text count
    // as 3 and 1.
    rec.WriteConst(static_cast<uint32_t>(StringsCount()), 4);
    rec.WriteConst(static_cast<uint32_t>(FSst.size()), 4);
    static const std::string kNoRuns;
    for (uint32_t i = 0; i < FSst.size(); ++i) {
      if (!FSstObjects.empty())
        if (auto object = FSstObjects.find(i); object != FSstObjects.end()) {
          object->second->Flush(Stream);
          continue;
        }
      TBiffUCS::FlushText(Stream, SstText(FSst[i]), true, true, kNoRuns);
    }
  }
  if (FLinkTbl) {
    FLinkTbl->SetSheetsCount(Sheets.Count());
    // Done here because the sheets' names and order are final only now.
    for (int i = 0; i < Sheets.Count(); ++i) FLinkTbl->SetSheetIndex(Sheets[i]->Name, i);
    FLinkTbl->Flush(Stream);
  }
  Stream.AddEOF();
  for (TBiffSheet* sheet : Sheets) {
    // The stream's size is where the sheet's substream will begin, so it has to be read before the
    // sheet is flushed.
    Stream.Records(sheet->RecIndex).WriteBytes(0, static_cast<uint32_t>(Stream.Size()), 4);
    sheet->Flush(Stream);
  }
  // Comes last, when all the substreams are present and their offsets filled in.
  if (FCipher) FCipher->EncryptStream(Stream);
}

}  // namespace vemora
