#include <pthread.h>

#include <algorithm>
#include <exception>
#include <functional>
#include <memory>
#include <new>

#include "platform/rtl/Exception.h"
#include "platform/rtl/StackGuard.h"
#include "platform/rtl/Streams.h"
#include "script/fs_builder.h"
#include "script/fs_iilparser.h"
#include "script/fs_script.h"
#include "script/fs_statements.h"
#include "script/fs_xml.h"

namespace vemora {

namespace {

// A source parser that takes its settings from the script and reports into it.
std::unique_ptr<TfsILParser> MakeParser(TfsScript* S) {
  auto P = std::make_unique<TfsILParser>(S);
  P->SetExtendedCharset(S->ExtendedCharset());
  P->IncludePath() = S->IncludePath();
  if (S->OnGetUnit()) {
    TfsGetUnitEvent Event = S->OnGetUnit();
    P->SetOnGetUnit([S, Event](const UnicodeString& UnitName, UnicodeString& UnitText) { Event(S, UnitName, UnitText); });
  }
  P->SelectLanguage(S->SyntaxType());
  return P;
}

}  // namespace

bool TfsScript::BuildFromIL(TfsXMLItem* Root, TfsXMLItem* GrammarRoot, bool NeedDeclareVars,
                            const UnicodeString& SourceText) {
  TfsILBuilder Builder(this, GrammarRoot, NeedDeclareVars, SourceText);
  // The intermediate code is the parser's and goes with it: nothing reads it after this.
  Builder.SetConsumeIL(true);
  Builder.ParseILScript(Root);
  return FErrorMsg.empty();
}

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr size_t kStackPerStep = 2048;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr size_t kStackPerStep = 2048;
#else
constexpr size_t kStackPerStep = 512;
#endif
#else
constexpr size_t kStackPerStep = 512;
#endif
// Grammar steps one character of source can open at most (a bracket opens about ten).
constexpr size_t kStepsPerChar = 12;
constexpr size_t kCompileStack = size_t(256) << 20;

// The parser recurses once per grammar step and the builder once per element of the
// intermediate code. Text nested as deeply as the parser accepts needs tens of megabytes of
// stack, more than a worker thread or a sanitizer build's main thread has. When the text is
// long enough to need more than the calling thread has left, Body runs on a thread of its own
// with room for it (only the pages used are ever touched) and the caller waits.
void RunWithCompileStack(size_t SourceLength, const std::function<void()>& Body) {
  const size_t Steps = std::min<size_t>(SourceLength * kStepsPerChar, TfsILParser::MaxNesting);
  if (StackLeft() > Steps * kStackPerStep + StackReserve()) {
    Body();
    return;
  }
  struct TJob {
    const std::function<void()>* Body;
    std::exception_ptr Error;
  } Job{&Body, nullptr};
  pthread_attr_t Attr;
  pthread_attr_init(&Attr);
  pthread_attr_setstacksize(&Attr, kCompileStack);
  pthread_t Thread;
  const int Made = pthread_create(
      &Thread, &Attr,
      [](void* P) -> void* {
        auto* J = static_cast<TJob*>(P);
        try {
          (*J->Body)();
        } catch (...) {
          J->Error = std::current_exception();
        }
        return nullptr;
      },
      &Job);
  pthread_attr_destroy(&Attr);
  if (Made != 0) {
    // No thread to be had: the parser's own stack check still ends deep text cleanly.
    Body();
    return;
  }
  pthread_join(Thread, nullptr);
  if (Job.Error) std::rethrow_exception(Job.Error);
}

}  // namespace

bool TfsScript::Compile() {
  FErrorMsg.clear();
  std::unique_ptr<TfsILParser> P = MakeParser(this);
  // The text compiled is the script's own, taken for the compile and given back after it: a
  // long script's text is not held twice while its program is built.
  UnicodeString Source;
  const bool Lent = !FLinesHeld && !FTextLent;
  if (Lent) {
    Source = std::move(FText);
    FText.clear();
    FTextLent = &Source;
  } else {
    Source = Text();
  }
  struct TGiveBack {
    TfsScript* S;
    UnicodeString* Source;
    ~TGiveBack() {
      if (Source && S->FTextLent == Source) {
        S->FText = std::move(*Source);
        S->FTextLent = nullptr;
      }
    }
  } GiveBack{this, Lent ? &Source : nullptr};
  try {
    RunWithCompileStack(Source.size(), [&] {
    TfsXMLLines Lines;
    bool Made = P->MakeILLines(Source, Lines);
    FErrorMsg = P->ErrorMsg();
    FErrorPos = P->ErrorPos();
    FErrorUnit = P->ErrorUnit();
    if (Made) {
      // The builder reads the source from Source: the parser's own copy can go first.
      P->Parser()->SetText(UnicodeString());
      // Statements are built straight from the lines, which go as they are read: a long
      // program is never held as a tree, nor its code beside what is built of it.
      Lines.Pack();
      TfsILBuilder Builder(this, P->Grammar()->Root(), P->NeedDeclareVars(), Source);
      Builder.ParseILLines(Lines);
    }
    });
  } catch (const std::bad_alloc&) {
    // A declaration sized by the script (a static array) that memory cannot hold.
    FErrorMsg = u"Out of memory";
  }
  bool Ok = FErrorMsg.empty();
  if (Ok) FErrorPos.clear();
  return Ok;
}

bool TfsScript::GetILCode(TStream& Stream) {
  FErrorMsg.clear();
  std::unique_ptr<TfsILParser> P = MakeParser(this);
  bool Made = P->MakeILScript(Text());
  FErrorMsg = P->ErrorMsg();
  FErrorPos = P->ErrorPos();
  FErrorUnit = P->ErrorUnit();
  if (Made) P->ILScript()->SaveToStream(Stream);
  bool Ok = FErrorMsg.empty();
  if (Ok) FErrorPos.clear();
  return Ok;
}

bool TfsScript::SetILCode(TStream& Stream) {
  FErrorMsg.clear();
  std::unique_ptr<TfsILParser> P = MakeParser(this);
  P->ILScript()->LoadFromStream(Stream);
  BuildFromIL(P->ILScript()->Root(), P->Grammar()->Root(), P->NeedDeclareVars(), UnicodeString());
  bool Ok = FErrorMsg.empty();
  if (Ok) FErrorPos.clear();
  return Ok;
}

}  // namespace vemora
