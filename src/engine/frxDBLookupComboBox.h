#pragma once
// The lookup combo box of dialog pages: a drop-down list whose entries are the rows of a report
// dataset. The user picks an entry; scripts read the chosen row's key value or its text.
// Templates and scripts name fields by the dataset's aliases, the platform control by the real
// field names; the wrapper translates between the two.

#include <memory>

#include "report/frxDialogControl.h"

namespace vemora {

class TDataSource;
class TDBLookupComboBox;
class TfrxDBDataset;

class TfrxDBLookupComboBox : public TfrxDialogControl {
 public:
  VEMORA_CLASS_INFO(TfrxDBLookupComboBox)
  // 145 x 21, with its own data source as the control's list source.
  explicit TfrxDBLookupComboBox(TComponent* AOwner);
  // The data source first, then the control (through the base).
  ~TfrxDBLookupComboBox() override;

  // The text of the key "obDBLookup".
  UnicodeString GetDescription() const override;
  // Passes ListField and KeyField through the alias conversion again now that the dataset is
  // resolved, and installs the activation handler (refresh, and open the dataset when
  // AutoOpenDataSet is on).
  void BeforeStartReport() override;
  TDBLookupComboBox* DBLookupComboBox() const;

  // ---- published ----
  bool AutoOpenDataSet() const { return FAutoOpenDataSet; }
  void SetAutoOpenDataSet(bool v) { FAutoOpenDataSet = v; }
  // DataSetName follows; the data source then lists the dataset's platform dataset.
  TfrxDBDataset* DataSet() const { return FDataSet; }
  void SetDataSet(TfrxDBDataset* Value);
  // The dataset's user name when one is set, else the stored name.
  UnicodeString DataSetName() const;
  // Resolves DataSet from the stored object or by that name.
  void SetDataSetName(const UnicodeString& Value);
  // Aliases: converted to field names for the control, and back when read.
  UnicodeString ListField() const;
  void SetListField(const UnicodeString& Value);
  UnicodeString KeyField() const;
  void SetKeyField(const UnicodeString& Value);
  int32_t DropDownWidth() const;
  void SetDropDownWidth(int32_t Value);
  int32_t DropDownRows() const;
  void SetDropDownRows(int32_t Value);

  // ---- public ----
  // The chosen row's key field value; Null when no row is chosen.
  Variant KeyValue() const;
  void SetKeyValue(const Variant& Value);
  // The chosen row's list field text.
  UnicodeString Text() const;
  // What the dialog's activation runs: the data source is refreshed and, with AutoOpenDataSet,
  // the dataset opened.
  void DoActivate();

 protected:
  // A removed dataset object is forgotten; its name stays.
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  // The data source lists the dataset's platform dataset (or nothing).
  void UpdateDataSource();

  TfrxDBDataset* FDataSet = nullptr;
  UnicodeString FDataSetName;
  std::unique_ptr<TDataSource> FDataSource;
  bool FAutoOpenDataSet = false;
};

// Enters the class in the object-class registry (dialog category, button image 41) and with it
// the class registry, so templates naming it can be read. Idempotent; the library's start-up
// runs it.
void frxRegisterDBLookupComboBox();
// Removes the class from the object-class registry.
void frxUnregisterDBLookupComboBox();

}  // namespace vemora
