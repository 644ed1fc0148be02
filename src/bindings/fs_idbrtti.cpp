// The data-access classes as scripts see them: fields and the field list, field definitions, the
// data source, the dataset with its navigation and search, and query parameters.
//
// The datasets behind reports read their rows from the database and change none: the editing
// members raise instead of pretending to work, and field values are read-only. A field or
// parameter handle lives as long as the dataset's field list or parameter list keeps the object.

#include <any>
#include <vector>

#include "platform/db/DB.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/SysUtils.h"
#include "bindings/fs_bindings.h"
#include "bindings/fs_bindings_p.h"

namespace vemora {

namespace {

using V = Variant;

// The result of handlers that have nothing to report. It is mostly used behind a comma, as in
// "Data(C)->Open(), Done()": the call on the left runs first, its own result is dropped, and the
// handler still returns the Variant its signature asks for.
V Done() { return V(0); }


// Marked as never returning, which lets handlers declared to give a Variant end with this call and
// no return statement. The same error is raised for field values, for loading a blob and for the
// dataset's editing methods, so a script sees one message for them.
[[noreturn]] void ReadOnly() { throw EDatabaseError("Cannot modify a read-only dataset"); }

// These four short forms fetch the instance of the call under its native type, so the tables below
// can stay at one line per member. The pointers are looked up anew for each call and are not
// stored.
TField* Field(TfsCall& C) { return C.Self<TField>(); }
TDataSet* Data(TfsCall& C) { return C.Self<TDataSet>(); }
TParam* Param(TfsCall& C) { return C.Self<TParam>(); }
TFieldDefs* Defs(TfsCall& C) { return C.Self<TFieldDefs>(); }

// The instance arrives as a TField, and the blob members need more than that class offers. The
// checked cast raises a conversion error for a field of another kind. The members that refuse to
// load call this first as well, so a wrong object is reported as such and not as a read-only
// dataset.
TBlobField& Blob(TfsCall& C) {
  auto* B = dynamic_cast<TBlobField*>(Field(C));
  if (!B) throw EConvertError("Invalid class typecast: TBlobField expected");
  return *B;
}

// The setter of the properties that carry a field's value, and of Size. It raises before looking
// at the written value, so even assigning the value a field already has is refused.
V FieldValueWrite(TfsCall&) { ReadOnly(); }

// FindNext and FindPrior: one record on, when there is one.
bool Step(TDataSet& D, bool Forward) {
  // A closed or empty dataset answers false without being moved. Activity is tested first, so a
  // closed dataset is not asked whether it has records.
  if (!D.Active() || D.IsEmpty()) return false;
  if (Forward) {
    // Record numbers count from 1. With 3 records, a step from record 2 moves to 3 and gives true;
    // on record 3 the result is false and Next is not called, so the dataset stays on its last
    // record. Calling Next there first and testing afterwards would run into the end of the data.
    if (D.RecNo() >= D.RecordCount()) return false;
    D.Next();
  } else {
    // The mirror case: on record 1, or where the number is 0, there is nothing before, and Prior
    // is not called.
    if (D.RecNo() <= 1) return false;
    D.Prior();
  }
  return true;
}

// These names also appear as events in DataSetMembers, which is what lets a script refer to them;
// this list gives each one a hook that does nothing. A name added to one place needs its partner
// in the other.
const char16_t* const kEventsThatNeverHappen[] = {
    u"BeforeInsert", u"AfterInsert", u"BeforeEdit",   u"AfterEdit",   u"BeforePost",    u"AfterPost",  u"BeforeCancel",
    u"AfterCancel",  u"BeforeDelete", u"AfterDelete", u"OnCalcFields", u"OnNewRecord"};

// Holds no data of its own: the constructor registers types and rows for one script, and the
// static helpers below it build the longer member tables. The handlers capture nothing, so they
// can serve several datasets at once.
class TfsDBModule : public TfsBindingModule {
 public:
  explicit TfsDBModule(TfsScript* AScript) : TfsBindingModule(AScript) {
    // Runs for each script's module, but the work inside happens a single time. The types and rows
    // that follow are added for each script anew.
    PublishEvents();
    // Names are numbered by their place, and DataType passes the platform's number straight
    // through, so the long list must keep the platform's order. The two option types carry a true
    // flag, which makes them sets: loCaseInsensitive is bit 1, loPartialKey bit 2, and both
    // together give 3, the form in which fsLocate reads its options.
    AddEnums({{u"TFieldType",
               u"ftUnknown, ftString, ftSmallint, ftInteger, ftWord, ftBoolean, ftFloat, ftCurrency, ftBCD, ftDate, "
               u"ftTime, ftDateTime, ftBytes, ftVarBytes, ftAutoInc, ftBlob, ftMemo, ftGraphic, ftFmtMemo, "
               u"ftParadoxOle, ftDBaseOle, ftTypedBinary, ftCursor, ftFixedChar, ftWideString, ftLargeint, ftADT, "
               u"ftArray, ftReference, ftDataSet, ftOraBlob, ftOraClob, ftVariant, ftInterface, ftIDispatch, ftGuid, "
               u"ftTimeStamp, ftFMTBcd"},
              {u"TBlobStreamMode", u"bmRead, bmWrite, bmReadWrite"},
              {u"TLocateOptions", u"loCaseInsensitive, loPartialKey", true},
              {u"TFilterOptions", u"foCaseInsensitive, foNoPartialCompare", true},
              {u"TParamType", u"ptUnknown, ptInput, ptOutput, ptInputOutput, ptResult"}});
    // A variant can carry the 0 that GetBookmark returns, so a script can declare a bookmark
    // variable and pass it around.
    FScript->AddType(u"TBookmark", fvtVariant);

    // For classes that bring a name and an ancestor but no members, maker or deleter. Their
    // members come through the ancestor, so a TSmallintField is used by way of TIntegerField and
    // TNumericField up to TField.
    const auto Leaf = [](const char16_t* Name, const char16_t* Ancestor) { return TfsClassRow{Name, Ancestor}; };
    // Ancestors stand before the classes built on them, as TNumericField does before TBCDField;
    // keep that when adding a row. Where a class can be built without arguments the common maker
    // is used. TFieldDef and TParam need constructor arguments and have small makers of their own,
    // which start them with an empty name.
    std::vector<TfsClassRow> Rows = {
        {u"TField", u"TComponent", nullptr, FieldMembers()},
        {u"TFields", u"TObject", nullptr,
         {fsDefaultProp(u"Fields", u"Integer", u"TField", [](TfsCall& C) {
           return fsFieldResult(C.Self<TFields>()->Fields(C.Int(0)));
         })},
         fsMakeNative<TFields>, fsDeleteNative<TFields>},
        Leaf(u"TStringField", u"TField"),
        Leaf(u"TNumericField", u"TField"),
        Leaf(u"TIntegerField", u"TNumericField"),
        Leaf(u"TSmallintField", u"TIntegerField"),
        Leaf(u"TWordField", u"TIntegerField"),
        Leaf(u"TAutoIncField", u"TIntegerField"),
        Leaf(u"TFloatField", u"TNumericField"),
        Leaf(u"TCurrencyField", u"TFloatField"),
        Leaf(u"TBooleanField", u"TField"),
        Leaf(u"TDateTimeField", u"TField"),
        Leaf(u"TDateField", u"TDateTimeField"),
        Leaf(u"TTimeField", u"TDateTimeField"),
        Leaf(u"TBinaryField", u"TField"),
        Leaf(u"TBytesField", u"TBinaryField"),
        Leaf(u"TVarBytesField", u"TBinaryField"),
        Leaf(u"TBCDField", u"TNumericField"),
        {u"TBlobField", u"TField", nullptr,
         {fsMethod(u"procedure LoadFromFile(const FileName: String)", [](TfsCall& C) -> V { Blob(C), ReadOnly(); }),
          fsMethod(u"procedure LoadFromStream(Stream: TStream)", [](TfsCall& C) -> V { Blob(C), ReadOnly(); }),
          fsMethod(u"procedure SaveToFile(const FileName: String)",
                   [](TfsCall& C) {
                     // The field is checked before the file is opened. In the other order, a call
                     // on the wrong kind of field would already have created the file, or emptied
                     // an existing one, by the time the error came up.
                     TBlobField& B = Blob(C);
                     // fmCreate replaces the content of a file that already exists. The stream is
                     // a local object, so the file is closed at the end of the handler, and also
                     // when saving the blob throws.
                     TFileStream F(C.Str(0), fmCreate);
                     B.SaveToStream(F);
                     return Done();
                   }),
          fsMethod(u"procedure SaveToStream(Stream: TStream)",
                   [](TfsCall& C) { return Blob(C).SaveToStream(C.Ref<TStream>(0)), Done(); })}},
        Leaf(u"TMemoField", u"TBlobField"),
        Leaf(u"TGraphicField", u"TBlobField"),
        {u"TFieldDef", u"TPersistent", nullptr,
         {fsProp(u"Name", u"String", [](TfsCall& C) { return V(C.Self<TFieldDef>()->Name()); }),
          fsProp(u"DataType", u"TFieldType",
                 [](TfsCall& C) { return V(static_cast<int32_t>(C.Self<TFieldDef>()->DataType())); }),
          fsProp(u"Size", u"Integer", [](TfsCall& C) { return V(C.Self<TFieldDef>()->Size()); }),
          fsProp(u"FieldNo", u"Integer", [](TfsCall& C) { return V(C.Self<TFieldDef>()->FieldNo()); })},
         [] { return static_cast<void*>(new TFieldDef(UnicodeString(), ftUnknown, 0, 0)); }, fsDeleteNative<TFieldDef>},
        {u"TFieldDefs", u"TObject", nullptr, FieldDefsMembers(), fsMakeNative<TFieldDefs>, fsDeleteNative<TFieldDefs>},
        {u"TDataSource", u"TComponent", nullptr, {}, fsMakeNative<TDataSource>, fsDeleteNative<TDataSource>},
        {u"TDataSet", u"TComponent", nullptr, DataSetMembers()},
        {u"TParam", u"TPersistent", nullptr, ParamMembers(), [] { return static_cast<void*>(new TParam(u"")); },
         fsDeleteNative<TParam>},
        {u"TParams", u"TPersistent", nullptr,
         {fsMethod(u"function ParamByName(const Value: string): TParam",
                   [](TfsCall& C) { return fsNativeResult(C.Self<TParams>()->ParamByName(C.Str(0)), u"TParam"); }),
          fsMethod(u"function FindParam(const Value: string): TParam",
                   [](TfsCall& C) { return fsNativeResult(C.Self<TParams>()->FindParam(C.Str(0)), u"TParam"); }),
          fsDefaultProp(u"Items", u"Integer", u"TParam",
                        [](TfsCall& C) { return fsNativeResult(C.Self<TParams>()->Items(C.Int(0)), u"TParam"); })},
         fsMakeNative<TParams>, fsDeleteNative<TParams>},
    };
    AddClasses(Rows);
  }

