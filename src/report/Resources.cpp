/*
 * Keeps the report's texts by key and the picture lists of its buttons. FNames is a sorted list of
 * keys, and the object slot of each key carries the index of its text in FValues; Get follows that
 * link and AddW maintains it. XML tables, files and "key=text" lines end up in AddW, so a later
 * table overrides an earlier one key by key. A stream load finishes by passing the script messages
 * to the installed handler. The picture lists are cut on first use from strips that must be
 * registered by then.
 */
#include "report/Resources.h"

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <system_error>

#include "platform/forms/Buttons.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/SysUtils.h"
#include "report/DrawHelpers.h"
#include "report/XMLDocument.h"
#include "report/Utils.h"

namespace vemora {

namespace {

// Widens each char to one UTF-16 unit without decoding, so it suits plain ASCII such as the digits
// of an id, not UTF-8 text.
UnicodeString Ascii(std::string_view s) { return UnicodeString(s.begin(), s.end()); }

struct HelpTopic {
  const char16_t* ClassName;
  const char16_t* Page;
};

constexpr HelpTopic kHelpTopics[] = {
    {u"TfrxDesignerForm", u"Designer.htm"},
    {u"TfrxOptionsEditor", u"Designer_options.htm"},
    {u"TfrxReportEditorForm", u"Report_options.htm"},
    {u"TfrxPageEditorForm", u"Page_options.htm"},
    {u"TfrxCrossEditorForm", u"Cross_tab_reports.htm"},
    {u"TfrxChartEditorForm", u"Diagrams.htm"},
    {u"TfrxSyntaxMemo", u"Script.htm"},
    {u"TfrxDialogPage", u"Dialogue_forms.htm"},
    {u"TfrxDialogComponent", u"Data_access_components.htm"},
    {u"TfrxVarEditorForm", u"Variables.htm"},
    {u"TfrxHighlightEditorForm", u"Conditional_highlighting.htm"},
    {u"TfrxSysMemoEditorForm", u"Inserting_aggregate_function.htm"},
    {u"TfrxFormatEditorForm", u"Values_formatting.htm"},
    {u"TfrxGroupEditorForm", u"Report_with_groups.htm"},
    {u"TfrxPictureEditorForm", u"Picture_object.htm"},
    {u"TfrxMemoEditorForm", u"Text_object.htm"},
    {u"TfrxSQLEditorForm", u"TfrxADOQuery.htm"},
};

// The trailing slash lets Help append the file name directly: a program at /opt/app/report gives
// "/opt/app/". If the link cannot be read the result is empty, and the help path becomes a
// relative one.
UnicodeString HostProgramFolder() {
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  return Utf8ToUnicode(exe.parent_path().string() + "/");
}

}  // namespace

// Sorting is switched on before the first key goes in, because every lookup and insertion relies
// on Find. The language list is read from disk here once and not refreshed later.
TfrxResources::TfrxResources() : FHelpFile(u"ZORavu.chm") {
  FNames.SetSorted(true);
  BuildLanguageList();
}

// Collects the .frc files beside the module as display names: "RUSSIAN.FRC" becomes "russian.frc",
// then "Russian.frc", then "Russian".
void TfrxResources::BuildLanguageList() {
  const std::string folder = UnicodeToUtf8(frxModulePath());
  if (folder.empty()) return;
  std::error_code ec;
  // The error_code forms keep a missing or unreadable folder from throwing; the loop just ends
  // with the names found so far.
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string fileName = it->path().filename().string();
    if (fileName.size() < 4) continue;
    UnicodeString name = AnsiLowerCase(Utf8ToUnicode(fileName));
    if (name.compare(name.size() - 4, 4, u".frc") != 0) continue;
    name = AnsiUpperCase(name.substr(0, 1)) + name.substr(1);
    name.erase(name.find(u".frc"), 4);
    FLanguages.Add(name);
  }
  FLanguages.Sort();
}

UnicodeString TfrxResources::Get(const UnicodeString& StrName) const {
  int index;
  UnicodeString result;
  if (FNames.Find(StrName, index)) {
    result = FValues.Get(static_cast<int>(reinterpret_cast<intptr_t>(FNames.Objects(index))));
  } else {
    result = StrName;
  }
  // Applies to both branches, so an unknown key "!abc" comes back as "abc".
  if (!result.empty() && result[0] == u'!') result.erase(0, 1);
  return result;
}

