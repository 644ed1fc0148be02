/*
 * Describes a small family of report components to the class registry and gives them the hooks
 * that streaming relies on. Each StaticClassInfo builds its property table once, on top of its
 * parent's table, and RegisterTestClasses puts the tables into the registry. Data that is not a
 * plain property takes other paths: the report handles its collections as nested elements, and the
 * dialog component defines extra stream properties.
 */
#include "TestReportClasses.h"

#include <cmath>

#include "platform/rtl/Math.h"

namespace vemora::test {

namespace {
// The names stand in the order of the TTestAlign values, so value 2 is taCenter; both lists must
// be changed together.
const TEnumNames kAlignNames = {u"taLeft", u"taRight", u"taCenter"};
}

const TClassInfo& TTestReport::StaticClassInfo() {
  using T = TTestReport;
  // The local static is built on the first call, and the parent's StaticClassInfo runs as part of
  // it, so a parent is ready before its child in whatever order the classes are first used.
  static const TClassInfo* info =
      TClassBuilder<T>("TTestReport", &TfrxReportComponent::StaticClassInfo())
          .Object<&T::GetEngineOptions, &T::SetEngineOptions>("EngineOptions")
          .Strings<&T::ScriptText, &T::SetScriptText>("ScriptText")
          .Build();
  return *info;
}

TTestReport::TTestReport(TComponent* AOwner) : TfrxReportComponent(AOwner) {
  FErrors.SetSorted(true);
  // The flag is added with |= to keep those the base constructor has set. It announces the two
  // nested-property methods below.
  FComponentStyle |= csHandlesNestedProperties;
}

void TTestReport::WriteNestedProperties(TfrxXMLItem* Item) {
  // An empty list writes no element, even when an ancestor list is set. Variables are passed along
  // with the ancestor's list; styles have no such counterpart.
  if (FVariables.Count()) frxCollectionToXMLItem(&FVariables, u"Variables", Item, this, FAncestorVariables);
  if (FStyles.Count()) frxCollectionToXMLItem(&FStyles, u"Styles", Item, this, nullptr);
}

// True tells the caller that the element was consumed here; any other name returns false and is
// left to the caller.
bool TTestReport::ReadNestedProperty(TfrxXMLItem* Item) {
  if (AsciiSameText(Item->Name(), u"Variables")) {
    frxCollectionFromXMLItem(&FVariables, Item, this, FAncestorVariables);
    return true;
  }
  if (AsciiSameText(Item->Name(), u"Styles")) {
    frxCollectionFromXMLItem(&FStyles, Item, this, nullptr);
    return true;
  }
  return false;
}

const TClassInfo& TTestPage::StaticClassInfo() {
  using T = TTestPage;
  static const TClassInfo* info = TClassBuilder<T>("TTestPage", &TfrxReportComponent::StaticClassInfo())
                                      .Float<&T::Left, &T::SetLeft>("Left")
                                      .Float<&T::Top, &T::SetTop>("Top")
                                      .Build();
  return *info;
}

const TClassInfo& TTestDataSet::StaticClassInfo() {
  using T = TTestDataSet;
  static const TClassInfo* info = TClassBuilder<T>("TTestDataSet", &TfrxReportComponent::StaticClassInfo())
                                      .String<&T::FUserName, &T::FUserName>("UserName")
                                      .Build();
  return *info;
}

const TClassInfo& TTestView::StaticClassInfo() {
  using T = TTestView;
  // A default given here has to agree with the member's initial value, as Color does with
  // 536870911 in both places. If they differed, a property holding the table's default could be
  // left out on saving and come back with another value.
  static const TClassInfo* info =
      TClassBuilder<T>("TTestView", &TfrxReportComponent::StaticClassInfo())
          .Float<&T::Left, &T::SetLeft>("Left")
          .Float<&T::Top, &T::SetTop>("Top")
          .Float<&T::Width, &T::SetWidth>("Width")
          .Float<&T::Height, &T::SetHeight>("Height")
          .Enum<&T::FAlign, &T::FAlign>("Align", kAlignNames, taLeft)
          .Int<&T::FColor, &T::FColor>("Color", 536870911)
          .Int64<&T::FBig, &T::FBig>("Big", 0)
          .Ref<&T::FDataSet, &T::SetDataSet>("DataSet")
          .Object<&T::Font, &T::SetFont>("Font")
          .Stored<&T::IsFontStored>()
          .Int<&T::GroupIndex, &T::SetGroupIndex>("GroupIndex", 0)
          .Bool<&T::ParentFont, &T::SetParentFont>("ParentFont", true)
          .Set<&T::Restrictions, &T::SetRestrictions>("Restrictions", frxRestrictionNames, 0)
          .Bool<&T::Visible, &T::SetVisible>("Visible", true)
          .Bool<&T::FWordWrap, &T::FWordWrap>("WordWrap", true)
          .String<&T::FCaption, &T::FCaption>("Caption")
          .Var<&T::FValue, &T::FValue>("Value")
          .Event<&T::OnBeforePrint, &T::SetOnBeforePrint>("OnBeforePrint")
          .Build();
  return *info;
}

void TTestView::SetDataSet(TTestDataSet* v) {
  FDataSet = v;
  // Asks the dataset to report its removal, which Notification depends on. A dataset that was
  // replaced may still report later, but it no longer equals FDataSet and is ignored.
  if (v) v->FreeNotification(this);
}

void TTestView::Notification(TComponent* AComponent, TOperation Operation) {
  TfrxReportComponent::Notification(AComponent, Operation);
  // Without this reset the view would keep a pointer to a destroyed dataset.
  if (Operation == opRemove && AComponent == FDataSet) FDataSet = nullptr;
}

const TClassInfo& TTestMemo::StaticClassInfo() {
  static const TClassInfo* info = TClassBuilder<TTestMemo>("TTestMemo", &TTestView::StaticClassInfo()).Build();
  return *info;
}

const TClassInfo& TTestDialogComponent::StaticClassInfo() {
  using T = TTestDialogComponent;
  static const TClassInfo* info =
      TClassBuilder<T>("TTestDialogComponent", &TfrxReportComponent::StaticClassInfo()).Build();
  return *info;
}

void TTestDialogComponent::DefineProperties(TFiler& Filer) {
  TfrxReportComponent::DefineProperties(Filer);
  // The position is written only when the component sits in a report. It travels as an integer: a
  // left of 12.7 is written as 13 and read back as 13.0.
  const bool inReport = ReportComponent() != nullptr;
  Filer.DefineProperty(
      u"pLeft", [this](TReader& r) { FLeft = static_cast<double>(r.ReadInteger()); },
      [this](TWriter& w) { w.WriteInteger(Round(FLeft)); }, inReport);
  Filer.DefineProperty(
      u"pTop", [this](TReader& r) { FTop = static_cast<double>(r.ReadInteger()); },
      [this](TWriter& w) { w.WriteInteger(Round(FTop)); }, inReport);
  // An empty note is not written, so reading such a stream leaves FNote as it was.
  Filer.DefineProperty(
      u"Note", [this](TReader& r) { FNote = r.ReadString(); }, [this](TWriter& w) { w.WriteString(FNote); },
      !FNote.empty());
}

void RegisterTestClasses() {
  // The addresses point to function-local statics, which live until the program ends, so they stay
  // valid after this loop.
  for (const TClassInfo* c : {&TTestReport::StaticClassInfo(), &TTestPage::StaticClassInfo(),
                              &TTestDataSet::StaticClassInfo(), &TTestView::StaticClassInfo(),
                              &TTestMemo::StaticClassInfo(), &TTestDialogComponent::StaticClassInfo()})
    RegisterClass(*c);
}

}  // namespace vemora::test
