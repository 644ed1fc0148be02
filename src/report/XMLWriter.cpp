#include "report/XMLWriter.h"

#include <cstring>
#include <string_view>

#include "report/XMLDocument.h"
#include "report/XMLEncoding_p.h"

namespace vemora {

namespace {

// Output is collected and handed to the stream in blocks of about this size.
constexpr size_t kFlushSize = 64 * 1024;

// Children read back from the backing store for one write are freed again afterwards.
class TReadBackGuard {
 public:
  explicit TReadBackGuard(TfrxXMLItem* item) : FItem(item) {}
  ~TReadBackGuard() {
    if (FItem) FItem->Clear();
  }
  TReadBackGuard(const TReadBackGuard&) = delete;
  TReadBackGuard& operator=(const TReadBackGuard&) = delete;

 private:
  TfrxXMLItem* FItem;
};

// The output buffer of the thread's last writer: a page is written out every time the page cache
// is full, and a fresh 68 KB block each time makes the allocator merge all its small free blocks.
thread_local std::string tSpareBuffer;

}  // namespace

TfrxXMLWriter::TfrxXMLWriter(TStream& Stream) : FStream(Stream) {
  FBuffer.swap(tSpareBuffer);  // a writer made while another writes finds none and makes its own
  if (FBuffer.size() < kFlushSize + 4096) FBuffer.resize(kFlushSize + 4096);
}

TfrxXMLWriter::~TfrxXMLWriter() {
  try {
    Flush();
  } catch (...) {
    // Destructors never throw; WriteHeader and WriteRootItem flush on their own.
  }
  // A buffer grown by one huge item is not kept for the life of the thread.
  if (tSpareBuffer.size() < FBuffer.size() && FBuffer.size() <= 4 * kFlushSize) tSpareBuffer.swap(FBuffer);
}

void TfrxXMLWriter::Flush() {
  if (FLength == 0) return;
  FStream.WriteBuffer(FBuffer.data(), static_cast<int64_t>(FLength));
  FLength = 0;
}

char* TfrxXMLWriter::Room(size_t Size) {
  if (FBuffer.size() - FLength < Size) {
    Flush();
    if (FBuffer.size() < Size) FBuffer.resize(Size);
  }
  return FBuffer.data() + FLength;
}

void TfrxXMLWriter::PutBytes(const char* Bytes, size_t Size) {
  std::memcpy(Room(Size), Bytes, Size);
  FLength += Size;
}

void TfrxXMLWriter::WriteHeader() {
  static constexpr std::string_view header = "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>";
  PutBytes(header.data(), header.size());
  if (FAutoIndent) PutBytes("\r\n", 2);
  Flush();
}

void TfrxXMLWriter::WriteRootItem(TfrxXMLItem* RootItem) {
  WriteItem(RootItem, 0);
  Flush();
}

void TfrxXMLWriter::WriteItem(TfrxXMLItem* Item, int Level) {
  TfrxXMLItem* readBack = nullptr;
  if (Item->FUnloadable && !Item->FLoaded && FDocument) {
    readBack = Item;
    try {
      FDocument->ReadStored(Item);
      FDocument->ReadFromSource(Item);
    } catch (...) {
      Item->Clear();
      throw;
    }
  }
  TReadBackGuard guard(readBack);

  // Names are nearly always ASCII and copied as they are; others go through the code page.
  const UnicodeString& name = Item->Name();
  const bool asciiName = IsAscii(name);
  std::string ansiName;
  if (!asciiName) xml_detail::AppendUnicodeAsAnsi(ansiName, name);
  const size_t nameBytes = asciiName ? name.size() : ansiName.size();
  auto putName = [&](char* d) {
    if (!asciiName) {
      std::memcpy(d, ansiName.data(), nameBytes);
      return d + nameBytes;
    }
    for (char16_t c : name) *d++ = static_cast<char>(c);
    return d;
  };

  // The opening tag (or the whole element) is written in one piece of room: its size is bounded
  // by 3 bytes per unit of text or value.
  const size_t indent = FAutoIndent ? static_cast<size_t>(Level) : 0;
  const bool hasChildren = Item->FCount != 0;
  const size_t valueUnits = hasChildren ? 0 : Item->Value().size();
  const UnicodeStringView text = Item->Text();
  char* const start = Room(indent + 2 * nameBytes + 3 * (text.size() + valueUnits) + 20);
  char* d = start;
  std::memset(d, ' ', indent);
  d += indent;
  *d++ = '<';
  d = putName(d);
  if (!text.empty() || Item->FUnloadable) {
    if (text.empty() || text.front() != u' ') *d++ = ' ';
    d = xml_detail::WriteUnicodeAsUtf8(d, text);
    if (Item->FUnloadable) {
      std::memcpy(d, " ld=\"0\"", 7);
      d += 7;
    }
  }
  if (hasChildren) {
    *d++ = '>';
  } else if (valueUnits != 0) {
    *d++ = '>';
    d = xml_detail::WriteUnicodeAsUtf8(d, Item->Value());
    *d++ = '<';
    *d++ = '/';
    d = putName(d);
    *d++ = '>';
  } else {
    *d++ = '/';
    *d++ = '>';
  }
  if (FAutoIndent) {
    *d++ = '\r';
    *d++ = '\n';
  }
  FLength += static_cast<size_t>(d - start);

  if (!hasChildren) return;
  const int childLevel = FAutoIndent ? Level + 2 : 0;
  for (TfrxXMLItem* const* child = Item->ItemsBegin(); child != Item->ItemsEnd(); ++child) WriteItem(*child, childLevel);
  char* const end = Room(indent + nameBytes + 8);
  d = end;
  std::memset(d, ' ', indent);
  d += indent;
  *d++ = '<';
  *d++ = '/';
  d = putName(d);
  *d++ = '>';
  if (FAutoIndent) {
    *d++ = '\r';
    *d++ = '\n';
  }
  FLength += static_cast<size_t>(d - end);
}

}  // namespace vemora
