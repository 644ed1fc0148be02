#pragma once
// TfsILParser, front half: selects a language, walks the language's grammar over the source
// text with the tokenizer and writes the program as intermediate code, an XML document with
// one element per construct and the source position of each. Units named in the script are
// compiled the same way and inlined. Syntax errors are recorded, not thrown: a message from
// the grammar and a position (ErrorMsg / ErrorPos / ErrorUnit).
//
// Typical use by the script facade:
//   TfsILParser parser(script);
//   parser.SetExtendedCharset(...); parser.IncludePath() = ...; parser.SetOnGetUnit(...);
//   parser.SelectLanguage(syntaxType);               // raises for an unknown language
//   if (parser.MakeILScript(text)) { ... build from parser.ILScript() ... }
//   errorMsg = parser.ErrorMsg(); errorPos = parser.ErrorPos(); errorUnit = parser.ErrorUnit();
//
// The program builder (the back half) reads ILScript(), Grammar() (for its type aliases),
// Parser() (still holding the source of the last MakeILScript), NeedDeclareVars(), UnitName()
// and Program().

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/rtl/UnicodeString.h"
#include "script/fs_iparser.h"
#include "script/fs_xml.h"

namespace vemora {

class TfsScript;

class TfsILParser {
 public:
  // Supplies the source of a unit named in a uses clause (the script's OnGetUnit).
  using TfsUnitTextEvent = std::function<void(const UnicodeString& unitName, UnicodeString& unitText)>;

  // The source may nest at most this many grammar steps deep: about 4,000 levels of brackets,
  // 3,300 of else-if branches or 2,000 of blocks. Deeper text records the error SNestingTooDeep;
  // so does text that would leave less than the stack guard's reserve (TfsScript::Compile gives
  // long texts a stack with room for the whole limit).
  static constexpr int MaxNesting = 40000;

  explicit TfsILParser(TfsScript* AProgram = nullptr);
  virtual ~TfsILParser();
  TfsILParser(const TfsILParser&) = delete;
  TfsILParser& operator=(const TfsILParser&) = delete;

  // Prepares the tokenizer and loads the grammar of the language. Raises Exception with
  // "Language '%s' not found" (SLangNotFound) for a name that is not registered.
  void SelectLanguage(const UnicodeString& LangName);
  // Compiles the source into ILScript(); true when the program rule matched and no syntax
  // error is recorded. Sets ErrorMsg and ErrorPos whenever it returns (both empty when nothing
  // was recorded). Raises (ending the compilation) for a grammar that refers to a missing rule
  // (SInvalidLanguage), an oversized character code (EConvertError) and a unit file that cannot
  // be read (EFOpenError).
  bool MakeILScript(const UnicodeString& Text);
  // MakeILScript, but the intermediate code is handed over as lines (checked as the tree would
  // be read) instead of becoming ILScript(): for a builder that reads it element by element.
  bool MakeILLines(const UnicodeString& Text, TfsXMLLines& Lines);

  // The intermediate code.
  TfsXMLDocument* ILScript() const { return FILScript.get(); }
  // The selected language's grammar.
  // Shared by every parser of the same language and grammar text: read it, do not change it.
  TfsXMLDocument* Grammar() const { return FGrammar; }
  TfsParser* Parser() const { return FParser.get(); }
  TfsScript* Program() const { return FProgram; }
  const UnicodeString& LangName() const { return FLangName; }
  // Variables must be declared (false when the grammar says declarevars "0").
  bool NeedDeclareVars() const { return FNeedDeclareVars; }
  // The unit being compiled or built; empty for the main script.
  const UnicodeString& UnitName() const { return FUnitName; }
  void SetUnitName(const UnicodeString& v) { FUnitName = v; }
  // Units already included in this compilation.
  const std::vector<UnicodeString>& UsesList() const { return FUsesList; }

  // What the parser takes from the script: characters 128-255 in identifiers, the folders
  // searched for unit files (one empty entry, the current folder, by default), and the unit
  // text provider. Unit parsers share these with the parser that created them.
  bool ExtendedCharset() const { return FHost->FExtendedCharset; }
  void SetExtendedCharset(bool v) { FHost->FExtendedCharset = v; }
  std::vector<UnicodeString>& IncludePath() { return FHost->FIncludePath; }
  const TfsUnitTextEvent& OnGetUnit() const { return FHost->FOnGetUnit; }
  void SetOnGetUnit(TfsUnitTextEvent v) { FHost->FOnGetUnit = std::move(v); }

  // The last error, as the script reports it: message, position ("line:column") and the unit
  // it occurred in (empty for the main text). Shared with unit parsers; the builder may set them.
  const UnicodeString& ErrorMsg() const { return FHost->FScriptErrorMsg; }
  const UnicodeString& ErrorPos() const { return FHost->FScriptErrorPos; }
  const UnicodeString& ErrorUnit() const { return FHost->FScriptErrorUnit; }
  void SetErrorMsg(const UnicodeString& v) { FHost->FScriptErrorMsg = v; }
  void SetErrorPos(const UnicodeString& v) { FHost->FScriptErrorPos = v; }
  void SetErrorUnit(const UnicodeString& v) { FHost->FScriptErrorUnit = v; }

