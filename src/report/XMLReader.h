#pragma once
// The byte scanner that turns a stream into XML items. It reads tags only: text between
// elements is skipped, attributes stay raw. Element names are ANSI text, attribute text is
// UTF-8 (ANSI in an old-format document).

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/Exception.h"
#include "platform/rtl/Streams.h"
#include "report/XMLItem.h"

namespace vemora {

// Malformed template XML; the message is always "Invalid file format".
class TfrxInvalidXMLException : public Exception {
 public:
  TfrxInvalidXMLException();
  using Exception::Exception;
};

class TfrxXMLReader {
 public:
  // Nesting deeper than this is rejected as an invalid file rather than recursing without
  // bound; real documents stay far below it.
  static constexpr int MaxDepth = 1024;

  // Starts reading at the stream's current position; the stream is not owned.
  explicit TfrxXMLReader(TStream& Stream);
  // Leaves the stream positioned just after the last byte consumed.
  ~TfrxXMLReader();
  TfrxXMLReader(const TfrxXMLReader&) = delete;
  TfrxXMLReader& operator=(const TfrxXMLReader&) = delete;

  // Reads the "<?xml ...?>" tag (comments before it skipped) and sets OldFormat: version "1.0"
  // without a standalone attribute. Raises TfrxInvalidXMLException when it is missing.
  void ReadHeader();
  // Reads the next element into Item, its children too. With ReadChildren false, elements
  // marked ld="0" are left unread and become unloaded items pointing at their offset.
  // An Item that already has a name and is not Loaded is being reloaded: its tag is skipped
  // and it keeps its own name and text.
  void ReadRootItem(TfrxXMLItem* Item, bool ReadChildren = true);
  [[noreturn]] void RaiseException();

  // Absolute stream position of the next unread byte; setting it seeks and empties the buffer.
  int64_t Position() const { return FBufStart + static_cast<int64_t>(FBufPos); }
  void SetPosition(int64_t Value);
  // Stream size when the reader was created.
  int64_t Size() const { return FSize; }
  bool OldFormat() const { return FOldFormat; }

 private:
  friend class TfrxXMLDocument;
  friend class TfrxXMLWriter;
  // Reads the next tag; empty name at the end of the data. The views stay valid until the
  // next call.
  void ReadTag(std::string_view& Name, std::string_view& Attrs);
  bool ReadElement(TfrxXMLItem* Item, bool KeepOwn, bool ReadChildren, int Depth);
  bool Fill();

  TStream& FStream;
  // Not cleared when made: a page read back from the temporary file makes a reader each time.
  std::unique_ptr<char[]> FBuffer;
  size_t FBufferSize = 0;
  size_t FBufPos = 0;
  size_t FBufEnd = 0;
  int64_t FBufStart = 0;  // stream position of FBuffer[0]
  int64_t FSize = 0;
  bool FEof = false;
  bool FOldFormat = false;
  std::string FTag;      // a tag that crosses a buffer boundary
  std::string FLastTag;  // name of the end tag that stopped the last child loop
  // The name and attribute text read last, before they are given to their item.
  UnicodeString FName;
  UnicodeString FText;
};

}  // namespace vemora
