#include "script/fs_iilparser.h"

#include <algorithm>
#include <bitset>
#include <deque>
#include <iterator>
#include <mutex>
#include <new>
#include <string_view>
#include <unordered_map>

#include "platform/rtl/Exception.h"
#include "platform/rtl/StackGuard.h"
#include "platform/rtl/Streams.h"
#include "script/fs_iconst.h"
#include "script/fs_languages.h"
#include "script/fs_text_p.h"

namespace vemora {

using namespace fs_detail;

const char16_t* const TfsILParser::SNestingTooDeep = u"Program nested too deeply";

enum class TermKind {
  Rule,        // a rule definition (a child of the grammar root)
  Char,
  Keyword,
  Ident,
  Number,
  String,
  FRString,
  EOL,
  Sequence,
  Switch,
  OptSwitch,
  Loop,
  OptLoop,
  Optional,
  RuleRef,
};

// Tokens that may come next: punctuation and other ASCII characters, words of the grammar's
// word table, any identifier (a word that is no keyword) or any word at all.
struct TfsILParser::TokenSet {
  static constexpr size_t MaxWords = 512;
  std::bitset<128> chars;
  std::bitset<MaxWords> words;
  bool anyIdent = false;
  bool anyWord = false;

  void Add(const TokenSet& o) {
    chars |= o.chars;
    words |= o.words;
    anyIdent = anyIdent || o.anyIdent;
    anyWord = anyWord || o.anyWord;
  }
};

// One grammar element, with its attributes decoded once instead of on every visit.
struct TfsILParser::GNode {
  TermKind kind = TermKind::Sequence;
  UnicodeString text;       // `text`, lower-cased (required token or loop separator)
  bool hasErr = false;
  UnicodeString errText;    // message of `err`; empty records nothing
  bool term1 = false;       // term="1"
  bool skip0 = false;       // skip="0"
  bool skip1 = false;       // skip="1"
  bool lone = false;        // lone="1": a character that matches only when the next one is not the same
  UnicodeString node;       // lower-cased
  bool nodeIsUses = false;
  bool nodeIsExpr = false;
  bool hasAdd = false;
  UnicodeString add;
  bool hasAddText = false;
  UnicodeString addText;
  std::vector<const GNode*> children;
  const GNode* rule = nullptr;  // RuleRef: the rule, nullptr when the grammar lacks it
  // Most alternatives the walk tries fail at their first token. Unless firstAll, a next token
  // outside `first` makes matching this node fail (with firstEmpty: match nothing) without a
  // trace, no error recorded and no line written, descending at most firstDepth levels: the
  // walk answers that without descending. See CompiledGrammar::Analyse.
  bool firstAll = true;
  bool firstEmpty = false;
  int firstDepth = 0;
  TokenSet first;
  // Keyword or Ident: the word table entry of text (-1: no text; -2: text not in the table).
  int wordId = -2;
  uint8_t analysed = 0;  // 0 not yet, 1 under way (a cycle: firstAll stays), 2 done
};

namespace {


// The `text` value of one output line (a leaf element), or nothing.
bool LeafText(const UnicodeString& line, UnicodeString& text) {
  size_t at = line.find(u" text=\"");
  if (at == UnicodeString::npos) return false;
  at += 7;
  size_t end = line.find(u'"', at);
  if (end == UnicodeString::npos) return false;
  text = fsUnescapeXMLChars(line.substr(at, end - at));
  return true;
}

// Splits into lines the way the platform's string lists do and joins them again with CR LF
// after every line; "no line at all" is an empty result.
UnicodeString NormalizeLines(const UnicodeString& text) {
  UnicodeString r;
  r.reserve(text.size() + 2);
  size_t i = 0, n = text.size();
  while (i < n) {
    size_t e = i;
    while (e < n && text[e] != u'\r' && text[e] != u'\n') ++e;
    r.append(text, i, e - i);
    r += u"\r\n";
    if (e < n && text[e] == u'\r') ++e;
    if (e < n && text[e] == u'\n') ++e;
    i = e;
  }
  return r;
}

bool IsValidUtf8(const std::string& s) {
  size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    size_t extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : 99;
    if (extra == 99 || i + extra >= s.size() + (extra == 0 ? 1 : 0)) return false;
    for (size_t k = 1; k <= extra; ++k)
      if ((static_cast<unsigned char>(s[i + k]) >> 6) != 2) return false;
    i += 1 + extra;
  }
  return true;
}

// A text file as the platform reads one: a byte-order mark decides; otherwise UTF-8 when the
// bytes are valid UTF-8, else the ANSI code page.
UnicodeString DecodeTextFile(const std::string& bytes) {
  if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) return Utf8ToUnicode(bytes.substr(3));
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF && static_cast<unsigned char>(bytes[1]) == 0xFE) {
    UnicodeString r;
    for (size_t i = 2; i + 1 < bytes.size(); i += 2)
      r += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8));
    return r;
  }
  if (IsValidUtf8(bytes)) return Utf8ToUnicode(bytes);
  return AnsiToUnicode(bytes);
}

}  // namespace

TfsILParser::TfsILParser(TfsScript* AProgram)
    : FILScript(std::make_unique<TfsXMLDocument>()),
      FParser(std::make_unique<TfsParser>()),
      FProgram(AProgram),
      FHost(this) {}

