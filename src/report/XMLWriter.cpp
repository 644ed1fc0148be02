#include "report/XMLWriter.h"

#include "report/XMLEncoding_p.h"
#include "report/XMLReader.h"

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
  FBuffer.clear();
  FBuffer.reserve(kFlushSize + 4096);
}

TfrxXMLWriter::~TfrxXMLWriter() {
  try {
    Flush();
  } catch (...) {
    // Destructors never throw; WriteHeader and WriteRootItem flush on their own.
  }
  // A buffer grown by one huge item is not kept for the life of the thread.
  if (tSpareBuffer.capacity() < FBuffer.capacity() && FBuffer.capacity() <= 4 * kFlushSize) tSpareBuffer.swap(FBuffer);
}

void TfrxXMLWriter::Flush() {
  if (FBuffer.empty()) return;
  FStream.WriteBuffer(FBuffer.data(), static_cast<int64_t>(FBuffer.size()));
  FBuffer.clear();
}

void TfrxXMLWriter::WriteHeader() {
  FBuffer += "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>";
  if (FAutoIndent) FBuffer += "\r\n";
  Flush();
}

void TfrxXMLWriter::WriteRootItem(TfrxXMLItem* RootItem) {
  WriteItem(RootItem, 0);
  Flush();
}

TStream* TfrxXMLWriter::StoreOf(const TfrxXMLItem* Item) const {
  switch (Item->FStore) {
    case TfrxXMLItem::TStore::TempFile: return FTempStream;
    case TfrxXMLItem::TStore::Source: return FSourceStream ? FSourceStream : FTempStream;
    default: return nullptr;
  }
}

void TfrxXMLWriter::WriteItem(TfrxXMLItem* Item, int Level) {
  TfrxXMLItem* readBack = nullptr;
  if (Item->FUnloadable && !Item->FLoaded) {
    if (TStream* store = StoreOf(Item)) {
      readBack = Item;
      TfrxXMLReader reader(*store);
      reader.FOldFormat = store == FSourceStream && FSourceOldFormat;
      reader.SetPosition(Item->Offset());
      reader.ReadRootItem(Item, true);
    }
  }
  TReadBackGuard guard(readBack);

  std::string& out = FBuffer;
  if (FAutoIndent) out.append(static_cast<size_t>(Level), ' ');
  out += '<';
  xml_detail::AppendUnicodeAsAnsi(out, Item->FName);
  if (!Item->FText.empty() || Item->FUnloadable) {
    if (Item->FText.empty() || Item->FText.front() != u' ') out += ' ';
    xml_detail::AppendUnicodeAsUtf8(out, Item->FText);
    if (Item->FUnloadable) out += " ld=\"0\"";
  }
  const bool hasChildren = !Item->FItems.empty();
  if (hasChildren) {
    out += '>';
  } else if (!Item->FValue.empty()) {
    out += '>';
    xml_detail::AppendUnicodeAsUtf8(out, Item->FValue);
    out += "</";
    xml_detail::AppendUnicodeAsAnsi(out, Item->FName);
    out += '>';
  } else {
    out += "/>";
  }
  if (FAutoIndent) out += "\r\n";
  if (out.size() > kFlushSize) Flush();

  if (!hasChildren) return;
  const int childLevel = FAutoIndent ? Level + 2 : 0;
  for (TfrxXMLItem* child : Item->FItems) WriteItem(child, childLevel);
  if (FAutoIndent) out.append(static_cast<size_t>(Level), ' ');
  out += "</";
  xml_detail::AppendUnicodeAsAnsi(out, Item->FName);
  out += '>';
  if (FAutoIndent) out += "\r\n";
  if (out.size() > kFlushSize) Flush();
}

}  // namespace vemora