  // The platform events scripts may hook, once for the process.
  static void PublishEvents() {
    // A static local is set up on the first pass and skipped afterwards, and the language makes
    // that first pass safe when two threads arrive together. The lambda returns true merely to
    // give the variable a value. Should a registration throw, the variable stays unset and the
    // next module tries again.
    static const bool Published = [] {
      fsPublishEvent<TDataSet, &TDataSet::BeforeOpen>(u"BeforeOpen", u"TDataSet");
      fsPublishEvent<TDataSet, &TDataSet::AfterOpen>(u"AfterOpen", u"TDataSet");
      fsPublishEvent<TDataSet, &TDataSet::BeforeClose>(u"BeforeClose", u"TDataSet");
      fsPublishEvent<TDataSet, &TDataSet::AfterClose>(u"AfterClose", u"TDataSet");
      fsPublishEvent<TDataSet, &TDataSet::BeforeScroll>(u"BeforeScroll", u"TDataSet");
      fsPublishEvent<TDataSet, &TDataSet::AfterScroll>(u"AfterScroll", u"TDataSet");
      // fields travel under the name of their own class
      for (const char16_t* Name : {u"TField", u"TStringField", u"TNumericField", u"TIntegerField", u"TSmallintField",
                                   u"TFloatField", u"TBooleanField", u"TDateTimeField", u"TDateField", u"TTimeField",
                                   u"TBlobField", u"TMemoField"})
        fsPublishEvent<TField, &TField::OnGetText>(u"OnGetText", Name);
      // This hook stands with the real events because a filter handler does run, in contrast to
      // the names registered in the loop that follows.
      fsPublishEvent<TDataSet, &TDataSet::OnFilterRecord>(u"OnFilterRecord", u"TDataSet");
      // The datasets behind reports never insert, edit, post, cancel, delete or calculate: a
      // handler of these events is accepted and never runs.
      for (const char16_t* Name : kEventsThatNeverHappen)
        fsRegisterEventProperty(u"TDataSet", Name, [](void*, const std::any&) {});
      return true;
    }();
    (void)Published;
  }

