#pragma once
// Small report classes that exist only in the tests: the real report, page, band and view
// classes are built on the same mechanism elsewhere.

#include "platform/components/Filer.h"
#include "platform/rtl/Classes.h"
#include "report/frxCollections.h"
#include "report/frxComponent.h"
#include "report/frxReportOptions.h"
#include "report/frxXMLSerializer.h"

namespace vemora::test {

// A report root: answers AsReport, owns options, variables, styles and an error list, and
// stores its variables and styles as nested elements.
class TTestReport : public TfrxReportComponent {
 public:
  VEMORA_CLASS_INFO(TTestReport)
  explicit TTestReport(TComponent* AOwner = nullptr);
  // Only a marker for the tree: nothing in the tested code dereferences it as a report.
  TfrxReport* AsReport() override { return reinterpret_cast<TfrxReport*>(this); }
  const TfrxReport* AsReport() const override { return reinterpret_cast<const TfrxReport*>(this); }
  TfrxXMLSerializer* XMLSerializer() const override { return FSerializer; }
  void SetXMLSerializer(TfrxXMLSerializer* v) override { FSerializer = v; }
  TStringList* Errors() const override { return &FErrors; }
  TfrxEngineOptions* EngineOptions() const override { return &FEngineOptions; }
  TfrxReportDataSets* DataSets() const override { return &FDataSets; }
  void Clear() override {
    TfrxReportComponent::Clear();
    FVariables.Clear();
    FStyles.Clear();
  }
  void WriteNestedProperties(TfrxXMLItem* Item) override;
  bool ReadNestedProperty(TfrxXMLItem* Item) override;

  TfrxEngineOptions* GetEngineOptions() const { return &FEngineOptions; }
  void SetEngineOptions(TfrxEngineOptions* v) { FEngineOptions.Assign(v); }
  UnicodeString ScriptText() const { return FScript.Text(); }
  void SetScriptText(const UnicodeString& v) { FScript.SetText(v); }

  mutable TStringList FErrors;
  mutable TfrxEngineOptions FEngineOptions;
  mutable TfrxReportDataSets FDataSets{this};
  TfrxVariables FVariables;
  TfrxStyles FStyles{this};
  TStringList FScript;
  TfrxVariables* FAncestorVariables = nullptr;  // the parent report's, when inheriting

 private:
  TfrxXMLSerializer* FSerializer = nullptr;
};

class TTestPage : public TfrxReportComponent {
 public:
  VEMORA_CLASS_INFO(TTestPage)
  explicit TTestPage(TComponent* AOwner) : TfrxReportComponent(AOwner) {}
  TfrxPage* AsPage() override { return reinterpret_cast<TfrxPage*>(this); }
};

class TTestDataSet : public TfrxReportComponent {
 public:
  VEMORA_CLASS_INFO(TTestDataSet)
  explicit TTestDataSet(TComponent* AOwner) : TfrxReportComponent(AOwner) {}
  UnicodeString FUserName;
};

enum TTestAlign { taLeft, taRight, taCenter };

// A view with one property of every kind.
class TTestView : public TfrxReportComponent {
 public:
  VEMORA_CLASS_INFO(TTestView)
  explicit TTestView(TComponent* AOwner) : TfrxReportComponent(AOwner) {}
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void SetDataSet(TTestDataSet* v);

  TTestAlign FAlign = taLeft;
  int32_t FColor = 536870911;
  int64_t FBig = 0;
  bool FWordWrap = true;
  TTestDataSet* FDataSet = nullptr;
  UnicodeString FCaption;
  Variant FValue;
};

// A memo: a view with a text stored as the Text attribute.
class TTestMemo : public TTestView {
 public:
  VEMORA_CLASS_INFO(TTestMemo)
  explicit TTestMemo(TComponent* AOwner) : TTestView(AOwner) {}
  bool GetSerializedText(UnicodeString& Text) const override {
    Text = FText;
    return true;
  }
  bool SetSerializedText(const UnicodeString& Text) override {
    FText = Text;
    return true;
  }
  UnicodeString FText;
};

// A non-visual dialog component: its left and top travel rounded as pLeft and pTop in PropData.
class TTestDialogComponent : public TfrxReportComponent {
 public:
  VEMORA_CLASS_INFO(TTestDialogComponent)
  explicit TTestDialogComponent(TComponent* AOwner) : TfrxReportComponent(AOwner) {}
  void DefineProperties(TFiler& Filer) override;
  UnicodeString FNote;  // also stored in PropData when set (for the long-string form)
};

// Registers the test classes in the class registry (once).
void RegisterTestClasses();

}  // namespace vemora::test
