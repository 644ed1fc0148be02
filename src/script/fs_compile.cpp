#include <memory>
#include <new>

#include "platform/rtl/Exception.h"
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
  Builder.ParseILScript(Root);
  return FErrorMsg.empty();
}

bool TfsScript::Compile() {
  FErrorMsg.clear();
  std::unique_ptr<TfsILParser> P = MakeParser(this);
  const UnicodeString Source = Text();
  try {
    bool Made = P->MakeILScript(Source);
    FErrorMsg = P->ErrorMsg();
    FErrorPos = P->ErrorPos();
    FErrorUnit = P->ErrorUnit();
    if (Made) BuildFromIL(P->ILScript()->Root(), P->Grammar()->Root(), P->NeedDeclareVars(), Source);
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
