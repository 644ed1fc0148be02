#pragma once
// Writes XML items as text: names in the ANSI code page, attribute text and values in UTF-8,
// optionally one element per line indented by two blanks per level with CR LF line ends.

#include <string>

#include "platform/rtl/Streams.h"
#include "report/XMLItem.h"

namespace vemora {

class TfrxXMLDocument;

class TfrxXMLWriter {
 public:
  // The stream is not owned.
  explicit TfrxXMLWriter(TStream& Stream);
  ~TfrxXMLWriter();
  TfrxXMLWriter(const TfrxXMLWriter&) = delete;
  TfrxXMLWriter& operator=(const TfrxXMLWriter&) = delete;

  // <?xml version="1.0" encoding="utf-8" standalone="no"?> (CR LF after it with AutoIndent).
  void WriteHeader();
  // Writes the item and its subtree; unloaded children are read back from their document's
  // backing store for the time of the write.
  void WriteRootItem(TfrxXMLItem* RootItem);

  bool AutoIndent() const { return FAutoIndent; }
  void SetAutoIndent(bool Value) { FAutoIndent = Value; }
 private:
  friend class TfrxXMLDocument;
  void WriteItem(TfrxXMLItem* Item, int Level);
  void Flush();
  // Room for Size more bytes at the end of the buffer (flushing it first when it is full).
  char* Room(size_t Size);
  void PutBytes(const char* Bytes, size_t Size);

  TStream& FStream;
  // The document whose backing store holds the unloaded items written (not owned); none
  // writes them without children.
  TfrxXMLDocument* FDocument = nullptr;
  std::string FBuffer;  // its whole size is room; FLength bytes of it are written
  size_t FLength = 0;
  bool FAutoIndent = false;
};

}  // namespace vemora
