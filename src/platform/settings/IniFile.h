#pragma once
// Settings stores. The system keeps its settings under a registry-style path such as
// "\Software\Ruzu Vezazaz"; here such a path names an ini file below the user's configuration
// folder ($XDG_CONFIG_HOME, or ~/.config): "\Software\A\B" is "<config>/A/B.ini", each
// section a "[Section]" of that file. Any other path names an ini file itself.
// Files are UTF-8 text of "[Section]" headers and "Name=Value" lines; section and value names
// ignore letter case. An ini file writes every change at once; a memory ini file only when
// asked (UpdateFile). A file is written to a temporary file beside it that then replaces it, so
// a failed write leaves the old file as it was.

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "platform/rtl/SysUtils.h"
#include "platform/rtl/UnicodeString.h"

namespace vemora {

class TStrings;
class TStream;

class TCustomIniFile {
 public:
  // Reads FileName when it exists; a missing or unreadable file reads as empty.
  explicit TCustomIniFile(UnicodeString FileName);
  virtual ~TCustomIniFile() = default;

  const UnicodeString& FileName() const { return FFileName; }

  UnicodeString ReadString(const UnicodeString& Section, const UnicodeString& Ident,
                           const UnicodeString& Default) const;
  // Default when the value is missing or not a whole number.
  int32_t ReadInteger(const UnicodeString& Section, const UnicodeString& Ident, int32_t Default) const;
  // "0" is false, any other number true; Default when missing or not a number.
  bool ReadBool(const UnicodeString& Section, const UnicodeString& Ident, bool Default) const;
  bool SectionExists(const UnicodeString& Section) const;
  bool ValueExists(const UnicodeString& Section, const UnicodeString& Ident) const;

  // Numbers, dates and times in the locale's forms (FloatToStr, DateToStr, TimeToStr,
  // DateTimeToStr); Default when missing or unreadable.
  double ReadFloat(const UnicodeString& Section, const UnicodeString& Ident, double Default) const;
  TDateTime ReadDate(const UnicodeString& Section, const UnicodeString& Ident, TDateTime Default) const;
  TDateTime ReadDateTime(const UnicodeString& Section, const UnicodeString& Ident, TDateTime Default) const;
  TDateTime ReadTime(const UnicodeString& Section, const UnicodeString& Ident, TDateTime Default) const;
  // Binary values are stored as two hexadecimal digits per byte; reading appends the bytes to
  // Value at its position and gives their number (0 for a missing or malformed value).
  int ReadBinaryStream(const UnicodeString& Section, const UnicodeString& Ident, TStream& Value) const;
  // The section's names / every section's name / the section's "name=value" lines; the list is
  // cleared first.
  void ReadSection(const UnicodeString& Section, TStrings& Strings) const;
  void ReadSections(TStrings& Strings) const;
  void ReadSectionValues(const UnicodeString& Section, TStrings& Strings) const;
  // The whole content as the lines of an ini file / replaced by such lines.
  void GetStrings(TStrings& List) const;
  void SetStrings(const TStrings& List);

  // Each change creates missing folders and rewrites the file (an ini file); a file that cannot
  // be written raises EFOpenError.
  void WriteString(const UnicodeString& Section, const UnicodeString& Ident, const UnicodeString& Value);
  void WriteInteger(const UnicodeString& Section, const UnicodeString& Ident, int32_t Value);
  void WriteBool(const UnicodeString& Section, const UnicodeString& Ident, bool Value);
  void WriteFloat(const UnicodeString& Section, const UnicodeString& Ident, double Value);
  void WriteDate(const UnicodeString& Section, const UnicodeString& Ident, TDateTime Value);
  void WriteDateTime(const UnicodeString& Section, const UnicodeString& Ident, TDateTime Value);
  void WriteTime(const UnicodeString& Section, const UnicodeString& Ident, TDateTime Value);
  // The stream's content from its start.
  void WriteBinaryStream(const UnicodeString& Section, const UnicodeString& Ident, TStream& Value);
  void EraseSection(const UnicodeString& Section);
  void DeleteKey(const UnicodeString& Section, const UnicodeString& Ident);
  // Removes every section.
  void Clear();
  // Writes the file now.
  void UpdateFile();

 protected:
  // Whether each change is written at once.
  bool FAutoSave = true;

 private:
  struct Section {
    UnicodeString name;
    std::vector<std::pair<UnicodeString, UnicodeString>> values;
  };
  const Section* FindSection(const UnicodeString& name) const;
  Section& SectionFor(const UnicodeString& name);
  void Load();
  void LoadText(const UnicodeString& text);
  UnicodeString ContentText() const;
  void Changed() {
    if (FAutoSave) UpdateFile();
  }

  UnicodeString FFileName;
  std::vector<Section> FSections;
};

// An ini file named by its path.
class TIniFile : public TCustomIniFile {
 public:
  using TCustomIniFile::TCustomIniFile;
};

// An ini file read into memory: changes stay there until UpdateFile writes them.
class TMemIniFile : public TCustomIniFile {
 public:
  explicit TMemIniFile(UnicodeString FileName) : TCustomIniFile(std::move(FileName)) { FAutoSave = false; }
};

// Whose settings a registry-style key names: the current user's (under $XDG_CONFIG_HOME or
// ~/.config) or the local machine's (under the first folder of $XDG_CONFIG_DIRS, /etc/xdg by
// default).
enum TRegistryRoot { rrCurrentUser, rrLocalMachine };

// The settings of a registry-style key, kept in an ini file (above).
class TRegistryIniFile : public TCustomIniFile {
 public:
  explicit TRegistryIniFile(const UnicodeString& KeyPath, TRegistryRoot Root = rrCurrentUser);
};

// The ini file that stands for a registry key path ("\Software\A\B" -> "<config>/A/B.ini";
// a leading "\Software\" is dropped, "\" separates folders, ".." and empty parts are skipped).
UnicodeString RegistryKeyToIniFileName(const UnicodeString& KeyPath, TRegistryRoot Root = rrCurrentUser);

// The string value Name of a registry key ("\Software\A\B": section "B" of the store of
// "\Software\A"), read only; empty when the key or the value is missing.
UnicodeString ReadRegistryString(TRegistryRoot Root, const UnicodeString& KeyPath, const UnicodeString& Name);

// The store a settings path names: a registry-style store for paths that begin with
// "\Software\" (letter case ignored), an ini file otherwise.
std::unique_ptr<TCustomIniFile> OpenSettingsStore(const UnicodeString& Path);

}  // namespace vemora
