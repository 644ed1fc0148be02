/*
 * Keeps a list of UTF-16 lines, each with an object pointer that is stored but not freed here, and
 * converts it to and from text, bytes and streamed values. Loaded bytes are decoded as
 * little-endian units and go to SetText, which cuts them into lines; Text joins the lines again
 * and SaveToStream writes the result. SetText and RestoreLines overwrite existing lines in place
 * to reuse their buffers, and reset the objects as they do so. The free functions at the end map
 * font charsets to code pages and locale ids and convert text through them.
 */
#include "report/WideStrings.h"

#include <cstring>
#include <functional>

#include "report/TextScan.h"

namespace vemora {

namespace {

[[noreturn]] void OutOfBounds() { throw Exception(u"Wide String Out of Bounds"); }

UnicodeString FromLittleEndian(const std::string& bytes, size_t offset, size_t units) {
  UnicodeString text(units, u'\0');
  for (size_t i = 0; i < units; ++i) {
    const size_t p = offset + 2 * i;
    const unsigned lo = static_cast<unsigned char>(bytes[p]);
    // When units was rounded up for an odd byte count, the missing high byte counts as 0: the
    // bytes 41 00 42 give "AB".
    const unsigned hi = p + 1 < bytes.size() ? static_cast<unsigned char>(bytes[p + 1]) : 0;
    text[i] = static_cast<char16_t>(lo | (hi << 8));
  }
  return text;
}

}  // namespace

// Reading outside the list gives an empty string, as GetObject gives null and PutObject does
// nothing. Insert and Put throw instead.
UnicodeString TfrxWideStrings::Get(int index) const {
  if (index < 0 || index >= Count()) return {};
  return FWideStringList[index].FString;
}

void* TfrxWideStrings::GetObject(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return FWideStringList[index].FObject;
}

void TfrxWideStrings::PutObject(int index, void* value) {
  if (index < 0 || index >= Count()) return;
  FWideStringList[index].FObject = value;
}

void TfrxWideStrings::Put(int index, const UnicodeString& s) { Insert(index, s); }

// Replaces the text at an existing index and keeps its object; at Count() it appends a line. No
// line is shifted, and Put relies on that.
void TfrxWideStrings::Insert(int index, const UnicodeString& s) {
  if (index < 0 || index > Count()) OutOfBounds();
  if (index < Count()) FWideStringList[index].FString = s;
  else FWideStringList.push_back(TfrxWideItem{s, nullptr});
}

int TfrxWideStrings::Add(const UnicodeString& s) {
  FWideStringList.push_back(TfrxWideItem{s, nullptr});
  return Count() - 1;
}

int TfrxWideStrings::AddObject(const UnicodeString& s, void* object) {
  const int index = Add(s);
  PutObject(index, object);
  return index;
}

void TfrxWideStrings::AddStrings(const TStrings& strings) {
  // Another list of lines is copied item by item, without a temporary copy of each line: the
  // export grid copies every memo's lines this way.
  if (auto* wide = dynamic_cast<const TfrxWideStrings*>(&strings); wide && wide != this) {
    FWideStringList.insert(FWideStringList.end(), wide->FWideStringList.begin(), wide->FWideStringList.end());
    return;
  }
  // Reached for other list classes and for this list itself. The count is taken before anything is
  // added, so adding a list to itself doubles it and ends; a vector must not insert its own range,
  // which is why the branch above excludes that case.
  const int n = strings.Count();
  FWideStringList.reserve(FWideStringList.size() + n);
  for (int i = 0; i < n; ++i) AddObject(strings.Get(i), strings.GetObject(i));
}

void TfrxWideStrings::Clear() { FWideStringList.clear(); }

void TfrxWideStrings::Delete(int index) {
  if (index < 0 || index >= Count()) ListError(index);
  FWideStringList.erase(FWideStringList.begin() + index);
}

// Compares code units exactly, so case matters, and returns the first of several equal lines.
int TfrxWideStrings::IndexOf(const UnicodeString& s) const {
  for (int i = 0; i < Count(); ++i)
    if (FWideStringList[i].FString == s) return i;
  return -1;
}

void TfrxWideStrings::Assign(const TStrings& source) {
  // Must come before Clear, which would empty the source as well.
  if (&source == this) return;
  Clear();
  AddStrings(source);
}

void TfrxWideStrings::AssignTo(TStrings& dest) const {
  // A list of the same class copies its items as a block through Assign. Other classes get the
  // lines one at a time between BeginUpdate and EndUpdate.
  if (auto* wide = dynamic_cast<TfrxWideStrings*>(&dest)) {
    wide->Assign(*this);
    return;
  }
  dest.BeginUpdate();
  try {
    dest.Clear();
    for (int i = 0; i < Count(); ++i) dest.AddObject(FWideStringList[i].FString, FWideStringList[i].FObject);
  } catch (...) {
    // Balances BeginUpdate when an add throws, so dest is not left in its updating state.
    dest.EndUpdate();
    throw;
  }
  dest.EndUpdate();
}

// Each line is followed by CR LF, the last one too: "a" and "" give "a\r\n\r\n", and an empty list
// gives empty text. The first loop sums the sizes so that the result is allocated once.
UnicodeString TfrxWideStrings::Text() const {
  size_t size = 0;
  for (const auto& item : FWideStringList) size += item.FString.size() + 2;
  UnicodeString out;
  out.reserve(size);
  for (const auto& item : FWideStringList) {
    out += item.FString;
    out += u"\r\n";
  }
  return out;
}

// Gives the answer of Text() == text without building the joined string.
bool TfrxWideStrings::TextEquals(UnicodeStringView text) const {
  size_t p = 0;
  for (const auto& item : FWideStringList) {
    const size_t n = item.FString.size();
    // p never passes text.size(), so the subtraction cannot wrap. The length test comes first and
    // keeps memcmp and both break checks inside the text.
    if (text.size() - p < n + 2 || std::memcmp(text.data() + p, item.FString.data(), n * sizeof(char16_t)) != 0 ||
        text[p + n] != u'\r' || text[p + n + 1] != u'\n')
      return false;
    p += n + 2;
  }
  // Text left over after the last line means the two differ.
  return p == text.size();
}

void TfrxWideStrings::SetText(UnicodeStringView text) {
  // Text viewing one of the lines is copied first: the lines are overwritten in place.
  for (const auto& item : FWideStringList)
    if (!text.empty() && std::greater_equal<>()(text.data(), item.FString.data()) &&
        std::less_equal<>()(text.data(), item.FString.data() + item.FString.size())) {
      const UnicodeString copy(text);
      SetText(UnicodeStringView(copy));
      return;
    }
  // Mostly one line, bare or ending in CR LF: kept in the first line's buffer. The units that can
  // end a line or the text are CR, LF, NUL and U+2028; the rest at or below CR only make us look closer.
  const size_t firstBreak = frxFindUnitAtMostOr(text, u'\r', u'\u2028');
  if (firstBreak == text.size() ||
      (firstBreak + 2 == text.size() && text[firstBreak] == u'\r' && text[firstBreak + 1] == u'\n')) {
    // Empty text gives no lines at all, whereas a lone CR LF gives one empty line.
    if (firstBreak == 0 && text.empty()) {
      FWideStringList.clear();
      return;
    }
    if (FWideStringList.empty()) {
      FWideStringList.push_back(TfrxWideItem{UnicodeString(text.substr(0, firstBreak)), nullptr});
    } else {
      FWideStringList[0].FString.assign(text.substr(0, firstBreak));
      FWideStringList[0].FObject = nullptr;
      FWideStringList.resize(1);
    }
    return;
  }
  // A NUL ends the text; whatever follows it is dropped.
  const size_t zero = text.find(u'\0');
  if (zero != UnicodeStringView::npos) text = text.substr(0, zero);
  // Memo texts are set row after row with the same few lines: the line strings keep their
  // buffers instead of being freed and allocated again.
  size_t count = 0;
  size_t p = 0;
  // Each pass takes one line and the break behind it. "a\r\nb\n\nc" gives "a", "b", "" and "c"; a
  // break at the very end adds no empty line.
  while (p < text.size()) {
    const size_t start = p;
    while (p < text.size() && text[p] != u'\r' && text[p] != u'\n' && text[p] != u'\u2028') ++p;
    const UnicodeStringView line = text.substr(start, p - start);
    if (count < FWideStringList.size()) {
      FWideStringList[count].FString.assign(line);
      // The object belonged to the line that stood here before, so it must not pass to the new
      // one.
      FWideStringList[count].FObject = nullptr;
    } else {
      FWideStringList.push_back(TfrxWideItem{UnicodeString(line), nullptr});
    }
    ++count;
    // One break may be CR, LF, CR LF or U+2028. The order of the tests matters: CR LF has to be
    // consumed together, or each such pair would add an empty line.
    if (p < text.size() && text[p] == u'\r') ++p;
    if (p < text.size() && text[p] == u'\n') ++p;
    if (p < text.size() && text[p] == u'\u2028') ++p;
  }
  // Drops lines of the earlier text beyond the new count.
  FWideStringList.resize(count);
}

// Copies the lines into Lines and returns true if it held the same lines already. Equal lines are
// left alone up to the first difference; from there on every line is assigned, reusing the strings
// in Lines.
bool TfrxWideStrings::SaveLines(std::vector<UnicodeString>& Lines) const {
  bool same = Lines.size() == FWideStringList.size();
  Lines.resize(FWideStringList.size());
  for (size_t i = 0; i < FWideStringList.size(); ++i) {
    const UnicodeString& line = FWideStringList[i].FString;
    if (same && Lines[i].size() == line.size() &&
        std::memcmp(Lines[i].data(), line.data(), line.size() * sizeof(char16_t)) == 0)
      continue;
    same = false;
    Lines[i].assign(line);
  }
  return same;
}

bool TfrxWideStrings::LinesHoldBreaks(const std::vector<UnicodeString>& Lines) {
  // The length 4 is given explicitly because the set contains a NUL, at which a plain literal
  // would end.
  for (const UnicodeString& line : Lines)
    if (line.find_first_of(UnicodeStringView(u"\r\n\u2028\0", 4)) != UnicodeString::npos) return true;
  return false;
}

void TfrxWideStrings::RestoreLines(const std::vector<UnicodeString>& Lines) {
  RestoreLines(Lines, LinesHoldBreaks(Lines));
}

// HoldBreaks should be the result of LinesHoldBreaks for the same Lines, so that a caller
// restoring them repeatedly scans them once. With it set, the lines are joined and cut again by
// SetText, so a stored "a\nb" comes back as two lines; without it they are copied as they are.
void TfrxWideStrings::RestoreLines(const std::vector<UnicodeString>& Lines, bool HoldBreaks) {
  if (HoldBreaks) {
    UnicodeString text;
    for (const UnicodeString& l : Lines) text.append(l).append(u"\r\n");
    SetText(text);
    return;
  }
  FWideStringList.resize(Lines.size());
  for (size_t i = 0; i < Lines.size(); ++i) {
    FWideStringList[i].FString.assign(Lines[i]);
    FWideStringList[i].FObject = nullptr;
  }
}

void TfrxWideStrings::LoadFromStream(TStream& stream) {
  const int64_t n = stream.Size() - stream.Position();
  // Only a stream with more than two bytes left is checked for the mark FF FE; shorter ones are
  // read as plain data.
  if (n > 2) {
    const int64_t start = stream.Position();
    unsigned char bom[2];
    stream.ReadBuffer(bom, 2);
    if (bom[0] == 0xFF && bom[1] == 0xFE) {
      const std::string bytes = stream.ReadAll();
      SetText(FromLittleEndian(bytes, 0, bytes.size() / 2));
      return;
    }
    // The two bytes were not a mark but text, so they have to be read again.
    stream.SetPosition(start);
  }
  const std::string bytes = stream.ReadAll();
  // Without a mark an odd last byte still becomes a unit; the branch with a mark drops it.
  SetText(FromLittleEndian(bytes, 0, (bytes.size() + 1) / 2));
}

// Does not look for a byte-order mark: one at the current position would become the first
// character of the first line.
void TfrxWideStrings::LoadFromWStream(TStream& stream) {
  const std::string bytes = stream.ReadAll();
  SetText(FromLittleEndian(bytes, 0, bytes.size() / 2));
}

void TfrxWideStrings::LoadFromFile(const UnicodeString& fileName) {
  TFileStream stream(fileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(stream);
}

// Writes the low byte of each unit first and no byte-order mark.
void TfrxWideStrings::SaveToStream(TStream& stream) const {
  const UnicodeString text = Text();
  std::string bytes(text.size() * 2, '\0');
  for (size_t i = 0; i < text.size(); ++i) {
    bytes[2 * i] = static_cast<char>(text[i] & 0xFF);
    bytes[2 * i + 1] = static_cast<char>(text[i] >> 8);
  }
  stream.WriteString(bytes);
}

void TfrxWideStrings::SaveToFile(const UnicodeString& fileName) const {
  TFileStream stream(fileName, fmCreate);
  SaveToStream(stream);
}

void TfrxWideStrings::ReadStrings(const std::vector<TfrxStreamedString>& values) {
  Clear();
  for (const auto& v : values) Add(v.IsWide ? v.Wide : AnsiToUnicode(v.Ansi, CP_ACP));
}

void TfrxWideStrings::ReadUTF8(const std::vector<TfrxStreamedString>& values) {
  Clear();
  // The streamed strings carry UTF-8 bytes. If they arrived as a wide string, they are first
  // turned back into bytes through the ANSI code page and then decoded.
  for (const auto& v : values) Add(Utf8ToUnicode(v.IsWide ? UnicodeToAnsi(v.Wide, CP_ACP) : v.Ansi));
}

// Wide values are taken as they are, which matches what WriteUTF8W returns; ANSI values go through
// the system code page.
void TfrxWideStrings::ReadUTF8W(const std::vector<TfrxStreamedString>& values) {
  Clear();
  for (const auto& v : values) Add(v.IsWide ? v.Wide : AnsiToUnicode(v.Ansi, CP_ACP));
}

std::vector<UnicodeString> TfrxWideStrings::WriteUTF8W() const {
  std::vector<UnicodeString> out;
  out.reserve(FWideStringList.size());
  for (const auto& item : FWideStringList) out.push_back(item.FString);
  return out;
}

// Without an ancestor the lines are stored if there are any. With one they are stored if they
// differ from it, or if it is another class of list and so is not compared.
bool TfrxWideStrings::UTF8WStored(const TStrings* ancestor) const {
  if (!ancestor) return Count() > 0;
  const auto* wide = dynamic_cast<const TfrxWideStrings*>(ancestor);
  if (!wide) return true;
  return !Equals(*wide);
}

// ---------------------------------------------------------------------------------------------
// Charsets and code pages

uint32_t frxCharsetToCodePage(uint8_t charset) {
  switch (charset) {
    // The one result that depends on the running system rather than on the charset.
    case DEFAULT_CHARSET: return static_cast<uint32_t>(GetACP());
    case MAC_CHARSET: return CP_MACCP;
    case OEM_CHARSET: return CP_OEMCP;
    case ANSI_CHARSET: return 1252;
    case SYMBOL_CHARSET: return CP_SYMBOL;
    case SHIFTJIS_CHARSET: return 932;
    case HANGEUL_CHARSET: return 949;
    case JOHAB_CHARSET: return 1361;
    case GB2312_CHARSET: return 936;
    case CHINESEBIG5_CHARSET: return 950;
    case GREEK_CHARSET: return 1253;
    case TURKISH_CHARSET: return 1254;
    case VIETNAMESE_CHARSET: return 1258;
    case HEBREW_CHARSET: return 1255;
    case ARABIC_CHARSET: return 1256;
    case BALTIC_CHARSET: return 1257;
    case RUSSIAN_CHARSET: return 1251;
    case THAI_CHARSET: return 874;
    case EASTEUROPE_CHARSET: return 1250;
    default: throw EOSError(u"System Error.  Code: 87.\r\nThe parameter is incorrect");
  }
}

UnicodeString frxCharsetAnsiToWide(std::string_view s, uint8_t charset, uint32_t codePage) {
  // A code page other than 0 overrides the charset. The lookup comes before the test for empty
  // text, so an unknown charset throws even when there is nothing to convert.
  if (codePage == 0) codePage = frxCharsetToCodePage(charset);
  if (s.empty()) return {};
  return AnsiToUnicode(s, static_cast<int>(codePage));
}

std::string frxWideToCharsetAnsi(UnicodeStringView s, uint8_t charset, uint32_t codePage) {
  if (codePage == 0) codePage = frxCharsetToCodePage(charset);
  if (s.empty()) return {};
  return UnicodeToAnsi(s, static_cast<int>(codePage));
}

// Unlike frxCharsetToCodePage this does not throw: charsets not listed, the default and ANSI ones
// among them, get 1049.
uint32_t frxCharsetToLCID(uint32_t charset) {
  switch (charset) {
    case SHIFTJIS_CHARSET: return 1041;
    case HANGEUL_CHARSET: return 1042;
    case JOHAB_CHARSET: return 2066;
    case GB2312_CHARSET: return 2052;
    case CHINESEBIG5_CHARSET: return 3076;
    case GREEK_CHARSET: return 1032;
    case TURKISH_CHARSET: return 1055;
    case VIETNAMESE_CHARSET: return 1066;
    case HEBREW_CHARSET: return 1037;
    case ARABIC_CHARSET: return 13313;
    case BALTIC_CHARSET: return 1061;
    case RUSSIAN_CHARSET: return 1049;
    case THAI_CHARSET: return 1054;
    case EASTEUROPE_CHARSET: return 1029;
    default: return 1049;  // the thread's locale: a Russian desktop
  }
}

std::string frxOemToAnsi(std::string_view s) {
  // Both pages are single-byte, so the length is kept.
  return UnicodeToAnsi(AnsiToUnicode(s, CP_OEMCP), CP_ACP);
}

}  // namespace vemora
