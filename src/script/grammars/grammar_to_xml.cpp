// Build-time tool: turns the language grammars written in rule notation (*.grammar) into the
// XML grammar documents the script parser reads, and writes them as a C++ source file.
//
//   grammar_to_xml OUTPUT.cpp INPUT.grammar...
//
// Languages are emitted in the order given, which is the order they are registered in.
// The notation maps one to one onto the XML:
//   "x"            char term with text x
//   WORD           keyword term with text WORD (a word in capital letters)
//   keyword        keyword term without text
//   ident number string frstring eol        those terms
//   opt(...) optloop(...) loop(...) seq(...)  optional / optionalloop / loop / sequence
//   switch(a | b) optswitch(a | b)           switch / optionalswitch, one child per alternative
//   other lower-case words                   a reference to the rule of that name
//   term{name=value name="quoted value"}     attributes; for groups they come before "("
// A rule line is "name {attrs}: terms", or "name: (no terms)".

#include <cctype>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

// Carries a finished message up to main, which prints it and returns 1. Both the term parser and
// ReadGrammar throw it.
struct Fail : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Works in one pass over the original characters, so the ampersands it inserts are not escaped
// again: a<b becomes a&#60;b. An apostrophe passes through, because the attributes built here are
// delimited by double quotes.
std::string XmlAttr(const std::string& v) {
  std::string r;
  for (char c : v) {
    switch (c) {
      case '<': r += "&#60;"; break;
      case '>': r += "&#62;"; break;
      case '"': r += "&#34;"; break;
      case '&': r += "&#38;"; break;
      default: r += c;
    }
  }
  return r;
}

// Strips blanks, tabs and carriage returns from both ends; text made of nothing else gives an
// empty string.
std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return std::string();
  size_t e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}

// A value written plainly or between double quotes (the outer quotes are removed).
std::string Unquote(const std::string& s) {
  // The size test stops a lone quote from counting as both the opening and the closing one. Quotes
  // further inside stay in the value.
  if (s.size() >= 2 && s.front() == '"' && s.back() == '"') return s.substr(1, s.size() - 2);
  return s;
}

using Attrs = std::vector<std::pair<std::string, std::string>>;

// Puts a space before each attribute, so the result can be glued straight onto an element name; no
// attributes give an empty string. The order of the list is the order in the XML.
std::string AttrText(const Attrs& attrs) {
  std::string r;
  for (const auto& [k, v] : attrs) r += " " + k + "=\"" + XmlAttr(v) + "\"";
  return r;
}

// Recursive descent over one piece of rule text. Terms collects what Term returns, and Term calls
// Terms again for the contents of a group. They share the cursor i_, and each leaves it on the
// first character it did not use. The text is copied, so a temporary substring may be passed in.
class RuleParser {
 public:
  RuleParser(const std::string& text, std::string where) : s_(text), where_(std::move(where)) {}

  // Terms up to the end of the text or a closing ")" / "|" (not consumed).
  std::string Terms() {
    // For example, "(" ident opt(string) gives <char
    // text="("/><ident/><optional><string/></optional>.
    std::string xml;
    for (;;) {
      Blanks();
      // The stopping character stays in place on purpose: a group reads it to tell its end from a
      // further alternative, and the outermost caller finds through AtEnd that a ")" or "|" was
      // left over.
      if (i_ >= s_.size() || s_[i_] == ')' || s_[i_] == '|') return xml;
      xml += Term();
    }
  }

  bool AtEnd() {
    Blanks();
    return i_ >= s_.size();
  }

 private:
  [[noreturn]] void Error(const std::string& what) {
    // The column counts from 1 within the text given to this parser, which is the trimmed rule
    // body or an excerpt of it, not the whole line of the file.
    throw Fail(where_ + ": " + what + " at column " + std::to_string(i_ + 1) + " in: " + s_);
  }

