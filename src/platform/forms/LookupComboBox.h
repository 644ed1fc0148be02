#pragma once
// A drop-down list over the rows of a dataset: each entry shows a row's list field, and choosing
// an entry makes that row's key field the control's key value. The rows are read from the list
// source's dataset when it is open (the record the dataset stands on is kept); a closed or
// missing dataset gives an empty list.

#include <vector>

#include "platform/forms/Controls.h"
#include "platform/rtl/Variant.h"

namespace vemora {

class TDataSource;

class TDBLookupComboBox : public TControl {
 public:
  explicit TDBLookupComboBox(TWinControl* AParent);
  ~TDBLookupComboBox() override;

  // The source of the rows (not owned; forgotten when it is freed).
  TDataSource* ListSource() const { return FListSource; }
  void SetListSource(TDataSource* Value);
  // The field shown for each row; with several names separated by ";" the first is shown.
  const UnicodeString& ListField() const { return FListField; }
  void SetListField(const UnicodeString& Value);
  // The field whose value a chosen row gives.
  const UnicodeString& KeyField() const { return FKeyField; }
  void SetKeyField(const UnicodeString& Value);
  // Rows shown at once and the list's width (0: the control's width).
  int DropDownRows() const { return FDropDownRows; }
  void SetDropDownRows(int Value);
  int DropDownWidth() const { return FDropDownWidth; }
  void SetDropDownWidth(int Value) { FDropDownWidth = Value; }

  // The key field's value of the chosen row; Null when no row is chosen (or the chosen row's key
  // is null). Setting it chooses the first row with that key, or none (Null chooses none).
  Variant KeyValue() const { return FKeyValue; }
  void SetKeyValue(const Variant& Value);
  // The list field's text of the chosen row; empty when none is chosen.
  UnicodeString Text() const;

  // Reads the rows again, keeping the chosen key where a row still has it.
  void RefreshList();
  int RowCount() const { return static_cast<int>(FRows.size()); }
  UnicodeString RowText(int Index) const { return FRows.at(static_cast<size_t>(Index)).Text; }
  Variant RowKey(int Index) const { return FRows.at(static_cast<size_t>(Index)).Key; }
  // Acts as the user choosing row Index from the list (then OnClick and OnChange run).
  void SelectRow(int Index);

  TNotifyEvent OnClick;
  TNotifyEvent OnChange;

 private:
  struct TRow {
    UnicodeString Text;
    Variant Key;
  };
  void ShowRows();
  // The user's choice of a row (-1: none), then OnClick and OnChange.
  void Choose(int Index);
  int IndexOfKey(const Variant& Key) const;

  TDataSource* FListSource = nullptr;
  UnicodeString FListField;
  UnicodeString FKeyField;
  int FDropDownRows = 7;
  int FDropDownWidth = 0;
  Variant FKeyValue;
  int FChosen = -1;
  std::vector<TRow> FRows;
  bool FShowing = false;
};

}  // namespace vemora
