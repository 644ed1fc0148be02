// What the template reader hands on: the report it builds, prepared over a small table held in
// memory (the dataset "Table" with the fields N, Name, Price and Note) and exported to PDF.
// Scripts of the template run with the built-in library (fuzz_script_bindings takes the binding
// modules); a run that goes on too long is stopped as a host would stop it, and forms the
// template shows are answered.

#include <chrono>

#include "FuzzSupport.h"
#include "engine/frxEngine.h"
#include "export/pdf/frxExportPDF.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/SysUtils.h"
#include "report/frxDataSet.h"
#include "report/frxReport.h"
#include "script/fs_script.h"

using namespace vemora;

namespace {

const char16_t* const kFields[] = {u"N", u"Name", u"Price", u"Note"};

Variant Cell(int32_t Row, const UnicodeString& Field) {
  if (SameText(Field, u"N")) return Variant(Row + 1);
  if (SameText(Field, u"Name")) return Variant(UnicodeString(u"Лоток ") + IntToStr(Row + 1));
  if (SameText(Field, u"Price")) return Variant(12.5 * (Row + 1));
  if (SameText(Field, u"Note")) return Row == 1 ? Variant::Null() : Variant(UnicodeString(u"<b>x</b> & y"));
  return Variant();
}

}  // namespace

VEMORA_FUZZ_TARGET {
  fuzz::InitReport();
  fuzz::AnswerForUser();
  const fuzz::TInTempDir InTemp;
  static const bool installed = (frxRegisterEngine(), true);
  (void)installed;
  const fuzz::TScriptBudget Budget(std::chrono::milliseconds(300));

  TfrxUserDataSet Table(nullptr);
  Table.SetName(u"Table");
  Table.SetUserName(u"Table");
  for (const char16_t* f : kFields) Table.Fields().Add(f);
  Table.SetRangeEnd(reCount);
  Table.SetRangeEndCount(3);
  Table.OnGetValue = [&Table](const UnicodeString& Field, Variant& Value) { Value = Cell(Table.RecNo(), Field); };

  TMemoryStream Input(fuzz::Bytes(Data, Size));
  TfrxReport Report;
  Report.EngineOptions()->SetNewSilentMode(simReThrow);
  Report.EngineOptions()->SetEnableThreadSafe(true);
  Report.OnBeforePrint = [&Report, &Budget](TfrxComponent*) {
    if (Budget.Over()) Report.SetTerminated(true);
  };
  TMemoryStream Output;
  try {
    Report.LoadFromStream(Input);
    Report.DataSets()->Add(&Table);
    if (TfsScript* Script = Report.FsScript()) Budget.Watch(*Script);
    if (Report.PrepareReport(true)) {
      auto Pdf = frxCreateNoRegister<TfrxPDFExport>();
      fuzz::ExportQuietly(Report, *Pdf, Output);
    }
  } catch (const Exception&) {
  }
  return 0;
}
