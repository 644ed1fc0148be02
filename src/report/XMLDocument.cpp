/*
 * Keeps a tree of XML items and moves the children of chosen items out to a backing store and
 * back: the stream of a partial load, or a temporary file of binary images. Unloading appends an
 * image and records its offset and size in the item; loading goes by the item's FStore to the
 * reader for that store. Names are stored as numbers into tables that outlive any one temporary
 * file. Offsets mean something just for the store they were taken from, so loading or clearing a
 * document drops the store, and saving must read the unloaded items before that happens.
 */
#include "report/XMLDocument.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/rtl/Exception.h"
#include "report/Utils.h"

namespace vemora {

namespace {

// A failed stat, whatever its cause, counts as "no such directory".
bool DirectoryExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// An image of children: a count, then per child its name number, its text and (the same way)
// its children. A text is its length in code units, the top bit set when every unit fits in a
// byte and is stored as one, then the units.
constexpr uint32_t kNarrowText = 0x80000000u;

// The word goes out in the machine's own byte order, which is enough because the same process
// reads it back with TakeWord.
void PutWord(std::string& Out, uint32_t Value) { Out.append(reinterpret_cast<const char*>(&Value), sizeof Value); }

[[noreturn]] void BrokenImage() { throw EReadError("The temporary file of the prepared pages is damaged"); }

// Moves the caller's P past the word. The copy goes through memcpy because P may be unaligned:
// after a narrow text of 3 bytes the next word starts at an odd distance.
uint32_t TakeWord(const char*& P, const char* End) {
  if (End - P < static_cast<ptrdiff_t>(sizeof(uint32_t))) BrokenImage();
  uint32_t value;
  std::memcpy(&value, P, sizeof value);
  P += sizeof value;
  return value;
}

// Reads errno, so it has to run before another system call overwrites it.
std::string SystemReason() { return std::strerror(errno); }

}  // namespace

TfrxXMLDocument::TfrxXMLDocument() : FRoot(std::make_unique<TfrxXMLItem>()) {}

TfrxXMLDocument::~TfrxXMLDocument() { DeleteTempFile(); }

// Drops the backing store: the source of a partial load and the temporary file, which is deleted.
void TfrxXMLDocument::DeleteTempFile() {
  // Each field goes back to its starting value, so a repeated call finds nothing to do; the
  // destructor, Clear and both stream loads rely on that.
  FSourceStream.reset();
  if (FTempFd >= 0) ::close(FTempFd);
  FTempFd = -1;
  FTempSize = 0;
  if (FTempFileCreated) {
    ::unlink(UnicodeToUtf8(FTempFile).c_str());
    FTempFileCreated = false;
  }
  FTempFile.clear();
}

void TfrxXMLDocument::CreateTempFile() {
  // A folder that is unset or does not exist gives an empty name here, not an error.
  const bool useTempDir = !FTempDir.empty() && DirectoryExists(UnicodeToUtf8(FTempDir));
  FTempFile = frxNewTempFileNameIn(useTempDir ? FTempDir : UnicodeString());
  // Set before the open, so that DeleteTempFile removes the file even when opening it fails.
  FTempFileCreated = true;
  const std::string path = UnicodeToUtf8(FTempFile);
  // There is no O_CREAT, so the file must already exist when its name comes back. O_CLOEXEC keeps
  // the descriptor out of programs started later.
  FTempFd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (FTempFd < 0) throw EFOpenError("Невозможно открыть файл \"" + path + "\". " + SystemReason());
  FTempSize = 0;
}

void TfrxXMLDocument::Clear() {
  FRoot->Clear();
  DeleteTempFile();
}

void TfrxXMLDocument::LoadFromStream(TStream& Stream) {
  // The old store goes first: offsets of the new tree must not be looked up in it.
  DeleteTempFile();
  TfrxXMLReader reader(Stream);
  FRoot->Clear();
  FRoot->SetOffset(0);
  reader.ReadHeader();
  FOldVersion = reader.OldFormat();
  reader.ReadRootItem(FRoot.get(), true);
}

void TfrxXMLDocument::LoadFromStream(std::unique_ptr<TStream> Stream, bool AllowPartialLoading) {
  DeleteTempFile();
  {
    TfrxXMLReader reader(*Stream);
    FRoot->Clear();
    FRoot->SetOffset(0);
    reader.ReadHeader();
    FOldVersion = reader.OldFormat();
    reader.ReadRootItem(FRoot.get(), !AllowPartialLoading);
  }
  // The reader's block has ended by now, so it no longer uses the stream when the document takes
  // it over. Without partial loading the stream is freed on return.
  if (AllowPartialLoading) FSourceStream = std::move(Stream);
}

void TfrxXMLDocument::SaveToStream(TStream& Stream) {
  TfrxXMLWriter writer(Stream);
  // Gives the writer access to the backing store, which it needs for items whose children are not
  // in memory.
  writer.FDocument = this;
  writer.SetAutoIndent(FAutoIndent);
  writer.WriteHeader();
  writer.WriteRootItem(FRoot.get());
}

void TfrxXMLDocument::LoadFromFile(const UnicodeString& FileName) {
  LoadFromStream(std::make_unique<TFileStream>(FileName, fmOpenRead | fmShareDenyWrite), true);
}

void TfrxXMLDocument::SaveToFile(const UnicodeString& FileName) {
  // The old file may itself be the backing store, so it has to stay readable until the new one is
  // complete.
  const UnicodeString tmpName = FileName + u".tmp";
  {
    TFileStream file(tmpName, fmCreate);
    SaveToStream(file);
  }
  // Must follow the save, which still reads unloaded items from the old store, and precede the
  // reload, which gives the items offsets in the new file.
  DeleteTempFile();
  const std::string target = UnicodeToUtf8(FileName);
  ::unlink(target.c_str());
  std::rename(UnicodeToUtf8(tmpName).c_str(), target.c_str());
  LoadFromFile(FileName);
}

void TfrxXMLDocument::UnloadItem(TfrxXMLItem* Item) {
  // An item already unloaded has its children in the store; writing it again would replace them
  // with an empty image.
  if (!Item->FLoaded || !Item->FUnloadable) return;
  if (FTempFd < 0) CreateTempFile();
  FImageOut.clear();
  WriteImage(Item, FImageOut, 0);
  // FStoredSize is a 32-bit field, so a larger image could not be recorded.
  if (FImageOut.size() > UINT32_MAX) throw EWriteError("Stream write error");
  size_t done = 0;
  while (done < FImageOut.size()) {
    // Writes at an explicit position and goes on after a short write. With FTempSize 100 and an
    // image of 40 bytes of which 30 were written, the next call puts 10 bytes at 130.
    const ssize_t n = ::pwrite(FTempFd, FImageOut.data() + done, FImageOut.size() - done,
                               static_cast<off_t>(FTempSize + static_cast<int64_t>(done)));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw EWriteError("Stream write error: " + SystemReason());
    done += static_cast<size_t>(n);
  }
  // Item and file length change only after the whole image is written. After a failure the
  // children are still in memory and the next image overwrites the partial one.
  Item->SetOffset(FTempSize);
  Item->FStoredSize = static_cast<uint32_t>(FImageOut.size());
  FTempSize += static_cast<int64_t>(FImageOut.size());
  Item->FStore = TfrxXMLItem::TStore::TempFile;
  Item->Clear();
}

void TfrxXMLDocument::LoadItem(TfrxXMLItem* Item) {
  if (Item->FLoaded || !Item->FUnloadable) return;
  // Each of the two calls checks FStore, so at most one of them reads. FLoaded is set last, so an
  // exception leaves the item marked as not loaded.
  ReadStored(Item);
  ReadFromSource(Item);
  Item->FLoaded = true;
}

void TfrxXMLDocument::ReadFromSource(TfrxXMLItem* Item) {
  if (Item->FStore != TfrxXMLItem::TStore::Source || !FSourceStream) return;
  TfrxXMLReader reader(*FSourceStream);
  // A partial load's source keeps its own encoding.
  reader.FOldFormat = FOldVersion;
  // The stream is shared by all items of the partial load, so its position is set anew for each
  // read.
  reader.SetPosition(Item->Offset());
  reader.ReadRootItem(Item, true);
}

void TfrxXMLDocument::ReadStored(TfrxXMLItem* Item) {
  if (Item->FStore != TfrxXMLItem::TStore::TempFile || FTempFd < 0) return;
  const size_t size = Item->FStoredSize;
  // The buffer grows but does not shrink, so the image's end is taken from size and not from the
  // buffer's length.
  if (FImageIn.size() < size) FImageIn.resize(size);
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::pread(FTempFd, FImageIn.data() + done, size - done,
                              static_cast<off_t>(Item->Offset() + static_cast<int64_t>(done)));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw EReadError("Stream read error: " + SystemReason());
    if (n == 0) BrokenImage();
    done += static_cast<size_t>(n);
  }
  try {
    const char* end = FImageIn.data() + size;
    // An image must be used up exactly; bytes left over mean that the size or the contents do not
    // match.
    if (ReadImage(Item, FImageIn.data(), end, 0) != end) BrokenImage();
  } catch (...) {
    // Removes the children read before the error, so the item does not keep half an image.
    Item->Clear();
    throw;
  }
}

