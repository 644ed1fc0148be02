/*
 * Holds an ini file as an ordered list of sections in memory, parsed once when the object is
 * constructed. The typed readers fetch text through ReadString and the typed writers pass text to
 * WriteString, so name matching lives in one place and each type adds its own conversion. Changes
 * to the content end in Changed, which calls UpdateFile while FAutoSave is set; UpdateFile turns
 * the sections back into text and swaps the file. Registry-style paths are translated to file
 * names first and then use the same machinery.
 */
#include "platform/settings/IniFile.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/rtl/Classes.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Streams.h"

namespace vemora {

namespace {

// Folds a-z, the Cyrillic block 0x430-0x44F (0x44F becomes 0x42F) and 0x451, whose capital 0x401
// is not 32 below it. Other characters compare exactly.
char16_t Upper(char16_t c) {
  if (c >= u'a' && c <= u'z') return static_cast<char16_t>(c - 32);
  if (c >= 0x430 && c <= 0x44F) return static_cast<char16_t>(c - 32);
  if (c == 0x451) return 0x401;
  return c;
}

// Folding maps one code unit to one code unit, so names of different length can be refused before
// any comparison.
bool SameName(const UnicodeString& a, const UnicodeString& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Upper(a[i]) != Upper(b[i])) return false;
  return true;
}

// Every code unit up to the space counts as blank, so this also drops tabs and the '\r' that CRLF
// files leave at the end of a line. All-blank input gives an empty string.
UnicodeString TrimBlanks(UnicodeStringView s) {
  size_t b = 0, e = s.size();
  while (b < e && s[b] <= u' ') ++b;
  while (e > b && s[e - 1] <= u' ') --e;
  return UnicodeString(s.substr(b, e - b));
}

std::filesystem::path ToPath(const UnicodeString& name) {
  const std::string utf8 = UnicodeToUtf8(name);
  return std::filesystem::path(utf8);
}

UnicodeString IntText(int32_t v) {
  const std::string s = std::to_string(v);
  return UnicodeString(s.begin(), s.end());
}

// Accepts an optional sign and decimal digits with blanks around them, nothing else. out is
// written only on success.
bool ParseInt(const UnicodeString& text, int32_t& out) {
  const UnicodeString t = TrimBlanks(text);
  if (t.empty()) return false;
  size_t i = 0;
  bool negative = false;
  if (t[0] == u'-' || t[0] == u'+') {
    negative = t[0] == u'-';
    i = 1;
  }
  if (i >= t.size()) return false;
  int64_t v = 0;
  for (; i < t.size(); ++i) {
    if (t[i] < u'0' || t[i] > u'9') return false;
    v = v * 10 + (t[i] - u'0');
    // The limit is one above INT32_MAX so that "-2147483648" gets through; without the minus the
    // range check after the loop refuses it. Stopping here also keeps v from overflowing on long
    // digit strings.
    if (v > 2147483648LL) return false;
  }
  if (negative) v = -v;
  if (v > INT32_MAX || v < INT32_MIN) return false;
  out = static_cast<int32_t>(v);
  return true;
}

}  // namespace

// Load does not go through Changed, so opening a file never writes it.
TCustomIniFile::TCustomIniFile(UnicodeString FileName) : FFileName(std::move(FileName)) { Load(); }

void TCustomIniFile::Load() {
  std::ifstream in(ToPath(FFileName), std::ios::binary);
  if (!in) return;
  std::stringstream buffer;
  buffer << in.rdbuf();
  std::string data = buffer.str();
  // A byte order mark is not a blank to TrimBlanks; left in place it would hide the '[' of a
  // header on the first line, and the values below it would be skipped.
  if (data.size() >= 3 && data.compare(0, 3, "\xEF\xBB\xBF") == 0) data.erase(0, 3);
  LoadText(Utf8ToUnicode(data));
}

