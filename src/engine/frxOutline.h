#pragma once
// The outline of prepared pages: a tree of headings kept directly in the store's document under
// "outline", walked with a cursor (the current element) that moves down, up and to the root.
// Each heading is an "item" element with "text", "page" (0-based) and "top" (pixels).

#include "report/frxInterfaces.h"

namespace vemora {

class TfrxOutline : public TfrxCustomOutline {
 public:
  VEMORA_CLASS_INFO(TfrxOutline)
  explicit TfrxOutline(TfrxCustomPreviewPages* APreviewPages) : TfrxCustomOutline(APreviewPages) {}

  // Children of the current element; 0 before the first LevelRoot.
  int32_t Count() const override;
  // Appends an item (Text, the store's current page, Top) under the current element and enters it.
  void AddItem(const UnicodeString& Text, int32_t Top) override;
  void LevelDown(int32_t Index) override;
  void LevelRoot() override;
  // Nothing at the root.
  void LevelUp() override;
  // Page and Top stay as they were when the item lacks the attribute.
  void GetItem(int32_t Index, UnicodeString& Text, int32_t& Page, int32_t& Top) override;
  // The item after From (none: nothing) and its subtree go to the next page, the item's top
  // becoming NewTop; later siblings stay.
  void ShiftItems(TfrxXMLItem* From, int32_t NewTop) override;
  // The current element's last child; none when it has none.
  TfrxXMLItem* GetCurPosition() override;

  // The store's "outline" element, created when absent.
  TfrxXMLItem* Root() const;
};

}  // namespace vemora