 private:
  static std::vector<TfsMember> FieldMembers() {
    // One getter serves AsVariant, Value and OldValue, so the three cannot drift apart. It returns
    // the field's value with the type it has, while the typed properties convert it.
    const auto Value = [](TfsCall& C) { return Field(C)->Value(); };
    // The properties with FieldValueWrite raise when assigned. DisplayLabel, DisplayWidth and
    // Visible have real setters, because they change how a field is presented and not what is in
    // the row. AsCurrency and AsDateTime read a plain number and mark the variant as currency or
    // date, so that the script treats it accordingly. DisplayName reads the same label as
    // DisplayLabel.
    return {
        fsProp(u"AsBoolean", u"Boolean", [](TfsCall& C) { return V(Field(C)->AsBoolean()); }, FieldValueWrite),
        fsProp(u"AsCurrency", u"Currency", [](TfsCall& C) { return V::FromCurrency(Field(C)->AsFloat()); },
               FieldValueWrite),
        fsProp(u"AsDateTime", u"TDateTime", [](TfsCall& C) { return V::FromDate(Field(C)->AsDateTime()); },
               FieldValueWrite),
        fsProp(u"AsFloat", u"Double", [](TfsCall& C) { return V(Field(C)->AsFloat()); }, FieldValueWrite),
        fsProp(u"AsInteger", u"Integer", [](TfsCall& C) { return V(Field(C)->AsInteger()); }, FieldValueWrite),
        fsProp(u"AsString", u"String", [](TfsCall& C) { return V(Field(C)->AsString()); }, FieldValueWrite),
        fsProp(u"AsVariant", u"Variant", Value, FieldValueWrite),
        fsProp(u"Size", u"Integer", [](TfsCall& C) { return V(Field(C)->Size()); }, FieldValueWrite),
        fsProp(u"Value", u"Variant", Value, FieldValueWrite),
        fsProp(u"DataType", u"TFieldType", [](TfsCall& C) { return V(static_cast<int32_t>(Field(C)->DataType())); }),
        fsProp(u"DisplayName", u"String", [](TfsCall& C) { return V(Field(C)->DisplayLabel()); }),
        fsProp(u"DisplayText", u"String", [](TfsCall& C) { return V(Field(C)->DisplayText()); }),
        fsProp(u"IsNull", u"Boolean", [](TfsCall& C) { return V(Field(C)->IsNull()); }),
        // no edit is ever pending, so the value before it is the value
        fsProp(u"OldValue", u"Variant", Value),
        // the names published properties have on the platform
        fsProp(u"FieldName", u"String", [](TfsCall& C) { return V(Field(C)->FieldName()); }),
        fsProp(u"DisplayLabel", u"String", [](TfsCall& C) { return V(Field(C)->DisplayLabel()); },
               [](TfsCall& C) { return Field(C)->SetDisplayLabel(fsToStr(C.Written())), Done(); }),
        fsProp(u"DisplayWidth", u"Integer", [](TfsCall& C) { return V(Field(C)->DisplayWidth()); },
               [](TfsCall& C) { return Field(C)->SetDisplayWidth(fsToInt(C.Written())), Done(); }),
        fsProp(u"Visible", u"Boolean", [](TfsCall& C) { return V(Field(C)->Visible()); },
               [](TfsCall& C) { return Field(C)->SetVisible(fsToBool(C.Written())), Done(); }),
        fsEvent(u"OnGetText", fsEventClass<TfsFieldGetTextEvent>()),
    };
  }

