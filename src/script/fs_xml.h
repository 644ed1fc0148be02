#pragma once
// The script engine's own small XML tree. It carries language grammars, the intermediate code
// between the parser and the program builder, and the copies of intermediate code that
// late-bound designators keep. Deliberately thin: an element is a name, its attributes as one
// raw text, its children and an untyped user value; text between tags is dropped on reading.

#include <cstdint>
#include <initializer_list>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/rtl/Streams.h"
#include "platform/rtl/UnicodeString.h"

namespace vemora {

// Attribute-value escaping: CR, LF, '"', '<' and '>' become "&#NN;"; "&quot;" becomes "&#34;";
// every other character, lone ampersands included, stays.
UnicodeString fsEscapeXMLChars(const UnicodeString& s);
// Reverses the two forms above only: "&#NN;" (needs at least four characters from the
// ampersand; the digits run to the next ';' or the end) and "&quot;". "&amp;" and the like stay.
// Digits that are not a number raise EConvertError.
UnicodeString fsUnescapeXMLChars(const UnicodeString& s);

class TfsXMLItem {
 public:
  TfsXMLItem() = default;
  // Destroys the children and leaves the parent's child list.
  virtual ~TfsXMLItem();
  TfsXMLItem(const TfsXMLItem&) = delete;
  TfsXMLItem& operator=(const TfsXMLItem&) = delete;

  // A new unnamed last child.
  TfsXMLItem* Add();
  // Appends item as the last child, taking it out of its former parent first.
  void AddItem(TfsXMLItem* item);
  // AddItem, then moves the item to position index.
  void InsertItem(int index, TfsXMLItem* item);
  // Destroys all children, first to last.
  void Clear();
  // Clear, and the attribute text's memory goes too (the name stays): for intermediate code
  // that is read for the last time.
  void Discard();
  // Index of the first child named name (case ignored), or -1.
  int Find(const UnicodeString& name) const;
  // First child named name; a missing one is appended (so lookups create empty elements).
  TfsXMLItem* FindItem(const UnicodeString& name);
  // The topmost item above this one (this one when it has no parent).
  TfsXMLItem* Root();
  int IndexOf(const TfsXMLItem* item) const;
  // Deep copy of name, attribute text, Data and children; nullptr only clears the children.
  void Assign(const TfsXMLItem* item);

  // Attribute access through the raw text; names compare ignoring case. A missing attribute
  // reads as the empty string.
  UnicodeString GetProp(const UnicodeString& name) const { return GetProp(UnicodeStringView(name)); }
  void SetProp(const UnicodeString& name, const UnicodeString& value);
  bool PropExists(const UnicodeString& name) const { return PropExists(UnicodeStringView(name)); }
  UnicodeString Prop(const UnicodeString& name) const { return GetProp(UnicodeStringView(name)); }
  // The same without a name string made per call (the builder's lookups name literals).
  UnicodeString GetProp(UnicodeStringView name) const;
  bool PropExists(UnicodeStringView name) const;
  UnicodeString GetProp(const char16_t* name) const { return GetProp(UnicodeStringView(name)); }
  bool PropExists(const char16_t* name) const { return PropExists(UnicodeStringView(name)); }
  UnicodeString Prop(const char16_t* name) const { return GetProp(UnicodeStringView(name)); }
  UnicodeString Prop(UnicodeStringView name) const { return GetProp(name); }
  // Decodes the attribute into value, reusing its memory; false (value untouched) when the
  // attribute is missing.
  bool ReadProp(UnicodeStringView name, UnicodeString& value) const;

  int Count() const { return static_cast<int>(FItems.size()); }
  // Raises EListError for an index outside 0..Count-1.
  TfsXMLItem* Items(int index) const;
  TfsXMLItem* operator[](int index) const { return Items(index); }

  const UnicodeString& Name() const { return FName; }
  void SetName(UnicodeString v) { FName = std::move(v); }
  // The raw attribute text, values still escaped.
  const UnicodeString& Text() const { return FText; }
  void SetText(UnicodeString v) { FText = std::move(v); }
  void* Data() const { return FData; }
  void SetData(void* v) { FData = v; }
  TfsXMLItem* Parent() const { return FParent; }

