#include "platform/rtl/Exception.h"
#include "platform/rtl/Streams.h"
#include "script/fs_builder.h"
#include "script/fs_script.h"
#include "script/fs_statements.h"
#include "script/fs_xml.h"

namespace vemora {

bool TfsScript::BuildFromIL(TfsXMLItem* Root, TfsXMLItem* GrammarRoot, bool NeedDeclareVars,
                            const UnicodeString& SourceText) {
  TfsILBuilder Builder(this, GrammarRoot, NeedDeclareVars, SourceText);
  Builder.ParseILScript(Root);
  return FErrorMsg.empty();
}

bool TfsScript::Compile() {
  FErrorMsg = u"The source parser is not available";
  return false;
}

bool TfsScript::GetILCode(TStream&) {
  FErrorMsg = u"The source parser is not available";
  return false;
}

bool TfsScript::SetILCode(TStream& Stream) {
  FErrorMsg.clear();
  TfsXMLDocument Doc;
  Doc.LoadFromStream(Stream);
  bool Ok = BuildFromIL(Doc.Root(), nullptr, true, UnicodeString());
  if (Ok) FErrorPos.clear();
  return Ok;
}

}  // namespace vemora