  static std::vector<TfsMember> FieldDefsMembers() {
    return {
        fsMethod(u"function AddFieldDef: TFieldDef",
                 [](TfsCall& C) {
                   TFieldDefs* D = Defs(C);
                   // The new definition starts with an empty name, an unknown type and size 0. The
                   // list is then asked for its last entry, which relies on Add appending: with 3
                   // definitions before the call there are 4 after it, and index 3 is the new one.
                   D->Add(UnicodeString(), ftUnknown, 0);
                   return fsNativeResult(&D->Items(D->Count() - 1), u"TFieldDef");
                 }),
        fsMethod(u"function Find(const Name: string): TFieldDef",
                 [](TfsCall& C) {
                   // The name is kept in a variable because it is needed twice, for the search and
                   // for the message.
                   const UnicodeString Name = C.Str(0);
                   const TFieldDef* Def = Defs(C)->Find(Name);
                   // A missing name ends in an error that quotes it, so the script never receives
                   // nil from this method and has no need to test for it.
                   if (!Def) throw EDatabaseError(u"Field '" + Name + u"' not found");
                   return fsNativeResult(Def, u"TFieldDef");
                 }),
        fsMethod(u"procedure Add(const Name: string; DataType: TFieldType; Size: Word; Required: Boolean)",
                 [](TfsCall& C) {
                   return Defs(C)->Add(C.Str(0), static_cast<TFieldType>(C.Int(1)), C.Int(2)), Done();
                 }),
        fsMethod(u"procedure Clear", [](TfsCall& C) { return Defs(C)->Clear(), Done(); }),
        // the definitions follow the dataset whenever it opens
        fsMethod(u"procedure Update"),
        fsDefaultProp(u"Items", u"Integer", u"TFieldDef",
                      [](TfsCall& C) { return fsNativeResult(&Defs(C)->Items(C.Int(0)), u"TFieldDef"); }),
    };
  }