TfsILParser::TfsILParser(TfsILParser& host) : TfsILParser(host.FProgram) {
  FHost = host.FHost;
  FShortcuts = host.FShortcuts;
}

TfsILParser::~TfsILParser() = default;

// A grammar document with everything the walk needs decoded once: the tokenizer settings and
// one node per grammar element. Immutable once built, shared by all parsers that use it.
struct TfsILParser::CompiledGrammar {
  UnicodeString text;
  TfsXMLDocument doc;
  std::deque<GNode> nodes;
  const GNode* programRule = nullptr;
  TfsParser settings;
  bool needDeclareVars = true;
  // Message recorded when text is left over after the program (setting `trailingerr`, naming an
  // `errors` entry); empty where the language ends at a mark and ignores what follows.
  UnicodeString trailingErrText;
  // The words the grammar names (keywords and keyword terms), as the tokenizer compares them:
  // ASCII letters lower-cased unless the language is case sensitive. A word outside the table
  // is no keyword. Without wordsKnown (non-ASCII keywords, too many words) every word may
  // start anything.
  std::deque<UnicodeString> wordText;
  std::unordered_map<UnicodeStringView, int> wordIds;
  std::vector<bool> wordIsKeyword;
  bool wordsKnown = true;

  explicit CompiledGrammar(const UnicodeString& grammarText);
  void CompileRules();
  // The word as the table keys it (into buf); empty when it cannot be in the table.
  UnicodeStringView WordKey(UnicodeStringView word, char16_t* buf, size_t bufSize) const;
  int AddWord(UnicodeStringView word);
  void Analyse(GNode& g);
};

TfsILParser::CompiledGrammar::CompiledGrammar(const UnicodeString& grammarText) : text(grammarText) {
  TMemoryStream stream(UnicodeToUtf8(grammarText));
  doc.LoadFromStream(stream);
  TfsXMLItem* root = doc.Root();
  // Looked up (and so created when missing) once here, so that nothing changes the shared
  // document later.
  TfsXMLItem* parser = root->FindItem(u"parser");
  TfsXMLItem* keywords = parser->FindItem(u"keywords");
  TfsXMLItem* errors = parser->FindItem(u"errors");
  root->FindItem(u"types");

  for (int i = 0; i < keywords->Count(); ++i) settings.AddKeyword(keywords->Items(i)->Name());
  UnicodeString trailingErr;
  for (int i = 0; i < parser->Count(); ++i) {
    TfsXMLItem* item = parser->Items(i);
    UnicodeString name = LowerCase(item->Name());
    UnicodeString value = item->GetProp(u"text");
    if (name == u"identchars") settings.ConstructCharset(value);
    else if (name == u"commentline1") settings.SetCommentLine1(value);
    else if (name == u"commentline2") settings.SetCommentLine2(value);
    else if (name == u"commentblock1") settings.SetCommentBlock1(value);
    else if (name == u"commentblock2") settings.SetCommentBlock2(value);
    else if (name == u"stringquotes") settings.SetStringQuotes(value);
    else if (name == u"hexsequence") settings.SetHexSequence(value);
    else if (name == u"specstrchar") { if (value == u"1") settings.SetSpecStrChar(true); }
    else if (name == u"declarevars") { if (value == u"0") needDeclareVars = false; }
    else if (name == u"skipeol") { if (value == u"0") settings.SetSkipEOL(false); }
    else if (name == u"skipchar") settings.SetSkiPChar(value);
    else if (name == u"casesensitive") { if (value == u"1") settings.SetCaseSensitive(true); }
    else if (name == u"trailingerr") trailingErr = value;
  }
  if (const int at = trailingErr.empty() ? -1 : errors->Find(trailingErr); at >= 0)
    trailingErrText = errors->Items(at)->GetProp(u"text");
  CompileRules();
}

namespace {

std::mutex gGrammarCacheLock;
// Lower-cased language name -> the grammar compiled from its current text.
std::vector<std::pair<UnicodeString, std::shared_ptr<const TfsILParser::CompiledGrammar>>>& GrammarCache() {
  static std::vector<std::pair<UnicodeString, std::shared_ptr<const TfsILParser::CompiledGrammar>>> cache;
  return cache;
}

}  // namespace

void TfsILParser::SelectLanguage(const UnicodeString& LangName) {
  FParser->Clear();
  FNeedDeclareVars = true;
  FLangName = LangName;
  UnicodeString grammar = fsLanguageGrammar(LangName);

  UnicodeString key = LowerCase(LangName);
  std::shared_ptr<const CompiledGrammar> compiled;
  {
    std::lock_guard<std::mutex> lock(gGrammarCacheLock);
    for (auto& [name, entry] : GrammarCache())
      if (name == key && entry->text == grammar) compiled = entry;
  }
  if (!compiled) {
    compiled = std::make_shared<const CompiledGrammar>(grammar);
    std::lock_guard<std::mutex> lock(gGrammarCacheLock);
    auto& cache = GrammarCache();
    auto it = std::find_if(cache.begin(), cache.end(), [&](const auto& e) { return e.first == key; });
    if (it != cache.end()) it->second = compiled;
    else cache.emplace_back(key, compiled);
  }

  FCompiled = compiled;
  FGrammar = const_cast<TfsXMLDocument*>(&compiled->doc);
  FRoot = FGrammar->Root();
  FProgramRule = compiled->programRule;
  FParser->AssignSettings(compiled->settings);
  FNeedDeclareVars = compiled->needDeclareVars;

  if (ExtendedCharset()) {
    TfsIdentifierCharset set = FParser->IdentifierCharset();
    for (int c = 128; c <= 255; ++c) set.set(c);
    FParser->SetIdentifierCharset(set);
  }
}

