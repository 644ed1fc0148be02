#include "script/fs_xml.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

#include <sys/mman.h>

#include "platform/rtl/BlockPool.h"
#include "platform/rtl/Exception.h"
#include "script/fs_text_p.h"

namespace vemora {

using namespace fs_detail;

namespace {

const char* const kInvalidFormat = "Invalid file format";

UnicodeString DecimalRef(char16_t c) {
  std::string d = std::to_string(static_cast<unsigned>(c));
  return u"&#" + Ascii(d) + u";";
}

}  // namespace

UnicodeString fsEscapeXMLChars(const UnicodeString& s) {
  UnicodeString r;
  r.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    char16_t c = s[i];
    if (c == u'\r' || c == u'\n' || c == u'"' || c == u'<' || c == u'>') {
      r += DecimalRef(c);
    } else if (c == u'&' && s.compare(i, 6, u"&quot;") == 0) {
      r += u"&#34;";
      i += 5;
    } else {
      r += c;
    }
  }
  return r;
}

UnicodeString fsUnescapeXMLChars(const UnicodeString& s) {
  if (s.find(u'&') == UnicodeString::npos) return s;
  UnicodeString r;
  r.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    char16_t c = s[i];
    if (c == u'&' && i + 1 < s.size() && s[i + 1] == u'#' && s.size() - i >= 4) {
      size_t semi = s.find(u';', i + 2);
      size_t end = semi == UnicodeString::npos ? s.size() : semi;
      int code = StrToInt(UnicodeStringView(s).substr(i + 2, end - (i + 2)));
      r += static_cast<char16_t>(code & 0xFFFF);
      i = semi == UnicodeString::npos ? s.size() : semi + 1;
    } else if (c == u'&' && s.compare(i + 1, 5, u"quot;") == 0) {
      r += u'"';
      i += 6;
    } else {
      r += c;
      ++i;
    }
  }
  return r;
}

// ---------------------------------------------------------------------------------------------
// TfsXMLItem

TfsXMLItem::~TfsXMLItem() {
  Clear();
  if (FParent) FParent->RemoveChild(this);
}

void TfsXMLItem::RemoveChild(TfsXMLItem* item) {
  auto it = std::find(FItems.begin(), FItems.end(), item);
  if (it != FItems.end()) FItems.erase(it);
}

TfsXMLItem* TfsXMLItem::Add() {
  auto* item = new TfsXMLItem;
  AddItem(item);
  return item;
}

void TfsXMLItem::AddItem(TfsXMLItem* item) {
  if (item->FParent) item->FParent->RemoveChild(item);
  FItems.push_back(item);
  item->FParent = this;
}

void TfsXMLItem::InsertItem(int index, TfsXMLItem* item) {
  AddItem(item);
  if (index < 0 || index >= Count()) throw EListError(u"List index out of bounds (" + Ascii(std::to_string(index)) + u")");
  FItems.pop_back();
  FItems.insert(FItems.begin() + index, item);
}

void TfsXMLItem::Clear() {
  std::vector<TfsXMLItem*> items;
  items.swap(FItems);
  for (TfsXMLItem* item : items) {
    item->FParent = nullptr;
    delete item;
  }
}

void TfsXMLItem::Discard() {
  Clear();
  std::vector<TfsXMLItem*>().swap(FItems);
  UnicodeString().swap(FText);
}

int TfsXMLItem::Find(const UnicodeString& name) const {
  for (size_t i = 0; i < FItems.size(); ++i)
    if (SameText(FItems[i]->FName, name)) return static_cast<int>(i);
  return -1;
}

TfsXMLItem* TfsXMLItem::FindItem(const UnicodeString& name) {
  int i = Find(name);
  if (i >= 0) return FItems[i];
  TfsXMLItem* item = Add();
  item->FName = name;
  return item;
}

TfsXMLItem* TfsXMLItem::Root() {
  TfsXMLItem* r = this;
  while (r->FParent) r = r->FParent;
  return r;
}

int TfsXMLItem::IndexOf(const TfsXMLItem* item) const {
  auto it = std::find(FItems.begin(), FItems.end(), item);
  return it == FItems.end() ? -1 : static_cast<int>(it - FItems.begin());
}

