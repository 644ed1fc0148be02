#include "report/Resources.h"

#include <unistd.h>

#include <climits>
#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/rtl/CodePages.h"
#include "report/Utils.h"

namespace vemora {

namespace {

UnicodeString Ascii(std::string_view s) { return UnicodeString(s.begin(), s.end()); }

[[noreturn]] void InvalidInteger(UnicodeStringView text) {
  throw EConvertError(u"'" + UnicodeString(text) + u"' is not a valid integer value");
}

// Decimal integer text with an optional sign and blanks around it.
int64_t ParseInteger(UnicodeStringView text) {
  size_t p = 0;
  while (p < text.size() && text[p] == u' ') ++p;
  bool negative = false;
  if (p < text.size() && (text[p] == u'-' || text[p] == u'+')) negative = text[p++] == u'-';
  const size_t digitsStart = p;
  int64_t value = 0;
  while (p < text.size() && text[p] >= u'0' && text[p] <= u'9') {
    value = value * 10 + (text[p++] - u'0');
    if (value > UINT32_MAX) InvalidInteger(text);
  }
  if (p == digitsStart) InvalidInteger(text);
  while (p < text.size() && text[p] == u' ') ++p;
  if (p != text.size()) InvalidInteger(text);
  return negative ? -value : value;
}

// Character references and the four named entities, in one pass.
UnicodeString UnescapeXMLChars(UnicodeStringView s) {
  UnicodeString out;
  out.reserve(s.size());
  size_t i = 0;
  const size_t n = s.size();
  while (i < n) {
    const char16_t c = s[i];
    if (c == u'&' && i + 1 < n) {
      if (s[i + 1] == u'#' && i + 2 < n) {
        const size_t semi = s.find(u';', i + 2);
        if (semi != UnicodeStringView::npos) {
          out.push_back(static_cast<char16_t>(ParseInteger(s.substr(i + 2, semi - i - 2))));
          i = semi + 1;
          continue;
        }
      } else {
        static constexpr std::pair<std::u16string_view, char16_t> kEntities[] = {
            {u"&quot;", u'"'}, {u"&amp;", u'&'}, {u"&lt;", u'<'}, {u"&gt;", u'>'}};
        bool replaced = false;
        for (const auto& [entity, ch] : kEntities) {
          if (s.substr(i, entity.size()) == entity) {
            out.push_back(ch);
            i += entity.size();
            replaced = true;
            break;
          }
        }
        if (replaced) continue;
      }
    }
    out.push_back(c);
    ++i;
  }
  return out;
}

char16_t AsciiUpper(char16_t c) { return c >= u'a' && c <= u'z' ? c - 32 : c; }

// The unescaped value of one attribute inside raw attribute text; empty when absent.
UnicodeString GetProp(UnicodeStringView attributes, UnicodeStringView name) {
  UnicodeString haystack = u" ";
  haystack += attributes;
  for (auto& c : haystack) c = AsciiUpper(c);
  UnicodeString key = u" ";
  for (char16_t c : name) key.push_back(AsciiUpper(c));
  key += u"=\"";
  const size_t at = haystack.find(key);
  if (at == UnicodeString::npos) return {};
  const size_t start = at + key.size() - 1;  // position in attributes
  const size_t end = attributes.find(u'"', start);
  if (end == UnicodeStringView::npos) return {};
  return UnescapeXMLChars(attributes.substr(start, end - start));
}

// The string tables are the one XML this file reads; their reader keeps to the template format's
// tag rules (comments skipped, content between tags ignored, one blank between name and
// attributes).
class TableReader {
 public:
  explicit TableReader(std::string bytes) : FBytes(std::move(bytes)) {}

  struct Tag {
    bool Found = false;
    std::string Name;
    std::string Attributes;
  };