void TfsILParser::CompiledGrammar::CompileRules() {
  TfsXMLItem* root = doc.Root();
  TfsXMLItem* errors = root->FindItem(u"parser")->FindItem(u"errors");

  auto isRuleName = [](const UnicodeString& lower) { return lower != u"parser" && lower != u"types"; };

  // Rule definitions first, so that references can point at them.
  std::vector<std::pair<UnicodeString, GNode*>> rules;
  for (int i = 0; i < root->Count(); ++i) {
    UnicodeString lower = LowerCase(root->Items(i)->Name());
    if (!isRuleName(lower)) continue;
    nodes.emplace_back();
    nodes.back().kind = TermKind::Rule;
    rules.emplace_back(lower, &nodes.back());
  }
  auto findRule = [&](const UnicodeString& lower) -> const GNode* {
    for (const auto& [name, node] : rules)
      if (name == lower) return node;
    return nullptr;
  };

  auto fill = [&](auto& self, GNode& g, const TfsXMLItem* item) -> void {
    UnicodeString name = LowerCase(item->Name());
    if (g.kind != TermKind::Rule) {
      if (name == u"char") g.kind = TermKind::Char;
      else if (name == u"keyword") g.kind = TermKind::Keyword;
      else if (name == u"ident") g.kind = TermKind::Ident;
      else if (name == u"number") g.kind = TermKind::Number;
      else if (name == u"string") g.kind = TermKind::String;
      else if (name == u"frstring") g.kind = TermKind::FRString;
      else if (name == u"eol") g.kind = TermKind::EOL;
      else if (name == u"sequence") g.kind = TermKind::Sequence;
      else if (name == u"switch") g.kind = TermKind::Switch;
      else if (name == u"optionalswitch") g.kind = TermKind::OptSwitch;
      else if (name == u"loop") g.kind = TermKind::Loop;
      else if (name == u"optionalloop") g.kind = TermKind::OptLoop;
      else if (name == u"optional") g.kind = TermKind::Optional;
      else {
        g.kind = TermKind::RuleRef;
        g.rule = isRuleName(name) ? findRule(name) : nullptr;
      }
    }
    g.text = LowerCase(item->GetProp(u"text"));
    UnicodeString err = item->GetProp(u"err");
    if (!err.empty()) {
      g.hasErr = true;
      int at = errors->Find(err);
      if (at >= 0) g.errText = errors->Items(at)->GetProp(u"text");
    }
    g.term1 = item->GetProp(u"term") == u"1";
    g.lone = item->GetProp(u"lone") == u"1";
    UnicodeString skip = item->GetProp(u"skip");
    g.skip0 = skip == u"0";
    g.skip1 = skip == u"1";
    g.node = LowerCase(item->GetProp(u"node"));
    g.nodeIsUses = g.node == u"uses";
    g.nodeIsExpr = g.node == u"expr";
    g.hasAdd = item->PropExists(u"add");
    if (g.hasAdd) g.add = item->GetProp(u"add");
    g.hasAddText = item->PropExists(u"addtext");
    if (g.hasAddText) g.addText = item->GetProp(u"addtext");
    for (int i = 0; i < item->Count(); ++i) {
      nodes.emplace_back();
      GNode& child = nodes.back();
      self(self, child, item->Items(i));
      g.children.push_back(&child);
    }
  };

  size_t r = 0;
  for (int i = 0; i < root->Count(); ++i) {
    UnicodeString lower = LowerCase(root->Items(i)->Name());
    if (!isRuleName(lower)) continue;
    fill(fill, *rules[r].second, root->Items(i));
    ++r;
  }
  programRule = findRule(u"program");

  for (const UnicodeString& k : settings.Keywords()) {
    if (!IsAscii(k)) wordsKnown = false;
    AddWord(k);
  }
  for (GNode& g : nodes)
    if (g.kind == TermKind::Keyword && !g.text.empty()) AddWord(g.text);
  for (GNode& g : nodes) {
    if ((g.kind == TermKind::Keyword || g.kind == TermKind::Ident) && wordsKnown) {
      char16_t buf[64];
      UnicodeStringView key = WordKey(g.text, buf, 64);
      auto it = key.empty() ? wordIds.end() : wordIds.find(key);
      g.wordId = g.text.empty() ? -1 : it == wordIds.end() ? -2 : it->second;
    }
    Analyse(g);
  }
}

