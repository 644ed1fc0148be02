#pragma once
// An XML document with one root item: the container of templates, prepared reports, variable
// lists, style sheets and string tables. It can move the children of chosen items out to a
// temporary file (or leave them in the file it was loaded from) and bring them back on demand.
//
// The temporary file lives for one run of one process and nothing else reads it, so it holds
// the children as an image of the items rather than as XML: names as numbers, texts as they
// are. Reading a page back is then a copy, not a parse, and it gives back exactly what went
// out (XML would drop blanks at the ends of a text and characters it cannot carry).

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/rtl/Streams.h"
#include "report/XMLItem.h"
#include "report/XMLReader.h"
#include "report/XMLText.h"
#include "report/XMLWriter.h"

namespace vemora {

class TfrxXMLDocument {
 public:
  TfrxXMLDocument();
  // Drops the backing store (deleting the temporary file) and frees the tree.
  ~TfrxXMLDocument();
  TfrxXMLDocument(const TfrxXMLDocument&) = delete;
  TfrxXMLDocument& operator=(const TfrxXMLDocument&) = delete;

  // Clears the root and drops the backing store.
  void Clear();
  // Reads header and tree from the stream's current position, completely. The stream is left
  // just after the root element. Raises TfrxInvalidXMLException on malformed input.
  void LoadFromStream(TStream& Stream);
  // The same, taking the stream. With AllowPartialLoading, elements marked ld="0" stay in the
  // stream (unloaded) and the document keeps the stream as its backing store.
  void LoadFromStream(std::unique_ptr<TStream> Stream, bool AllowPartialLoading);
  // Header and tree; unloaded items are read back from the backing store as they are written.
  void SaveToStream(TStream& Stream);
  // Opens the file (writing by others denied) and loads it partially; the file backs the document.
  void LoadFromFile(const UnicodeString& FileName);
  // Saves to FileName + ".tmp", replaces FileName with it and loads it back.
  void SaveToFile(const UnicodeString& FileName);
  // Brings back the children of an unloaded item. Errors of the temporary file raise EReadError.
  void LoadItem(TfrxXMLItem* Item);
  // Moves the children of a loaded unloadable item to the temporary file, created on first use
  // ("fr" prefix, in TempDir when it exists, else the system's temporary folder). Errors of the
  // file raise (EFOpenError, EWriteError) and leave the item loaded.
  void UnloadItem(TfrxXMLItem* Item);

  bool AutoIndent() const { return FAutoIndent; }
  void SetAutoIndent(bool Value) { FAutoIndent = Value; }
  TfrxXMLItem* Root() const { return FRoot.get(); }
  const UnicodeString& TempDir() const { return FTempDir; }
  void SetTempDir(UnicodeString Value) { FTempDir = std::move(Value); }
  // The last document loaded was in the old format (attribute text in the ANSI code page).
  bool OldVersion() const { return FOldVersion; }
  void SetOldVersion(bool Value) { FOldVersion = Value; }

 private:
  friend class TfrxXMLWriter;

  void DeleteTempFile();
  void CreateTempFile();
  // Brings the children of an item stored in the temporary file back into it (Loaded is left
  // to the caller); an item stored nowhere or in the source stream is left as it is.
  void ReadStored(TfrxXMLItem* Item);
  // The same for the source stream of a partial load (XML in the source's encoding).
  void ReadFromSource(TfrxXMLItem* Item);
  // The image of Item's children appended to Out; unloaded children are read back for the time
  // of the write.
  void WriteImage(TfrxXMLItem* Item, std::string& Out, int Depth);
  // Reads an image of children into Item from [P, End); returns where it stopped.
  const char* ReadImage(TfrxXMLItem* Item, const char* P, const char* End, int Depth);
  uint32_t NameNumber(const TfrxXMLItem* Item);

  bool FAutoIndent = false;
  std::unique_ptr<TfrxXMLItem> FRoot;
  UnicodeString FTempDir;
  UnicodeString FTempFile;
  int FTempFd = -1;        // the temporary file
  int64_t FTempSize = 0;   // its length: images are appended
  std::unique_ptr<TStream> FSourceStream;  // the source of a partial load
  // Names of the images by number; the items of the document's own tree take theirs straight
  // from the second list, numbers written look their name up in the maps (by the interned name
  // for the document's tree, by text for items from elsewhere).
  std::vector<UnicodeString> FImageNames;
  std::vector<const xml_detail::TItemName*> FImageNameRefs;
  std::unordered_map<const xml_detail::TItemName*, uint32_t> FImageNumberOfRef;
  std::unordered_map<UnicodeString, uint32_t> FImageNumberOfText;
  std::string FImageOut;  // an image being written
  std::string FImageIn;   // an image read back
  bool FTempFileCreated = false;
  bool FOldVersion = false;
};

}  // namespace vemora