  // A grammar decoded for walking (opaque; shared between parsers of one language).
  struct GNode;
  struct TokenSet;
  struct CompiledGrammar;

  // Message recorded when the source nests deeper than MaxNesting.
  static const char16_t* const SNestingTooDeep;

 protected:

  // A parser for a unit, sharing the script-side state of host.
  explicit TfsILParser(TfsILParser& host);

  // The walk's shortcuts (alternatives the next token cannot start are not walked, tokens are
  // taken from the look ahead) change nothing but the time: off, every step is taken the long
  // way, which tests compare against.
  bool FShortcuts = true;

  bool Match(const GNode& g, int depth);
  // Match, but a node the next token cannot start is answered without walking it.
  bool Try(const GNode& g, int depth);
  bool MatchLoop(const GNode& g, int P0, int depth);
  void MatchFRString(UnicodeString& s);
  void RecordSyntaxError(const GNode& g, int P0);
  // With Slot, line L0 was kept empty for the start tag (see Match).
  void EmitNodeLines(const GNode& g, int P0, size_t L0, size_t T0, bool success, int depth, bool Slot);
  void EmitUses(size_t L0, int depth);
  void IncludeUnit(const UnicodeString& name, size_t& L0, int depth);
  UnicodeString ReadUnitText(const UnicodeString& name);
  // Valid until the next position is taken.
  UnicodeStringView PositionAfterBlanks(int P0);

  // Fields in the order the engine keeps them.
  TfsXMLDocument* FGrammar = nullptr;
  std::unique_ptr<TfsXMLDocument> FILScript;
  UnicodeString FLangName;
  bool FNeedDeclareVars = true;
  std::unique_ptr<TfsParser> FParser;
  TfsScript* FProgram;
  TfsXMLItem* FRoot = nullptr;  // root element of the grammar
  UnicodeString FUnitName;
  std::vector<UnicodeString> FUsesList;

 private:
  TfsILParser* FHost;  // the main parser (this one for the main script)
  // Script-side state, used on the main parser only.
  bool FExtendedCharset = false;
  std::vector<UnicodeString> FIncludePath{UnicodeString()};
  TfsUnitTextEvent FOnGetUnit;
  UnicodeString FScriptErrorMsg, FScriptErrorPos, FScriptErrorUnit;

  // The selected grammar, compiled for walking (cached per language and grammar text).
  std::shared_ptr<const CompiledGrammar> FCompiled;
  const GNode* FProgramRule = nullptr;
  // Walk state of one MakeILScript call. The output lines of intermediate code in order, each
  // a slice of FOutText (UTF-8). Text is only appended (a line filled in later gets new text at
  // the end), so taking lines back or filling a start tag's line moves no text, and a line
  // costs eight bytes besides its text.
  using TOutLine = TfsXMLLines::TLine;
  // The grammar walk of MakeILScript: true when the program rule matched with no error recorded.
  bool Walk(const UnicodeString& Text);
  // Text the program rule left unread, blanks, line ends and comments aside, is a syntax error
  // at its first character: without it a statement the grammar cannot read would end the
  // program silently, dropping everything from there on.
  void RecordTrailingText(bool matched);
  int FWalkStart = 1;
  TfsBulkString FOutText;
  std::vector<TOutLine, TfsBulkAllocator<TOutLine>> FOutLines;
  // Line i (as text), a new line at the end (empty, or of the text appended since Start), a
  // line set to the text appended since Start, and the lines from L on taken back together
  // with the text appended since T.
  UnicodeString LineText(size_t i) const;
  void EndLine(size_t Start);
  void SetLine(size_t i, size_t Start);
  void CutLines(size_t L, size_t T);
  void Put(UnicodeStringView s);
  template <size_t N>
  void Put(const char (&s)[N]) {
    FOutText.append(s, N - 1);
  }
  // Appends the "line:col" of the source position Position, or (AfterBlanks) of the first
  // non-blank from there on. Nested nodes often start at one place and ask for it again: the
  // last few texts are kept (Key: position * 2 + AfterBlanks; reset for each walk).
  void PutPosition(int Position, bool AfterBlanks);
  struct TPositionText {
    int64_t Key = -1;
    std::string Text;
  };
  TPositionText FPositions[4];
  unsigned FNextPosition = 0;
  UnicodeString FRecMsg, FRecPos;
  bool FRecTerm = false;
  bool FFatal = false;   // nesting limit reached: nothing matches any more
  int FDepthBase = 0;    // grammar depth at which this (unit) parser started
  // The next token at position Pos, as the skip in Match tests it (see GNode::first).
  struct TLookahead {
    int Pos = -1;
    int Start = 0;         // where the token starts, after blanks and comments
    UnicodeStringView Text;  // the word, empty when the token is none
    char16_t First = 0;
    bool Word = false;
    bool Wild = false;     // a word that may start anything
    bool Keyword = false;
    int Id = -1;           // in the grammar's word table
  };
  TLookahead FLook;
  const TLookahead& Look();
  // False when the next token can start none of g's parts (g's firstAll unset).
  bool MayStart(const GNode& g);
  // Below this address the stack has less than the guard's reserve left (0: no bound known).
  uintptr_t FStackLimit = 0;
};

}  // namespace vemora