uint32_t TfrxXMLDocument::NameNumber(const TfrxXMLItem* Item) {
  const xml_detail::TItemName* ref = Item->FName;
  // Interned names of the document's own tree live as long as the document: the pointer is
  // the key. Others may go with their tree, so they are looked up by text.
  const bool own = ref && ref->Pool == FRoot->Pool();
  if (own) {
    auto found = FImageNumberOfRef.find(ref);
    if (found != FImageNumberOfRef.end()) return found->second;
  }
  const UnicodeString& name = Item->Name();
  // The number is the name's index in FImageNames. Both maps lead to the same number for the same
  // text, and numbers are not reassigned, so images written earlier stay readable.
  auto [it, added] = FImageNumberOfText.try_emplace(name, static_cast<uint32_t>(FImageNames.size()));
  if (added) {
    FImageNames.push_back(name);
    // Keeps both lists equally long; ReadImage fills the entry when it first needs the name.
    FImageNameRefs.push_back(nullptr);
  }
  if (own) FImageNumberOfRef.emplace(ref, it->second);
  return it->second;
}

void TfrxXMLDocument::WriteImage(TfrxXMLItem* Item, std::string& Out, int Depth) {
  if (Depth > TfrxXMLReader::MaxDepth) throw EWriteError("Stream write error: items nested too deeply");
  PutWord(Out, Item->FCount);
  for (TfrxXMLItem* const* it = Item->ItemsBegin(); it != Item->ItemsEnd(); ++it) {
    TfrxXMLItem* child = *it;
    PutWord(Out, NameNumber(child));
    const UnicodeStringView text = child->Text();
    bool narrow = true;
    for (char16_t c : text) narrow = narrow && c < 0x100;
    // "Page" gives 0x80000004 and 4 bytes; a single U+0416 gives 1 and 2 bytes. An empty text
    // counts as narrow and gives 0x80000000 alone.
    PutWord(Out, static_cast<uint32_t>(text.size()) | (narrow ? kNarrowText : 0));
    if (narrow) {
      const size_t at = Out.size();
      Out.resize(at + text.size());
      char* d = Out.data() + at;
      for (char16_t c : text) *d++ = static_cast<char>(c);
    } else {
      Out.append(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(char16_t));
    }
    // The children of an unloaded child go into the image too, read back for the time of the
    // write: as stored they come back as an ordinary item's.
    const bool readBack = child->FUnloadable && !child->FLoaded;
    if (readBack) {
      try {
        // Reading back uses FImageIn while the image grows in FImageOut, so the two do not disturb
        // each other.
        ReadStored(child);
        ReadFromSource(child);
      } catch (...) {
        child->Clear();
        throw;
      }
    }
    // Clears a child that was read back at the end of its turn, also when the nested WriteImage
    // throws.
    struct TGuard {
      TfrxXMLItem* Item;
      ~TGuard() {
        if (Item) Item->Clear();
      }
    } guard{readBack ? child : nullptr};
    WriteImage(child, Out, Depth + 1);
  }
}