// Adds to FSections without clearing it, and headers with the same name share one section.
// Comments, lines without '=' and values before the first header are not stored, so the next
// UpdateFile writes the file without them.
void TCustomIniFile::LoadText(const UnicodeString& text) {
  Section* current = nullptr;
  size_t pos = 0;
  // With <= the text after the last line break is handled too; pos then becomes size + 1 and the
  // loop ends.
  while (pos <= text.size()) {
    size_t end = text.find(u'\n', pos);
    if (end == UnicodeString::npos) end = text.size();
    const UnicodeString line = TrimBlanks(UnicodeStringView(text).substr(pos, end - pos));
    pos = end + 1;
    if (line.empty() || line[0] == u';') continue;
    if (line.front() == u'[' && line.back() == u']') {
      // A line that both starts with '[' and ends with ']' has at least two characters, so size -
      // 2 cannot wrap. SectionFor may move the sections when the vector grows, but current takes
      // the new reference at the same moment.
      current = &SectionFor(TrimBlanks(UnicodeStringView(line).substr(1, line.size() - 2)));
      continue;
    }
    const size_t eq = line.find(u'=');
    if (eq == UnicodeString::npos || current == nullptr) continue;
    const UnicodeString ident = TrimBlanks(UnicodeStringView(line).substr(0, eq));
    if (ident.empty()) continue;
    // The first '=' divides the line: "a = b=c" gives the name "a" and the value " b=c", leading
    // blank kept. A repeated name is added again, and readers return the first.
    current->values.emplace_back(ident, UnicodeString(UnicodeStringView(line).substr(eq + 1)));
  }
}

// The pointer refers into FSections and holds only until sections are added or removed.
const TCustomIniFile::Section* TCustomIniFile::FindSection(const UnicodeString& name) const {
  for (const Section& s : FSections)
    if (SameName(s.name, name)) return &s;
  return nullptr;
}

TCustomIniFile::Section& TCustomIniFile::SectionFor(const UnicodeString& name) {
  for (Section& s : FSections)
    if (SameName(s.name, name)) return s;
  FSections.push_back(Section{name, {}});
  return FSections.back();
}

// A value that is present but empty is returned as empty; Default is only for a missing one. The
// parameter Section hides the nested type of that name, hence auto for the result.
UnicodeString TCustomIniFile::ReadString(const UnicodeString& Section, const UnicodeString& Ident,
                                         const UnicodeString& Default) const {
  if (const auto* s = FindSection(Section))
    for (const auto& [name, value] : s->values)
      if (SameName(name, Ident)) return value;
  return Default;
}

int32_t TCustomIniFile::ReadInteger(const UnicodeString& Section, const UnicodeString& Ident,
                                    int32_t Default) const {
  int32_t v = 0;
  // A missing value arrives as empty text, which ParseInt refuses, so missing and malformed values
  // both end at Default.
  return ParseInt(ReadString(Section, Ident, {}), v) ? v : Default;
}

bool TCustomIniFile::ReadBool(const UnicodeString& Section, const UnicodeString& Ident, bool Default) const {
  return ReadInteger(Section, Ident, Default ? 1 : 0) != 0;
}

bool TCustomIniFile::SectionExists(const UnicodeString& Section) const { return FindSection(Section) != nullptr; }

bool TCustomIniFile::ValueExists(const UnicodeString& Section, const UnicodeString& Ident) const {
  if (const auto* s = FindSection(Section))
    for (const auto& entry : s->values)
      if (SameName(entry.first, Ident)) return true;
  return false;
}

void TCustomIniFile::WriteString(const UnicodeString& Section, const UnicodeString& Ident,
                                 const UnicodeString& Value) {
  // Line breaks would split the value into lines of their own.
  UnicodeString v = Value;
  for (auto& c : v)
    if (c == u'\r' || c == u'\n') c = u' ';
  auto& s = SectionFor(Section);
  bool found = false;
  for (auto& entry : s.values)
    if (SameName(entry.first, Ident)) {
      // The stored spelling of the name stays; only the value changes. This is the same first
      // match that ReadString returns.
      entry.second = v;
      found = true;
      break;
    }
  if (!found) s.values.emplace_back(Ident, v);
  // Memory is already updated here, so if writing the file raises, the new value is still held by
  // the object.
  Changed();
}