  void Blanks() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t')) ++i_;
  }

  std::string Word() {
    size_t b = i_;
    while (i_ < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[i_])) || s_[i_] == '_')) ++i_;
    // A character that starts no term ends up here. Raising an error also keeps the loop in Terms
    // from standing still on it.
    if (b == i_) Error("word expected");
    return s_.substr(b, i_ - b);
  }

  // Expects "{" right at the cursor and skips no blanks before it, so the brace has to touch its
  // term: with "ident {a=b}" no attributes are read here, and the next Term fails on the brace.
  Attrs OptAttrs() {
    Attrs attrs;
    if (i_ >= s_.size() || s_[i_] != '{') return attrs;
    ++i_;
    for (;;) {
      Blanks();
      if (i_ >= s_.size()) Error("unclosed attributes");
      if (s_[i_] == '}') {
        ++i_;
        return attrs;
      }
      std::string name = Word();
      if (i_ >= s_.size() || s_[i_] != '=') Error("'=' expected");
      ++i_;
      std::string value;
      if (i_ < s_.size() && s_[i_] == '"') {
        // There is no escape for a quote inside a quoted value: the next quote ends it. Blanks and
        // "}" are allowed in it.
        size_t close = s_.find('"', i_ + 1);
        if (close == std::string::npos) Error("unclosed quoted value");
        value = s_.substr(i_ + 1, close - i_ - 1);
        i_ = close + 1;
      } else {
        // A plain value runs to the next space or "}" and may be empty, so {a=} gives an empty
        // string.
        size_t b = i_;
        while (i_ < s_.size() && s_[i_] != ' ' && s_[i_] != '}') ++i_;
        value = s_.substr(b, i_ - b);
      }
      attrs.emplace_back(name, value);
    }
  }

  // Digits and underscores decide nothing, but one capital is required: A_1 counts as capitals, _1
  // does not, and a single lower-case letter rules the word out.
  static bool AllCapitals(const std::string& w) {
    bool letter = false;
    for (char c : w) {
      if (std::islower(static_cast<unsigned char>(c))) return false;
      if (std::isupper(static_cast<unsigned char>(c))) letter = true;
    }
    return letter;
  }

  // Without children the element closes itself. ReadGrammar depends on that "/>" ending when it
  // cuts out the attributes of a rule.
  std::string Element(const std::string& name, const Attrs& attrs, const std::string& children) {
    if (children.empty()) return "<" + name + AttrText(attrs) + "/>";
    return "<" + name + AttrText(attrs) + ">" + children + "</" + name + ">";
  }

  // Blanks must already be skipped. At the end of the text s_[i_] reads the string's terminator,
  // which is not a quote, so Word reports the error; an empty alternative is caught in this way.
  std::string Term() {
    if (s_[i_] == '"') {
      size_t close = s_.find('"', i_ + 1);
      if (close == std::string::npos || close == i_ + 1) Error("bad character term");
      std::string text = s_.substr(i_ + 1, close - i_ - 1);
      i_ = close + 1;
      // The text attribute comes first and the attributes written in braces follow it.
      Attrs attrs{{"text", text}};
      for (auto& a : OptAttrs()) attrs.push_back(a);
      return Element("char", attrs, "");
    }
    std::string w = Word();
    static const std::map<std::string, std::string> groups = {
        {"opt", "optional"}, {"optloop", "optionalloop"}, {"loop", "loop"},
        {"seq", "sequence"}, {"switch", "switch"},        {"optswitch", "optionalswitch"}};
    auto g = groups.find(w);
    if (g != groups.end()) {
      Attrs attrs = OptAttrs();
      if (i_ >= s_.size() || s_[i_] != '(') Error("'(' expected after " + w);
      ++i_;
      std::string children;
      bool alternatives = g->second == "switch" || g->second == "optionalswitch";
      for (;;) {
        if (alternatives) {
          Blanks();
          // Terms accepts any number of terms, so the stretch it used is parsed a second time to
          // count them. In switch(a b | c) the first stretch is "a b ": Term1 takes a, AtEnd finds
          // b left over, and the error follows.
          size_t before = i_;
          std::string alt = Terms();
          // Each alternative is exactly one term.
          RuleParser check(s_.substr(before, i_ - before), where_);
          check.Term1();
          if (!check.AtEnd()) Error("an alternative must be a single term");
          children += alt;
        } else {
          children += Terms();
        }
        if (i_ >= s_.size()) Error("unclosed group");
        if (s_[i_] == ')') {
          ++i_;
          break;
        }
        if (!alternatives) Error("'|' outside a switch");
        ++i_;  // '|'
      }
      // Refuses groups such as opt(). An empty alternative of a switch has already failed in
      // Term1.
      if (children.empty()) Error("empty group");
      return Element(g->second, attrs, children);
    }
    // Group words were looked up before this test, and what remains is sorted by its letters. A
    // word not in capitals becomes an element of its own name, so ident, keyword and rule
    // references share the last return.
    if (AllCapitals(w)) {
      Attrs attrs{{"text", w}};
      for (auto& a : OptAttrs()) attrs.push_back(a);
      return Element("keyword", attrs, "");
    }
    return Element(w, OptAttrs(), "");
  }

 public:
  // Parses one term for its errors and its length alone; the XML is dropped.
  void Term1() {
    Blanks();
    Term();
  }

 private:
  std::string s_;
  // Index of the next unread character; it moves forward only.
  size_t i_ = 0;
  std::string where_;
};