UnicodeStringView TfsILParser::CompiledGrammar::WordKey(UnicodeStringView word, char16_t* buf, size_t bufSize) const {
  if (word.size() > bufSize) return {};
  const bool fold = !settings.CaseSensitive();
  for (size_t i = 0; i < word.size(); ++i) {
    char16_t c = word[i];
    if (fold && c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
    buf[i] = c;
  }
  return UnicodeStringView(buf, word.size());
}

int TfsILParser::CompiledGrammar::AddWord(UnicodeStringView word) {
  char16_t buf[64];
  UnicodeStringView key = WordKey(word, buf, 64);
  if (key.empty()) {
    wordsKnown = false;
    return -1;
  }
  auto it = wordIds.find(key);
  if (it != wordIds.end()) return it->second;
  if (wordText.size() >= TokenSet::MaxWords) {
    wordsKnown = false;
    return -1;
  }
  wordText.emplace_back(key);
  const int id = static_cast<int>(wordText.size()) - 1;
  wordIds.emplace(UnicodeStringView(wordText.back()), id);
  wordIsKeyword.push_back(settings.IsKeyWord(wordText.back()));
  return id;
}

// Decides firstAll, first, firstEmpty and firstDepth of g from how Match treats each kind when
// the next token can start none of its parts: then nothing is read, every part tried leaves
// the position where it was, and what a part does depends on its kind alone. Whatever is not
// certain leaves firstAll set (the node is always walked): an error text on the way, a line
// written on a match of nothing, a rule reached again before anything is read.
void TfsILParser::CompiledGrammar::Analyse(GNode& g) {
  if (g.analysed) return;
  g.analysed = 1;
  TokenSet f;
  int depth = 0;
  bool all = false;
  // The parts matched in order at one depth below: false when one would fail.
  auto sequence = [&](const std::vector<const GNode*>& parts) {
    for (const GNode* part : parts) {
      GNode& c = const_cast<GNode&>(*part);
      Analyse(c);
      if (c.firstAll) {
        all = true;
        return false;
      }
      f.Add(c.first);
      depth = std::max(depth, 1 + c.firstDepth);
      if (!c.firstEmpty) return false;
    }
    return true;
  };
  const bool quietError = g.errText.empty();
  bool empty = false;
  switch (g.kind) {
    case TermKind::Char:
      if (g.skip0) all = true;
      else if (g.text.empty()) {
        for (char16_t c = 0; c < 128; ++c)
          if (TfsParser::IsPunctuation(c)) f.chars.set(c);
      } else if (g.text[0] < 128) f.chars.set(g.text[0]);
      else all = true;
      all = all || !quietError;
      break;
    case TermKind::Keyword:
      if (g.text.empty()) f.anyWord = true;
      else {
        char16_t buf[64];
        UnicodeStringView key = WordKey(g.text, buf, 64);
        auto it = key.empty() ? wordIds.end() : wordIds.find(key);
        if (it == wordIds.end()) f.anyWord = true;
        else f.words.set(static_cast<size_t>(it->second));
      }
      all = !quietError;
      break;
    case TermKind::Ident:
      f.anyIdent = true;
      all = !quietError;
      break;
    case TermKind::Number:
      for (int c = '0'; c <= '9'; ++c) f.chars.set(static_cast<size_t>(c));
      if (!settings.HexSequence().empty()) {
        if (settings.HexSequence()[0] < 128) f.chars.set(settings.HexSequence()[0]);
        else all = true;
      }
      all = all || !quietError;
      break;
    case TermKind::String:
      f.chars.set('#');
      if (!settings.StringQuotes().empty()) {
        if (settings.StringQuotes()[0] < 128) f.chars.set(settings.StringQuotes()[0]);
        else all = true;
      }
      all = all || !quietError;
      break;
    case TermKind::EOL:
      f.chars.set('\r');
      f.chars.set('\n');
      all = !quietError;
      break;
    case TermKind::FRString:
      all = true;
      break;
    case TermKind::Rule:
    case TermKind::Sequence:
      if (g.nodeIsUses) {
        all = true;
        break;
      }
      empty = sequence(g.children);
      // A failed rule without a node keeps what its `add` wrote; a match of nothing writes.
      if (!empty) all = all || !quietError || (g.kind == TermKind::Rule && g.node.empty() && g.hasAdd);
      else all = all || !g.node.empty() || g.hasAdd;
      break;
    case TermKind::Switch:
    case TermKind::OptSwitch:
      for (const GNode* part : g.children) {
        GNode& c = const_cast<GNode&>(*part);
        Analyse(c);
        if (c.firstAll) {
          all = true;
          break;
        }
        f.Add(c.first);
        depth = std::max(depth, 1 + c.firstDepth);
        if (c.firstEmpty) {
          empty = true;
          break;
        }
      }
      if (!empty && g.kind == TermKind::Switch) all = all || !quietError;
      else empty = true;
      break;
    case TermKind::Optional:
      sequence(g.children);
      empty = true;
      break;
    case TermKind::Loop:
    case TermKind::OptLoop:
      // A loop whose parts all match nothing is left to the walk.
      if (sequence(g.children)) all = true;
      empty = g.kind == TermKind::OptLoop;
      break;
    case TermKind::RuleRef: {
      if (!g.rule) {
        all = true;
        break;
      }
      GNode& r = const_cast<GNode&>(*g.rule);
      Analyse(r);
      if (r.firstAll) {
        all = true;
        break;
      }
      f.Add(r.first);
      depth = 1 + r.firstDepth;
      if (!r.firstEmpty) all = !quietError;
      else if (!g.node.empty() || g.hasAdd) all = true;
      else {
        empty = sequence(g.children);
        all = all || (!empty && !quietError);
      }
      break;
    }
  }
  if (!wordsKnown && (f.anyIdent || f.words.any())) f.anyWord = true;
  g.firstAll = all;
  g.first = f;
  g.firstEmpty = empty;
  g.firstDepth = depth;
  g.analysed = 2;
}

UnicodeStringView TfsILParser::PositionAfterBlanks(int P0) {
  int save = FParser->Position();
  FParser->SetPosition(P0);
  FParser->SkipSpaces();
  UnicodeStringView pos = FParser->XYPositionView();
  FParser->SetPosition(save);
  return pos;
}

void TfsILParser::RecordSyntaxError(const GNode& g, int P0) {
  if (!g.hasErr || !FRecMsg.empty() || FFatal) return;
  if (g.errText.empty()) return;
  FParser->SetPosition(P0);
  FParser->SkipSpaces();
  FRecPos = FParser->GetXYPosition();
  FRecMsg = g.errText;
  FRecTerm = g.term1;
}

void TfsILParser::Put(UnicodeStringView s) {
  const size_t n = s.size();
  // Names, positions and most texts are ASCII: written straight, byte for unit.
  size_t i = 0;
  {
    const size_t at = FOutText.size();
    FOutText.resize(at + n);
    char* out = FOutText.data() + at;
    while (i < n && s[i] < 0x80) out[i] = static_cast<char>(s[i]), ++i;
    FOutText.resize(at + i);
  }
  for (; i < n; ++i) {
    char32_t cp = s[i];
    if (cp < 0x80) {
      FOutText.push_back(static_cast<char>(cp));
      continue;
    }
    // As UnicodeToUtf8 encodes: a lone surrogate becomes U+FFFD.
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < n && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;
    }
    if (cp < 0x800) {
      FOutText.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    } else if (cp < 0x10000) {
      FOutText.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      FOutText.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    } else {
      FOutText.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      FOutText.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      FOutText.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    }
    FOutText.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

void TfsILParser::PutPosition(int Position, bool AfterBlanks) {
  const int64_t key = int64_t(Position) * 2 + (AfterBlanks ? 1 : 0);
  for (const TPositionText& e : FPositions)
    if (e.Key == key) {
      FOutText += e.Text;
      return;
    }
  TPositionText& e = FPositions[FNextPosition++ % std::size(FPositions)];
  const UnicodeStringView xy = AfterBlanks ? PositionAfterBlanks(Position) : FParser->XYPositionView();
  e.Key = key;
  e.Text.assign(xy.begin(), xy.end());  // digits and ':'
  FOutText += e.Text;
}

void TfsILParser::EndLine(size_t Start) {
  // Slices are 32-bit: intermediate code beyond 4 GB is more than any machine here can hold.
  if (FOutText.size() > UINT32_MAX || FOutLines.size() >= UINT32_MAX) throw std::bad_alloc();
  FOutLines.push_back({static_cast<uint32_t>(Start), static_cast<uint32_t>(FOutText.size() - Start)});
}

void TfsILParser::SetLine(size_t i, size_t Start) {
  if (FOutText.size() > UINT32_MAX) throw std::bad_alloc();
  FOutLines[i] = {static_cast<uint32_t>(Start), static_cast<uint32_t>(FOutText.size() - Start)};
}

void TfsILParser::CutLines(size_t L, size_t T) {
  if (L < FOutLines.size()) FOutLines.resize(L);
  if (T < FOutText.size()) FOutText.resize(T);
}

UnicodeString TfsILParser::LineText(size_t i) const {
  return Utf8ToUnicode(std::string_view(FOutText).substr(FOutLines[i].At, FOutLines[i].Len));
}

void TfsILParser::MatchFRString(UnicodeString& s) {
  s = FParser->GetFRString();
  const UnicodeString pos = FParser->GetXYPosition();
  size_t t = FOutText.size();
  Put("<dsgn pos=\""), Put(pos), Put("\">"), EndLine(t);
  t = FOutText.size();
  Put("<node text=\"Get\" pos=\""), Put(pos), Put("\"/>"), EndLine(t);
  t = FOutText.size();
  Put("<expr pos=\""), Put(pos), Put("\">"), EndLine(t);
  t = FOutText.size();
  Put("<string text=\"'"), Put(fsEscapeXMLChars(s)), Put("'\" pos=\""), Put(pos), Put("\"/>"), EndLine(t);
  t = FOutText.size();
  Put("</expr>"), EndLine(t);
  t = FOutText.size();
  Put("</dsgn>"), EndLine(t);
}

const TfsILParser::TLookahead& TfsILParser::Look() {
  const int pos = FParser->Position();
  if (FLook.Pos != pos) {
    FLook = TLookahead();
    FLook.Pos = pos;
    UnicodeStringView word = FParser->PeekToken(FLook.First, FLook.Start);
    FLook.Text = word;
    if (!word.empty()) {
      FLook.Word = true;
      char16_t buf[64];
      UnicodeStringView key = FCompiled->wordsKnown && IsAscii(word) ? FCompiled->WordKey(word, buf, 64) : UnicodeStringView();
      if (key.empty()) {
        FLook.Wild = true;
      } else {
        auto it = FCompiled->wordIds.find(key);
        if (it != FCompiled->wordIds.end()) {
          FLook.Id = it->second;
          FLook.Keyword = FCompiled->wordIsKeyword[static_cast<size_t>(it->second)];
        }
      }
    }
  }
  return FLook;
}

inline bool TfsILParser::Try(const GNode& g, int depth) {
  // Nothing is skipped that would have reached the nesting limit.
  if (!g.firstAll && FShortcuts && !FFatal && depth + FDepthBase + g.firstDepth <= MaxNesting && FParser->SkipSpace() && !MayStart(g))
    return g.firstEmpty;
  return Match(g, depth);
}

inline bool TfsILParser::MayStart(const GNode& g) {
  if (FLook.Pos != FParser->Position()) Look();
  const TokenSet& f = g.first;
  if (FLook.First < 128 && f.chars.test(FLook.First)) return true;
  if (!FLook.Word) return false;
  return FLook.Wild || f.anyWord || (f.anyIdent && !FLook.Keyword) ||
         (FLook.Id >= 0 && f.words.test(static_cast<size_t>(FLook.Id)));
}

bool TfsILParser::Match(const GNode& g, int depth) {
  if (FFatal) return false;
  if (depth + FDepthBase > MaxNesting || reinterpret_cast<uintptr_t>(__builtin_frame_address(0)) < FStackLimit) {
    // Deeper text would exhaust the native stack: stop the whole walk with a clear error.
    FFatal = true;
    FRecMsg = SNestingTooDeep;
    FRecPos = FParser->GetXYPosition();
    FRecTerm = false;
    return false;
  }
  const int P0 = FParser->Position();
  const size_t L0 = FOutLines.size();
  const size_t T0 = FOutText.size();
  // A node's start tag goes in front of everything its rule writes. Its line is kept from the
  // start and filled in on success: inserting it afterwards would move the whole tail of the
  // output once per enclosing node, quadratic in the nesting (a long else-if chain).
  const bool slot = !g.node.empty() && !g.nodeIsUses && g.kind != TermKind::Switch &&
                    g.kind != TermKind::OptSwitch && g.kind != TermKind::Loop && g.kind != TermKind::OptLoop &&
                    g.kind != TermKind::Optional;
  if (slot) EndLine(T0);
  bool slotFilled = false;
  bool result = true;
  bool token = false;
  UnicodeString s;

  switch (g.kind) {
    case TermKind::Rule:
    case TermKind::Sequence:
      break;
    case TermKind::Char:
      if (g.skip0) {
      } else if (FShortcuts) {
        FParser->SetPosition(Look().Start);
      } else {
        FParser->SkipSpaces();
      }
      s = FParser->GetChar();
      // a member's dot is no first dot of a range (a..b)
      if (g.lone && !s.empty() && FParser->PeekChar() == s[0]) s.clear();
      token = true;
      break;
    case TermKind::Keyword:
    case TermKind::Ident:
      // The word is known from the look ahead: taken or not without reading it again.
      if (g.wordId >= -1 && FShortcuts && FParser->SkipSpace() && !Look().Wild) {
        token = false;
        result = !FLook.Text.empty() && (g.kind == TermKind::Keyword || !FLook.Keyword) &&
                 (g.wordId < 0 || g.wordId == FLook.Id);
        if (result) {
          FParser->SetPosition(FLook.Start + static_cast<int>(FLook.Text.size()));
          if (g.hasAdd && !g.hasAddText) s = FLook.Text;
        }
      } else {
        s = g.kind == TermKind::Keyword ? FParser->GetWord() : FParser->GetIdent();
        token = true;
      }
      break;
    case TermKind::Number:
      s = FParser->GetNumber();
      token = true;
      break;
    case TermKind::String:
      s = FParser->GetString();
      token = true;
      break;
    case TermKind::FRString:
      MatchFRString(s);
      token = true;
      break;
    case TermKind::EOL:
      result = FParser->GetEOL();
      break;
    case TermKind::Switch:
    case TermKind::OptSwitch:
      for (const GNode* child : g.children)
        if (Try(*child, depth + 1)) return true;
      if (g.kind == TermKind::Switch) {
        RecordSyntaxError(g, P0);
        return false;
      }
      return true;
    case TermKind::Loop:
    case TermKind::OptLoop:
      return MatchLoop(g, P0, depth);
    case TermKind::Optional:
      for (const GNode* child : g.children) {
        if (!Try(*child, depth + 1)) {
          FParser->SetPosition(P0);
          break;
        }
      }
      return !FFatal;
    case TermKind::RuleRef:
      if (!g.rule) throw Exception(SInvalidLanguage);
      result = Try(*g.rule, depth + 1);
      break;
  }

  if (token) {
    result = !s.empty() &&
             (g.text.empty() || (FParser->CaseSensitive() ? s == g.text : SameText(s, g.text)));
  }

  if (!result) {
    RecordSyntaxError(g, P0);
  } else {
    if (g.kind != TermKind::Rule && !g.node.empty()) {
      EmitNodeLines(g, P0, L0, T0, true, depth, slot);
      slotFilled = slot;
    }
    if (g.hasAdd) {
      const size_t t = FOutText.size();
      Put("<"), Put(g.add), Put(" text=\""), Put(fsEscapeXMLChars(g.hasAddText ? g.addText : s));
      Put("\" pos=\""), Put(FParser->XYPositionView()), Put("\"/>"), EndLine(t);
    }
    for (const GNode* child : g.children) {
      if (!Try(*child, depth + 1)) {
        result = false;
        break;
      }
    }
  }

  if (!result) {
    FParser->SetPosition(P0);
    // A failed sequence takes back what it wrote: otherwise an alternative tried after it
    // (array[3] after the attempt at array[1..3]) would find the first attempt's operands
    // still in its element.
    if (g.kind == TermKind::Sequence) CutLines(L0, T0);
    else if (slot && !slotFilled && g.kind != TermKind::Rule && L0 < FOutLines.size())
      FOutLines.erase(FOutLines.begin() + static_cast<std::ptrdiff_t>(L0));
  }
  if (g.kind == TermKind::Rule) EmitNodeLines(g, P0, L0, T0, result, depth, slot);
  return result;
}

bool TfsILParser::MatchLoop(const GNode& g, int P0, int depth) {
  int repetitions = 0;
  int pAfter = P0;
  bool firstMatched = false;
  for (;;) {
    ++repetitions;
    const int pBefore = FParser->Position();
    bool ok = true;
    for (const GNode* child : g.children) {
      if (!Try(*child, depth + 1)) {
        ok = false;
        break;
      }
    }
    pAfter = FParser->Position();
    if (!ok) break;
    if (repetitions == 1) firstMatched = true;
    if (!g.text.empty()) {
      FParser->SkipSpaces();
      if (FParser->GetChar() != g.text) {
        FParser->SetPosition(pAfter);
        break;
      }
    }
    if (FParser->Position() == pBefore) break;
  }
  if (FFatal) return false;

  bool result = firstMatched;
  if (repetitions > 1) {
    // A failed repetition after the first only ends the loop.
    if (g.skip1 || FRecTerm) {
      FRecMsg.clear();
      FRecPos.clear();
      FRecTerm = false;
    }
    FParser->SetPosition(pAfter);
    result = true;
  }
  if (g.kind == TermKind::OptLoop) {
    if (!firstMatched) FParser->SetPosition(P0);
    return true;
  }
  return result;
}

void TfsILParser::EmitNodeLines(const GNode& g, int P0, size_t L0, size_t T0, bool success, int depth, bool Slot) {
  if (g.node.empty()) return;
  if (g.nodeIsUses) {
    // Once a syntax error is recorded the compilation has failed: the clause's units are not
    // read (a missing file would otherwise hide the syntax error behind a file error).
    if (FRecMsg.empty() && !FFatal) EmitUses(L0, depth);
    else CutLines(L0, T0);
    return;
  }
  if (!success) {
    CutLines(L0, T0);
    return;
  }
  size_t t = FOutText.size();
  Put("<"), Put(g.node), Put(" pos=\""), PutPosition(P0, true), Put("\"");
  if (g.nodeIsExpr) Put(" pos1=\""), PutPosition(FParser->Position(), false), Put("\"");
  Put(">");
  if (Slot) {
    SetLine(L0, t);
  } else {
    EndLine(t);
    // The start tag goes in front of the lines written since L0.
    std::rotate(FOutLines.begin() + static_cast<std::ptrdiff_t>(L0), FOutLines.end() - 1, FOutLines.end());
  }
  t = FOutText.size();
  Put("</"), Put(g.node), Put(">"), EndLine(t);
}

void TfsILParser::EmitUses(size_t L0, int depth) {
  // The lines since L0 are the clause's file elements; each becomes the inlined unit, the
  // last first, every block inserted after the ones before it.
  if (FOutLines.size() <= L0) return;
  size_t count = FOutLines.size() - L0;
  for (size_t k = count; k-- > 0;) {
    UnicodeString text;
    if (LeafText(LineText(L0 + k), text) && text.size() >= 2) {
      UnicodeString name = text.substr(1, text.size() - 2);
      IncludeUnit(name, L0, depth);
    }
    FOutLines.erase(FOutLines.begin() + static_cast<std::ptrdiff_t>(L0 + k));
  }
}

UnicodeString TfsILParser::ReadUnitText(const UnicodeString& name) {
  UnicodeString text;
  if (OnGetUnit()) {
    OnGetUnit()(name, text);
    return text;
  }
  const std::vector<UnicodeString>& path = IncludePath();
  UnicodeString fileName = name;
  bool found = false;
  for (const UnicodeString& entry : path) {
    UnicodeString dir = entry;
    if (!dir.empty() && dir.back() != u'/') dir += u'/';
    if (FileExists(dir + name)) {
      fileName = dir + name;
      found = true;
      break;
    }
  }
  if (!found && !path.empty()) {
    UnicodeString dir = path.back();
    if (!dir.empty() && dir.back() != u'/') dir += u'/';
    fileName = dir + name;
  }
  return DecodeTextFile(ReadFileBytes(fileName));
}

void TfsILParser::IncludeUnit(const UnicodeString& name, size_t& L0, int depth) {
  for (const UnicodeString& used : FUsesList)
    if (SameText(used, name)) return;
  FUsesList.push_back(name);

  UnicodeString text = NormalizeLines(ReadUnitText(name));
  std::string code;
  if (!text.empty()) {
    TfsILParser unit(*this);
    unit.FUnitName = name;
    // The unit is walked on top of this walk's stack.
    unit.FDepthBase = FDepthBase + depth + 1;
    unit.SelectLanguage(FLangName);
    unit.FUsesList = FUsesList;
    if (unit.MakeILScript(text)) {
      FUsesList = unit.FUsesList;
      code = fsXMLItemToText(unit.ILScript()->Root());
    } else {
      FRecMsg = ErrorMsg();
      FRecPos = ErrorPos();
      FRecTerm = false;
      if (ErrorUnit().empty()) SetErrorUnit(name);
    }
  }
  const size_t before = FOutLines.size();
  size_t t = FOutText.size();
  Put("<uses unit=\""), Put(name), Put("\">"), EndLine(t);
  t = FOutText.size();
  FOutText += code;
  EndLine(t);
  t = FOutText.size();
  Put("</uses>"), EndLine(t);
  std::rotate(FOutLines.begin() + static_cast<std::ptrdiff_t>(L0), FOutLines.begin() + static_cast<std::ptrdiff_t>(before),
              FOutLines.end());
  L0 += 3;
}

bool TfsILParser::Walk(const UnicodeString& Text) {
  FOutText.clear();
  FOutLines.clear();
  FRecMsg.clear();
  FRecPos.clear();
  FRecTerm = false;
  FFatal = false;
  FLook = TLookahead();
  // Cached position texts belong to the text walked before (a unit's parser starts as a copy).
  for (TPositionText& e : FPositions) e.Key = -1;
  FParser->SetText(Text);

  // A first line "#language Name" switches the language for the rest of the text.
  int start = 1;
  if (FParser->GetChar() == u"#" && SameText(FParser->GetIdent(), u"language")) {
    size_t from = static_cast<size_t>(FParser->Position() - 1);
    size_t cr = Text.find(u'\r', from);
    size_t end = cr == UnicodeString::npos ? Text.size() : cr;
    SelectLanguage(Trim(UnicodeStringView(Text).substr(from, end - from)));
    start = static_cast<int>(end) + 1 + 2;
  }
  FParser->SetPosition(start);
  FWalkStart = start;
  FLook = TLookahead();

  if (!FProgramRule) throw Exception(SInvalidLanguage);
  // StackLeft() < StackReserve() as one comparison of frame addresses, for every step.
  const size_t left = StackLeft(), reserve = StackReserve();
  const uintptr_t here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
  if (left == SIZE_MAX) FStackLimit = 0;
  else if (left > reserve) FStackLimit = here - (left - reserve);
  else FStackLimit = UINTPTR_MAX;
  const bool matched = Match(*FProgramRule, 0);
  if (FRecMsg.empty() && !FFatal) RecordTrailingText(matched);
  return matched && FRecMsg.empty();
}

void TfsILParser::RecordTrailingText(bool matched) {
  const UnicodeString& message = FCompiled->trailingErrText;
  if (message.empty()) return;
  // A start rule that failed without a message read nothing that counts: what is left starts
  // at the beginning.
  if (!matched) FParser->SetPosition(FWalkStart);
  while (FParser->GetEOL()) {
  }
  FParser->SkipSpaces();
  if (FParser->Position() > FParser->Size()) return;
  FRecPos = FParser->GetXYPosition();
  FRecMsg = message;
}

bool TfsILParser::MakeILLines(const UnicodeString& Text, TfsXMLLines& Lines) {
  // Room for the usual amount of code up front (about fifteen bytes and two thirds of a line per
  // source character, more where statements are terse): growing by doubling would copy it, and
  // hold old and new at once at the peak. Only what gets written is touched, so the room to spare
  // costs address space, not memory.
  const size_t expect = std::min<size_t>(Text.size(), size_t(1) << 25);
  FOutText.reserve(expect * 32);
  FOutLines.reserve(expect);
  const bool result = Walk(Text);
  Lines.Text.clear();
  Lines.Lines.clear();
  Lines.Routines.clear();
  Lines.RoutinesFound = false;
  if (result) {
    Lines.Text = std::move(FOutText);
    Lines.Lines = std::move(FOutLines);
    FOutText.clear();
    FOutLines.clear();
    // The routine elements the builder declares before it builds any code: at the top, or
    // within blocks only.
    TfsXMLLineReader(Lines).Validate({"procedure", "function"}, "compoundstmt", &Lines.Routines);
    Lines.RoutinesFound = true;
  }
  SetErrorPos(FRecPos);
  SetErrorMsg(FRecMsg);
  return result;
}

bool TfsILParser::MakeILScript(const UnicodeString& Text) {
  TfsXMLLines lines;
  const bool result = MakeILLines(Text, lines);
  if (result) {
    TfsXMLItem* root = FILScript->Root();
    root->Clear();
    root->SetName(u"program");
    root->SetText(UnicodeString());
    TfsXMLLineReader reader(lines);
    TfsXMLLineReader::TTag tag;
    while (reader.Peek(tag) && tag.Kind != TfsXMLLineReader::tkClose) root->AddItem(reader.ReadElement());
    root->Add()->Assign(FRoot->FindItem(u"types"));
  }
  return result;
}

}  // namespace vemora