void TfsXMLItem::Assign(const TfsXMLItem* item) {
  Clear();
  if (!item || item == this) return;
  FName = item->FName;
  FText = item->FText;
  FData = item->FData;
  for (const TfsXMLItem* child : item->FItems) Add()->Assign(child);
}

TfsXMLItem* TfsXMLItem::Items(int index) const {
  if (index < 0 || index >= Count())
    throw EListError(u"List index out of bounds (" + Ascii(std::to_string(index)) + u")");
  return FItems[index];
}

size_t TfsXMLItem::FindAttr(UnicodeStringView name, size_t* valueStart, size_t* valueEnd) const {
  // Names are ASCII in everything the engine writes: compared in place, with no upper-cased
  // copy of the whole attribute text per lookup (the builder asks for attributes constantly).
  // An attribute can only start the text or follow a blank, and `="` never occurs inside a
  // value (quotes are escaped), so the first such place is the attribute.
  const size_t n = name.size(), size = FText.size();
  size_t at = UnicodeString::npos, start = 0;
  const bool asciiName = std::all_of(name.begin(), name.end(), [](char16_t c) { return c < 0x80; });
  if (asciiName) {
    auto fold = [](char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; };
    const char16_t* const t = FText.data();
    // Candidates are the start and every place after a blank; between them nothing is compared.
    for (size_t p = 0; p + n + 2 <= size;) {
      size_t k = 0;
      while (k < n && fold(t[p + k]) == fold(name[k])) ++k;
      if (k == n && t[p + n] == u'=' && t[p + n + 1] == u'"') {
        at = p;
        start = p + n + 2;
        break;
      }
      while (p < size && t[p] != u' ') ++p;
      ++p;
    }
  } else {
    UnicodeString pattern = u" " + UpperCase(UnicodeString(name)) + u"=\"";
    UnicodeString hay = u" " + UpperCase(FText);
    at = hay.find(pattern);
    // hay has one extra leading blank: the name starts at p + 1 in hay, at p in FText.
    if (at != UnicodeString::npos) start = at + pattern.size() - 1;
  }
  if (at == UnicodeString::npos) return at;
  if (valueStart) *valueStart = start;
  if (valueEnd) {
    const size_t q = FText.find(u'"', start);
    *valueEnd = q == UnicodeString::npos ? size : q;
  }
  return at;
}

namespace {

// The attribute value FText[from, to) decoded into value; most values have nothing escaped.
void DecodeValue(const UnicodeString& text, size_t from, size_t to, UnicodeString& value) {
  const UnicodeStringView raw = UnicodeStringView(text).substr(from, to - from);
  if (raw.find(u'&') == UnicodeStringView::npos) value.assign(raw);
  else value = fsUnescapeXMLChars(UnicodeString(raw));
}

}  // namespace

UnicodeString TfsXMLItem::GetProp(UnicodeStringView name) const {
  UnicodeString value;
  ReadProp(name, value);
  return value;
}

bool TfsXMLItem::ReadProp(UnicodeStringView name, UnicodeString& value) const {
  size_t valueStart = 0, valueEnd = 0;
  if (FindAttr(name, &valueStart, &valueEnd) == UnicodeString::npos) return false;
  DecodeValue(FText, valueStart, valueEnd, value);
  return true;
}

bool TfsXMLItem::PropExists(UnicodeStringView name) const {
  return FindAttr(name, nullptr) != UnicodeString::npos;
}

void TfsXMLItem::SetProp(const UnicodeString& name, const UnicodeString& value) {
  size_t valueStart = 0;
  size_t at = FindAttr(name, &valueStart);
  if (at != UnicodeString::npos) {
    size_t q = FText.find(u'"', valueStart);
    size_t end = q == UnicodeString::npos ? FText.size() : q + 1;
    FText.erase(at, end - at);
  } else {
    at = FText.size();
  }
  UnicodeString attr = name + u"=\"" + fsEscapeXMLChars(value) + u"\"";
  if (at > 0 && FText[at - 1] != u' ') attr.insert(attr.begin(), u' ');
  FText.insert(at, attr);
}

// ---------------------------------------------------------------------------------------------
// TfsXMLReader

TfsXMLReader::TfsXMLReader(TStream& stream) : FBuffer(4096), FStream(&stream) {
  FSize = stream.Size();
  FPosition = stream.Position();
}

