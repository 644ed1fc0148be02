#pragma once
// Helpers for intermediate-code tests: compile a source in a language and show the result as
// text, either as the exact document or as a compact outline without positions.

#include <string>

#include "platform/rtl/Streams.h"
#include "script/fs_iilparser.h"
#include "script/fs_xml.h"

namespace vemora::testing_il {

struct Result {
  bool ok = false;
  std::string msg;
  std::string pos;
  std::string unit;
  std::string outline;  // compact form of the program's children, `types` left out
  std::string xml;      // the whole document as saved
};

// name, or name:text, followed by {children} when there are any.
inline std::string Outline(const TfsXMLItem* item) {
  std::string r = UnicodeToUtf8(item->Name());
  if (item->PropExists(u"text")) r += ":" + UnicodeToUtf8(item->GetProp(u"text"));
  if (item->PropExists(u"unit")) r += "=" + UnicodeToUtf8(item->GetProp(u"unit"));
  if (item->Count() > 0) {
    r += "{";
    for (int i = 0; i < item->Count(); ++i) {
      if (i) r += " ";
      r += Outline(item->Items(i));
    }
    r += "}";
  }
  return r;
}

inline std::string BodyOutline(const TfsXMLItem* root) {
  std::string r;
  for (int i = 0; i < root->Count(); ++i) {
    if (root->Items(i)->Name() == u"types") continue;
    if (!r.empty()) r += " ";
    r += Outline(root->Items(i));
  }
  return r;
}

inline Result Compile(TfsILParser& parser, const std::string& language, const std::string& source) {
  parser.SelectLanguage(Utf8ToUnicode(language));
  Result r;
  r.ok = parser.MakeILScript(Utf8ToUnicode(source));
  r.msg = UnicodeToUtf8(parser.ErrorMsg());
  r.pos = UnicodeToUtf8(parser.ErrorPos());
  r.unit = UnicodeToUtf8(parser.ErrorUnit());
  if (r.ok) {
    r.outline = BodyOutline(parser.ILScript()->Root());
    TMemoryStream s;
    parser.ILScript()->SaveToStream(s);
    r.xml = s.DataString();
  }
  return r;
}

inline Result Compile(const std::string& language, const std::string& source) {
  TfsILParser parser;
  return Compile(parser, language, source);
}

}  // namespace vemora::testing_il
