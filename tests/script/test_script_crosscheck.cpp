// Programs written in the subset a script language shares with a real compiler or
// interpreter run on both sides; the lines they print must agree.
//
// Data: tests/data/script/<pascal|jscript|cpp>/NN_name.<ext>. One text serves both sides
// where the languages agree. Where they genuinely differ, NN_name.tool.<ext> is the real
// tool's version and NN_name.<ext> stays ours. Each folder holds a prelude that gives the
// real tool the engine's built-ins (WriteLn printing a line, RaiseException, the Russian
// format settings, ...). Our side prints through a WriteLn registered in the test's script.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/rtl/Exception.h"
#include "platform/rtl/UnicodeString.h"
#include "script/fs_classes.h"
#include "script/fs_script.h"
#include "script/fs_value.h"

using namespace vemora;
namespace fs = std::filesystem;

namespace {

std::string ReadText(const fs::path& P) {
  std::ifstream In(P, std::ios::binary);
  std::stringstream Ss;
  Ss << In.rdbuf();
  return Ss.str();
}

void WriteText(const fs::path& P, const std::string& Text) {
  std::ofstream Out(P, std::ios::binary);
  Out << Text;
}

std::vector<std::string> SplitLines(const std::string& Text) {
  std::vector<std::string> Lines;
  std::string Cur;
  for (char C : Text) {
    if (C == '\n') {
      Lines.push_back(Cur);
      Cur.clear();
    } else if (C != '\r') {
      Cur.push_back(C);
    }
  }
  if (!Cur.empty()) Lines.push_back(Cur);
  return Lines;
}

// Runs a shell command, returns its exit code and everything it printed.
int RunCommand(const std::string& Command, std::string& Output) {
  Output.clear();
  FILE* P = popen((Command + " 2>&1").c_str(), "r");
  if (!P) return -1;
  char Buf[4096];
  size_t N;
  while ((N = fread(Buf, 1, sizeof Buf, P)) > 0) Output.append(Buf, N);
  int Rc = pclose(P);
  return WIFEXITED(Rc) ? WEXITSTATUS(Rc) : -1;
}

bool ToolPresent(const char* Name) {
  std::string Out;
  return RunCommand(std::string("command -v ") + Name, Out) == 0 && !Out.empty();
}

std::string Quote(const fs::path& P) { return "'" + P.string() + "'"; }

// A fresh temporary folder, removed with the object.
class TTempDir {
 public:
  TTempDir() {
    std::string Tmpl = (fs::temp_directory_path() / "vemora-xcheck-XXXXXX").string();
    if (mkdtemp(Tmpl.data())) FPath = Tmpl;
  }
  ~TTempDir() {
    std::error_code Ec;
    if (!FPath.empty()) fs::remove_all(FPath, Ec);
  }
  const fs::path& Path() const { return FPath; }

 private:
  fs::path FPath;
};

struct TProgram {
  std::string Name;   // NN_name
  fs::path Ours;      // the engine's text
  fs::path Theirs;    // the real tool's text (the same file when the languages agree)
};

// Programs of a folder in name order; NN_name.tool.<ext> overrides the real tool's text.
std::vector<TProgram> ProgramsIn(const fs::path& Dir, const std::string& Ext) {
  std::vector<TProgram> List;
  for (const auto& E : fs::directory_iterator(Dir)) {
    const fs::path& P = E.path();
    std::string Stem = P.stem().string();
    if (P.extension() != Ext || Stem.find('.') != std::string::npos) continue;
    if (Stem.size() < 3 || !isdigit(static_cast<unsigned char>(Stem[0]))) continue;
    fs::path Tool = Dir / (Stem + ".tool" + Ext);
    List.push_back({Stem, P, fs::exists(Tool) ? Tool : P});
  }
  std::sort(List.begin(), List.end(), [](const TProgram& A, const TProgram& B) { return A.Name < B.Name; });
  return List;
}

// Runs Source in Language on the engine; what WriteLn prints, or the error that stopped it.
std::string RunOurs(const std::string& Source, const char16_t* Language) {
  std::string Out;
  TfsScript S;
  S.AddRTTI();
  S.AddMethod(u"procedure WriteLn(s: Variant)",
              TfsCallMethodNewEvent([&Out](void*, const TfsClassVariable*, const UnicodeString&, TfsMethodHelper* C) {
                Out += UnicodeToUtf8(fsToStr(C->GetVParam(0))) + "\n";
                return Variant();
              }));
  S.SetSyntaxType(Language);
  S.SetText(Utf8ToUnicode(Source));
  if (!S.Compile())
    return Out + "COMPILE ERROR: " + UnicodeToUtf8(S.ErrorMsg()) + " at " + UnicodeToUtf8(S.ErrorPos()) + "\n";
  try {
    S.Execute();
  } catch (const Exception& E) {
    Out += "UNCAUGHT: " + std::string(E.what()) + "\n";
  }
  return Out;
}

void CompareOutputs(const std::string& Name, const std::string& Theirs, const std::string& Ours) {
  std::vector<std::string> T = SplitLines(Theirs), O = SplitLines(Ours);
  EXPECT_EQ(T.size(), O.size()) << Name << ": line counts differ\n--- real tool:\n" << Theirs << "--- ours:\n" << Ours;
  for (size_t i = 0; i < std::min(T.size(), O.size()); ++i)
    EXPECT_EQ(T[i], O[i]) << Name << ", line " << i + 1;
}

const fs::path DataDir = fs::path(VEMORA_TEST_DATA) / "script";

// The C++ text of a C++Script program: the prelude first, and the main block, the last
// block at the outer level, becomes main().
std::string CppForCompiler(const std::string& Src) {
  size_t LastTop = std::string::npos;
  int Depth = 0;
  for (size_t i = 0; i < Src.size(); ++i) {
    char C = Src[i];
    if (C == '/' && i + 1 < Src.size() && Src[i + 1] == '/') {
      while (i < Src.size() && Src[i] != '\n') ++i;
    } else if (C == '/' && i + 1 < Src.size() && Src[i + 1] == '*') {
      i = Src.find("*/", i + 2);
      if (i == std::string::npos) break;
      ++i;
    } else if (C == '"') {
      for (++i; i < Src.size() && Src[i] != '"'; ++i)
        if (Src[i] == '\\') ++i;
    } else if (C == '{') {
      if (Depth++ == 0) LastTop = i;
    } else if (C == '}') {
      --Depth;
    }
  }
  if (LastTop == std::string::npos) return Src;
  return "#include \"prelude.h\"\n" + Src.substr(0, LastTop) + "int main() " + Src.substr(LastTop);
}

}  // namespace