struct Grammar {
  std::string name;
  std::string xml;
};

// Each section is gathered in a string of its own, and the document is put together after the last
// line. The sections before "rules" may therefore come in any order, or be taken up again, without
// changing the order of the XML.
Grammar ReadGrammar(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw Fail("cannot open " + path);
  enum Section { sNone, sParser, sKeywords, sErrors, sTypes, sRules } section = sNone;
  std::string language, parser, keywords, errors, types, rules;
  std::string line;
  int lineNo = 0;
  while (std::getline(in, line)) {
    ++lineNo;
    std::string where = path + ":" + std::to_string(lineNo);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::string t = Trim(line);
    if (t.empty() || (t[0] == '#' && section != sRules)) continue;
    // Among the rules a comment needs its "#" in the first column, while in the other sections it
    // may be indented. The line is not empty here, since its trimmed form is not.
    if (section == sRules && line[0] == '#') continue;
    // Headings are not looked for once the rules have begun, so "rules" has to be the last
    // section.
    if (section != sRules) {
      if (t.rfind("language ", 0) == 0) { language = Trim(t.substr(9)); continue; }
      if (t == "parser") { section = sParser; continue; }
      if (t == "keywords") { section = sKeywords; continue; }
      if (t == "errors") { section = sErrors; continue; }
      if (t == "types") { section = sTypes; continue; }
      if (t == "rules") { section = sRules; continue; }
    }
    switch (section) {
      case sNone:
        throw Fail(where + ": unexpected line");
      case sParser:
      case sErrors:
      case sTypes: {
        size_t sp = t.find(' ');
        if (sp == std::string::npos) throw Fail(where + ": name and value expected");
        std::string name = t.substr(0, sp);
        std::string value = Unquote(Trim(t.substr(sp + 1)));
        std::string attr = section == sTypes ? "type" : "text";
        std::string el = "<" + name + " " + attr + "=\"" + XmlAttr(value) + "\"/>";
        (section == sParser ? parser : section == sErrors ? errors : types) += el;
        break;
      }
      case sKeywords: {
        std::istringstream words(t);
        std::string w;
        while (words >> w) keywords += "<" + w + "/>";
        break;
      }
      case sRules: {
        // The first colon divides the line, so the body may contain more of them but the head may
        // not.
        size_t colon = line.find(':');
        if (colon == std::string::npos) throw Fail(where + ": ':' expected");
        std::string head = Trim(line.substr(0, colon));
        std::string body = Trim(line.substr(colon + 1));
        std::string name = head;
        std::string attrText;
        size_t brace = head.find('{');
        if (brace != std::string::npos) {
          name = Trim(head.substr(0, brace));
          // Reuse the term parser for the rule's own attributes: "x{...}".
          std::string probe = "x" + head.substr(brace);
          RuleParser rp(probe, where);
          std::string el = rp.Terms();  // <x a="b"/>
          // Drops "<x" in front and "/>" behind: <x a="b"/> has 10 characters, and the 6 taken
          // from position 2 are the attribute with its leading space.
          attrText = el.substr(2, el.size() - 4);
        }
        std::string children;
        // The marker is compared before parsing because "(" does not begin a term.
        if (body != "(no terms)") {
          RuleParser rp(body, where);
          children = rp.Terms();
          if (!rp.AtEnd()) throw Fail(where + ": unbalanced ')' or '|'");
        }
        if (children.empty()) rules += "<" + name + attrText + "/>";
        else rules += "<" + name + attrText + ">" + children + "</" + name + ">";
        break;
      }
    }
  }
  if (language.empty()) throw Fail(path + ": no language line");
  std::string xml = "<?xml version=\"1.0\"?>";
  xml += "<language text=\"" + XmlAttr(language) + "\">";
  xml += "<parser>" + parser + "<keywords>" + keywords + "</keywords><errors>" + errors + "</errors></parser>";
  xml += types.empty() ? "<types/>" : "<types>" + types + "</types>";
  xml += rules + "</language>";
  return {language, xml};
}

