#include "report/XMLDocument.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "report/Utils.h"

namespace vemora {

namespace {

bool DirectoryExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

TfrxXMLDocument::TfrxXMLDocument() : FRoot(std::make_unique<TfrxXMLItem>()) {}

TfrxXMLDocument::~TfrxXMLDocument() { DeleteTempFile(); }

// Drops the backing store: the source of a partial load and the temporary file, which is deleted.
void TfrxXMLDocument::DeleteTempFile() {
  FSourceStream.reset();
  FTempStream.reset();
  if (FTempFileCreated) {
    ::unlink(UnicodeToUtf8(FTempFile).c_str());
    FTempFileCreated = false;
  }
  FTempFile.clear();
}

void TfrxXMLDocument::CreateTempFile() {
  const bool useTempDir = !FTempDir.empty() && DirectoryExists(UnicodeToUtf8(FTempDir));
  FTempFile = frxNewTempFileNameIn(useTempDir ? FTempDir : UnicodeString());
  FTempFileCreated = true;
  FTempStream = std::make_unique<TFileStream>(FTempFile, fmOpenReadWrite);
}

TStream* TfrxXMLDocument::StoreOf(const TfrxXMLItem* Item) const {
  switch (Item->FStore) {
    case TfrxXMLItem::TStore::TempFile: return FTempStream.get();
    case TfrxXMLItem::TStore::Source: return FSourceStream.get();
    default: return nullptr;
  }
}

void TfrxXMLDocument::Clear() {
  FRoot->Clear();
  DeleteTempFile();
}

void TfrxXMLDocument::LoadFromStream(TStream& Stream) {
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
  if (AllowPartialLoading) FSourceStream = std::move(Stream);
}

void TfrxXMLDocument::SaveToStream(TStream& Stream) {
  TfrxXMLWriter writer(Stream);
  writer.SetTempStream(FTempStream.get());
  writer.FSourceStream = FSourceStream.get();
  writer.FSourceOldFormat = FOldVersion;
  writer.SetAutoIndent(FAutoIndent);
  writer.WriteHeader();
  writer.WriteRootItem(FRoot.get());
}

void TfrxXMLDocument::LoadFromFile(const UnicodeString& FileName) {
  LoadFromStream(std::make_unique<TFileStream>(FileName, fmOpenRead | fmShareDenyWrite), true);
}

void TfrxXMLDocument::SaveToFile(const UnicodeString& FileName) {
  const UnicodeString tmpName = FileName + u".tmp";
  {
    TFileStream file(tmpName, fmCreate);
    SaveToStream(file);
  }
  DeleteTempFile();
  const std::string target = UnicodeToUtf8(FileName);
  ::unlink(target.c_str());
  std::rename(UnicodeToUtf8(tmpName).c_str(), target.c_str());
  LoadFromFile(FileName);
}

void TfrxXMLDocument::UnloadItem(TfrxXMLItem* Item) {
  if (!Item->FLoaded || !Item->FUnloadable) return;
  if (!FTempStream) CreateTempFile();
  // The item is written to memory first: unloaded items inside it are read back from the same
  // temporary file while it is written, which would move the file position under the writer.
  TMemoryStream text;
  {
    TfrxXMLWriter writer(text);
    writer.SetTempStream(FTempStream.get());
    writer.FSourceStream = FSourceStream.get();
    writer.FSourceOldFormat = FOldVersion;
    writer.WriteRootItem(Item);
  }
  const int64_t offset = FTempStream->Seek(0, TSeekOrigin::soEnd);
  FTempStream->WriteBuffer(text.Memory(), text.Size());
  Item->SetOffset(offset);
  Item->FStore = TfrxXMLItem::TStore::TempFile;
  Item->Clear();
}

void TfrxXMLDocument::LoadItem(TfrxXMLItem* Item) {
  if (Item->FLoaded || !Item->FUnloadable) return;
  TStream* store = StoreOf(Item);
  if (!store) {
    // Emptied before anything was stored: there are no children to bring back.
    Item->FLoaded = true;
    return;
  }
  TfrxXMLReader reader(*store);
  // A partial load's source keeps its own encoding; the temporary file is always UTF-8.
  reader.FOldFormat = store == FSourceStream.get() && FOldVersion;
  reader.SetPosition(Item->Offset());
  reader.ReadRootItem(Item, true);
  Item->FLoaded = true;
}

}  // namespace vemora