// Inserting into the sorted FNames shifts the positions of other keys, so a key stores its text
// index instead of sharing its position. Adding "b" then "a" puts "a" first in FNames, yet "b"
// still refers to text 0 and "a" to text 1.
void TfrxResources::AddW(const UnicodeString& Ref, const UnicodeString& Str) {
  int index;
  if (FNames.Find(Ref, index)) {
    FValues.Put(static_cast<int>(reinterpret_cast<intptr_t>(FNames.Objects(index))), Str);
    return;
  }
  const int textIndex = FValues.Add(Str);
  // The pointer is only an integer in disguise and must not be dereferenced or freed. The first
  // text has index 0, a null pointer, so presence is judged by Find and not by the object.
  FNames.AddObject(Ref, reinterpret_cast<void*>(static_cast<intptr_t>(textIndex)));
}

void TfrxResources::Add(const UnicodeString& Ref, const UnicodeString& Str) { AddW(Ref, Str); }

void TfrxResources::AddStrings(const UnicodeString& Str) {
  TfrxWideStrings lines;
  lines.SetText(Str);
  for (int i = 0; i < lines.Count(); ++i) {
    const UnicodeString line = lines.Get(i);
    // Splits at the first equals sign only: "a=b=c" gives key "a" and text "b=c". Spaces around
    // the sign are kept.
    const auto eq = line.find(u'=');
    if (eq == UnicodeString::npos || eq == 0 || eq + 1 == line.size()) continue;
    Add(line.substr(0, eq), line.substr(eq + 1));
  }
}

void TfrxResources::AddXML(std::string_view Str) {
  TMemoryStream stream{std::string(Str)};
  LoadFromStream(stream);
}

// Both lists must be emptied together, since the indexes held in FNames are meaningless without
// FValues. The handler is not called, and FCP keeps its value.
void TfrxResources::Clear() {
  FNames.Clear();
  FValues.Clear();
}

void TfrxResources::LoadFromFile(const UnicodeString& FileName) {
  if (!FileExists(FileName)) return;
  TFileStream stream(FileName, fmOpenRead | fmShareDenyNone);
  LoadFromStream(stream);
}

void TfrxResources::LoadFromStream(TStream& Stream) {
  TfrxXMLDocument document;
  document.LoadFromStream(Stream);
  const TfrxXMLItem* root = document.Root();
  if (root->Name() == u"Resources") {
    // The code page is only recorded for CP(); the texts below are not decoded with it.
    FCP = static_cast<uint32_t>(StrToInt(root->GetProp(u"CodePage")));
    for (int i = 0; i < root->Count(); ++i) {
      const TfrxXMLItem* item = root->GetItems(i);
      if (item->Name() != u"StrRes") continue;
      // Texts are stored escaped twice, so that a quote survives the attribute syntax.
      UnicodeString text = frxUnescapeXMLChars(item->GetProp(u"Text"));
      // For an old-version document the characters are turned back into bytes and those bytes are
      // then read as UTF-8.
      if (document.OldVersion()) text = Utf8ToUnicode(UnicodeToAnsi(text, CP_ACP));
      AddW(item->GetProp(u"Name"), text);
    }
  }
  // Runs after the loop so that the handler sees the whole table, and also when the root has
  // another name and nothing was added.
  UpdateFSResources();
}

TfrxResources::TfrxScriptMessages TfrxResources::FSMessages() const {
  static constexpr const char16_t* kKeys[17] = {
      u"SLangNotFound",  u"SInvalidLanguage", u"SIdRedeclared",    u"SUnknownType",     u"SIncompatibleTypes",
      u"SIdUndeclared",  u"SClassRequired",   u"SIndexRequired",   u"SStringError",     u"SClassError",
      u"SArrayRequired", u"SVarRequired",     u"SNotEnoughParams", u"STooManyParams",   u"SLeftCantAssigned",
      u"SForError",      u"SEventError"};
  TfrxScriptMessages messages;
  // A key without a text yields its own name, so a message missing from the tables shows up as,
  // for example, "SForError".
  for (size_t i = 0; i < messages.size(); ++i) messages[i] = Get(kKeys[i]);
  return messages;
}

void TfrxResources::UpdateFSResources() {
  if (FOnUpdateFSResources) FOnUpdateFSResources(FSMessages());
}

// The immediate call delivers messages loaded before the handler existed, as the built-in table
// is.
void TfrxResources::SetOnUpdateFSResources(TfrxScriptMessagesHandler handler) {
  FOnUpdateFSResources = std::move(handler);
  UpdateFSResources();
}

