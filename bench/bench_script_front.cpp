// Front end of the script engine: how long turning source text into intermediate code takes.
// Report expressions are compiled one by one (each wrapped in a small function), so the cost
// of selecting a language and compiling a tiny text matters as much as raw throughput.

#include <benchmark/benchmark.h>

#include <string>

#include "script/fs_iilparser.h"

namespace {

using vemora::TfsILParser;
using vemora::UnicodeString;

void BM_SelectPascalScript(benchmark::State& state) {
  TfsILParser parser;
  for (auto _ : state) parser.SelectLanguage(u"PascalScript");
}
BENCHMARK(BM_SelectPascalScript);

void BM_CompileExpressionWrapper(benchmark::State& state) {
  const UnicodeString text = u"function fsEvaluateFUNC: Variant; begin Result := [Qty] * 2 + 1 end; begin end.";
  for (auto _ : state) {
    TfsILParser parser;
    parser.SelectLanguage(u"PascalScript");
    benchmark::DoNotOptimize(parser.MakeILScript(text));
  }
}
BENCHMARK(BM_CompileExpressionWrapper);

void BM_CompileLargePascalScript(benchmark::State& state) {
  std::u16string text = u"var i, s: Integer;\r\n";
  for (int p = 0; p < 200; ++p) {
    std::u16string n = vemora::Utf8ToUnicode(std::to_string(p));
    text += u"procedure P" + n + u"(a: Integer; var b: String);\r\nbegin\r\n"
            u"  for i := 1 to a do begin if (i mod 3 = 0) and (b <> '') then s := s + i * 2 "
            u"else s := s - Length(b); end;\r\n  case a of 1: b := 'x'; 2..5: b := 'y'; end;\r\nend;\r\n";
  }
  text += u"begin\r\n  P1(10, s);\r\nend.\r\n";
  TfsILParser parser;
  parser.SelectLanguage(u"PascalScript");
  for (auto _ : state) benchmark::DoNotOptimize(parser.MakeILScript(text));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size() * 2));
}
BENCHMARK(BM_CompileLargePascalScript);

}  // namespace
