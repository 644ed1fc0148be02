#pragma once
// The document outline built from the prepared report's outline, numbered ahead in the order
// its objects are written (an item, its descendants, then its next sibling).

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/rtl/UnicodeString.h"

namespace vemora {

class TfrxCustomOutline;

class TfrxPDFOutlineNode {
 public:
  TfrxPDFOutlineNode() = default;
  // Frees the node's first child and next sibling, so freeing the root frees the tree.
  ~TfrxPDFOutlineNode();
  TfrxPDFOutlineNode(const TfrxPDFOutlineNode&) = delete;
  TfrxPDFOutlineNode& operator=(const TfrxPDFOutlineNode&) = delete;

  int32_t Number = 0;
  int32_t Dest = -1;      // report page index
  int32_t Top = 0;        // report pixels
  int32_t CountTree = 0;  // nodes below, all levels
  int32_t Count = 0;      // direct children
  UnicodeString Title;
  TfrxPDFOutlineNode* First = nullptr;  // owned
  TfrxPDFOutlineNode* Last = nullptr;
  TfrxPDFOutlineNode* Next = nullptr;   // owned
  TfrxPDFOutlineNode* Prev = nullptr;
  TfrxPDFOutlineNode* Parent = nullptr;
};

// Builds the children of Parent from the outline's current level; Counter is the number the
// parent's object gets. Items on pages that are not listed are left out with all below them.
void BuildOutline(TfrxCustomOutline& Outline, TfrxPDFOutlineNode* Parent, int32_t Counter,
                  const std::function<bool(int32_t PageIndex)>& PageListed);

}  // namespace vemora