void TCustomIniFile::WriteInteger(const UnicodeString& Section, const UnicodeString& Ident, int32_t Value) {
  WriteString(Section, Ident, IntText(Value));
}

void TCustomIniFile::WriteBool(const UnicodeString& Section, const UnicodeString& Ident, bool Value) {
  WriteString(Section, Ident, Value ? u"1" : u"0");
}

// Nothing is written when no section matches. The return must follow the erase, which invalidates
// the iterator.
void TCustomIniFile::EraseSection(const UnicodeString& Section) {
  for (auto it = FSections.begin(); it != FSections.end(); ++it)
    if (SameName(it->name, Section)) {
      FSections.erase(it);
      Changed();
      return;
    }
}

// The section stays, header included, even when its last value goes.
void TCustomIniFile::DeleteKey(const UnicodeString& Section, const UnicodeString& Ident) {
  for (auto& s : FSections)
    if (SameName(s.name, Section))
      for (auto it = s.values.begin(); it != s.values.end(); ++it)
        if (SameName(it->first, Ident)) {
          s.values.erase(it);
          Changed();
          return;
        }
}

UnicodeString TCustomIniFile::ContentText() const {
  UnicodeString text;
  for (const Section& s : FSections) {
    text += u"[" + s.name + u"]\n";
    for (const auto& [name, value] : s.values) text += name + u"=" + value + u"\n";
    text += u"\n";
  }
  return text;
}

void TCustomIniFile::UpdateFile() {
  const std::filesystem::path path = ToPath(FFileName);
  std::error_code ec;
  // An error here is not checked: a folder that could not be made shows up below, when the
  // temporary file fails to open.
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
  // Written beside the file and then put in its place: a failed write leaves the old file whole.
  std::filesystem::path temp = path;
  // += extends the name itself, so "B.ini" becomes "B.ini.tmp" in the same folder.
  temp += ".tmp";
  const std::string utf8 = UnicodeToUtf8(ContentText());
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    // The flush brings out errors of buffered data, such as a full disk, while they can still be
    // reported; the destructor would swallow them.
    if (!out || !out.write(utf8.data(), static_cast<std::streamsize>(utf8.size())) || !out.flush()) {
      out.close();
      std::filesystem::remove(temp, ec);
      throw EFOpenError(u"Невозможно создать файл \"" + FFileName + u"\"");
    }
  }
  // Runs after the block above has closed the stream, so the complete text is what replaces the
  // old file. Success clears ec, so an earlier error from create_directories cannot be taken for a
  // failed rename.
  std::filesystem::rename(temp, path, ec);
  if (ec) {
    std::filesystem::remove(temp, ec);
    throw EFOpenError(u"Невозможно создать файл \"" + FFileName + u"\"");
  }
}

namespace {

template <class Parse>
TDateTime ReadDateValue(const UnicodeString& Text, TDateTime Default, Parse TryParse) {
  TDateTime v = 0;
  return !Text.empty() && TryParse(Text, v) ? v : Default;
}

}  // namespace

double TCustomIniFile::ReadFloat(const UnicodeString& Section, const UnicodeString& Ident, double Default) const {
  double v = 0;
  const UnicodeString text = ReadString(Section, Ident, {});
  return !text.empty() && TryStrToFloat(text, v) ? v : Default;
}

TDateTime TCustomIniFile::ReadDate(const UnicodeString& Section, const UnicodeString& Ident, TDateTime Default) const {
  return ReadDateValue(ReadString(Section, Ident, {}), Default,
                       [](UnicodeStringView t, TDateTime& v) { return TryStrToDate(t, v); });
}