  Tag Next() {
    Tag tag;
    for (;;) {
      while (FPos < FBytes.size() && FBytes[FPos] != '<') ++FPos;
      if (FPos >= FBytes.size()) return tag;
      ++FPos;
      std::string body;
      bool closed = false;
      while (FPos < FBytes.size()) {
        const char c = FBytes[FPos++];
        if (c == '>') { closed = true; break; }
        if (c == '<') Invalid();
        body.push_back(c);
        if (body.size() == 3 && body == "!--") {
          SkipComment();
          body.clear();
          closed = false;
          break;
        }
      }
      if (body.empty() && !closed) {
        if (FPos >= FBytes.size()) return tag;
        continue;  // a comment
      }
      if (!closed) Invalid();
      if (!body.empty() && body.back() == ' ') body.pop_back();
      const size_t blank = body.find(' ');
      tag.Found = true;
      tag.Name = body.substr(0, blank);
      if (blank != std::string::npos) tag.Attributes = body.substr(blank + 1);
      return tag;
    }
  }

  [[noreturn]] static void Invalid() { throw EReadError(u"Invalid file format"); }

 private:
  void SkipComment() {
    int dashes = 0;
    while (FPos < FBytes.size()) {
      const char c = FBytes[FPos++];
      if (c == '>' && dashes >= 2) return;
      dashes = c == '-' ? dashes + 1 : 0;
      if (dashes > 2) dashes = 0;
    }
  }

  std::string FBytes;
  size_t FPos = 0;
};

UnicodeString LowerSimple(UnicodeStringView s) {
  UnicodeString out(s);
  for (auto& c : out) {
    if (c >= u'A' && c <= u'Z') c += 32;
    else if (c >= 0x0410 && c <= 0x042F) c += 0x20;
    else if (c >= 0x0400 && c <= 0x040F) c += 0x50;
  }
  return out;
}

char16_t UpperSimple(char16_t c) {
  if (c >= u'a' && c <= u'z') return c - 32;
  if (c >= 0x0430 && c <= 0x044F) return c - 0x20;
  if (c >= 0x0450 && c <= 0x045F) return c - 0x50;
  return c;
}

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

UnicodeString HostProgramFolder() {
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  return Utf8ToUnicode(exe.parent_path().string() + "/");
}

}  // namespace

TfrxResources::TfrxResources() : FHelpFile(u"ZORavu.chm") {
  FNames.SetSorted(true);
  BuildLanguageList();
}

void TfrxResources::BuildLanguageList() {
  const std::string folder = UnicodeToUtf8(frxModulePath());
  if (folder.empty()) return;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string fileName = it->path().filename().string();
    if (fileName.size() < 4) continue;
    UnicodeString name = LowerSimple(Utf8ToUnicode(fileName));
    if (name.compare(name.size() - 4, 4, u".frc") != 0) continue;
    name[0] = UpperSimple(name[0]);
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
  if (!result.empty() && result[0] == u'!') result.erase(0, 1);
  return result;
}

void TfrxResources::AddW(const UnicodeString& Ref, const UnicodeString& Str) {
  int index;
  if (FNames.Find(Ref, index)) {
    FValues.Put(static_cast<int>(reinterpret_cast<intptr_t>(FNames.Objects(index))), Str);
    return;
  }
  const int textIndex = FValues.Add(Str);
  FNames.AddObject(Ref, reinterpret_cast<void*>(static_cast<intptr_t>(textIndex)));
}

void TfrxResources::Add(const UnicodeString& Ref, const UnicodeString& Str) { AddW(Ref, Str); }

void TfrxResources::AddStrings(const UnicodeString& Str) {
  TfrxWideStrings lines;
  lines.SetText(Str);
  for (int i = 0; i < lines.Count(); ++i) {
    const UnicodeString line = lines.Get(i);
    const auto eq = line.find(u'=');
    if (eq == UnicodeString::npos || eq == 0 || eq + 1 == line.size()) continue;
    Add(line.substr(0, eq), line.substr(eq + 1));
  }
}

void TfrxResources::AddXML(std::string_view Str) {
  TMemoryStream stream{std::string(Str)};
  LoadFromStream(stream);
}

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
  TableReader reader(Stream.ReadAll());
  const auto header = reader.Next();
  if (!header.Found || header.Name.compare(0, 4, "?xml") != 0) TableReader::Invalid();
  bool oldVersion = false;
  if (const auto v = header.Attributes.find("version="); v != std::string::npos) {
    const std::string version = header.Attributes.substr(v + 9, 3);
    oldVersion = version == "1.0" && header.Attributes.find("standalone=") == std::string::npos;
  }
  auto attributeText = [&](const std::string& raw) {
    return oldVersion ? AnsiToUnicode(raw, CP_ACP) : Utf8ToUnicode(raw);
  };