TfsXMLReader::~TfsXMLReader() {
  try {
    FStream->SetPosition(FPosition);
  } catch (...) {
    // A destructor must not throw; the stream position is only a courtesy to the caller.
  }
}

void TfsXMLReader::SetPosition(int64_t value) {
  FPosition = value;
  FStream->SetPosition(value);
  FBufPos = 0;
  FBufEnd = 0;
}

void TfsXMLReader::RaiseException() { throw Exception(kInvalidFormat); }

bool TfsXMLReader::ReadByte(unsigned char& b) {
  if (FBufPos >= FBufEnd) {
    if (FPosition >= FSize) return false;
    int64_t want = std::min<int64_t>(static_cast<int64_t>(FBuffer.size()), FSize - FPosition);
    int64_t got = FStream->Read(FBuffer.data(), want);
    if (got <= 0) return false;
    FBufPos = 0;
    FBufEnd = static_cast<int32_t>(got);
  }
  b = FBuffer[FBufPos++];
  ++FPosition;
  return true;
}

void TfsXMLReader::ReadTag(std::string& name, std::string& text) {
  name.clear();
  text.clear();
  unsigned char b = 0;
  for (;;) {
    // Element text content is dropped.
    do {
      if (!ReadByte(b)) return;
    } while (b != '<');

    std::string tag;
    bool comment = false;
    for (;;) {
      if (!ReadByte(b)) RaiseException();
      if (b == '>') break;
      if (b == '<') RaiseException();
      tag += static_cast<char>(b);
      if (tag.size() == 3 && tag == "!--") {
        comment = true;
        break;
      }
    }
    if (comment) {
      int dashes = 0;
      for (;;) {
        if (!ReadByte(b)) RaiseException();
        if (b == '-') {
          dashes = dashes < 2 ? dashes + 1 : 0;
        } else if (b == '>' && dashes == 2) {
          break;
        } else {
          dashes = 0;
        }
      }
      continue;
    }

    if (!tag.empty() && tag.back() == ' ') tag.pop_back();
    size_t blank = tag.find(' ');
    if (blank == std::string::npos) {
      name = tag;
    } else {
      name = tag.substr(0, blank);
      text = tag.substr(blank + 1);
    }
    return;
  }
}

void TfsXMLReader::ReadHeader() {
  std::string name, text;
  ReadTag(name, text);
  if (name.compare(0, 4, "?xml") != 0) RaiseException();
}

void TfsXMLReader::ReadRootItem(TfsXMLItem* item) {
  FLastName.clear();
  ReadItem(item, 0);
}

bool TfsXMLReader::ReadItem(TfsXMLItem* item, int depth) {
  if (depth > MaxDepth) RaiseException();
  std::string name, text;
  ReadTag(name, text);
  UnicodeString uname = AnsiToUnicode(name);
  UnicodeString utext = Utf8ToUnicode(text);
  FLastName = uname;
  item->SetName(uname);
  item->SetText(utext);
  if (uname.empty() || uname[0] == u'/') return true;

  if (uname.back() == u'/') {
    uname.pop_back();
    item->SetName(uname);
    return false;
  }
  if (!utext.empty() && utext.back() == u'/') {
    utext.pop_back();
    item->SetText(utext);
    return false;
  }

  for (;;) {
    auto* child = new TfsXMLItem;
    bool closing;
    try {
      closing = ReadItem(child, depth + 1);
    } catch (...) {
      delete child;
      throw;
    }
    if (closing) {
      delete child;
      if (!FLastName.empty() && !SameText(FLastName, u"/" + item->Name())) RaiseException();
      return false;
    }
    item->AddItem(child);
  }
}

// ---------------------------------------------------------------------------------------------
// TfsXMLWriter

TfsXMLWriter::TfsXMLWriter(TStream& stream, bool autoIndent) : FAutoIndent(autoIndent), FStream(&stream) {}

void TfsXMLWriter::Flush() {
  if (!FBuffer.empty()) FStream->WriteString(FBuffer);
  FBuffer.clear();
}

void TfsXMLWriter::WriteLn(const std::string& line) {
  FBuffer += line;
  if (FAutoIndent) FBuffer += "\r\n";
  if (FBuffer.size() > 4096) Flush();
}

