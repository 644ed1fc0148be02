#pragma once
// The workbook model: shared strings, fonts, cell formats, number formats, styles, palette,
// sheets, the pictures' drawing storage, the link table of formulas and the optional
// encryption. Converters on several threads register items and get back the indexes their
// records carry; an equal item registered again gets the index of the first. Flush writes the
// globals substream, every sheet and, with a password, encrypts the result.

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "export/xls/Biff.h"
#include "export/xls/BiffFormats.h"
#include "export/xls/BiffRC4.h"
#include "export/xls/BiffSheet.h"
#include "export/xls/Escher.h"
#include "export/xls/Storage.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/UnicodeString.h"

namespace vemora {

class TMetafile;

// The workbook window (WINDOW1); nothing changes its defaults.
class TBiffWindow {
 public:
  void Flush(TBiffStream& Stream) const;

  uint16_t HPos = 0, VPos = 0, Width = 15600, Height = 8190;
  uint16_t ActiveSheet = 0, FirstTab = 0, SelSheet = 1, TabWidth = 400;
  bool Visible = true, Open = true, HSBVisible = true, VSBVisible = true, TabVisible = true;
};

// Sheets that formulas refer to: SUPBOOK and EXTERNSHEET.
class TBiffLinkTable : public TBiffObject {
 public:
  // The reference index of SheetName (exact comparison); a new name is appended.
  int GetInternalSheetRef(const UnicodeString& SheetName);
  void SetSheetIndex(const UnicodeString& SheetName, int Index);
  void SetSheetsCount(int Count) { FSheetsCount = Count; }
  void Flush(TBiffStream& Stream) override;

 private:
  std::vector<UnicodeString> FIntSheetNames;
  std::vector<int> FIntSheetIndex;
  int FSheetsCount = 0;
};

class EBiffError : public Exception { using Exception::Exception; };

class TBiffWorkbook : public TBiffObject {
 public:
  TBiffWorkbook();
  ~TBiffWorkbook() override;
  TBiffWorkbook(const TBiffWorkbook&) = delete;
  TBiffWorkbook& operator=(const TBiffWorkbook&) = delete;

  // Takes ownership; returns the sheet's index.
  int AddSheet(TBiffSheet* S);
  TBiffSheet* Sheet(int Index);
  int SheetsCount();

  // The string's index in the shared string table.
  uint32_t AddString(const UnicodeString& S);
  // The same, with the text's key (StringKey) worked out beforehand.
  uint32_t AddString(UnicodeStringView S, uint32_t Key);
  // The look-up key of a shared string's text: a fast hash of the code units, for the
  // workbook's own table only (a string object's hash code stays what GetHashCode says).
  static uint32_t StringKey(UnicodeStringView S);
  // Takes ownership of S (which may carry formatting runs).
  uint32_t AddString(TBiffUCS* S);
  // Takes ownership of F; the index that records carry (4 is skipped).
  int AddFont(TBiffFont* F);
  // The font at list position Index, or nullptr.
  TBiffFont* Font(int Index);
  int FontsCount();
  // Takes ownership of X; its XF index.
  int AddXF(TBiffXF* X);
  int XFsCount();
  // A negative FormatIndex asks for a new index; an empty text is the General format 0.
  // Raises "Format #%d already exists" for an explicit index that is taken.
  int AddFormat(const UnicodeString& FormatStr, int FormatIndex = -1);
  void SetFormat(int Index, const UnicodeString& FormatStr) { AddFormat(FormatStr, Index); }
  int AddStyle(TBiffStyle* S);
  // The palette index for a platform colour.
  int AddColor(int32_t C);
  // A bitmap of the given blip kind whose bytes are all of Contents; its picture index.
  int AddBitmap(uint8_t Kind, TStream& Contents);
  // A metafile picture from its enhanced-metafile bytes; its picture index.
  int AddMetafile(const TMetafile& Metafile);
  // A drawing group for a sheet's first picture.
  TEscherGroup* AddDrawingGroup();
  // Text cells of every sheet.
  int StringsCount();
  // A non-empty password encrypts the workbook; an empty one removes the encryption.
  void SetPassword(const UnicodeString& S);
  TBiffLinkTable* LinkTable();
  // Where sealed sheets keep their records until Flush (made on the first call; Cached: in a
  // temporary file).
  TBiffStream& SheetStore(bool Cached);

  void Flush(TBiffStream& Stream) override;

  // Read access for callers that check what was registered: the string at Index, valid until
  // the workbook goes.
  int SSTCount() const { return static_cast<int>(FSst.size()); }
  TBiffUCS* SSTItem(int Index);
  const uint32_t* Palette() const { return FPalette; }
  int PalUsed() const { return FPalUsed; }
  TEscherStorage& Escher() { return FEscher; }
  TBiffRC4* Cipher() const { return FCipher.get(); }
  TBiffWindow Win;

 private:
  // Looks Item up by its hash code and full equality: the registered equal item, or nullptr
  // after registering Item.
  template <class T>
  T* Register(T* Item, TObjList<T>& List, TListHashTable& Table, std::vector<T*>& Collisions);

  // The shared strings in index order. A report has millions: their texts are packed one
  // after another in large blocks rather than each an object of its own; only a string given
  // as an object (formatting runs) keeps it, for its runs and options.
  struct TSstEntry {
    uint32_t Block = 0, Offset = 0, Length = 0;
  };
  UnicodeStringView SstText(const TSstEntry& Entry) const;
  // The string of that text and key: its index, or -1 with Slot the free slot for it (under
  // FCsStrings).
  int64_t FindString(UnicodeStringView S, uint32_t Key, size_t& Slot);
  // Registers a text not found yet in the free Slot (under FCsStrings); its index.
  uint32_t PackString(UnicodeStringView S, uint32_t Key, size_t Slot);
  std::deque<TSstEntry> FSst;  // grows without copying
  std::vector<std::unique_ptr<char16_t[]>> FSstBlocks;
  size_t FSstBlockUsed = 0, FSstBlockSize = 0;
  std::map<uint32_t, std::unique_ptr<TBiffUCS>> FSstObjects;  // by index
  std::map<uint32_t, std::unique_ptr<TBiffUCS>> FSstShown;  // made by SSTItem
  // Open addressing over the strings: each slot the key (high half) and index + 1 (low
  // half), 0 when free; at most half the slots are taken, so a probe reads one or two.
  std::vector<uint64_t> FSstSlots;
  TObjList<TBiffFont> Fonts;
  TListHashTable FontHash;
  std::vector<TBiffFont*> FFontCollisions;
  TObjList<TBiffXF> XFs;
  TListHashTable XFHash;
  std::vector<TBiffXF*> FXFCollisions;
  TObjList<TBiffUCS> FFormats;
  TObjList<TBiffStyle> Styles;
  TObjList<TBiffSheet> Sheets;
  TEscherStorage FEscher;
  std::unique_ptr<TBiffLinkTable> FLinkTbl;
  uint32_t FPalette[64] = {};
  int FPalUsed = 0;
  std::unique_ptr<TBiffRC4> FCipher;
  std::unique_ptr<TBiffStream> FSheetStore;
  std::mutex FCsStrings, FCsFonts, FCsXFs, FCsSheets, FCsStyles, FCsColors, FCsPictures, FCsFormats, FCsLinks;
};

}  // namespace vemora
