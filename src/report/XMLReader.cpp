#include "report/XMLReader.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "report/XMLEncoding_p.h"

namespace vemora {

namespace {

// Large blocks keep the per-read cost of virtual stream calls negligible.
constexpr size_t kBlockSize = 64 * 1024;

// The seven bytes that mark an element whose children may stay in the backing store.
constexpr std::string_view kUnloadMarker = " ld=\"0\"";

// Position of the unload marker in raw attribute bytes (letters in any case), or npos.
size_t FindUnloadMarker(std::string_view attrs) {
  size_t p = attrs.find("=\"0\"");
  while (p != std::string_view::npos) {
    if (p >= 3 && attrs[p - 3] == ' ' && (attrs[p - 2] | 0x20) == 'l' && (attrs[p - 1] | 0x20) == 'd') return p - 3;
    p = attrs.find("=\"0\"", p + 1);
  }
  return std::string_view::npos;
}

bool SameNameBytes(std::string_view a, std::string_view b) {
  if (a == b) return true;
  if (a.size() != b.size()) return false;
  UnicodeString wa, wb;
  xml_detail::AppendAnsiAsUnicode(wa, a);
  xml_detail::AppendAnsiAsUnicode(wb, b);
  return xml_detail::SameTextUnits(wa, wb);
}

}  // namespace

TfrxInvalidXMLException::TfrxInvalidXMLException() : Exception("Invalid file format") {}

TfrxXMLReader::TfrxXMLReader(TStream& Stream) : FStream(Stream) {
  FBufStart = FStream.Position();
  FSize = FStream.Size();
  // No bigger than what is left to read: short documents (an object copied through its
  // template form) are read very often, and a whole block would be cleared for each.
  FBufferSize = static_cast<size_t>(std::clamp<int64_t>(FSize - FBufStart, 1, kBlockSize));
  FBuffer.reset(new char[FBufferSize]);
}

TfrxXMLReader::~TfrxXMLReader() {
  try {
    FStream.SetPosition(Position());
  } catch (...) {
    // A destructor must not throw; the stream is left where reading stopped.
  }
}

void TfrxXMLReader::RaiseException() { throw TfrxInvalidXMLException(); }

void TfrxXMLReader::SetPosition(int64_t Value) {
  FStream.SetPosition(Value);
  FBufStart = Value;
  FBufPos = FBufEnd = 0;
  FEof = false;
}

bool TfrxXMLReader::Fill() {
  FBufStart += static_cast<int64_t>(FBufEnd);
  FBufPos = FBufEnd = 0;
  if (FEof) return false;
  const int64_t n = FStream.Read(FBuffer.get(), static_cast<int64_t>(FBufferSize));
  if (n <= 0) {
    FEof = true;
    return false;
  }
  FBufEnd = static_cast<size_t>(n);
  return true;
}

void TfrxXMLReader::ReadTag(std::string_view& Name, std::string_view& Attrs) {
  Name = Attrs = {};
  const char* b = FBuffer.get();
  for (;;) {
    // Outside a tag: text, line breaks and a byte-order mark are skipped.
    if (FBufPos == FBufEnd && !Fill()) return;
    const void* lt = std::memchr(b + FBufPos, '<', FBufEnd - FBufPos);
    if (!lt) {
      FBufPos = FBufEnd;
      continue;
    }
    FBufPos = static_cast<size_t>(static_cast<const char*>(lt) - b) + 1;

    // Inside a tag.
    std::string_view tag;
    bool comment = false;
    bool found = false;
    FTag.clear();
    while (!found) {
      if (FBufPos == FBufEnd && !Fill()) RaiseException();
      const char* s = b + FBufPos;
      const size_t avail = FBufEnd - FBufPos;
      if (FTag.empty() && avail >= 3) {
        // Common case: the whole tag lies in the buffer and is taken without a copy.
        if (s[0] == '!' && s[1] == '-' && s[2] == '-') {
          FBufPos += 3;
          comment = true;
          break;
        }
        const void* gt = std::memchr(s, '>', avail);
        const size_t n = gt ? static_cast<size_t>(static_cast<const char*>(gt) - s) : avail;
        if (std::memchr(s, '<', n)) RaiseException();
        if (gt) {
          tag = std::string_view(s, n);
          FBufPos += n + 1;
          found = true;
        } else {
          FTag.assign(s, n);
          FBufPos += n;
        }
        continue;
      }
      if (FTag.size() < 3) {
        // The first bytes decide whether this is a comment: take them one at a time.
        const char c = *s;
        ++FBufPos;
        if (c == '>') {
          tag = FTag;
          found = true;
        } else if (c == '<') {
          RaiseException();
        } else {
          FTag.push_back(c);
          if (FTag.size() == 3 && FTag == "!--") {
            comment = true;
            break;
          }
        }
        continue;
      }
      const void* gt = std::memchr(s, '>', avail);
      const size_t n = gt ? static_cast<size_t>(static_cast<const char*>(gt) - s) : avail;
      if (std::memchr(s, '<', n)) RaiseException();
      FTag.append(s, n);
      FBufPos += n;
      if (gt) {
        ++FBufPos;
        tag = FTag;
        found = true;
      }
    }

    if (comment) {
      // Two dashes then '>' end a comment; any other byte, a third dash too, starts the count again.
      int dashes = 0;
      for (;;) {
        if (FBufPos == FBufEnd && !Fill()) return;  // the data ended in a comment: empty tag
        const char c = b[FBufPos++];
        if (c == '-') {
          dashes = dashes == 2 ? 0 : dashes + 1;
        } else if (c == '>' && dashes == 2) {
          break;
        } else {
          dashes = 0;
        }
      }
      continue;
    }

    if (!tag.empty() && tag.back() == ' ') tag.remove_suffix(1);
    const size_t blank = tag.find(' ');
    if (blank == std::string_view::npos) {
      Name = tag;
    } else {
      Name = tag.substr(0, blank);
      Attrs = tag.substr(blank + 1);
    }
    return;
  }
}

void TfrxXMLReader::ReadHeader() {
  std::string_view name, attrs;
  ReadTag(name, attrs);
  if (name.substr(0, 4) != "?xml") RaiseException();
  std::string_view version;
  const size_t v = attrs.find("version=");
  if (v != std::string_view::npos) {
    size_t q = v + 8;
    if (q < attrs.size() && attrs[q] != '"' && attrs[q] != '\'') q = attrs.find('"', q);
    if (q != std::string_view::npos && q < attrs.size()) version = attrs.substr(q + 1, 3);
  }
  FOldFormat = version == "1.0" && attrs.find("standalone=") == std::string_view::npos;
}

void TfrxXMLReader::ReadRootItem(TfrxXMLItem* Item, bool ReadChildren) {
  FLastTag.clear();
  const bool keepOwn = !Item->Name().empty() && !Item->FLoaded;
  ReadElement(Item, keepOwn, ReadChildren, 0);
}

// Reads one element into Item, or only checks and skips it when Item is null. Returns false
// when the tag read is an end tag or the data ended (FLastTag then holds that tag's name).
bool TfrxXMLReader::ReadElement(TfrxXMLItem* Item, bool KeepOwn, bool ReadChildren, int Depth) {
  const int64_t start = Position();
  std::string_view name, attrs;
  ReadTag(name, attrs);
  if (name.empty() || name[0] == '/') {
    FLastTag.assign(name);
    return false;
  }
  if (Depth > MaxDepth) RaiseException();

  bool complete = false;
  if (name.back() == '/') {
    name.remove_suffix(1);
    complete = true;
  } else if (!attrs.empty() && attrs.back() == '/') {
    attrs.remove_suffix(1);
    complete = true;
  }
  const size_t marker = FindUnloadMarker(attrs);

  if (Item && !KeepOwn) {
    FName.clear();
    xml_detail::AppendAnsiAsUnicode(FName, name);
    Item->SetName(FName);
    FText.clear();
    const auto append = FOldFormat ? xml_detail::AppendAnsiAsUnicode : xml_detail::AppendUtf8AsUnicode;
    if (marker == std::string_view::npos) {
      append(FText, attrs);
    } else {
      append(FText, attrs.substr(0, marker));
      append(FText, attrs.substr(marker + kUnloadMarker.size()));
    }
    Item->SetText(FText);
  }
  if (complete) {
    FLastTag.assign(name);
    return true;
  }

  // The end tag is checked against the start tag just read, not against the item's current
  // name: a reloaded item may have been renamed since it was written.
  const std::string ownName(name);
  const bool unload = marker != std::string_view::npos && !ReadChildren;
  TfrxXMLItem* target = unload ? nullptr : Item;
  for (;;) {
    std::unique_ptr<TfrxXMLItem> child(target ? target->NewChild() : nullptr);
    if (!ReadElement(child.get(), false, ReadChildren, Depth + 1)) break;
    if (child) target->PushItem(child.release());
  }
  if (!FLastTag.empty()) {
    if (FLastTag.size() != ownName.size() + 1 || !SameNameBytes(std::string_view(FLastTag).substr(1), ownName)) {
      RaiseException();
    }
  }
  if (unload && Item) {
    Item->Clear();
    Item->SetOffset(start);
    Item->FUnloadable = true;
    Item->FLoaded = false;
    Item->FStore = TfrxXMLItem::TStore::Source;
  }
  return true;
}

}  // namespace vemora