 private:
  void RemoveChild(TfsXMLItem* item);
  // Index of the attribute's name within FText, or npos; valueStart and valueEnd bound the
  // still escaped value.
  size_t FindAttr(UnicodeStringView name, size_t* valueStart, size_t* valueEnd = nullptr) const;

  void* FData = nullptr;
  std::vector<TfsXMLItem*> FItems;  // owned
  UnicodeString FName;
  TfsXMLItem* FParent = nullptr;
  UnicodeString FText;
};

// Reads one document from a stream: a header tag, then the root element. Only
// TfsXMLDocument uses it. The stream is left just after the last byte consumed.
class TfsXMLReader {
 public:
  explicit TfsXMLReader(TStream& stream);
  ~TfsXMLReader();
  TfsXMLReader(const TfsXMLReader&) = delete;
  TfsXMLReader& operator=(const TfsXMLReader&) = delete;

  void ReadHeader();
  void ReadRootItem(TfsXMLItem* item);
  [[noreturn]] void RaiseException();

  int64_t Position() const { return FPosition; }
  void SetPosition(int64_t value);
  int64_t Size() const { return FSize; }

  // Elements nested deeper than this are rejected ("Invalid file format") so that a hostile
  // document cannot exhaust the native stack.
  static constexpr int MaxDepth = 4096;

 private:
  bool ReadByte(unsigned char& b);
  // Reads one tag; the name is empty at the end of the data outside a tag.
  void ReadTag(std::string& name, std::string& text);
  bool ReadItem(TfsXMLItem* item, int depth);

  std::vector<unsigned char> FBuffer;
  int32_t FBufPos = 0;
  int32_t FBufEnd = 0;
  int64_t FPosition = 0;
  int64_t FSize = 0;
  TStream* FStream;
  UnicodeString FLastName;  // name of the tag read last, shared by the whole recursion
};

// Memory for the intermediate code's big buffers. Blocks of BulkBlock bytes and more are mapped
// on their own, aligned so that the system can back them with huge pages: a long program's code
// would otherwise be faulted in 4 KB at a time, which costs more than writing it. Smaller
// blocks come from the heap.
void* fsBulkAllocate(size_t bytes);
void fsBulkFree(void* block, size_t bytes);
// Gives the pages of a block (of bytes, from fsBulkAllocate) between from and to back to the
// system where it can (their contents are lost); returns how far it got, the next from.
size_t fsBulkDiscard(void* block, size_t bytes, size_t from, size_t to);
constexpr size_t BulkBlock = size_t(2) << 20;

template <typename T>
struct TfsBulkAllocator {
  using value_type = T;
  TfsBulkAllocator() = default;
  template <typename U>
  TfsBulkAllocator(const TfsBulkAllocator<U>&) {}
  T* allocate(size_t n) {
    if (n > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
    return static_cast<T*>(fsBulkAllocate(n * sizeof(T)));
  }
  void deallocate(T* p, size_t n) { fsBulkFree(p, n * sizeof(T)); }
  template <typename U>
  bool operator==(const TfsBulkAllocator<U>&) const {
    return true;
  }
};

using TfsBulkString = std::basic_string<char, std::char_traits<char>, TfsBulkAllocator<char>>;

// Intermediate code as the parser writes it: lines of UTF-8 text, each one or more whole tags,
// read as the document "<program>" + lines + "</program>" would be, but element by element,
// so that a long program never exists as one tree (or one text) besides its lines.
struct TfsXMLLines {
  struct TLine {
    uint32_t At = 0;
    uint32_t Len = 0;
  };
  TfsBulkString Text;
  std::vector<TLine, TfsBulkAllocator<TLine>> Lines;
  // A place to read from: a piece (Segment) and an offset in it.
  struct TPlace {
    size_t Segment = 0;
    size_t At = 0;
  };
  // Where the routine elements that a builder declares before any code start, in order, when
  // the writer has found them (RoutinesFound); Pack keeps them pointing at the same elements.
  std::vector<TPlace> Routines;
  bool RoutinesFound = false;
  // After Pack: the lines in order, in blocks of about ChunkSize bytes that a line never
  // crosses; Text and Lines are then empty. A reader going through them can let the blocks
  // behind it go (Release), so a long program's code does not outlive its building.
  std::vector<std::string> Chunks;
  static constexpr size_t ChunkSize = size_t(1) << 20;