const char* TfrxXMLDocument::ReadImage(TfrxXMLItem* Item, const char* P, const char* End, int Depth) {
  if (Depth > TfrxXMLReader::MaxDepth) BrokenImage();
  const uint32_t count = TakeWord(P, End);
  // Every child takes at least three words.
  if (static_cast<size_t>(End - P) / (3 * sizeof(uint32_t)) < count) BrokenImage();
  Item->Reserve(Item->FCount + count);
  xml_detail::TItemPool* own = FRoot->Pool();
  for (uint32_t i = 0; i < count; ++i) {
    TfrxXMLItem* child = Item->NewChild();
    // The child is attached before it is filled, so that the Clear in ReadStored reaches it if a
    // later step throws.
    Item->FItems[Item->FCount++] = child;
    const uint32_t number = TakeWord(P, End);
    if (number >= FImageNames.size()) BrokenImage();
    if (child->FName->Pool == own) {
      // The first child with this number interns the name and leaves the pointer here; later ones
      // take the pointer without a text lookup. This holds just for items of the document's own
      // pool.
      const xml_detail::TItemName*& ref = FImageNameRefs[number];
      if (!ref) {
        child->SetName(FImageNames[number]);
        ref = child->FName;
      }
      child->FName = ref;
    } else {
      child->SetName(FImageNames[number]);
    }
    const uint32_t length = TakeWord(P, End);
    const size_t units = length & ~kNarrowText;
    const bool narrow = (length & kNarrowText) != 0;
    const size_t bytes = narrow ? units : units * sizeof(char16_t);
    if (static_cast<size_t>(End - P) < bytes) BrokenImage();
    if (char16_t* d = child->SetTextRoom(units)) {
      if (narrow) {
        const auto* s = reinterpret_cast<const unsigned char*>(P);
        for (size_t k = 0; k < units; ++k) d[k] = s[k];
      } else {
        std::memcpy(d, P, bytes);
      }
    }
    // P moves past the text whether or not there was room to copy it to, since the child's own
    // children follow directly.
    P += bytes;
    P = ReadImage(child, P, End, Depth + 1);
  }
  return P;
}

}  // namespace vemora