void TfsXMLWriter::WriteHeader() { WriteLn("<?xml version=\"1.0\"?>"); }

void TfsXMLWriter::WriteItem(const TfsXMLItem* item, int level) {
  std::string indent(FAutoIndent ? static_cast<size_t>(level) * 2 : 0, ' ');
  std::string line = indent + "<" + UnicodeToAnsi(item->Name());
  if (!item->Text().empty()) {
    if (item->Text()[0] != u' ') line += ' ';
    line += UnicodeToUtf8(item->Text());
  }
  line += item->Count() > 0 ? ">" : "/>";
  WriteLn(line);
  if (item->Count() == 0) return;
  for (int i = 0; i < item->Count(); ++i) WriteItem(item->Items(i), level + 1);
  WriteLn(indent + "</" + UnicodeToAnsi(item->Name()) + ">");
}

void TfsXMLWriter::WriteRootItem(TfsXMLItem* item) {
  WriteItem(item, 0);
  Flush();
}

std::string fsXMLItemToText(const TfsXMLItem* item) {
  TMemoryStream stream;
  TfsXMLWriter writer(stream, false);
  writer.WriteRootItem(const_cast<TfsXMLItem*>(item));
  return stream.DataString();
}

// ---------------------------------------------------------------------------------------------
// TfsXMLLineReader

namespace {

// The raw tag split as TfsXMLReader::ReadTag splits it; false at the end of the lines. Check
// also rejects a '<' inside a tag, which validated lines cannot have.
bool ScanRawTag(const TfsXMLLines& lines, size_t& line, size_t& at, std::string_view& name, std::string_view& text,
                bool check) {
  for (const size_t n = lines.Segments(); line < n; ++line, at = 0) {
    const std::string_view l = lines.Segment(line);
    const char* const d = l.data();
    const size_t size = l.size();
    for (;;) {
      if (at >= size) break;
      size_t lt = at;
      // The parser writes its tags next to each other: the next byte is usually the '<'.
      if (d[lt] != '<') {
        const void* f = std::memchr(d + lt, '<', size - lt);
        if (!f) break;
        lt = static_cast<size_t>(static_cast<const char*>(f) - d);
      }
      size_t p = lt + 1;
      if (size - p >= 3 && d[p] == '!' && d[p + 1] == '-' && d[p + 2] == '-') {
        // A comment runs to the first "-->" (two dashes right before the '>').
        int dashes = 0;
        for (p += 3;; ++p) {
          if (p >= size) throw Exception(kInvalidFormat);
          const char b = d[p];
          if (b == '-') dashes = dashes < 2 ? dashes + 1 : 0;
          else if (b == '>' && dashes == 2) break;
          else dashes = 0;
        }
        at = p + 1;
        continue;
      }
      const void* g = std::memchr(d + p, '>', size - p);
      if (!g) throw Exception(kInvalidFormat);
      const size_t gt = static_cast<size_t>(static_cast<const char*>(g) - d);
      if (check && std::memchr(d + p, '<', gt - p)) throw Exception(kInvalidFormat);
      at = gt + 1;
      size_t end = gt;
      if (end > p && d[end - 1] == ' ') --end;
      // Names are short: the blank after one is found byte by byte.
      size_t blank = p;
      while (blank < end && d[blank] != ' ') ++blank;
      name = std::string_view(d + p, blank - p);
      text = blank < end ? std::string_view(d + blank + 1, end - blank - 1) : std::string_view();
      return true;
    }
  }
  return false;
}

bool SameAsciiName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] + 32) : a[i];
    const char y = b[i] >= 'A' && b[i] <= 'Z' ? static_cast<char>(b[i] + 32) : b[i];
    if (x != y) return false;
  }
  return true;
}

bool SameTagName(std::string_view a, std::string_view b) {
  return a == b || SameText(AnsiToUnicode(a), AnsiToUnicode(b));
}

}  // namespace

void* fsBulkAllocate(size_t bytes) {
  if (bytes < BulkBlock) return ::operator new(bytes);
  if (bytes > SIZE_MAX - 2 * BulkBlock) throw std::bad_alloc();
  const size_t size = (bytes + BulkBlock - 1) & ~(BulkBlock - 1);
  void* block = MapAlignedBlock(size, BulkBlock);
  if (!block) throw std::bad_alloc();
  return block;
}