  // Moves checked lines (see TfsXMLLineReader::Validate) into Chunks.
  void Pack();
  // Frees the blocks before block Chunk.
  void Release(size_t Chunk);
  // The pieces a reader goes through: the lines, or after Pack the blocks.
  size_t Segments() const { return Chunks.empty() ? Lines.size() : Chunks.size(); }
  std::string_view Segment(size_t i) const {
    return Chunks.empty() ? std::string_view(Text.data() + Lines[i].At, Lines[i].Len) : std::string_view(Chunks[i]);
  }
};

class TfsXMLLineReader {
 public:
  enum TTagKind { tkOpen, tkLeaf, tkClose };
  struct TTag {
    std::string_view Name;  // without the '/' of a closing or leaf tag
    std::string_view Text;  // raw attribute text, without the '/' of a leaf tag
    TTagKind Kind = tkOpen;
  };

  explicit TfsXMLLineReader(const TfsXMLLines& lines) : FLines(&lines) {}

  // Raises "Invalid file format" where TfsXMLReader would for the whole document: a stray '<',
  // an unterminated tag, a closing tag of another element, nesting beyond MaxDepth.
  // Places (when given) gets where the elements named one of names (case ignored) are that
  // stand at the top or within elements named within only, in order.
  void Validate(std::initializer_list<std::string_view> names = {}, std::string_view within = {},
                std::vector<TfsXMLLines::TPlace>* places = nullptr) const;
  // The next tag, not taken; false at the end of the lines. Assumes validated lines.
  bool Peek(TTag& tag);
  // Takes the tag Peek returned.
  void Skip() { FLine = FNextLine, FAt = FNextAt, FPeeked = false; }
  // Goes on from place (one Validate found, or Segment and an offset a tag is searched from).
  void Seek(const TfsXMLLines::TPlace& place) { FLine = place.Segment, FAt = place.At, FPeeked = false; }
  // Takes the element whose start (or leaf) tag is next, as a new item with its children.
  TfsXMLItem* ReadElement();
  // Takes the element whose start (or leaf) tag is next, making nothing of it.
  void SkipElement();
  // An item for Tag alone, without children.
  static TfsXMLItem* MakeItem(const TTag& tag);
  // The piece of the lines (TfsXMLLines::Segment) the next tag is searched in.
  size_t Segment() const { return FLine; }

 private:
  // The next tag from line/at on; false at the end of the lines.
  bool Scan(size_t& line, size_t& at, TTag& tag) const;

  const TfsXMLLines* FLines;
  size_t FLine = 0, FAt = 0;          // where the next tag is searched from
  size_t FNextLine = 0, FNextAt = 0;  // just after the tag Peek found
  // The tag Peek found, kept until Skip: callers often peek at a tag and then read it.
  TTag FPeekTag;
  bool FPeeked = false;
};

class TfsXMLWriter {
 public:
  TfsXMLWriter(TStream& stream, bool autoIndent);
  void WriteHeader();
  // Writes the element tree and flushes everything pending.
  void WriteRootItem(TfsXMLItem* item);

 private:
  void WriteLn(const std::string& line);
  void WriteItem(const TfsXMLItem* item, int level);
  void Flush();

  bool FAutoIndent;
  std::string FBuffer;
  TStream* FStream;
};

class TfsXMLDocument {
 public:
  TfsXMLDocument();
  virtual ~TfsXMLDocument();
  TfsXMLDocument(const TfsXMLDocument&) = delete;
  TfsXMLDocument& operator=(const TfsXMLDocument&) = delete;

  // Clears the root's children; its name and text stay.
  void Clear();
  // Reads into the existing root item (so references to the root stay valid).
  void LoadFromStream(TStream& stream);
  void SaveToStream(TStream& stream);
  void LoadFromFile(const UnicodeString& fileName);
  void SaveToFile(const UnicodeString& fileName);

  TfsXMLItem* Root() const { return FRoot; }
  bool AutoIndent() const { return FAutoIndent; }
  void SetAutoIndent(bool v) { FAutoIndent = v; }

 private:
  bool FAutoIndent = false;
  TfsXMLItem* FRoot;
};

// One element (and its children) as the single-line text the writer produces without
// indentation, with no header: used to inline a compiled unit into intermediate code.
std::string fsXMLItemToText(const TfsXMLItem* item);

}  // namespace vemora