TDateTime TCustomIniFile::ReadDateTime(const UnicodeString& Section, const UnicodeString& Ident,
                                       TDateTime Default) const {
  return ReadDateValue(ReadString(Section, Ident, {}), Default,
                       [](UnicodeStringView t, TDateTime& v) { return TryStrToDateTime(t, v); });
}

TDateTime TCustomIniFile::ReadTime(const UnicodeString& Section, const UnicodeString& Ident, TDateTime Default) const {
  return ReadDateValue(ReadString(Section, Ident, {}), Default,
                       [](UnicodeStringView t, TDateTime& v) { return TryStrToTime(t, v); });
}

void TCustomIniFile::WriteFloat(const UnicodeString& Section, const UnicodeString& Ident, double Value) {
  WriteString(Section, Ident, FloatToStr(Value));
}

void TCustomIniFile::WriteDate(const UnicodeString& Section, const UnicodeString& Ident, TDateTime Value) {
  WriteString(Section, Ident, DateToStr(Value));
}

void TCustomIniFile::WriteDateTime(const UnicodeString& Section, const UnicodeString& Ident, TDateTime Value) {
  WriteString(Section, Ident, DateTimeToStr(Value));
}

void TCustomIniFile::WriteTime(const UnicodeString& Section, const UnicodeString& Ident, TDateTime Value) {
  WriteString(Section, Ident, TimeToStr(Value));
}

// Decodes everything before touching Value, so a malformed text leaves the stream as it was. The
// check for an even length also keeps text[i + 1] in range. For example "4F" gives 4 * 16 + 15 =
// 79.
int TCustomIniFile::ReadBinaryStream(const UnicodeString& Section, const UnicodeString& Ident, TStream& Value) const {
  const UnicodeString text = ReadString(Section, Ident, {});
  if (text.size() % 2 != 0) return 0;
  std::string bytes;
  auto digit = [](char16_t c) -> int {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    return -1;
  };
  for (size_t i = 0; i < text.size(); i += 2) {
    const int hi = digit(text[i]), lo = digit(text[i + 1]);
    if (hi < 0 || lo < 0) return 0;
    bytes.push_back(static_cast<char>(hi * 16 + lo));
  }
  Value.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  return static_cast<int>(bytes.size());
}

void TCustomIniFile::WriteBinaryStream(const UnicodeString& Section, const UnicodeString& Ident, TStream& Value) {
  static const char16_t kHex[] = u"0123456789ABCDEF";
  Value.SetPosition(0);
  const std::string bytes = Value.ReadAll();
  UnicodeString text;
  // The unsigned type keeps b >> 4 within 0..15; a negative char would index outside kHex.
  for (unsigned char b : bytes) {
    text += kHex[b >> 4];
    text += kHex[b & 15];
  }
  WriteString(Section, Ident, text);
}

void TCustomIniFile::ReadSection(const UnicodeString& Section, TStrings& Strings) const {
  Strings.Clear();
  if (const auto* s = FindSection(Section))
    for (const auto& entry : s->values) Strings.Add(entry.first);
}

void TCustomIniFile::ReadSections(TStrings& Strings) const {
  Strings.Clear();
  for (const Section& s : FSections) Strings.Add(s.name);
}

void TCustomIniFile::ReadSectionValues(const UnicodeString& Section, TStrings& Strings) const {
  Strings.Clear();
  if (const auto* s = FindSection(Section))
    for (const auto& [name, value] : s->values) Strings.Add(name + u"=" + value);
}

// Yields the same lines as ContentText, blank separator included, so SetStrings can take the list
// back.
void TCustomIniFile::GetStrings(TStrings& List) const {
  List.Clear();
  for (const Section& s : FSections) {
    List.Add(u"[" + s.name + u"]");
    for (const auto& [name, value] : s.values) List.Add(name + u"=" + value);
    List.Add(UnicodeString());
  }
}