// Breaks the text after each 100 input characters into adjacent literals, which the compiler joins
// again. A backslash and the character it escapes are added in the same step, so a break cannot
// part them.
std::string CppLiteral(const std::string& s) {
  std::string r = "\"";
  size_t col = 0;
  for (char c : s) {
    if (c == '"' || c == '\\') r += '\\';
    r += c;
    if (++col >= 100) {
      r += "\"\n    \"";
      col = 0;
    }
  }
  return r + "\"";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: grammar_to_xml OUTPUT.cpp INPUT.grammar...\n";
    return 2;
  }
  try {
    std::vector<Grammar> grammars;
    // All the inputs are read before the output is touched, so an error in one of them leaves the
    // existing file as it was.
    for (int i = 2; i < argc; ++i) grammars.push_back(ReadGrammar(argv[i]));
    std::ostringstream out;
    out << "// Generated by grammar_to_xml from the *.grammar files; edit those instead.\n"
        << "#include \"script/fs_grammars_p.h\"\n\n"
        << "namespace vemora::fs_detail {\n\n"
        << "const TfsBuiltinGrammar kBuiltinGrammars[] = {\n";
    for (const auto& g : grammars)
      out << "  {" << CppLiteral(g.name) << ",\n    " << CppLiteral(g.xml) << "},\n";
    out << "};\n\nconst int kBuiltinGrammarCount = " << grammars.size() << ";\n\n"
        << "}  // namespace vemora::fs_detail\n";
    std::string text = out.str();
    // Rewrite only when the content changes, so dependants are not rebuilt needlessly.
    std::ifstream old(argv[1], std::ios::binary);
    // A missing output file reads as empty text, which differs from the generated text, so the
    // first run writes it. Both streams are binary, which makes the comparison byte for byte.
    std::string oldText((std::istreambuf_iterator<char>(old)), std::istreambuf_iterator<char>());
    if (oldText != text) {
      std::ofstream f(argv[1], std::ios::binary);
      f << text;
      if (!f) throw Fail(std::string("cannot write ") + argv[1]);
    }
  } catch (const std::exception& e) {
    std::cerr << "grammar_to_xml: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