void fsBulkFree(void* block, size_t bytes) {
  if (!block) return;
  if (bytes < BulkBlock) {
    ::operator delete(block);
    return;
  }
  ::munmap(block, (bytes + BulkBlock - 1) & ~(BulkBlock - 1));
}

size_t fsBulkDiscard(void* block, size_t bytes, size_t from, size_t to) {
  if (!block || bytes < BulkBlock) return from;
  // Mapped blocks are aligned: whole blocks from the start on go back to the system.
  const size_t end = to & ~(BulkBlock - 1);
  if (end <= from) return from;
  ::madvise(static_cast<char*>(block) + from, end - from, MADV_DONTNEED);
  return end;
}

void TfsXMLLines::Pack() {
  // Checked lines hold whole tags, and whatever follows a line's last tag has no '<': joined
  // they read as the same tags.
  Chunks.clear();
  // The lines are nearly in the order of their text (a start tag's text follows its
  // children's): the text below the least start of the lines still to come, and the lines
  // already copied, are let go on the way, so the code is not held twice at full length.
  constexpr size_t Group = 4096;
  const size_t n = Lines.size(), groups = (n + Group - 1) / Group;
  std::vector<uint32_t> textNeeded(groups + 1, UINT32_MAX);  // least start from group g on
  for (size_t g = groups; g-- > 0;) {
    uint32_t least = textNeeded[g + 1];
    for (size_t i = g * Group; i < std::min(n, (g + 1) * Group); ++i) least = std::min(least, Lines[i].At);
    textNeeded[g] = least;
  }
  size_t textGone = 0, linesGone = 0;
  // The found places, line by line, become places in the blocks.
  size_t place = 0;
  for (size_t i = 0; i < n; ++i) {
    const TLine& line = Lines[i];
    if (Chunks.empty() || (!Chunks.back().empty() && Chunks.back().size() + line.Len > ChunkSize)) {
      Chunks.emplace_back();
      Chunks.back().reserve(std::max<size_t>(ChunkSize, line.Len));
    }
    for (; place < Routines.size() && Routines[place].Segment == i; ++place)
      Routines[place] = {Chunks.size() - 1, Chunks.back().size() + Routines[place].At};
    Chunks.back().append(Text.data() + line.At, line.Len);
    if ((i + 1) % Group == 0) {
      const size_t g = (i + 1) / Group;
      textGone = fsBulkDiscard(Text.data(), Text.capacity() + 1, textGone, std::min<size_t>(textNeeded[g], Text.size()));
      linesGone = fsBulkDiscard(Lines.data(), Lines.capacity() * sizeof(TLine), linesGone, (i + 1) * sizeof(TLine));
    }
  }
  TfsBulkString().swap(Text);
  decltype(Lines)().swap(Lines);
}

void TfsXMLLines::Release(size_t Chunk) {
  for (size_t i = 0; i < Chunk && i < Chunks.size(); ++i) std::string().swap(Chunks[i]);
}

void TfsXMLLineReader::Validate(std::initializer_list<std::string_view> names, std::string_view within,
                                std::vector<TfsXMLLines::TPlace>* places) const {
  if (places) places->clear();
  struct TOpen {
    std::string_view Name;
    bool Searched;  // whether what the element holds is searched (the root's, and a within's)
  };
  std::vector<TOpen> open{{"program", places != nullptr}};
  size_t line = 0, at = 0;
  bool rootClosed = false;  // the "</program>" after the lines has been read
  while (!open.empty()) {
    if (open.size() > static_cast<size_t>(TfsXMLReader::MaxDepth)) throw Exception(kInvalidFormat);
    std::string_view name, text;
    // Searching for the next tag from here finds this one.
    const TfsXMLLines::TPlace from{line, at};
    if (!ScanRawTag(*FLines, line, at, name, text, true)) {
      if (rootClosed) return;  // the end of the data closes whatever is open
      rootClosed = true;
      name = "/program";
    }
    if (name.empty()) {
      open.pop_back();
    } else if (name[0] == '/') {
      if (!SameTagName(name.substr(1), open.back().Name)) throw Exception(kInvalidFormat);
      open.pop_back();
    } else {
      const bool leaf = name.back() == '/' || (!text.empty() && text.back() == '/');
      bool searched = false;
      if (open.back().Searched) {
        const std::string_view bare = name.back() == '/' ? name.substr(0, name.size() - 1) : name;
        for (std::string_view n : names)
          if (SameAsciiName(bare, n)) places->push_back(from);
        searched = SameAsciiName(bare, within);
      }
      if (!leaf) open.push_back({name, searched});
    }
  }
}

