// The report object model as report scripts see it: the report, its pages, bands, views,
// datasets, variables, styles, engine and outline, with the report's enumerations, sets and
// constants, the process-wide global variables and the date functions. Published properties
// reach scripts through the class information; what is registered here is the rest: public
// properties, methods, constructors and indexed properties.
//
// A second module registers the check box with its two style enumerations.

#include <cmath>
#include <map>
#include <utility>

#include "platform/components/Component.h"
#include "platform/forms/Controls.h"
#include "platform/graphics/Graphic.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/Streams.h"
#include "report/WideStrings.h"
#include "report/frxBands.h"
#include "report/frxCheckBox.h"
#include "report/frxCollections.h"
#include "report/frxDataSet.h"
#include "report/frxDialogComponent.h"
#include "report/frxDialogControl.h"
#include "report/frxDialogControls.h"
#include "report/frxDotMatrix.h"
#include "report/frxFill.h"
#include "report/frxFrame.h"
#include "report/frxHighlight.h"
#include "report/frxHyperlink.h"
#include "report/frxInterfaces.h"
#include "report/frxLineView.h"
#include "report/frxMemoView.h"
#include "report/frxPages.h"
#include "report/frxPicture.h"
#include "report/frxPictureView.h"
#include "report/frxReport.h"
#include "report/frxReportOptions.h"
#include "report/frxView.h"
#include "bindings/fs_bindings.h"
#include "bindings/fs_bindings_p.h"

namespace vemora {

namespace {

using V = Variant;

// The result of a binding that has nothing to give back. Every binding has to return a Variant, so
// a void call is written with the comma operator: the call runs first, then the 0 from here
// becomes the value of the expression.
V Done() { return V(0); }

// The constructor does the registration, but the instance is still needed afterwards: it holds the
// lists that the Objects and AllObjects properties return. The bindings are lambdas without
// captures, so they reach those lists through the module in the call, by way of ModuleOf.
class TfrxClassModule : public TfsBindingModule {
 public:
  // Defined below the row builders, because it calls each of them.
  explicit TfrxClassModule(TfsScript* AScript);

  // The list of a component's children (AllDescendants: of all its descendants), kept by the
  // module and refilled on every read; the objects in it are live handles.
  V ChildList(TfrxComponent* Component, bool AllDescendants) {
    // The key pairs the component's address with the flag, so Objects and AllObjects of one
    // component are two separate lists, while repeated reads of one property give the same TList.
    // A new key starts with a null pointer; since List is a reference, the assignment below fills
    // the map slot itself.
    TList*& List = FLists[{Component, AllDescendants}];
    if (!List) {
      List = new TList();
      // The map keeps a bare pointer, so ownership goes to FOwnedLists. An entry stays until the
      // module is destroyed, which keeps a list a script has stored valid for as long as the
      // module lives.
      FOwnedLists.emplace_back(List);
    }
    // The list is emptied and refilled in place, so a script that kept an earlier result sees the
    // change too: a stored list of 3 children shows 4 once a child was added and the property read
    // again. Without the Clear the old children would be listed twice.
    List->Clear();
    const std::vector<TfrxComponent*>& Children = AllDescendants ? Component->AllObjects() : Component->Objects();
    for (TfrxComponent* Child : Children) {
      // The registry and the list are given the same TPersistent pointer. Keep the two casts
      // alike: the list stores addresses, and each has to be the one the object was registered
      // under.
      TfsObjectRegistry::Instance().Register(static_cast<TPersistent*>(Child));
      List->Add(static_cast<TPersistent*>(Child));
    }
    return fsNativeResult(List, u"TList", fsHandle(static_cast<TPersistent*>(Component)));
  }

  ~TfrxClassModule() override {
    // The destructor body runs before the members are destroyed, so every list leaves the registry
    // while its pointer is still valid. Only then do the unique_ptrs delete the lists.
    // Unregistering later would leave handles to freed memory.
    for (auto& List : FOwnedLists) TfsObjectRegistry::Instance().Unregister(List.get());
  }

