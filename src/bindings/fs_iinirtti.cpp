// Ini files as scripts see them: on disk (TIniFile, every change written at once) and in memory
// (TMemIniFile), with a string list kept in a section as numbered keys and the whole ini text
// written to or read from a stream. A script opens exactly the file it names.

#include <string>

#include "platform/rtl/Classes.h"
#include "platform/rtl/Streams.h"
#include "platform/settings/IniFile.h"
#include "bindings/fs_bindings.h"
#include "bindings/fs_bindings_p.h"

namespace vemora {

namespace {

using V = Variant;

// Gives the procedures a result to hand back, since a member's lambda must return a Variant. With
// the comma operator a void call and this value fit in one return: the call runs first, then the 0
// is returned.
V Done() { return V(0); }

// Registered beside DeleteIniFile with the same T for each class below. The two must stay a pair,
// because the void pointer carries no type and the delete has to cast back to what was made here.
template <class T>
void* MakeIniFile() {
  // The object starts with an empty file name; Construct later assigns the named file over it in
  // place.
  return new T(UnicodeString());
}
template <class T>
void DeleteIniFile(void* P) {
  delete static_cast<T*>(P);
}

// Views the script object through the base class, which is enough for the calls shared by the
// three kinds; Construct casts further down where the exact kind matters.
TCustomIniFile* Ini(TfsCall& C) { return C.Self<TCustomIniFile>(); }

// Keys count from 0, so a list of three strings uses Items0, Items1 and Items2. WriteTStrings and
// ReadTStrings both build their keys here, and a changed form would no longer find the items of
// sections already saved.
UnicodeString ItemKey(int Index) { return u"Items" + Utf8ToUnicode(std::to_string(Index)); }

// The ini object as the file or memory kind the stream members serve; null for another kind.
TCustomIniFile* StreamableIni(TfsCall& C) {
  // The registered name is compared exactly, so an object of the base class TCustomIniFile gives
  // null and the stream members then do nothing.
  const UnicodeString Kind = TfsObjectRegistry::Instance().ClassNameOf(fsHandle(C.Instance));
  return Kind == u"TIniFile" || Kind == u"TMemIniFile" ? Ini(C) : nullptr;
}

// Runs the constructor with the file name on the object the class name made (an empty one of
// the named kind): the object becomes that file, read from disk.
V Construct(TfsCall& C) {
  // The kind has to be known before the assignment: with an ordinary assignment operator,
  // assigning through a TCustomIniFile reference would replace just the base part of a TIniFile or
  // TMemIniFile.
  const UnicodeString Kind = TfsObjectRegistry::Instance().ClassNameOf(fsHandle(C.Instance));
  const UnicodeString FileName = C.Str(0);
  if (Kind == u"TMemIniFile")
    *static_cast<TMemIniFile*>(Ini(C)) = TMemIniFile(FileName);
  else if (Kind == u"TIniFile")
    *static_cast<TIniFile*>(Ini(C)) = TIniFile(FileName);
  else
    *Ini(C) = TCustomIniFile(FileName);
  // The same instance goes back to the script with its new content, so references to it stay
  // valid.
  return V::FromObject(C.Instance);
}

// The members TIniFile and TMemIniFile share; the memory kind adds Clear, GetStrings and SetStrings.
std::vector<TfsMember> FileMembers(bool InMemory) {
  // Each lambda reads its arguments by position in the declaration text, counted from 0: in
  // WriteString, Section is 0, Ident 1 and Value 2. The text and the indexes must change together.
  std::vector<TfsMember> Members = {
      fsMethod(u"procedure WriteString(const Section, Ident, Value: String)",
               [](TfsCall& C) { return Ini(C)->WriteString(C.Str(0), C.Str(1), C.Str(2)), Done(); }),
      fsMethod(u"function ReadString(const Section, Ident, Default: String): String;",
               [](TfsCall& C) { return V(Ini(C)->ReadString(C.Str(0), C.Str(1), C.Str(2))); }),
      fsMethod(u"procedure ReadSectionValuesEx(const Section: String; Strings: TStrings)",
               [](TfsCall& C) {
                 TStrings& Strings = C.Ref<TStrings>(1);
                 // The name=value lines go to a local list first, because the caller's list is to
                 // hold the values alone: a line Color=Red ends up there as Red.
                 TStringList Lines;
                 Ini(C)->ReadSectionValues(C.Str(0), Lines);
                 // Old entries go, so an empty section leaves the list empty.
                 Strings.Clear();
                 for (int i = 0; i < Lines.Count(); ++i) Strings.Add(Lines.Values(Lines.Names(i)));
                 return Done();
               }),
      fsMethod(u"procedure DeleteKey(const Section, Ident: String)",
               [](TfsCall& C) { return Ini(C)->DeleteKey(C.Str(0), C.Str(1)), Done(); }),
      fsMethod(u"procedure ReadSection(const Section: String; Strings: TStrings)",
               [](TfsCall& C) { return Ini(C)->ReadSection(C.Str(0), C.Ref<TStrings>(1)), Done(); }),
      fsMethod(u"procedure ReadSections(Strings: TStrings)",
               [](TfsCall& C) { return Ini(C)->ReadSections(C.Ref<TStrings>(0)), Done(); }),
      fsMethod(u"procedure ReadSectionValues(const Section: String; Strings: TStrings)",
               [](TfsCall& C) { return Ini(C)->ReadSectionValues(C.Str(0), C.Ref<TStrings>(1)), Done(); }),
      fsMethod(u"procedure EraseSection(const Section: String)",
               [](TfsCall& C) { return Ini(C)->EraseSection(C.Str(0)), Done(); })};
  if (InMemory) {
    // the memory kind has a constructor of its own (doing the same work)
    Members.insert(Members.begin(), fsCtor(u"constructor Create(const FileName: String)", Construct));
    // Clear, GetStrings and SetStrings are offered to scripts for the memory kind alone; file
    // objects reach the last two through the stream members below.
    Members.push_back(fsMethod(u"procedure Clear", [](TfsCall& C) { return Ini(C)->Clear(), Done(); }));
    Members.push_back(fsMethod(u"procedure GetStrings(List: TStrings)",
                               [](TfsCall& C) { return Ini(C)->GetStrings(C.Ref<TStrings>(0)), Done(); }));
    Members.push_back(fsMethod(u"procedure SetStrings(List: TStrings)",
                               [](TfsCall& C) { return Ini(C)->SetStrings(C.Ref<TStrings>(0)), Done(); }));
  }
  Members.push_back(fsMethod(u"procedure SaveIniFileToStream(oStream: TStream)", [](TfsCall& C) {
    TCustomIniFile* File = StreamableIni(C);
    TStream* Stream = C.Obj<TStream>(0);
    // The check comes before anything is read or written, so a null stream or an object of another
    // kind ends the call with ini and stream as they were.
    if (!File || !Stream) return Done();
    TStringList Lines;
    File->GetStrings(Lines);
    Lines.SaveToStream(*Stream);
    return Done();
  }));
  Members.push_back(fsMethod(u"procedure LoadIniFileFromStream(oStream: TStream)", [](TfsCall& C) {
    TCustomIniFile* File = StreamableIni(C);
    TStream* Stream = C.Obj<TStream>(0);
    if (!File || !Stream) return Done();
    // The stream is read into a local list before the ini is touched, so if the read throws, the
    // old content is still in place.
    TStringList Lines;
    Lines.LoadFromStream(*Stream);
    // an ini file writes the new content to its file at once; a memory one keeps it
    File->SetStrings(Lines);
    return Done();
  }));
  return Members;
}

// Registers the three classes from its constructor. The base class holds the typed reads and
// writes and the list members, and the other two name it as their parent.
class TfsIniModule : public TfsBindingModule {
 public:
  explicit TfsIniModule(TfsScript* AScript) : TfsBindingModule(AScript) {
    // Each row gives the class name, its parent, the members and the matching make and delete
    // functions; the base class stands before the two rows that refer to it.
    AddClasses({
        {u"TCustomIniFile", u"TObject", nullptr,
         {fsCtor(u"constructor Create(const FileName: String)", Construct),
          fsMethod(u"function ReadInteger(const Section, Ident: String; Default: LongInt): LongInt",
                   [](TfsCall& C) { return V(Ini(C)->ReadInteger(C.Str(0), C.Str(1), C.Int(2))); }),
          fsMethod(u"procedure WriteInteger(const Section, Ident: String; Value: LongInt)",
                   [](TfsCall& C) { return Ini(C)->WriteInteger(C.Str(0), C.Str(1), C.Int(2)), Done(); }),
          fsMethod(u"function ReadBool(const Section, Ident: String; Default: Boolean): Boolean",
                   [](TfsCall& C) { return V(Ini(C)->ReadBool(C.Str(0), C.Str(1), C.Bool(2))); }),
          fsMethod(u"procedure WriteBool(const Section, Ident: String; Value: Boolean)",
                   [](TfsCall& C) { return Ini(C)->WriteBool(C.Str(0), C.Str(1), C.Bool(2)), Done(); }),
          fsMethod(u"function ReadDate(const Section, Name: String; Default: TDateTime): TDateTime",
                   [](TfsCall& C) { return V::FromDate(Ini(C)->ReadDate(C.Str(0), C.Str(1), C.Float(2))); }),
          fsMethod(u"procedure WriteDate(const Section, Name: String; Value: TDateTime)",
                   [](TfsCall& C) { return Ini(C)->WriteDate(C.Str(0), C.Str(1), C.Float(2)), Done(); }),
          fsMethod(u"function ReadDateTime(const Section, Name: String; Default: TDateTime): TDateTime",
                   [](TfsCall& C) { return V::FromDate(Ini(C)->ReadDateTime(C.Str(0), C.Str(1), C.Float(2))); }),
          fsMethod(u"procedure WriteDateTime(const Section, Name: String; Value: TDateTime)",
                   [](TfsCall& C) { return Ini(C)->WriteDateTime(C.Str(0), C.Str(1), C.Float(2)), Done(); }),
          fsMethod(u"function ReadFloat(const Section, Name: String; Default: Double): Double",
                   [](TfsCall& C) { return V(Ini(C)->ReadFloat(C.Str(0), C.Str(1), C.Float(2))); }),
          fsMethod(u"procedure WriteFloat(const Section, Name: String; Value: Double)",
                   [](TfsCall& C) { return Ini(C)->WriteFloat(C.Str(0), C.Str(1), C.Float(2)), Done(); }),
          fsMethod(u"function ReadTime(const Section, Name: String; Default: TDateTime): TDateTime",
                   [](TfsCall& C) { return V::FromDate(Ini(C)->ReadTime(C.Str(0), C.Str(1), C.Float(2))); }),
          fsMethod(u"procedure WriteTime(const Section, Name: String; Value: TDateTime);",
                   [](TfsCall& C) { return Ini(C)->WriteTime(C.Str(0), C.Str(1), C.Float(2)), Done(); }),
          fsMethod(u"function ReadBinaryStream(const Section, Name: String; Value: TStream): Integer",
                   [](TfsCall& C) { return V(Ini(C)->ReadBinaryStream(C.Str(0), C.Str(1), C.Ref<TStream>(2))); }),
          fsMethod(u"procedure WriteBinaryStream(const Section, Name: String; Value: TStream)",
                   [](TfsCall& C) { return Ini(C)->WriteBinaryStream(C.Str(0), C.Str(1), C.Ref<TStream>(2)), Done(); }),
          fsMethod(u"function SectionExists(const Section: String): Boolean",
                   [](TfsCall& C) { return V(Ini(C)->SectionExists(C.Str(0))); }),
          fsMethod(u"function ValueExists(const Section, Ident: String): Boolean",
                   [](TfsCall& C) { return V(Ini(C)->ValueExists(C.Str(0), C.Str(1))); }),
          fsMethod(u"procedure WriteTStrings(const Section :String; Value :TStrings; IsClear :Boolean = True)",
                   [](TfsCall& C) {
                     // Stores the strings under numbered keys plus their number: A and B become
                     // Items0=A, Items1=B and Count=2. An empty list stores Count=0, which reads
                     // back as an empty list.
                     TCustomIniFile* File = Ini(C);
                     const UnicodeString Section = C.Str(0);
                     TStrings& Value = C.Ref<TStrings>(1);
                     // Erasing drops the whole section, keys outside the list included. Without it
                     // surplus items stay: writing two strings over five leaves Items2 to Items4
                     // behind, though the new Count of 2 keeps ReadTStrings from reaching them.
                     if (C.Bool(2)) File->EraseSection(Section);
                     for (int i = 0; i < Value.Count(); ++i) File->WriteString(Section, ItemKey(i), Value.Get(i));
                     File->WriteInteger(Section, u"Count", Value.Count());
                     return Done();
                   }),
          fsMethod(u"function ReadTStrings(const Section :String; Value :TStrings; IsClear :Boolean = True): String;",
                   [](TfsCall& C) {
                     TCustomIniFile* File = Ini(C);
                     const UnicodeString Section = C.Str(0);
                     TStrings& Value = C.Ref<TStrings>(1);
                     // Count alone decides how many keys are read. A section without it gives 0,
                     // so nothing is added, and a negative number ends the loop before its first
                     // pass.
                     const int Count = File->ReadInteger(Section, u"Count", 0);
                     // With IsClear off, the strings read are appended after those already in the
                     // list.
                     if (C.Bool(2)) Value.Clear();
                     // A missing key adds an empty string instead of being skipped, so with
                     // Count=3 and no Items1 the string of Items2 still lands two places after
                     // that of Items0.
                     for (int i = 0; i < Count; ++i) Value.Add(File->ReadString(Section, ItemKey(i), UnicodeString()));
                     return Done();
                   }),
          fsProp(u"FileName", u"String", [](TfsCall& C) { return V(Ini(C)->FileName()); })},
         MakeIniFile<TCustomIniFile>, DeleteIniFile<TCustomIniFile>},
        {u"TMemIniFile", u"TCustomIniFile", nullptr, FileMembers(true), MakeIniFile<TMemIniFile>,
         DeleteIniFile<TMemIniFile>},
        {u"TIniFile", u"TCustomIniFile", nullptr, FileMembers(false), MakeIniFile<TIniFile>, DeleteIniFile<TIniFile>},
    });
  }
};

}  // namespace

// Hands out a bare pointer to a new module, whose constructor has by then already registered the
// classes.
TfsRTTIModule* fsNewIniModule(TfsScript* AScript) { return new TfsIniModule(AScript); }

}  // namespace vemora