// The old sections must go first because LoadText merges into what is there. The file is written
// once, after all lines are parsed.
void TCustomIniFile::SetStrings(const TStrings& List) {
  FSections.clear();
  UnicodeString text;
  for (int i = 0; i < List.Count(); ++i) text += List.Get(i) + u"\n";
  LoadText(text);
  Changed();
}

void TCustomIniFile::Clear() {
  FSections.clear();
  Changed();
}

UnicodeString RegistryKeyToIniFileName(const UnicodeString& KeyPath, TRegistryRoot Root) {
  UnicodeString base;
  if (Root == rrLocalMachine) {
    // The first absolute folder of the list; the desktop's own default otherwise.
    base = u"/etc/xdg";
    if (const char* dirs = std::getenv("XDG_CONFIG_DIRS"); dirs != nullptr) {
      const std::string list = dirs;
      // Without a ':' find gives npos and the whole list is the first entry. If that entry is
      // empty or relative, later ones are not tried and /etc/xdg stays.
      const std::string first = list.substr(0, list.find(':'));
      if (!first.empty() && first[0] == '/') base = Utf8ToUnicode(first);
    }
  } else if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && *xdg == '/') {
    base = Utf8ToUnicode(xdg);
  } else {
    // Also reached when XDG_CONFIG_HOME is set but not absolute. Without HOME the folder is
    // "./.config", relative to the working directory.
    const char* home = std::getenv("HOME");
    base = Utf8ToUnicode(home != nullptr && *home != '\0' ? home : ".") + u"/.config";
  }
  UnicodeString rest = KeyPath;
  static const UnicodeString kSoftware = u"\\Software\\";
  if (rest.size() >= kSoftware.size() && SameName(rest.substr(0, kSoftware.size()), kSoftware))
    rest.erase(0, kSoftware.size());
  // Only plain names become folders: nothing can point outside the configuration folder.
  UnicodeString path;
  size_t pos = 0;
  while (pos <= rest.size()) {
    size_t end = rest.find_first_of(u"\\/", pos);
    if (end == UnicodeString::npos) end = rest.size();
    const UnicodeString part = TrimBlanks(UnicodeStringView(rest).substr(pos, end - pos));
    pos = end + 1;
    // Skipped parts are dropped, not resolved: "A\..\B" becomes "/A/B".
    if (part.empty() || part == u"." || part == u"..") continue;
    path += u"/" + part;
  }
  // A path with no usable part, such as "\Software\" alone, still needs a file name.
  if (path.empty()) path = u"/settings";
  return base + path + u".ini";
}

TRegistryIniFile::TRegistryIniFile(const UnicodeString& KeyPath, TRegistryRoot Root)
    : TCustomIniFile(RegistryKeyToIniFileName(KeyPath, Root)) {}

// Splits at the last separator: "\Software\A\B" opens the store of "\Software\A" and reads section
// "B". A path with no separator, or ending in one, gives an empty string. The file is loaded anew
// on each call.
UnicodeString ReadRegistryString(TRegistryRoot Root, const UnicodeString& KeyPath, const UnicodeString& Name) {
  const size_t cut = KeyPath.find_last_of(u"\\/");
  if (cut == UnicodeString::npos || cut + 1 >= KeyPath.size()) return UnicodeString();
  const TRegistryIniFile store(KeyPath.substr(0, cut), Root);
  return store.ReadString(KeyPath.substr(cut + 1), Name, UnicodeString());
}

// Uses the same prefix test as RegistryKeyToIniFileName, so the two must change together.
// Registry-style paths open under the current user, the constructor's default root.
std::unique_ptr<TCustomIniFile> OpenSettingsStore(const UnicodeString& Path) {
  static const UnicodeString kSoftware = u"\\Software\\";
  if (Path.size() >= kSoftware.size() && SameName(Path.substr(0, kSoftware.size()), kSoftware))
    return std::make_unique<TRegistryIniFile>(Path);
  return std::make_unique<TIniFile>(Path);
}

}  // namespace vemora
