#pragma once
// An XML document with one root item: the container of templates, prepared reports, variable
// lists, style sheets and string tables. It can move the children of chosen items out to a
// temporary file (or leave them in the file it was loaded from) and bring them back on demand.

#include <memory>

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
  // Brings back the children of an unloaded item.
  void LoadItem(TfrxXMLItem* Item);
  // Moves the children of a loaded unloadable item to the temporary file, created on first use
  // ("fr" prefix, in TempDir when it exists, else the system's temporary folder).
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
  void DeleteTempFile();
  void CreateTempFile();
  TStream* StoreOf(const TfrxXMLItem* Item) const;

  bool FAutoIndent = false;
  std::unique_ptr<TfrxXMLItem> FRoot;
  UnicodeString FTempDir;
  UnicodeString FTempFile;
  std::unique_ptr<TStream> FTempStream;    // the temporary file
  std::unique_ptr<TStream> FSourceStream;  // the source of a partial load
  bool FTempFileCreated = false;
  bool FOldVersion = false;
};

}  // namespace vemora
