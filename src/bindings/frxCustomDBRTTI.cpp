// The report's own data components as scripts see them: the report datasets over platform
// datasets, the database, table and query bases with the query parameters, and the lookup combo
// box of dialog pages. Every call acts on the live objects of the report, so what a script opens,
// closes or moves is what the report reads next.

#include "engine/frxCustomDB.h"
#include "engine/frxDBLookupComboBox.h"
#include "engine/frxDBSet.h"
#include "platform/db/DB.h"
#include "report/frxDataSet.h"
#include "bindings/fs_bindings.h"
#include "bindings/fs_bindings_p.h"

namespace vemora {

namespace {

using V = Variant;

V Done() { return V(0); }

// The platform dataset behind a report dataset; a report dataset without one raises rather
// than answering for data it does not have.
TDataSet& PlatformDataSet(TfsCall& C) {
  auto* D = C.Self<TfrxDBDataset>();
  TDataSet* Data = D->GetDataSet();
  if (!Data) throw EDatabaseError(u"The dataset \"" + D->UserName() + u"\" is not connected to data");
  return *Data;
}

TfrxCustomDataset* Custom(TfsCall& C) { return C.Self<TfrxCustomDataset>(); }

class TfrxCustomDBModule : public TfsBindingModule {
 public:
  explicit TfrxCustomDBModule(TfsScript* AScript) : TfsBindingModule(AScript) {
    AddClasses({
        {u"TfrxDBDataset", u"TfrxCustomDBDataSet", fsInfoOf<TfrxDBDataset>,
         {fsMethod(u"function Locate(const KeyFields: string; const KeyValues: Variant;Options: TLocateOptions): Boolean",
                   [](TfsCall& C) { return V(fsLocate(PlatformDataSet(C), C.Str(0), C.Arg(1), C.Int(2) & 3)); }),
          fsMethod(u"function IsEmpty: Boolean", [](TfsCall& C) { return V(PlatformDataSet(C).IsEmpty()); }),
          fsMethod(u"function RecordCount: Integer", [](TfsCall& C) { return V(PlatformDataSet(C).RecordCount()); }),
          // The platform dataset the report dataset reads (its own, or its data source's).
          fsProp(u"DataSet", u"TDataSet",
                 [](TfsCall& C) { return fsNativeResult(C.Self<TfrxDBDataset>()->GetDataSet(), u"TDataSet"); },
                 [](TfsCall& C) {
                   return C.Self<TfrxDBDataset>()->SetDataSet(C.ObjOf<TDataSet>(C.Written())), Done();
                 })}},
        {u"TfrxCustomDatabase", u"TfrxComponent", fsInfoOf<TfrxCustomDatabase>},
        {u"TfrxCustomDataset", u"TfrxDBDataSet", fsInfoOf<TfrxCustomDataset>,
         {fsMethod(u"procedure Last", [](TfsCall& C) { return PlatformDataSet(C).Last(), Done(); }),
          fsMethod(u"function FieldByName(Name: String): TField",
                   [](TfsCall& C) { return fsFieldResult(PlatformDataSet(C).FieldByName(C.Str(0))); }),
          fsProp(u"Active", u"Boolean",
                 [](TfsCall& C) { return PlatformDataSet(C), V(Custom(C)->Active()); },
                 [](TfsCall& C) { return PlatformDataSet(C), Custom(C)->SetActive(fsToBool(C.Written())), Done(); }),
          fsProp(u"Fields", u"TFields", [](TfsCall& C) {
            return fsNativeResult(&PlatformDataSet(C).Fields(), u"TFields", fsHandle(C.Instance));
          })}},
        {u"TfrxCustomTable", u"TfrxCustomDataset", fsInfoOf<TfrxCustomTable>},
        {u"TfrxParamItem", u"TCollectionItem", fsInfoOf<TfrxParamItem>,
         {fsProp(u"Value", u"Variant", [](TfsCall& C) { return C.Self<TfrxParamItem>()->Value(); },
                 [](TfsCall& C) { return C.Self<TfrxParamItem>()->SetValue(C.Written()), Done(); })}},
        {u"TfrxParams", u"TCollection", fsInfoOf<TfrxParams>,
         {fsMethod(u"function IndexOf(Name: String): Integer",
                   [](TfsCall& C) { return V(C.Self<TfrxParams>()->IndexOf(C.Str(0))); }),
          fsDefaultProp(u"Items", u"Integer", u"TfrxParamItem", [](TfsCall& C) {
            return fsObjectResult(C.Self<TfrxParams>()->Items(C.Int(0)), fsHandle(C.Instance));
          })}},
        {u"TfrxCustomQuery", u"TfrxCustomDataset", fsInfoOf<TfrxCustomQuery>,
         {fsMethod(u"function ParamByName(Name: string): TfrxParamItem",
                   [](TfsCall& C) {
                     auto* Q = C.Self<TfrxCustomQuery>();
                     return fsObjectResult(Q->ParamByName(C.Str(0)), fsHandle(C.Instance));
                   })}},
        {u"TfrxDBLookupComboBox", u"TfrxDialogControl", fsInfoOf<TfrxDBLookupComboBox>,
         {fsProp(u"KeyValue", u"Variant", [](TfsCall& C) { return C.Self<TfrxDBLookupComboBox>()->KeyValue(); },
                 [](TfsCall& C) { return C.Self<TfrxDBLookupComboBox>()->SetKeyValue(C.Written()), Done(); }),
          fsProp(u"Text", u"String", [](TfsCall& C) { return V(C.Self<TfrxDBLookupComboBox>()->Text()); })}},
    });
  }
};

}  // namespace

TfsRTTIModule* frxNewCustomDBModule(TfsScript* AScript) { return new TfrxCustomDBModule(AScript); }

}  // namespace vemora