TEST(ScriptCrossCheck, PascalScriptAgainstFreePascal) {
  if (!ToolPresent("fpc")) GTEST_SKIP() << "fpc (Free Pascal) is not installed";
  const fs::path Dir = DataDir / "pascal";
  auto Programs = ProgramsIn(Dir, ".pas");
  EXPECT_GE(Programs.size(), 10u);
  TTempDir Tmp;
  ASSERT_FALSE(Tmp.Path().empty());
  fs::copy_file(Dir / "scriptprelude.pas", Tmp.Path() / "scriptprelude.pas");
  for (const TProgram& P : Programs) {
    SCOPED_TRACE(P.Name);
    // PascalScript programs have no header; Free Pascal gets one naming the prelude.
    const fs::path Src = Tmp.Path() / ("p" + P.Name + ".pas");
    WriteText(Src, "program p" + P.Name + ";\n{$mode delphi}\nuses SysUtils, ScriptPrelude;\n" + ReadText(P.Theirs));
    std::string Out;
    int Rc = RunCommand("cd " + Quote(Tmp.Path()) + " && fpc -Mdelphi -O1 -v0 " + Quote(Src), Out);
    if (Rc != 0) {
      ADD_FAILURE() << "fpc failed on " << P.Name << ":\n" << Out;
      continue;
    }
    std::string Theirs;
    RunCommand(Quote(Tmp.Path() / ("p" + P.Name)), Theirs);
    CompareOutputs(P.Name, Theirs, RunOurs(ReadText(P.Ours), u"PascalScript"));
  }
}

TEST(ScriptCrossCheck, JScriptAgainstNode) {
  if (!ToolPresent("node")) GTEST_SKIP() << "node is not installed";
  const fs::path Dir = DataDir / "jscript";
  auto Programs = ProgramsIn(Dir, ".js");
  EXPECT_GE(Programs.size(), 10u);
  TTempDir Tmp;
  ASSERT_FALSE(Tmp.Path().empty());
  const std::string Prelude = ReadText(Dir / "prelude.js");
  for (const TProgram& P : Programs) {
    SCOPED_TRACE(P.Name);
    const fs::path Src = Tmp.Path() / (P.Name + ".js");
    WriteText(Src, Prelude + "\n" + ReadText(P.Theirs));
    std::string Theirs;
    int Rc = RunCommand("node " + Quote(Src), Theirs);
    if (Rc != 0) {
      ADD_FAILURE() << "node failed on " << P.Name << ":\n" << Theirs;
      continue;
    }
    CompareOutputs(P.Name, Theirs, RunOurs(ReadText(P.Ours), u"JScript"));
  }
}

TEST(ScriptCrossCheck, CppScriptAgainstGxx) {
  if (!ToolPresent("g++")) GTEST_SKIP() << "g++ is not installed";
  const fs::path Dir = DataDir / "cpp";
  auto Programs = ProgramsIn(Dir, ".cpp");
  EXPECT_GE(Programs.size(), 10u);
  TTempDir Tmp;
  ASSERT_FALSE(Tmp.Path().empty());
  fs::copy_file(Dir / "prelude.h", Tmp.Path() / "prelude.h");
  for (const TProgram& P : Programs) {
    SCOPED_TRACE(P.Name);
    const fs::path Src = Tmp.Path() / (P.Name + ".cpp");
    const fs::path Exe = Tmp.Path() / P.Name;
    WriteText(Src, CppForCompiler(ReadText(P.Theirs)));
    std::string Out;
    int Rc = RunCommand("g++ -std=c++17 -O0 -w -o " + Quote(Exe) + " " + Quote(Src), Out);
    if (Rc != 0) {
      ADD_FAILURE() << "g++ failed on " << P.Name << ":\n" << Out;
      continue;
    }
    std::string Theirs;
    RunCommand(Quote(Exe), Theirs);
    CompareOutputs(P.Name, Theirs, RunOurs(ReadText(P.Ours), u"C++Script"));
  }
}
