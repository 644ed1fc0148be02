/*
 * Builds intermediate-code documents as strings and hands them to a script, so a test can feed in
 * code that came from no parser. The builders nest: a name becomes a node inside a dsgn, which
 * goes into an expression or a statement, and the joined statements form the Body for BuildIL. Op
 * alone escapes anything, so text given to the others must already be valid inside a double-quoted
 * XML attribute.
 */
#pragma once
// Helpers for tests that build programs from intermediate code written by hand.

#include <string>

#include "platform/rtl/Streams.h"
#include "script/fs_script.h"

namespace vemora::iltest {

// Loads "<?xml version=\"1.0\"?><program>" + Body + "</program>" into Script (which gets
// the built-in library first) and builds it; the build result.
inline bool BuildIL(TfsScript& Script, const std::string& Body) {
  Script.AddRTTI();
  std::string Text = "<?xml version=\"1.0\"?><program>" + Body + "</program>";
  TMemoryStream Stream;
  Stream.Write(Text.data(), static_cast<int64_t>(Text.size()));
  // The write leaves the position behind the last byte, so it goes back to the start for reading.
  Stream.SetPosition(0);
  return Script.SetILCode(Stream);
}

// Small builders of intermediate-code elements.
inline std::string Node(const std::string& Name, const std::string& Pos = "1:1") {
  return "<node text=\"" + Name + "\" pos=\"" + Pos + "\"/>";
}
inline std::string Dsgn(const std::string& Inner, const std::string& Pos = "1:1") {
  return "<dsgn pos=\"" + Pos + "\">" + Inner + "</dsgn>";
}
inline std::string Var(const std::string& Name) { return Dsgn(Node(Name)); }
inline std::string Num(const std::string& Text, const std::string& Pos = "1:1") {
  return "<number text=\"" + Text + "\" pos=\"" + Pos + "\"/>";
}
// The script's own quotes are part of the attribute: Str("ab") gives text="'ab'".
inline std::string Str(const std::string& Text, const std::string& Pos = "1:1") {
  return "<string text=\"'" + Text + "'\" pos=\"" + Pos + "\"/>";
}
inline std::string Op(const std::string& Text, const std::string& Pos = "1:1") {
  std::string Escaped;
  // "<=" becomes "&#60;="; characters other than the two angle brackets pass unchanged.
  for (char C : Text) Escaped += C == '<' ? "&#60;" : C == '>' ? "&#62;" : std::string(1, C);
  return "<op text=\"" + Escaped + "\" pos=\"" + Pos + "\"/>";
}
inline std::string Expr(const std::string& Inner, const std::string& Pos = "1:1") {
  return "<expr pos=\"" + Pos + "\" pos1=\"" + Pos + "\">" + Inner + "</expr>";
}
inline std::string Assign(const std::string& Name, const std::string& ExprInner, const std::string& Pos = "1:1") {
  return "<assignstmt pos=\"" + Pos + "\">" + Var(Name) + Expr(ExprInner) + "</assignstmt>";
}
inline std::string DeclVar(const std::string& Names, const std::string& Type) {
  std::string R = "<var pos=\"1:1\">";
  size_t Start = 0;
  // "a,b" gives two ident elements. Blanks are not trimmed, and because of <= an empty Names or a
  // trailing comma still gives an ident with empty text.
  while (Start <= Names.size()) {
    size_t Comma = Names.find(',', Start);
    std::string N = Names.substr(Start, Comma == std::string::npos ? std::string::npos : Comma - Start);
    R += "<ident text=\"" + N + "\" pos=\"1:1\"/>";
    if (Comma == std::string::npos) break;
    Start = Comma + 1;
  }
  if (!Type.empty()) R += "<type text=\"" + Type + "\" pos=\"1:1\"/>";
  return R + "</var>";
}
// Args goes inside the dsgn, after the name's node, so it must be finished elements and not plain
// text.
inline std::string Call(const std::string& Name, const std::string& Args = "") {
  return "<callstmt pos=\"1:1\">" + Dsgn(Node(Name) + Args) + "</callstmt>";
}

}  // namespace vemora::iltest
