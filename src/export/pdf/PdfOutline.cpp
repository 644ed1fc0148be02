/*
 * Turns the report outline's levels into a linked tree of nodes. BuildOutline calls itself once
 * for each listed item, and the totals it leaves in that node move the numbering on to the next
 * sibling. The destructor frees the tree.
 */
#include "export/pdf/PdfOutline.h"

#include "report/frxInterfaces.h"

namespace vemora {

TfrxPDFOutlineNode::~TfrxPDFOutlineNode() {
  // Siblings are freed in a loop, not by recursion: a long outline level is a long chain.
  TfrxPDFOutlineNode* next = Next;
  Next = nullptr;
  delete First;
  while (next) {
    TfrxPDFOutlineNode* after = next->Next;
    // Cut the link first, or this node's destructor would free the rest of the chain, which the
    // loop still walks.
    next->Next = nullptr;
    delete next;
    next = after;
  }
}

void BuildOutline(TfrxCustomOutline& Outline, TfrxPDFOutlineNode* Parent, int32_t Counter,
                  const std::function<bool(int32_t PageIndex)>& PageListed) {
  TfrxPDFOutlineNode* prev = nullptr;
  const int32_t count = Outline.Count();
  for (int32_t i = 0; i < count; ++i) {
    UnicodeString text;
    int32_t page = 0, top = 0;
    Outline.GetItem(i, text, page, top);
    if (!PageListed(page)) continue;
    auto* node = new TfrxPDFOutlineNode;
    node->Title = text;
    node->Dest = page;
    node->Top = top;
    node->Prev = prev;
    node->Number = ++Counter;
    node->Parent = Parent;
    if (prev) prev->Next = node;
    else Parent->First = node;
    prev = node;
    Outline.LevelDown(i);
    BuildOutline(Outline, node, Counter, PageListed);
    // Skips the numbers used below this node: node 6 with two descendants moves Counter to 8, so
    // its sibling gets 9.
    Counter += node->CountTree;
    Parent->Count += 1;
    Parent->CountTree += node->CountTree + 1;
    Outline.LevelUp();
  }
  Parent->Last = prev;
}

}  // namespace vemora
