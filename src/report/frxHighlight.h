#pragma once
// Conditional looks of a memo view: the first highlight whose condition is true during
// preparation changes the memo's font, fill, frame and visibility.

#include <memory>

#include "platform/components/Collection.h"
#include "platform/components/Font.h"
#include "report/frxFill.h"
#include "report/frxFrame.h"

namespace vemora {

class TfrxHighlight : public TCollectionItem {
 public:
  VEMORA_CLASS_INFO(TfrxHighlight)
  // Font "Arial" 10 red, a brush fill with no colour, a default frame; applies font and fill.
  explicit TfrxHighlight(TCollection* Collection = nullptr);
  ~TfrxHighlight() override;
  // Copies everything but Active from another highlight.
  void Assign(const TPersistent* Source) override;

  bool Active() const { return FActive; }
  void SetActive(bool v) { FActive = v; }
  bool ApplyFont() const { return FApplyFont; }
  void SetApplyFont(bool v) { FApplyFont = v; }
  bool ApplyFill() const { return FApplyFill; }
  void SetApplyFill(bool v) { FApplyFill = v; }
  bool ApplyFrame() const { return FApplyFrame; }
  void SetApplyFrame(bool v) { FApplyFrame = v; }
  const UnicodeString& Condition() const { return FCondition; }
  void SetCondition(const UnicodeString& v) { FCondition = v; }
  TFont* Font() const { return FFont.get(); }
  void SetFont(TFont* v) { FFont->Assign(v); }
  TfrxCustomFill* Fill() const { return FFill.get(); }
  void SetFill(TfrxCustomFill* v) { frxAssignFill(FFill, v); }
  TfrxFillType FillType() const { return frxFillTypeOf(FFill.get()); }
  void SetFillType(TfrxFillType v) { frxSwitchFillType(FFill, v); }
  TfrxFrame* Frame() const { return FFrame.get(); }
  void SetFrame(TfrxFrame* v) { FFrame->Assign(v); }
  bool Visible() const { return FVisible; }
  void SetVisible(bool v) { FVisible = v; }
  // The brush fill's BackColor, clNone for other fills; writing changes only a brush fill.
  int32_t Color() const;
  void SetColor(int32_t v);

 private:
  bool FActive = false;
  bool FApplyFont = true;
  bool FApplyFill = true;
  bool FApplyFrame = false;
  UnicodeString FCondition;
  std::unique_ptr<TFont> FFont;
  std::unique_ptr<TfrxCustomFill> FFill;
  std::unique_ptr<TfrxFrame> FFrame;
  bool FVisible = true;
};

class TfrxHighlightCollection : public TCollection {
 public:
  VEMORA_CLASS_INFO(TfrxHighlightCollection)
  TfrxHighlightCollection();
  TfrxHighlight* Items(int Index) const { return static_cast<TfrxHighlight*>(TCollection::Items(Index)); }
  TfrxHighlight* Add() { return static_cast<TfrxHighlight*>(TCollection::Add()); }
};

enum TfrxFormatKind : uint8_t { fkText, fkNumeric, fkDateTime, fkBoolean };
extern const TEnumNames frxFormatKindNames;

// A display format: how a memo view turns an expression's value into text.
class TfrxFormat : public TCollectionItem {
 public:
  VEMORA_CLASS_INFO(TfrxFormat)
  explicit TfrxFormat(TCollection* Collection = nullptr) : TCollectionItem(Collection) {}
  // Copies all four properties from another format.
  void Assign(const TPersistent* Source) override;

  const UnicodeString& DecimalSeparator() const { return FDecimalSeparator; }
  void SetDecimalSeparator(const UnicodeString& v) { FDecimalSeparator = v; }
  const UnicodeString& ThousandSeparator() const { return FThousandSeparator; }
  void SetThousandSeparator(const UnicodeString& v) { FThousandSeparator = v; }
  const UnicodeString& FormatStr() const { return FFormatStr; }
  void SetFormatStr(const UnicodeString& v) { FFormatStr = v; }
  TfrxFormatKind Kind() const { return FKind; }
  void SetKind(TfrxFormatKind v) { FKind = v; }

 private:
  UnicodeString FDecimalSeparator;
  UnicodeString FThousandSeparator;
  UnicodeString FFormatStr;
  TfrxFormatKind FKind = fkText;
};

class TfrxFormatCollection : public TCollection {
 public:
  VEMORA_CLASS_INFO(TfrxFormatCollection)
  TfrxFormatCollection();
  TfrxFormat* Items(int Index) const { return static_cast<TfrxFormat*>(TCollection::Items(Index)); }
  TfrxFormat* Add() { return static_cast<TfrxFormat*>(TCollection::Add()); }
};

}  // namespace vemora