// Builds a path such as "/opt/app/ZORavu.chm::/Designer.htm". A class not in the table adds no
// topic, which leaves the bare help file.
void TfrxResources::Help(const UnicodeString& senderClassName) const {
  UnicodeString topic;
  if (!senderClassName.empty()) {
    for (const auto& row : kHelpTopics)
      if (AnsiCompareText(senderClassName, row.ClassName) == 0) topic += UnicodeString(u"::/") + row.Page;
  }
  frxShowHelpTopic(nullptr, HostProgramFolder() + FHelpFile + topic);
}

namespace {

// A local static is built on first use, so modules can register strips from their own static
// initialisers in whatever order these run.
std::map<UnicodeString, std::function<std::unique_ptr<TBitmap>()>>& ImageStrips() {
  static std::map<UnicodeString, std::function<std::unique_ptr<TBitmap>()>> strips;
  return strips;
}

// Calls the maker anew each time and hands the bitmap to the caller. An empty function counts as
// not registered.
std::unique_ptr<TBitmap> ImageStrip(const UnicodeString& Name) {
  auto it = ImageStrips().find(Name);
  if (it == ImageStrips().end() || !it->second) throw Exception(u"Resource " + Name + u" not found");
  return it->second();
}

void CutInto(TBitmap& Images, bool Clear, TImageList& List, TImageList* Disabled) {
  if (Clear) {
    List.Clear();
    if (Disabled) Disabled->Clear();
  }
  frxLoadImageStrip(Images, List.Width(), List.Height(), List, Disabled);
}

}  // namespace

void frxRegisterImageStrip(const UnicodeString& Name, std::function<std::unique_ptr<TBitmap>()> Make) {
  ImageStrips()[Name] = std::move(Make);
}

TImageList& TfrxResources::MainButtonImages() {
  // An empty list is the only trigger, so pictures set earlier by SetButtonImages keep the default
  // strip from loading. The temporary bitmap lives until the call returns.
  if (FMainButtonImages.Count() == 0) SetButtonImages(*ImageStrip(u"DesgnButtons"));
  return FMainButtonImages;
}

TImageList& TfrxResources::PreviewButtonImages() {
  if (FPreviewButtonImages.Count() == 0) SetPreviewButtonImages(*ImageStrip(u"PreviewButtons"));
  return FPreviewButtonImages;
}

TImageList& TfrxResources::ObjectImages() {
  if (FObjectImages.Count() == 0) SetObjectImages(*ImageStrip(u"ObjectButtons"));
  return FObjectImages;
}

TImageList& TfrxResources::WizardImages() {
  if (FWizardImages.Count() == 0) SetWizardImages(*ImageStrip(u"WizardButtons"));
  return FWizardImages;
}

void TfrxResources::SetButtonImages(TBitmap& Images, bool Clear) {
  CutInto(Images, Clear, FMainButtonImages, &FDisabledButtonImages);
}

void TfrxResources::SetPreviewButtonImages(TBitmap& Images, bool Clear) {
  CutInto(Images, Clear, FPreviewButtonImages, nullptr);
}

void TfrxResources::SetObjectImages(TBitmap& Images, bool Clear) { CutInto(Images, Clear, FObjectImages, nullptr); }

void TfrxResources::SetWizardImages(TBitmap& Images, bool Clear) { CutInto(Images, Clear, FWizardImages, nullptr); }

void TfrxResources::SetGlyph(TSpeedButton& Button, int32_t Index) {
  TBitmap glyph(32, 16);
  glyph.Canvas().Brush().SetColor(clOlive);
  glyph.Canvas().FillRect(TRect{0, 0, 32, 16});
  // This call must come before the disabled one: it is what fills both lists on first use, while
  // DisabledButtonImages never loads anything. The normal picture takes x 0 to 15, the disabled
  // one 16 to 31.
  MainButtonImages().Draw(glyph.Canvas(), 0, 0, Index);
  DisabledButtonImages().Draw(glyph.Canvas(), 16, 0, Index);
  Button.SetGlyph(glyph);
  Button.SetNumGlyphs(2);
}

// The table is loaded inside the holder's constructor, so no caller, on any thread, can get the
// instance before its texts are in.
TfrxResources& frxResourcesInstance() {
  struct Holder {
    TfrxResources Resources;
    Holder() { Resources.AddXML(frxBuiltInResourcesRu()); }
  };
  static Holder holder;
  return holder.Resources;
}

UnicodeString frxResTextById(int id) { return frxResourcesInstance().Get(Ascii(std::to_string(id))); }

void frxShowHelpTopic(void*, const UnicodeString&) {
  // There is no help viewer on this platform: help silently does nothing.
}

}  // namespace vemora
