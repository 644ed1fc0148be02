#pragma once
// The list of UTF-16 lines that holds memo texts, the wrapped lines of the text layout and the
// texts of the string tables, and the conversions between UTF-16 and 8-bit text by font charset
// or code page.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/rtl/Classes.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/UnicodeString.h"

namespace vemora {

// One string value of the platform's component stream: 8-bit text (in the system code page) or
// UTF-16 text.
struct TfrxStreamedString {
  bool IsWide = true;
  std::string Ansi;
  UnicodeString Wide;
};

class TfrxWideStrings : public TStrings {
 public:
  TfrxWideStrings() = default;
  ~TfrxWideStrings() override = default;

  // Out-of-range indexes read as an empty line / no object.
  UnicodeString Get(int index) const override;
  int Count() const override { return static_cast<int>(FWideStringList.size()); }
  // The line itself, without a copy; index must be in range.
  const UnicodeString& Line(int index) const { return FWideStringList[static_cast<size_t>(index)].FString; }
  void* GetObject(int index) const override;
  // Ignored for an index out of range.
  void PutObject(int index, void* value) override;
  // Index < 0 or > Count raises "Wide String Out of Bounds"; an existing index gets its text
  // replaced (the object stays); Count appends.
  void Put(int index, const UnicodeString& s) override;
  void Insert(int index, const UnicodeString& s) override;
  int Add(const UnicodeString& s) override;
  int AddObject(const UnicodeString& s, void* object) override;
  void AddStrings(const TStrings& strings) override;
  void Clear() override;
  // An index out of range raises EListError.
  void Delete(int index) override;
  // Exact, case-sensitive.
  int IndexOf(const UnicodeString& s) const override;

  void Assign(const TStrings& source) override;
  void AssignTo(TStrings& dest) const;

  // Every line followed by CR LF.
  UnicodeString Text() const override;
  // Whether Text() is exactly `text`, found without joining the lines.
  bool TextEquals(UnicodeStringView text) const;
  // Splits at CR LF, CR, LF or U+2028 and stops at the first zero character.
  void SetText(UnicodeStringView text) override;
  // The lines, copied into Lines (its strings keep their buffers from one call to the next);
  // true when Lines held exactly these lines already.
  bool SaveLines(std::vector<UnicodeString>& Lines) const;
  // Puts saved lines back as setting the text they make would, without joining and splitting
  // them again when none holds a line break or a null character.
  void RestoreLines(const std::vector<UnicodeString>& Lines);
  // The same, with LinesHoldBreaks(Lines) already known.
  void RestoreLines(const std::vector<UnicodeString>& Lines, bool HoldBreaks);
  // Whether a line holds a line break (CR, LF, U+2028) or a null character.
  static bool LinesHoldBreaks(const std::vector<UnicodeString>& Lines);

  // UTF-16 little-endian, with or without a byte-order mark.
  void LoadFromStream(TStream& stream) override;
  // The rest of the stream as UTF-16 little-endian code units.
  void LoadFromWStream(TStream& stream);
  void LoadFromFile(const UnicodeString& fileName) override;
  // The text as UTF-16 little-endian, without a byte-order mark.
  void SaveToStream(TStream& stream) const override;
  void SaveToFile(const UnicodeString& fileName) const override;

  // The component-stream properties: "Strings" and "UTF8" are only read, "UTF8W" is read and
  // written. Each replaces the lines.
  void ReadStrings(const std::vector<TfrxStreamedString>& values);
  void ReadUTF8(const std::vector<TfrxStreamedString>& values);
  void ReadUTF8W(const std::vector<TfrxStreamedString>& values);
  std::vector<UnicodeString> WriteUTF8W() const;
  // Whether "UTF8W" is written: without an ancestor when the list has lines; with one when the
  // ancestor is not a wide-string list or its lines differ.
  bool UTF8WStored(const TStrings* ancestor) const;

 private:
  struct TfrxWideItem {
    UnicodeString FString;
    void* FObject = nullptr;
  };
  std::vector<TfrxWideItem> FWideStringList;
};

// Font charsets.
constexpr uint8_t ANSI_CHARSET = 0;
constexpr uint8_t DEFAULT_CHARSET = 1;
constexpr uint8_t SYMBOL_CHARSET = 2;
constexpr uint8_t MAC_CHARSET = 77;
constexpr uint8_t SHIFTJIS_CHARSET = 128;
constexpr uint8_t HANGEUL_CHARSET = 129;
constexpr uint8_t JOHAB_CHARSET = 130;
constexpr uint8_t GB2312_CHARSET = 134;
constexpr uint8_t CHINESEBIG5_CHARSET = 136;
constexpr uint8_t GREEK_CHARSET = 161;
constexpr uint8_t TURKISH_CHARSET = 162;
constexpr uint8_t VIETNAMESE_CHARSET = 163;
constexpr uint8_t HEBREW_CHARSET = 177;
constexpr uint8_t ARABIC_CHARSET = 178;
constexpr uint8_t BALTIC_CHARSET = 186;
constexpr uint8_t RUSSIAN_CHARSET = 204;
constexpr uint8_t THAI_CHARSET = 222;
constexpr uint8_t EASTEUROPE_CHARSET = 238;
constexpr uint8_t OEM_CHARSET = 255;

// 1 gives the ANSI code page, 77 the pseudo code page CP_MACCP (2), 255 CP_OEMCP (1); others the
// code page of the charset. An unknown charset raises EOSError.
uint32_t frxCharsetToCodePage(uint8_t charset);
// codePage 0 takes the code page from the charset.
UnicodeString frxCharsetAnsiToWide(std::string_view s, uint8_t charset, uint32_t codePage = 0);
std::string frxWideToCharsetAnsi(UnicodeStringView s, uint8_t charset, uint32_t codePage = 0);
// The locale identifier of a charset; the system's own (Russian, 1049) for others.
uint32_t frxCharsetToLCID(uint32_t charset);
// OEM (866) text to the ANSI code page (1251), byte for byte.
std::string frxOemToAnsi(std::string_view s);

}  // namespace vemora