bool TfsXMLLineReader::Peek(TTag& tag) {
  if (FPeeked) {
    tag = FPeekTag;
    return true;
  }
  FNextLine = FLine, FNextAt = FAt;
  std::string_view name, text;
  if (!ScanRawTag(*FLines, FNextLine, FNextAt, name, text, false)) return false;
  tag.Text = text;
  if (name.empty() || name[0] == '/') {
    tag.Kind = tkClose;
    if (!name.empty()) name.remove_prefix(1);
  } else if (name.back() == '/') {
    tag.Kind = tkLeaf;
    name.remove_suffix(1);
  } else if (!text.empty() && text.back() == '/') {
    tag.Kind = tkLeaf;
    tag.Text.remove_suffix(1);
  } else {
    tag.Kind = tkOpen;
  }
  tag.Name = name;
  FPeekTag = tag;
  FPeeked = true;
  return true;
}

namespace {

// Tag names and attribute texts are nearly always ASCII: widened in one go, no decoding.
bool AllAscii(std::string_view s) {
  unsigned char any = 0;
  for (char c : s) any |= static_cast<unsigned char>(c);
  return any < 0x80;
}

}  // namespace

TfsXMLItem* TfsXMLLineReader::MakeItem(const TTag& tag) {
  auto* item = new TfsXMLItem;
  item->SetName(AllAscii(tag.Name) ? UnicodeString(tag.Name.begin(), tag.Name.end()) : AnsiToUnicode(tag.Name));
  item->SetText(AllAscii(tag.Text) ? UnicodeString(tag.Text.begin(), tag.Text.end()) : Utf8ToUnicode(tag.Text));
  return item;
}

TfsXMLItem* TfsXMLLineReader::ReadElement() {
  TTag tag;
  if (!Peek(tag)) return nullptr;
  Skip();
  std::unique_ptr<TfsXMLItem> item(MakeItem(tag));
  if (tag.Kind != tkOpen) return item.release();
  // Iterative: elements nest as deeply as the reader allows.
  std::vector<TfsXMLItem*> open{item.get()};
  while (!open.empty() && Peek(tag)) {
    Skip();
    if (tag.Kind == tkClose) {
      open.pop_back();
      continue;
    }
    TfsXMLItem* child = MakeItem(tag);
    open.back()->AddItem(child);
    if (tag.Kind == tkOpen) open.push_back(child);
  }
  return item.release();
}

void TfsXMLLineReader::SkipElement() {
  TTag tag;
  size_t open = 0;
  while (Peek(tag)) {
    Skip();
    if (tag.Kind == tkOpen) ++open;
    else if (tag.Kind == tkClose && open > 0) --open;
    if (open == 0) return;
  }
}

// ---------------------------------------------------------------------------------------------
// TfsXMLDocument

TfsXMLDocument::TfsXMLDocument() : FRoot(new TfsXMLItem) {}

TfsXMLDocument::~TfsXMLDocument() { delete FRoot; }

void TfsXMLDocument::Clear() { FRoot->Clear(); }

void TfsXMLDocument::LoadFromStream(TStream& stream) {
  FRoot->Clear();
  TfsXMLReader reader(stream);
  reader.ReadHeader();
  reader.ReadRootItem(FRoot);
}

void TfsXMLDocument::SaveToStream(TStream& stream) {
  TfsXMLWriter writer(stream, FAutoIndent);
  writer.WriteHeader();
  writer.WriteRootItem(FRoot);
}

void TfsXMLDocument::LoadFromFile(const UnicodeString& fileName) {
  TFileStream stream(fileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(stream);
}

void TfsXMLDocument::SaveToFile(const UnicodeString& fileName) {
  TFileStream stream(fileName, fmCreate);
  SaveToStream(stream);
}

}  // namespace vemora