  const auto root = reader.Next();
  std::string rootName = root.Name;
  std::string rootAttributes = root.Attributes;
  bool rootClosed = false;
  if (!rootName.empty() && rootName.back() == '/') {
    rootName.pop_back();
    rootClosed = true;
  } else if (!rootAttributes.empty() && rootAttributes.back() == '/') {
    rootAttributes.pop_back();
    rootClosed = true;
  }
  if (root.Found && rootName == "Resources") {
    FCP = static_cast<uint32_t>(ParseInteger(GetProp(attributeText(rootAttributes), u"CodePage")));
    int depth = 0;
    while (!rootClosed) {
      const auto tag = reader.Next();
      if (!tag.Found) break;
      if (tag.Name[0] == '/') {
        if (depth == 0) break;
        --depth;
        continue;
      }
      std::string name = tag.Name;
      std::string attributes = tag.Attributes;
      bool selfClosed = false;
      if (!name.empty() && name.back() == '/') {
        name.pop_back();
        selfClosed = true;
      } else if (!attributes.empty() && attributes.back() == '/') {
        attributes.pop_back();
        selfClosed = true;
      }
      if (depth == 0 && name == "StrRes") {
        const UnicodeString raw = attributeText(attributes);
        UnicodeString text = UnescapeXMLChars(GetProp(raw, u"Text"));
        if (oldVersion) text = Utf8ToUnicode(UnicodeToAnsi(text, CP_ACP));
        AddW(GetProp(raw, u"Name"), text);
      }
      if (!selfClosed) ++depth;
    }
  }
  UpdateFSResources();
}

TfrxResources::TfrxScriptMessages TfrxResources::FSMessages() const {
  static constexpr const char16_t* kKeys[17] = {
      u"SLangNotFound",  u"SInvalidLanguage", u"SIdRedeclared",    u"SUnknownType",     u"SIncompatibleTypes",
      u"SIdUndeclared",  u"SClassRequired",   u"SIndexRequired",   u"SStringError",     u"SClassError",
      u"SArrayRequired", u"SVarRequired",     u"SNotEnoughParams", u"STooManyParams",   u"SLeftCantAssigned",
      u"SForError",      u"SEventError"};
  TfrxScriptMessages messages;
  for (size_t i = 0; i < messages.size(); ++i) messages[i] = Get(kKeys[i]);
  return messages;
}

void TfrxResources::UpdateFSResources() {
  if (FOnUpdateFSResources) FOnUpdateFSResources(FSMessages());
}

void TfrxResources::SetOnUpdateFSResources(TfrxScriptMessagesHandler handler) {
  FOnUpdateFSResources = std::move(handler);
  UpdateFSResources();
}

void TfrxResources::Help(const UnicodeString& senderClassName) const {
  UnicodeString topic;
  if (!senderClassName.empty()) {
    for (const auto& row : kHelpTopics)
      if (CompareTextUnicode(senderClassName, row.ClassName) == 0) topic += UnicodeString(u"::/") + row.Page;
  }
  frxShowHelpTopic(nullptr, HostProgramFolder() + FHelpFile + topic);
}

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