  static std::vector<TfsMember> DataSetMembers() {
    // Shared by Delete, Post, Append, Insert and Edit. The instance is fetched first and then the
    // read-only error is raised. The return type has to be written out, since there is no return
    // statement from which it could be worked out.
    const auto Edit = [](TfsCall& C) -> V { Data(C), ReadOnly(); };
    // FieldDefs and Fields live inside the dataset, so their results are given the dataset's
    // handle as well. FilterOptions is masked with 3, the two bits its type declares: 7 is stored
    // as 3, and 4 as 0. The search methods below take the current position from the dataset
    // itself, so they can be mixed freely with First, Next and the others.
    return {
        fsMethod(u"procedure Open", [](TfsCall& C) { return Data(C)->Open(), Done(); }),
        fsMethod(u"procedure Close", [](TfsCall& C) { return Data(C)->Close(), Done(); }),
        fsMethod(u"procedure First", [](TfsCall& C) { return Data(C)->First(), Done(); }),
        fsMethod(u"procedure Last", [](TfsCall& C) { return Data(C)->Last(), Done(); }),
        fsMethod(u"procedure Next", [](TfsCall& C) { return Data(C)->Next(), Done(); }),
        fsMethod(u"procedure Prior", [](TfsCall& C) { return Data(C)->Prior(), Done(); }),
        // nothing is ever being edited or inserted, so there is nothing to cancel
        fsMethod(u"procedure Cancel", [](TfsCall& C) { return Data(C), Done(); }),
        fsMethod(u"procedure Delete", Edit),
        fsMethod(u"procedure Post", Edit),
        fsMethod(u"procedure Append", Edit),
        fsMethod(u"procedure Insert", Edit),
        fsMethod(u"procedure Edit", Edit),
        fsMethod(u"function FieldByName(const FieldName: string): TField",
                 [](TfsCall& C) { return fsFieldResult(Data(C)->FieldByName(C.Str(0))); }),
        fsMethod(u"procedure GetFieldNames(List: TStrings)",
                 [](TfsCall& C) { return Data(C)->GetFieldNames(C.Ref<TStrings>(0)), Done(); }),
        fsMethod(u"function FindFirst: Boolean",
                 [](TfsCall& C) {
                   TDataSet* D = Data(C);
                   // Calling First on a closed or empty dataset would not lead to a record, so the
                   // answer is false before any move. With at least one record the move cannot
                   // miss, and true is returned without a further test.
                   if (!D->Active() || D->IsEmpty()) return V(false);
                   D->First();
                   return V(true);
                 }),
        fsMethod(u"function FindLast: Boolean",
                 [](TfsCall& C) {
                   TDataSet* D = Data(C);
                   // The same reasoning as for FindFirst, towards the other end.
                   if (!D->Active() || D->IsEmpty()) return V(false);
                   D->Last();
                   return V(true);
                 }),
        fsMethod(u"function FindNext: Boolean", [](TfsCall& C) { return V(Step(*Data(C), true)); }),
        fsMethod(u"function FindPrior: Boolean", [](TfsCall& C) { return V(Step(*Data(C), false)); }),
        // bookmarks do not cross into scripts: GetBookmark gives 0, and 0 leads nowhere
        fsMethod(u"procedure FreeBookmark(Bookmark: TBookmark)"),
        fsMethod(u"function GetBookmark: TBookmark"),
        fsMethod(u"procedure GotoBookmark(Bookmark: TBookmark)"),
        fsMethod(u"function Locate(const KeyFields: string; const KeyValues: Variant;Options: TLocateOptions): Boolean",
                 [](TfsCall& C) { return V(fsLocate(*Data(C), C.Str(0), C.Arg(1), C.Int(2))); }),
        fsMethod(u"function IsEmpty: Boolean", [](TfsCall& C) { return V(Data(C)->IsEmpty()); }),
        // no data-aware control is tied to a report's datasets
        fsMethod(u"procedure EnableControls"),
        fsMethod(u"procedure DisableControls"),
        fsProp(u"Bof", u"Boolean", [](TfsCall& C) { return V(Data(C)->Bof()); }),
        fsProp(u"Eof", u"Boolean", [](TfsCall& C) { return V(Data(C)->Eof()); }),
        fsProp(u"FieldCount", u"Integer", [](TfsCall& C) { return V(Data(C)->Fields().Count()); }),
        fsProp(u"FieldDefs", u"TFieldDefs",
               [](TfsCall& C) { return fsNativeResult(&Data(C)->FieldDefs(), u"TFieldDefs", fsHandle(C.Instance)); }),
        fsProp(u"Fields", u"TFields",
               [](TfsCall& C) { return fsNativeResult(&Data(C)->Fields(), u"TFields", fsHandle(C.Instance)); }),
        fsProp(u"Filter", u"string", [](TfsCall& C) { return V(Data(C)->Filter()); },
               [](TfsCall& C) { return Data(C)->SetFilter(fsToStr(C.Written())), Done(); }),
        fsProp(u"Filtered", u"Boolean", [](TfsCall& C) { return V(Data(C)->Filtered()); },
               [](TfsCall& C) { return Data(C)->SetFiltered(fsToBool(C.Written())), Done(); }),
        fsProp(u"FilterOptions", u"TFilterOptions", [](TfsCall& C) { return V(static_cast<int32_t>(Data(C)->FilterOptions())); },
               [](TfsCall& C) { return Data(C)->SetFilterOptions(static_cast<uint8_t>(fsToInt(C.Written()) & 3)), Done(); }),
        fsProp(u"Active", u"Boolean", [](TfsCall& C) { return V(Data(C)->Active()); },
               [](TfsCall& C) { return Data(C)->SetActive(fsToBool(C.Written())), Done(); }),
        fsProp(u"RecordCount", u"Integer", [](TfsCall& C) { return V(Data(C)->RecordCount()); }),
        fsProp(u"RecNo", u"Integer", [](TfsCall& C) { return V(Data(C)->RecNo()); }),
        fsEvent(u"BeforeOpen", fsEventClass<TfsDatasetNotifyEvent>()),
        fsEvent(u"AfterOpen", fsEventClass<TfsDatasetNotifyEvent>()),
        fsEvent(u"BeforeClose", fsEventClass<TfsDatasetNotifyEvent>()),
        fsEvent(u"AfterClose", fsEventClass<TfsDatasetNotifyEvent>()),
        fsEvent(u"BeforeInsert", fsEventClass<TfsDatasetNotifyEvent>()),
        fsEvent(u"AfterInsert", fsEventClass<TfsDatasetNotifyEvent>()),
        fsEvent(u"BeforeEdit", fsEventClass<TfsDatasetNotifyEvent>()),
        fsEvent(u"AfterEdit", fsEventClass<TfsDatasetNotifyEvent>()),
        fsEvent(u"BeforePost", fsEventClass<TfsDatasetNotifyEvent>()),
        fsEvent(u"AfterPost", fsEventClass<TfsDatasetNotifyEvent>()),
        fsEvent(u"BeforeCancel", fsEventClass<TfsDatasetNotifyEvent>()),
        fsEvent(u"AfterCancel", fsEventClass<TfsDatasetNotifyEvent>()),
        fsEvent(u"BeforeDelete", fsEventClass<TfsDatasetNotifyEvent>()),
        fsEvent(u"AfterDelete", fsEventClass<TfsDatasetNotifyEvent>()),
        fsEvent(u"BeforeScroll", fsEventClass<TfsDatasetNotifyEvent>()),
        fsEvent(u"AfterScroll", fsEventClass<TfsDatasetNotifyEvent>()),
        fsEvent(u"OnCalcFields", fsEventClass<TfsDatasetNotifyEvent>()),
        fsEvent(u"OnNewRecord", fsEventClass<TfsDatasetNotifyEvent>()),
        fsEvent(u"OnFilterRecord", fsEventClass<TfsFilterRecordEvent>()),
    };
  }

