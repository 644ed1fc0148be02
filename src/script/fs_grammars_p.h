#pragma once
// The grammar documents of the built-in languages, generated at build time from
// src/script/grammars/*.grammar, in registration order.

namespace vemora::fs_detail {

struct TfsBuiltinGrammar {
  const char* name;
  const char* xml;
};

extern const TfsBuiltinGrammar kBuiltinGrammars[];
extern const int kBuiltinGrammarCount;

}  // namespace vemora::fs_detail