 private:
  // Finds lists but owns none. The component's address serves as a key only and is never
  // dereferenced through this map.
  std::map<std::pair<const void*, bool>, TList*> FLists;
  // Owns every list in FLists, and is also what the destructor walks to unregister them.
  std::vector<std::unique_ptr<TList>> FOwnedLists;
};

// The cast is unchecked, so only bindings that TfrxClassModule registers may use it. A row moved
// to another module, such as the check box one, would treat that module as this class and reach
// lists it doesn't have.
TfrxClassModule& ModuleOf(TfsCall& C) { return static_cast<TfrxClassModule&>(C.Module); }

// A date argument's day, month or year.
template <int (*Part)(TDateTime)>
V DatePart(TfsCall& C) {
  // Part is a template argument rather than a captured value, so each instantiation is a plain
  // function of the same shape as the other bindings and can be passed to AddFunction by name. For
  // a date in March, DatePart<MonthOf> returns 3.
  return V(Part(C.Arg(0).AsDate()));
}

// What a script's TWideStrings.Create makes: a list of its own class, so that ClassName tells it
// from the lists that report objects hold.
class TWideStringList : public TfrxWideStrings {};

// The deleter registered with each list a script constructs. The pointer arrives untyped, so the
// cast has to name the class that WideStringsRows really creates; change the two together.
void DeleteWideStrings(void* P) { delete static_cast<TWideStringList*>(P); }

// Converts the new image to TGraphic* before it becomes an untyped pointer. DeleteGraphic casts
// back to TGraphic*, and a round trip through void* is only valid when both ends use the same
// type.
void* MakeGraphic(TGraphic* G) { return G; }
void DeleteGraphic(void* P) { delete static_cast<TGraphic*>(P); }

// AddAnchor and GetAnchorPage are declared on the engine, but the prepared pages carry them out.
// This helper bridges the two.
TfrxCustomPreviewPages* PagesOfEngine(TfsCall& C) {
  TfrxCustomPreviewPages* Pages = C.Self<TfrxCustomEngine>()->PreviewPages();
  // An engine without pages raises an exception that names the cause, which lets both callers use
  // the returned pointer without a check of their own.
  if (!Pages) throw Exception(u"The engine has no prepared pages");
  return Pages;
}

// Builds a single row in two steps: the constructor and Count are written out, then the members
// shared by string lists are appended. The row has no class information, so scripts get just the
// members listed here.
std::vector<TfsClassRow> WideStringsRows() {
  std::vector<TfsClassRow> Rows = {{u"TWideStrings", u"TPersistent", nullptr,
           {fsCtor(u"constructor Create",
                   [](TfsCall& C) -> V {
                     // the list class is abstract: a concrete wide-string list is made instead
                     TfrxWideStrings* L = new TWideStringList();
                     // The object is registered under the script class name TWideStrings, not
                     // under its own C++ class, so the members of this row apply to it. The
                     // deleter goes along because the script has no other owner for the list.
                     return V(TfsObjectRegistry::Instance().Register(L, u"TWideStrings", DeleteWideStrings));
                   }),
            fsProp(u"Count", u"Integer", [](TfsCall& C) { return V(C.Self<TStrings>()->Count()); })}}};
  // Takes only the named members from the shared string-list set. Count is not among the names,
  // since the row above declares it already.
  for (const TfsMember& M :
       fsStringsMembers({u"Add", u"AddObject", u"Clear", u"Delete", u"IndexOf", u"Insert", u"LoadFromFile",
                         u"LoadFromStream", u"SaveToFile", u"SaveToStream", u"Objects", u"Strings", u"Text"}))
    Rows[0].Members.push_back(M);
  return Rows;
}

// Rows of three entries give the script name, the ancestor's name and the class information, so
// such a class offers its published properties and whatever it inherits. Here as in the other
// tables, an ancestor stands before the classes that name it.
std::vector<TfsClassRow> FillRows() {
  return {{u"TfrxCustomFill", u"TPersistent", fsInfoOf<TfrxCustomFill>},
          {u"TfrxBrushFill", u"TfrxCustomFill", fsInfoOf<TfrxBrushFill>},
          {u"TfrxGradientFill", u"TfrxCustomFill", fsInfoOf<TfrxGradientFill>},
          {u"TfrxGlassFill", u"TfrxCustomFill", fsInfoOf<TfrxGlassFill>}};
}

// The text of each declaration is what scripts are compiled against, while the lambda reads the
// arguments by position from 0, so a change to one has to be made in the other. The indexed
// properties and RecNo have no setter: a script can read DataSet.Value['Price'] but not assign it.
// FieldType hands the enumeration over as its integer value, which the script matches against
// TfrxFieldType.
std::vector<TfsClassRow> DataSetRows() {
  return {
      {u"TfrxDataSet", u"TComponent", fsInfoOf<TfrxDataSet>,
       {fsMethod(u"procedure Open", [](TfsCall& C) { return C.Self<TfrxDataSet>()->Open(), Done(); }),
        fsMethod(u"procedure Close", [](TfsCall& C) { return C.Self<TfrxDataSet>()->Close(), Done(); }),
        fsMethod(u"procedure First", [](TfsCall& C) { return C.Self<TfrxDataSet>()->First(), Done(); }),
        fsMethod(u"procedure Next", [](TfsCall& C) { return C.Self<TfrxDataSet>()->Next(), Done(); }),
        fsMethod(u"procedure Prior", [](TfsCall& C) { return C.Self<TfrxDataSet>()->Prior(), Done(); }),
        fsMethod(u"function Eof: Boolean", [](TfsCall& C) { return V(C.Self<TfrxDataSet>()->Eof()); }),
        fsMethod(u"function FieldsCount: Integer", [](TfsCall& C) { return V(C.Self<TfrxDataSet>()->FieldsCount()); }),
        fsMethod(u"function HasField(const fName: String): Boolean",
                 [](TfsCall& C) { return V(C.Self<TfrxDataSet>()->HasField(C.Str(0))); }),
        fsMethod(u"function IsBlobField(const fName: String): Boolean",
                 [](TfsCall& C) { return V(C.Self<TfrxDataSet>()->IsBlobField(C.Str(0))); }),
        fsMethod(u"function RecordCount: Integer", [](TfsCall& C) { return V(C.Self<TfrxDataSet>()->RecordCount()); }),
        fsMethod(u"procedure GetFieldList(List: TStrings)",
                 [](TfsCall& C) { return C.Self<TfrxDataSet>()->GetFieldList(C.Ref<TStrings>(0)), Done(); }),
        fsProp(u"RecNo", u"Integer", [](TfsCall& C) { return V(C.Self<TfrxDataSet>()->RecNo()); }),
        fsIndexProp(u"DisplayText", u"String", u"String",
                    [](TfsCall& C) { return V(C.Self<TfrxDataSet>()->GetDisplayText(C.Str(0))); }),
        fsIndexProp(u"DisplayWidth", u"String", u"Integer",
                    [](TfsCall& C) { return V(C.Self<TfrxDataSet>()->GetDisplayWidth(C.Str(0))); }),
        fsIndexProp(u"FieldType", u"String", u"TfrxFieldType",
                    [](TfsCall& C) { return V(static_cast<int>(C.Self<TfrxDataSet>()->GetFieldType(C.Str(0)))); }),
        fsIndexProp(u"Value", u"String", u"Variant",
                    [](TfsCall& C) { return C.Self<TfrxDataSet>()->GetValue(C.Str(0)); })}},
      {u"TfrxUserDataSet", u"TfrxDataSet", fsInfoOf<TfrxUserDataSet>},
      {u"TfrxCustomDBDataSet", u"TfrxDataSet", fsInfoOf<TfrxCustomDBDataSet>}};
}

// These classes are the ancestors of views, bands, pages, dialog controls and the report, so what
// is bound on TfrxComponent reaches all of them. Parent can be written, whereas Page, AbsLeft,
// AbsTop and the two child lists are read only.
std::vector<TfsClassRow> ComponentRows() {
  return {
      {u"TfrxComponent", u"TComponent", fsInfoOf<TfrxComponent>,
       {fsMethod(u"procedure Clear", [](TfsCall& C) { return C.Self<TfrxComponent>()->Clear(), Done(); }),
        fsMethod(u"function FindObject(s: String): TfrxComponent",
                 [](TfsCall& C) { return fsObjectResult(C.Self<TfrxComponent>()->FindObject(C.Str(0))); }),
        fsMethod(u"procedure LoadFromStream(Stream: TStream)",
                 [](TfsCall& C) { return C.Self<TfrxComponent>()->LoadFromStream(C.Ref<TStream>(0)), Done(); }),
        fsMethod(u"procedure SaveToStream(Stream: TStream; SaveChildren: Boolean = True)",
                 [](TfsCall& C) {
                   // The declaration's default makes SaveToStream(S) the same as SaveToStream(S,
                   // True). The third argument of the C++ method is fixed at false and has no
                   // counterpart in the script declaration.
                   return C.Self<TfrxComponent>()->SaveToStream(C.Ref<TStream>(0), C.Bool(1), false), Done();
                 }),
        fsMethod(u"procedure SetBounds(ALeft, ATop, AWidth, AHeight: Extended)",
                 [](TfsCall& C) {
                   // The four parameters share one type in the declaration, so only their position
                   // tells them apart: 0 is left, 1 top, 2 width and 3 height.
                   return C.Self<TfrxComponent>()->SetBounds(C.Float(0), C.Float(1), C.Float(2), C.Float(3)), Done();
                 }),
        fsProp(u"Objects", u"TList", [](TfsCall& C) { return ModuleOf(C).ChildList(C.Self<TfrxComponent>(), false); }),
        fsProp(u"AllObjects", u"TList",
               [](TfsCall& C) { return ModuleOf(C).ChildList(C.Self<TfrxComponent>(), true); }),
        fsProp(
            u"Parent", u"TfrxComponent", [](TfsCall& C) { return fsObjectResult(C.Self<TfrxComponent>()->Parent()); },
            [](TfsCall& C) { return C.Self<TfrxComponent>()->SetParent(C.ObjOf<TfrxComponent>(C.Written())), Done(); }),
        fsProp(u"Page", u"TfrxPage", [](TfsCall& C) { return fsObjectResult(C.Self<TfrxComponent>()->Page()); }),
        fsProp(u"AbsLeft", u"Extended", [](TfsCall& C) { return V(C.Self<TfrxComponent>()->AbsLeft()); }),
        fsProp(u"AbsTop", u"Extended", [](TfsCall& C) { return V(C.Self<TfrxComponent>()->AbsTop()); })}},
      {u"TfrxReportComponent", u"TfrxComponent", fsInfoOf<TfrxReportComponent>},
      {u"TfrxDialogComponent", u"TfrxReportComponent", fsInfoOf<TfrxDialogComponent>},
      {u"TfrxDialogControl", u"TfrxReportComponent", fsInfoOf<TfrxDialogControl>,
       {fsMethod(u"procedure SetFocus", [](TfsCall& C) {
         // only a windowed control takes the focus
         if (auto* W = dynamic_cast<TWinControl*>(C.Self<TfrxDialogControl>()->Control())) W->SetFocus();
         // Reached in every case. If Control() is null or not a windowed control, the dynamic_cast
         // gives null and the script's SetFocus does nothing instead of raising an error.
         return Done();
       })}}};
}

// None of these rows binds anything by hand, so a property becomes visible to scripts here only by
// being published in its class.
std::vector<TfsClassRow> FrameRows() {
  return {{u"TfrxFrameLine", u"TPersistent", fsInfoOf<TfrxFrameLine>},
          {u"TfrxFrame", u"TPersistent", fsInfoOf<TfrxFrame>},
          {u"TfrxHighlight", u"TPersistent", fsInfoOf<TfrxHighlight>},
          {u"TfrxFormat", u"TPersistent", fsInfoOf<TfrxFormat>}};
}

// Members are bound at the highest class that has them: TagStr on TfrxView, CalcHeight on
// TfrxStretcheable and the text properties on TfrxCustomMemoView. TfrxMemoView, TfrxSysMemoView
// and TfrxDMPMemoView therefore share one set of text bindings.
std::vector<TfsClassRow> ViewRows() {
  return {
      {u"TfrxView", u"TfrxReportComponent", fsInfoOf<TfrxView>,
       {fsProp(
           u"TagStr", u"String", [](TfsCall& C) { return V(C.Self<TfrxView>()->TagStr()); },
           [](TfsCall& C) { return C.Self<TfrxView>()->SetTagStr(fsToStr(C.Written())), Done(); })}},
      {u"TfrxShapeView", u"TfrxView", fsInfoOf<TfrxShapeView>},
      {u"TfrxStretcheable", u"TfrxView", fsInfoOf<TfrxStretcheable>,
       {fsMethod(u"function CalcHeight: Extended", [](TfsCall& C) { return V(C.Self<TfrxStretcheable>()->CalcHeight()); })}},
      {u"TfrxDMPCommand", u"TfrxView", fsInfoOf<TfrxDMPCommand>},
      {u"TfrxPictureView", u"TfrxView", fsInfoOf<TfrxPictureView>,
       {fsMethod(u"procedure LoadFromFile(filename: String)",
                 [](TfsCall& C) {
                   // Loading goes straight to the picture object inside the view, so the view
                   // itself has to be told about it afterwards.
                   auto* P = C.Self<TfrxPictureView>();
                   P->Picture()->LoadFromFile(C.Str(0));
                   // Set only after the load has returned. If LoadFromFile throws, the exception
                   // leaves the lambda first and the view is not marked as changed.
                   P->SetPictureChanged(true);
                   return Done();
                 })}},
      {u"TfrxSubreport", u"TfrxView", fsInfoOf<TfrxSubreport>},
      {u"TfrxCustomMemoView", u"TfrxStretcheable", fsInfoOf<TfrxCustomMemoView>,
       {fsMethod(u"function CalcWidth: Extended", [](TfsCall& C) { return V(C.Self<TfrxCustomMemoView>()->CalcWidth()); }),
        fsProp(
            u"Text", u"String", [](TfsCall& C) { return V(C.Self<TfrxCustomMemoView>()->Text()); },
            [](TfsCall& C) {
              // Both conditions are needed for the byte path. A Unicode value already has its
              // characters settled, and a memo that needs no conversion takes any string as it is.
              // With a Russian charset, for example, byte 0xCF of an 8-bit text means the letter
              // П, while read as Western text it would be Ï.
              auto* M = C.Self<TfrxCustomMemoView>();
              // an 8-bit text is read in the code page of the memo's font charset
              if (C.Written().VType() == varString && M->NeedsCharsetConversion())
                M->SetAnsiText(fsTextToBytes(fsToStr(C.Written())));
              else
                M->SetText(fsToStr(C.Written()));
              return Done();
            }),
        fsProp(
            u"AnsiText", u"String",
            [](TfsCall& C) { return V::FromAnsiString(fsBytesToText(C.Self<TfrxCustomMemoView>()->AnsiText())); },
            [](TfsCall& C) {
              // Unlike Text, this setter doesn't look at the type of the value: it is always
              // turned into bytes, the reverse of the getter's fsBytesToText.
              return C.Self<TfrxCustomMemoView>()->SetAnsiText(fsTextToBytes(fsToStr(C.Written()))), Done();
            }),
        fsProp(
            u"Lines", u"TWideStrings",
            [](TfsCall& C) {
              // Reads the memo's own list, so a script's Memo1.Lines.Add works on the text of the
              // memo.
              auto* M = C.Self<TfrxCustomMemoView>();
              // The class name given here ties the list to the members WideStringsRows registers.
              // The memo's handle is passed along as the object the list was read from, in the way
              // ChildList passes its component.
              return fsNativeResult(M->Lines(), u"TWideStrings", fsHandle(static_cast<TPersistent*>(M)));
            },
            [](TfsCall& C) {
              // Assigning to Lines copies the strings into the memo's existing list and does not
              // replace the list object, so the source stays independent of the memo. Any TStrings
              // will do as a source. When the written value yields no such object, the lines stay
              // as they were.
              if (TStrings* Source = C.ObjOf<TStrings>(C.Written())) C.Self<TfrxCustomMemoView>()->Lines()->Assign(*Source);
              return Done();
            }),
        fsProp(u"Value", u"Variant", [](TfsCall& C) { return C.Self<TfrxCustomMemoView>()->Value(); })}},
      {u"TfrxCustomLineView", u"TfrxStretcheable", fsInfoOf<TfrxCustomLineView>},
      {u"TfrxMemoView", u"TfrxCustomMemoView", fsInfoOf<TfrxMemoView>},
      {u"TfrxSysMemoView", u"TfrxCustomMemoView", fsInfoOf<TfrxSysMemoView>},
      {u"TfrxDMPMemoView", u"TfrxCustomMemoView", fsInfoOf<TfrxDMPMemoView>},
      {u"TfrxLineView", u"TfrxCustomLineView", fsInfoOf<TfrxLineView>},
      {u"TfrxDMPLineView", u"TfrxCustomLineView", fsInfoOf<TfrxDMPLineView>}};
}

// Overflow and AlignChildren are bound once on TfrxBand and inherited by every other band. The six
// data levels, TfrxMasterData to TfrxDataBand6, derive from TfrxDataBand instead of TfrxBand,
// which gives them its published properties as well; a new data level belongs under the same
// ancestor.
std::vector<TfsClassRow> BandRows() {
  return {{u"TfrxBand", u"TfrxReportComponent", fsInfoOf<TfrxBand>,
           {fsProp(u"Overflow", u"Boolean", [](TfsCall& C) { return V(C.Self<TfrxBand>()->Overflow()); }),
            fsMethod(u"procedure AlignChildren", [](TfsCall& C) { return C.Self<TfrxBand>()->AlignChildren(), Done(); })}},
          {u"TfrxDataBand", u"TfrxBand", fsInfoOf<TfrxDataBand>},
          {u"TfrxHeader", u"TfrxBand", fsInfoOf<TfrxHeader>},
          {u"TfrxFooter", u"TfrxBand", fsInfoOf<TfrxFooter>},
          {u"TfrxPageHeader", u"TfrxBand", fsInfoOf<TfrxPageHeader>},
          {u"TfrxPageFooter", u"TfrxBand", fsInfoOf<TfrxPageFooter>},
          {u"TfrxColumnHeader", u"TfrxBand", fsInfoOf<TfrxColumnHeader>},
          {u"TfrxColumnFooter", u"TfrxBand", fsInfoOf<TfrxColumnFooter>},
          {u"TfrxGroupHeader", u"TfrxBand", fsInfoOf<TfrxGroupHeader>},
          {u"TfrxGroupFooter", u"TfrxBand", fsInfoOf<TfrxGroupFooter>},
          {u"TfrxReportTitle", u"TfrxBand", fsInfoOf<TfrxReportTitle>},
          {u"TfrxReportSummary", u"TfrxBand", fsInfoOf<TfrxReportSummary>},
          {u"TfrxChild", u"TfrxBand", fsInfoOf<TfrxChild>},
          {u"TfrxOverlay", u"TfrxBand", fsInfoOf<TfrxOverlay>},
          {u"TfrxMasterData", u"TfrxDataBand", fsInfoOf<TfrxMasterData>},
          {u"TfrxDetailData", u"TfrxDataBand", fsInfoOf<TfrxDetailData>},
          {u"TfrxSubdetailData", u"TfrxDataBand", fsInfoOf<TfrxSubdetailData>},
          {u"TfrxDataBand4", u"TfrxDataBand", fsInfoOf<TfrxDataBand4>},
          {u"TfrxDataBand5", u"TfrxDataBand", fsInfoOf<TfrxDataBand5>},
          {u"TfrxDataBand6", u"TfrxDataBand", fsInfoOf<TfrxDataBand6>}};
}

// Modal results are plain integers for a script, both as the return value of ShowModal and through
// the writable ModalResult. TfrxDMPPage derives from TfrxReportPage and so follows it.
std::vector<TfsClassRow> PageRows() {
  return {{u"TfrxPage", u"TfrxComponent", fsInfoOf<TfrxPage>},
          {u"TfrxReportPage", u"TfrxPage", fsInfoOf<TfrxReportPage>},
          {u"TfrxDialogPage", u"TfrxPage", fsInfoOf<TfrxDialogPage>,
           {fsMethod(u"function ShowModal: Integer", [](TfsCall& C) { return V(C.Self<TfrxDialogPage>()->ShowModal()); }),
            fsProp(
                u"ModalResult", u"Integer", [](TfsCall& C) { return V(C.Self<TfrxDialogPage>()->ModalResult()); },
                [](TfsCall& C) { return C.Self<TfrxDialogPage>()->SetModalResult(fsToInt(C.Written())), Done(); })}},
          {u"TfrxDataPage", u"TfrxPage", fsInfoOf<TfrxDataPage>},
          {u"TfrxDMPPage", u"TfrxReportPage", fsInfoOf<TfrxDMPPage>}};
}

// DestroyForms is the only option bound by hand; the other options scripts can reach come from the
// class information of the four classes.
std::vector<TfsClassRow> OptionRows() {
  return {{u"TfrxEngineOptions", u"TPersistent", fsInfoOf<TfrxEngineOptions>,
           {fsProp(
               u"DestroyForms", u"Boolean", [](TfsCall& C) { return V(C.Self<TfrxEngineOptions>()->DestroyForms()); },
               [](TfsCall& C) { return C.Self<TfrxEngineOptions>()->SetDestroyForms(fsToBool(C.Written())), Done(); })}},
          {u"TfrxPrintOptions", u"TPersistent", fsInfoOf<TfrxPrintOptions>},
          {u"TfrxPreviewOptions", u"TPersistent", fsInfoOf<TfrxPreviewOptions>},
          {u"TfrxReportOptions", u"TPersistent", fsInfoOf<TfrxReportOptions>}};
}

// The default properties let a script index the object directly, as in Vars['Total'].
// TfrxVariables takes its key as a string, while TfrxArray passes the key on as the Variant it
// received, so numbers and strings can both serve as keys. The items of TfrxStyles can be read by
// number but not assigned, as a null setter is given.
std::vector<TfsClassRow> CollectionRows() {
  return {
      {u"TfrxVariable", u"TCollectionItem", fsInfoOf<TfrxVariable>},
      {u"TfrxVariables", u"TCollection", fsInfoOf<TfrxVariables>,
       {fsCtor(u"constructor Create", fsConstructed),
        fsDefaultProp(
            u"Variables", u"String", u"Variant", [](TfsCall& C) { return C.Self<TfrxVariables>()->GetVariable(C.Str(0)); },
            [](TfsCall& C) { return C.Self<TfrxVariables>()->SetVariable(C.Str(0), C.Written()), Done(); })}},
      {u"TfrxStyleItem", u"TCollectionItem", fsInfoOf<TfrxStyleItem>},
      {u"TfrxStyles", u"TCollection", fsInfoOf<TfrxStyles>,
       {fsCtor(u"constructor Create(AReport: TfrxReport)",
               [](TfsCall& C) -> V {
                 // the class name made a sheet of no report; the constructor's report is its own
                 auto* Styles = new TfrxStyles(C.Obj<TfrxReport>(0));
                 // The new sheet is made before the old one is freed, so a constructor that throws
                 // leaves the first sheet in place. Without this Free the sheet made for the class
                 // name would stay registered with nothing using it.
                 if (C.Instance) TfsObjectRegistry::Instance().Free(fsHandle(C.Instance));
                 // No second handle is passed here, unlike for the items below: the sheet is an
                 // object of its own, not a part of another one.
                 return fsObjectResult(Styles);
               }),
        fsDefaultProp(
            u"Items", u"Integer", u"TfrxStyleItem",
            [](TfsCall& C) {
              // The item lives inside the sheet, so the sheet's handle is passed with it. Add and
              // Find do the same for the items they return.
              return fsObjectResult(C.Self<TfrxStyles>()->GetItem(C.Int(0)), fsHandle(C.Instance));
            },
            nullptr, true),
        fsMethod(u"function Add: TfrxStyleItem",
                 [](TfsCall& C) { return fsObjectResult(C.Self<TfrxStyles>()->Add(), fsHandle(C.Instance)); }),
        fsMethod(u"function Find(const Name: String): TfrxStyleItem",
                 [](TfsCall& C) { return fsObjectResult(C.Self<TfrxStyles>()->Find(C.Str(0)), fsHandle(C.Instance)); }),
        fsMethod(u"procedure Apply", [](TfsCall& C) { return C.Self<TfrxStyles>()->Apply(), Done(); }),
        fsMethod(u"procedure GetList(List: TStrings)",
                 [](TfsCall& C) { return C.Self<TfrxStyles>()->GetList(C.Ref<TStrings>(0)), Done(); }),
        fsMethod(u"procedure LoadFromFile(const FileName: String)",
                 [](TfsCall& C) { return C.Self<TfrxStyles>()->LoadFromFile(C.Str(0)), Done(); }),
        fsMethod(u"procedure LoadFromStream(Stream: TStream)",
                 [](TfsCall& C) { return C.Self<TfrxStyles>()->LoadFromStream(C.Ref<TStream>(0)), Done(); }),
        fsMethod(u"procedure SaveToFile(const FileName: String)",
                 [](TfsCall& C) { return C.Self<TfrxStyles>()->SaveToFile(C.Str(0)), Done(); }),
        fsMethod(u"procedure SaveToStream(Stream: TStream)",
                 [](TfsCall& C) { return C.Self<TfrxStyles>()->SaveToStream(C.Ref<TStream>(0)), Done(); })}},
      {u"TfrxArray", u"TCollection", fsInfoOf<TfrxArray>,
       {fsCtor(u"constructor Create", fsConstructed),
        fsDefaultProp(
            u"Variables", u"Variant", u"Variant", [](TfsCall& C) { return C.Self<TfrxArray>()->GetVariable(C.Arg(0)); },
            [](TfsCall& C) { return C.Self<TfrxArray>()->SetVariable(C.Arg(0), C.Written()), Done(); })}}};
}

// TfrxPreview, TfrxEngine and TfrxOutline come with neither class information nor members. Their
// rows make the names known to scripts, and the last two get their methods from TfrxCustomEngine
// and TfrxCustomOutline. Calc passes frxCalcFromScript to the report with the expression, and
// Variables and Styles pass the report's handle with the object they return.
std::vector<TfsClassRow> ReportRows() {
  return {
      {u"TfrxReport", u"TfrxComponent", fsInfoOf<TfrxReport>,
       {fsMethod(u"function Calc(const Expr: String): Variant",
                 [](TfsCall& C) { return C.Self<TfrxReport>()->Calc(C.Str(0), frxCalcFromScript); }),
        fsMethod(u"function GetDataset(const Alias: String): TfrxDataset",
                 [](TfsCall& C) { return fsObjectResult(C.Self<TfrxReport>()->GetDataset(C.Str(0))); }),
        fsMethod(u"function LoadFromFile(const FileName: String): Boolean",
                 [](TfsCall& C) { return V(C.Self<TfrxReport>()->LoadFromFile(C.Str(0), false)); }),
        fsMethod(u"procedure SaveToFile(const FileName: String)",
                 [](TfsCall& C) { return C.Self<TfrxReport>()->SaveToFile(C.Str(0)), Done(); }),
        fsMethod(u"procedure ShowReport", [](TfsCall& C) { return C.Self<TfrxReport>()->ShowReport(true), Done(); }),
        fsProp(
            u"Terminated", u"Boolean", [](TfsCall& C) { return V(C.Self<TfrxReport>()->Terminated()); },
            [](TfsCall& C) { return C.Self<TfrxReport>()->SetTerminated(fsToBool(C.Written())), Done(); }),
        fsProp(u"Variables", u"TfrxVariables",
               [](TfsCall& C) { return fsObjectResult(C.Self<TfrxReport>()->Variables(), fsHandle(C.Instance)); }),
        fsProp(u"Styles", u"TfrxStyles",
               [](TfsCall& C) { return fsObjectResult(C.Self<TfrxReport>()->Styles(), fsHandle(C.Instance)); })}},
      {u"TfrxPreview", u"TControl"},
      {u"TfrxCustomEngine", u"TPersistent", fsInfoOf<TfrxCustomEngine>,
       {fsMethod(u"procedure AddAnchor(const Text: String)",
                 [](TfsCall& C) { return PagesOfEngine(C)->AddAnchor(C.Str(0)), Done(); }),
        fsMethod(u"procedure NewPage", [](TfsCall& C) { return C.Self<TfrxCustomEngine>()->NewPage(), Done(); }),
        fsMethod(u"procedure NewColumn", [](TfsCall& C) { return C.Self<TfrxCustomEngine>()->NewColumn(), Done(); }),
        fsMethod(u"procedure ShowBand(Band: TfrxBand)",
                 [](TfsCall& C) { return C.Self<TfrxCustomEngine>()->ShowBand(&C.Ref<TfrxBand>(0)), Done(); }),
        fsMethod(u"procedure StopReport", [](TfsCall& C) { return C.Self<TfrxCustomEngine>()->StopReport(), Done(); }),
        fsMethod(u"function FreeSpace: Extended", [](TfsCall& C) { return V(C.Self<TfrxCustomEngine>()->FreeSpace()); }),
        fsMethod(u"function GetAnchorPage(const Text: String): Integer",
                 [](TfsCall& C) { return V(PagesOfEngine(C)->GetAnchorPage(C.Str(0))); })}},
      {u"TfrxCustomOutline", u"TPersistent", fsInfoOf<TfrxCustomOutline>,
       {fsMethod(u"procedure AddItem(const Text: String)",
                 [](TfsCall& C) {
                   auto* O = C.Self<TfrxCustomOutline>();
                   // The engine is reached through the outline's pages, and either link may be
                   // null, so both are checked before the position is read.
                   TfrxCustomEngine* E = O->PreviewPages() ? O->PreviewPages()->Engine() : nullptr;
                   // A script gives only the text; the vertical position is the engine's current
                   // one. lround rounds to the nearest integer with halves away from zero, so a
                   // CurY of 120.5 is stored as 121. With no engine the item gets position 0.
                   O->AddItem(C.Str(0), E ? static_cast<int32_t>(std::lround(E->CurY())) : 0);
                   return Done();
                 }),
        fsMethod(u"procedure LevelRoot", [](TfsCall& C) { return C.Self<TfrxCustomOutline>()->LevelRoot(), Done(); }),
        fsMethod(u"procedure LevelUp", [](TfsCall& C) { return C.Self<TfrxCustomOutline>()->LevelUp(), Done(); })}},
      {u"TfrxEngine", u"TfrxCustomEngine"},
      {u"TfrxOutline", u"TfrxCustomOutline"}};
}

// The dialog controls of dialog pages, so that scripts and expressions reach their published
// properties (Edit1.Text) by the controls' own classes.
std::vector<TfsClassRow> DialogControlRows() {
  // Every row names TfrxDialogControl as its ancestor, so SetFocus from ComponentRows works on
  // each of these controls without being bound again.
  return {{u"TfrxLabelControl", u"TfrxDialogControl", fsInfoOf<TfrxLabelControl>},
          {u"TfrxEditControl", u"TfrxDialogControl", fsInfoOf<TfrxEditControl>},
          {u"TfrxMemoControl", u"TfrxDialogControl", fsInfoOf<TfrxMemoControl>},
          {u"TfrxButtonControl", u"TfrxDialogControl", fsInfoOf<TfrxButtonControl>},
          {u"TfrxCheckBoxControl", u"TfrxDialogControl", fsInfoOf<TfrxCheckBoxControl>},
          {u"TfrxRadioButtonControl", u"TfrxDialogControl", fsInfoOf<TfrxRadioButtonControl>},
          {u"TfrxListBoxControl", u"TfrxDialogControl", fsInfoOf<TfrxListBoxControl>},
          {u"TfrxComboBoxControl", u"TfrxDialogControl", fsInfoOf<TfrxComboBoxControl>},
          {u"TfrxDateEditControl", u"TfrxDialogControl", fsInfoOf<TfrxDateEditControl>},
          {u"TfrxGroupBoxControl", u"TfrxDialogControl", fsInfoOf<TfrxGroupBoxControl>},
          {u"TfrxPanelControl", u"TfrxDialogControl", fsInfoOf<TfrxPanelControl>},
          {u"TfrxBevelControl", u"TfrxDialogControl", fsInfoOf<TfrxBevelControl>},
          {u"TfrxImageControl", u"TfrxDialogControl", fsInfoOf<TfrxImageControl>}};
}

// The order matters: constants and enumerations come first because class members name them as
// types, as FieldType does with TfrxFieldType, and the tables follow with ancestors ahead of
// descendants. When adding a class, place its table after the one that holds its ancestor.
TfrxClassModule::TfrxClassModule(TfsScript* AScript) : TfsBindingModule(AScript) {
  // The length constants share one unit: 96 / 2.54 = 37.7953, so fr1in and fr1cm describe the same
  // scale, and fr01in and fr01cm are a tenth of them. A script that sets a width to 5 * fr1cm gets
  // 188.9765.
  AddConsts({{u"fr01cm", u"Extended", V(3.77953)},
             {u"fr1cm", u"Extended", V(37.7953)},
             {u"fr01in", u"Extended", V(9.6)},
             {u"fr1in", u"Extended", V(96)},
             {u"fr1CharX", u"Extended", V(9.6)},
             {u"fr1CharY", u"Extended", V(17)},
             {u"clTransparent", u"Integer", V(0x1FFFFFFF)},
             {u"crHand", u"Integer", V(150)},
             {u"crZoom", u"Integer", V(151)},
             {u"crFormat", u"Integer", V(152)}});
  // The position of a name in its list is its value in scripts, and bindings pass C++ enumerations
  // as integers, so the names have to stay in the order of the C++ declarations. In TfrxFieldType,
  // fftString comes second and has the value 1. Rows ending in true are the set types, whose
  // values a script combines, as in [ftLeft, ftTop].
  AddEnums({{u"TfrxStretchMode", u"smDontStretch, smActualHeight, smMaxHeight"},
            {u"TfrxShiftMode", u"smDontShift, smAlways, smWhenOverlapped"},
            {u"TfrxDuplexMode", u"dmNone, dmVertical, dmHorizontal, dmSimplex"},
            {u"TfrxAlign", u"baNone, baLeft, baRight, baCenter, baWidth, baBottom, baClient, baHidden"},
            {u"TfrxFrameStyle", u"fsSolid, fsDash, fsDot, fsDashDot, fsDashDotDot, fsDouble"},
            {u"TfrxFrameTypes", u"ftLeft, ftRight, ftTop, ftBottom", true},
            {u"TfrxHAlign", u"haLeft, haRight, haCenter, haBlock"},
            {u"TfrxVAlign", u"vaTop, vaBottom, vaCenter"},
            {u"TfrxRestrictions", u"rfDontModify, rfDontSize, rfDontMove, rfDontDelete", true},
            {u"TfrxShapeKind",
             u"skRectangle, skRoundRectangle, skEllipse, skTriangle, skDiamond, skDiagonal1, skDiagonal2"},
            {u"TfrxPreviewButtons",
             u"pbPrint, pbLoad, pbSave, pbExport, pbZoom, pbFind, pbOutline, pbPageSetup, pbTools, pbEdit, "
             u"pbNavigator, pbExportQuick, pbNoClose, pbNoFullScreen, pbNoEmail",
             true},
            {u"TfrxZoomMode", u"zmDefault, zmWholePage, zmPageWidth, zmManyPages"},
            {u"TfrxPrintPages", u"ppAll, ppOdd, ppEven"},
            {u"TfrxDMPFontStyles",
             u"fsxBold, fsxItalic, fsxUnderline, fsxSuperScript, fsxSubScript, fsxCondensed, fsxWide, fsx12cpi, "
             u"fsx15cpi",
             true},
            {u"TfrxRangeBegin", u"rbFirst, rbCurrent"},
            {u"TfrxRangeEnd", u"reLast, reCurrent, reCount"},
            {u"TfrxFieldType", u"fftNumeric, fftString, fftBoolean"},
            {u"TfrxFormatKind", u"fkText, fkNumeric, fkDateTime, fkBoolean"},
            {u"TfrxFillType", u"ftBrush, ftGradient, ftGlass"},
            {u"TfrxPrintMode", u"pmDefault, pmSplit, pmJoin, pmScale"},
            {u"TfrxVisibilityTypes", u"vsPreview, vsExport, vsPrint", true}});

  // The image rows end with a function that makes the object and one that deletes it, which is how
  // a script can create an image although the class has no constructor row. The two functions
  // belong together, as both work on a TGraphic pointer.
  AddClasses({{u"TJPEGImage", u"TGraphic", nullptr, {}, [] { return MakeGraphic(new TJPEGImage()); }, DeleteGraphic},
              {u"TPngImage", u"TGraphic", nullptr, {}, [] { return MakeGraphic(new TPngImage()); }, DeleteGraphic},
              {u"TfrxHyperlink", u"TPersistent", fsInfoOf<TfrxHyperlink>}});
  AddClasses(FillRows());
  AddClasses({{u"TfrxFillGaps", u"TPersistent", fsInfoOf<TfrxFillGaps>}});
  // the wide-string list needs the platform's persistent class as its ancestor
  if (FScript->FindClass(u"TPersistent")) AddClasses(WideStringsRows());
  // a second registration of the fills changes nothing
  AddClasses(FillRows());
  AddClasses(DataSetRows());
  // Registered ahead of the views, dialog controls, bands, pages and report, since all of these
  // name a class from this table as their ancestor.
  AddClasses(ComponentRows());
  AddClasses(FrameRows());
  AddClasses(ViewRows());
  AddClasses(DialogControlRows());
  AddClasses(BandRows());
  AddClasses(PageRows());
  AddClasses(OptionRows());
  AddClasses(CollectionRows());
  // The object's address is registered, so scripts work on the one process-wide set: a value
  // stored by one script can be read by another. The module does not own the object and leaves it
  // alone on destruction.
  FScript->AddObject(u"frxGlobalVariables", &frxGlobalVariables());
  // Comes last among the classes because its declarations use types from the earlier tables, such
  // as TfrxBand, TfrxVariables and TfrxStyles.
  AddClasses(ReportRows());

  // The last argument is the category the function is listed under, and the template instantiation
  // supplies the body.
  AddFunction(u"function DayOf(Date: TDateTime): Integer", DatePart<DayOf>, u"ctDate");
  AddFunction(u"function MonthOf(Date: TDateTime): Integer", DatePart<MonthOf>, u"ctDate");
  AddFunction(u"function YearOf(Date: TDateTime): Integer", DatePart<YearOf>, u"ctDate");
  // Declared with their parameter lists and categories; the report registers the ones that run.
  AddFunction(u"function IIF(Expr: Boolean; TrueValue, FalseValue: Variant): Variant", nullptr, u"ctOther");
  // The defaults let a script leave out the trailing arguments: SUM(X) stands for SUM(X, 0, 0).
  // The same holds for AVG, MIN and MAX.
  AddFunction(u"function SUM(Expr: Variant; Band: Variant = 0; Flags: Integer = 0): Variant", nullptr,
              u"ctAggregate");
  AddFunction(u"function AVG(Expr: Variant; Band: Variant = 0; Flags: Integer = 0): Variant", nullptr,
              u"ctAggregate");
  AddFunction(u"function MIN(Expr: Variant; Band: Variant = 0; Flags: Integer = 0): Variant", nullptr,
              u"ctAggregate");
  AddFunction(u"function MAX(Expr: Variant; Band: Variant = 0; Flags: Integer = 0): Variant", nullptr,
              u"ctAggregate");
  // COUNT takes no expression, so its first argument is the band, which is the second one in the
  // other aggregates.
  AddFunction(u"function COUNT(Band: Variant = 0; Flags: Integer = 0): Variant", nullptr, u"ctAggregate");
}

// Keeps the check box apart from the other report classes, so a script can be given it separately.
// Its class row names TfrxView as the ancestor, which TfrxClassModule registers, so that module
// has to be added to the script first.
class TfrxCheckBoxModule : public TfsBindingModule {
 public:
  explicit TfrxCheckBoxModule(TfsScript* AScript) : TfsBindingModule(AScript) {
    // The style enumerations precede the class, whose class information may refer to them by name.
    // As above, the order of the names gives their values: csCheck is 1.
    AddEnums({{u"TfrxCheckStyle", u"csCross, csCheck, csLineCross, csPlus"},
              {u"TfrxUncheckStyle", u"usEmpty, usCross, usLineCross, usMinus"}});
    AddClasses({{u"TfrxCheckBoxView", u"TfrxView", fsInfoOf<TfrxCheckBoxView>}});
  }
};

}  // namespace

// The module classes are local to this file, so other code can create them only through these two
// functions. Each call makes a new module for the given script and returns it as a bare pointer,
// which leaves its lifetime to the caller. Child lists are therefore kept per module, not shared
// between them.
TfsRTTIModule* frxNewClassModule(TfsScript* AScript) { return new TfrxClassModule(AScript); }
TfsRTTIModule* frxNewCheckBoxModule(TfsScript* AScript) { return new TfrxCheckBoxModule(AScript); }

}  // namespace vemora