  static std::vector<TfsMember> ParamMembers() {
    // Serves both AsString and Text, which are two names for one value; their setters are alike
    // too.
    const auto Str = [](TfsCall& C) { return V(Param(C)->AsString()); };
    // Used by AsDateTime, AsDate and AsTime. The stored number is returned as it is: the getters
    // cut nothing, so reading AsDate after writing 2.75 through AsDateTime still gives 2.75. The
    // separation of day and time happens in the setters of AsDate and AsTime.
    const auto Date = [](TfsCall& C) { return V::FromDate(fsToFloat(Param(C)->Value())); };
    const auto SetDate = [](TfsCall& C) { return Param(C)->SetAsDateTime(fsToFloat(C.Written())), Done(); };
    return {
        fsMethod(u"procedure Clear", [](TfsCall& C) { return Param(C)->Clear(), Done(); }),
        fsProp(u"AsBoolean", u"Boolean", [](TfsCall& C) { return V(fsToBool(Param(C)->Value())); },
               [](TfsCall& C) {
                 TParam* P = Param(C);
                 // The script's value is converted to a boolean before it is stored, so the
                 // parameter holds True or False and not the number or text that was assigned.
                 P->SetValue(V(fsToBool(C.Written())));
                 // A type is filled in only where none is known. A parameter already declared with
                 // another type, such as ftInteger, keeps it. The test comes after the value is
                 // stored, so a type that exists by then also wins. The currency, date and time
                 // setters follow the same pattern.
                 if (P->DataType() == ftUnknown) P->SetDataType(ftBoolean);
                 return Done();
               }),
        fsProp(u"AsCurrency", u"Currency", [](TfsCall& C) { return V::FromCurrency(fsToFloat(Param(C)->Value())); },
               [](TfsCall& C) {
                 TParam* P = Param(C);
                 // The value passes through a floating-point number and is then marked as
                 // currency, which keeps it apart from what AsFloat would store.
                 P->SetValue(V::FromCurrency(fsToFloat(C.Written())));
                 if (P->DataType() == ftUnknown) P->SetDataType(ftCurrency);
                 return Done();
               }),
        fsProp(u"AsDateTime", u"TDateTime", Date, SetDate),
        fsProp(u"AsFloat", u"Double", [](TfsCall& C) { return V(fsToFloat(Param(C)->Value())); },
               [](TfsCall& C) { return Param(C)->SetAsFloat(fsToFloat(C.Written())), Done(); }),
        fsProp(u"AsInteger", u"Integer", [](TfsCall& C) { return V(fsToInt(Param(C)->Value())); },
               [](TfsCall& C) { return Param(C)->SetAsInteger(fsToInt(C.Written())), Done(); }),
        fsProp(u"AsDate", u"TDate", Date,
               [](TfsCall& C) {
                 TParam* P = Param(C);
                 // In a date number the whole part counts days and the fraction is the time of
                 // day. The trip through a 64-bit integer drops the fraction: 45000.75 becomes
                 // 45000.0. It cuts towards zero, so -1.25 becomes -1.0.
                 P->SetValue(V::FromDate(static_cast<double>(static_cast<int64_t>(fsToFloat(C.Written())))));
                 if (P->DataType() == ftUnknown) P->SetDataType(ftDate);
                 return Done();
               }),
        fsProp(u"AsTime", u"TTime", Date,
               [](TfsCall& C) {
                 TParam* P = Param(C);
                 const double T = fsToFloat(C.Written());
                 // Takes away the whole days and keeps the rest: 45000.75 - 45000 = 0.75, which is
                 // 18:00. T is read once into a variable because both sides of the subtraction
                 // need the same number.
                 P->SetValue(V::FromDate(T - static_cast<double>(static_cast<int64_t>(T))));
                 if (P->DataType() == ftUnknown) P->SetDataType(ftTime);
                 return Done();
               }),
        fsProp(u"AsString", u"String", Str,
               [](TfsCall& C) { return Param(C)->SetAsString(fsToStr(C.Written())), Done(); }),
        fsProp(u"Bound", u"Boolean", [](TfsCall& C) { return V(Param(C)->Bound()); },
               [](TfsCall& C) { return Param(C)->SetBound(fsToBool(C.Written())), Done(); }),
        fsProp(u"Text", u"String", Str,
               [](TfsCall& C) { return Param(C)->SetAsString(fsToStr(C.Written())), Done(); }),
        fsProp(u"IsNull", u"Boolean", [](TfsCall& C) { return V(Param(C)->IsNull()); }),
        fsProp(u"Name", u"String", [](TfsCall& C) { return V(Param(C)->Name()); },
               [](TfsCall& C) { return Param(C)->SetName(fsToStr(C.Written())), Done(); }),
        fsProp(u"Value", u"Variant", [](TfsCall& C) { return Param(C)->Value(); },
               [](TfsCall& C) { return Param(C)->SetValue(C.Written()), Done(); }),
    };
  }
};

// One key value against the field's current value.
bool KeyMatches(const TField& F, const Variant& Key, bool CaseInsensitive, bool Partial) {
  // A null or unset key looks for a field without a value, whatever the options say. An empty text
  // is neither, so it does not find null fields.
  if (Key.IsNull() || Key.IsEmpty()) return F.IsNull();
  // The key has a value here, so a null field cannot match. Leaving now also keeps null from being
  // turned into text below, where an empty partial key would otherwise accept it.
  if (F.IsNull()) return false;
  // Without options the values are compared as values, so a number is not first turned into text.
  if (!CaseInsensitive && !Partial) return VarCompareValue(F.Value(), Key) == TVariantRelationship::vrEqual;
  // Both options work on text, so field and key are converted whatever their type. A numeric field
  // holding 120 therefore matches the partial key 12.
  UnicodeString Have = F.AsString(), Want = VarToStr(Key);
  if (CaseInsensitive) {
    Have = AnsiUpperCase(Have);
    Want = AnsiUpperCase(Want);
  }
  // The comparison looks at the first Want.size() characters of the field. "Smith" matches the key
  // "Smi", while "Sm" does not: compare takes the characters there are and finds the shorter text
  // unequal, with no range error. An empty key matches any field that has a value.
  return Partial ? Have.compare(0, Want.size(), Want) == 0 : Have == Want;
}

}  // namespace

bool fsLocate(TDataSet& D, const UnicodeString& KeyFields, const Variant& KeyValues, int32_t Options) {
  std::vector<TField*> Fields;
  size_t Start = 0;
  // For "ID; Name", 8 characters long, the first pass takes "ID" and sets Start to 3. The second
  // finds no further separator, takes the rest, trims it to "Name" and sets Start to 9, which ends
  // the loop. With "ID;" Start reaches the length, 3; the substring there is valid but empty and
  // is skipped.
  while (Start <= KeyFields.size()) {
    size_t End = KeyFields.find(u';', Start);
    if (End == UnicodeString::npos) End = KeyFields.size();
    const UnicodeString Name = Trim(KeyFields.substr(Start, End - Start));
    // Fields are looked up once, before the search. The objects stay the same while the dataset
    // moves, and reading them gives the values of the record that is then current.
    if (!Name.empty()) Fields.push_back(D.FieldByName(Name));
    Start = End + 1;
  }
  std::vector<Variant> Keys;
  // The bounds are asked from the array, so one that starts at 1 works as well as one that starts
  // at 0. The upper bound is itself a valid index, hence the <= in the loop.
  if (KeyValues.IsArray()) {
    for (int i = VarArrayLowBound(KeyValues, 1); i <= VarArrayHighBound(KeyValues, 1); ++i)
      Keys.push_back(VarArrayGet(KeyValues, {i}));
  } else {
    // A value that is no array counts as one key, so it fits a single field; with two fields it
    // fails the check below.
    Keys.push_back(KeyValues);
  }
  // This comes before the test for an open dataset, so a mismatched call raises even when there
  // are no records to search. Without it, the loop further down would read past the end of Keys,
  // or, with no fields at all, accept the first record.
  if (Fields.empty() || Keys.size() != Fields.size()) throw EDatabaseError("Key fields and key values do not match");
  if (!D.Active() || D.IsEmpty()) return false;
  const bool CaseInsensitive = (Options & 1) != 0, Partial = (Options & 2) != 0;
  // The search really moves the dataset, so the place to return to has to be noted before First is
  // called.
  const int Was = D.RecNo();
  for (D.First(); !D.Eof(); D.Next()) {
    bool All = true;
    // The loop ends at the first key that fails, so later fields of that record are not compared.
    for (size_t i = 0; i < Fields.size() && All; ++i) All = KeyMatches(*Fields[i], Keys[i], CaseInsensitive, Partial);
    // Returning from inside the loop leaves the dataset on the matching record, which is the
    // result the caller wants. When several records match, it is the first from the top, wherever
    // the dataset stood before.
    if (All) return true;
  }
  // not found: back where it was
  D.First();
  // From record 1, Was - 1 steps lead back: a search begun on record 4 moves 3 steps on and ends
  // on record 4 again. First is needed before it because the loop leaves the dataset at its end,
  // and the distance is counted from the top.
  D.MoveBy(Was - 1);
  return false;
}

// The way in for other code, since the module class itself cannot be named outside this unnamed
// namespace. Each call makes a new module for the script it is given.
TfsRTTIModule* fsNewDBModule(TfsScript* AScript) { return new TfsDBModule(AScript); }

}  // namespace vemora
