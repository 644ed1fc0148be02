/*
 * Builds and walks the heading tree by moving FCurItem through the XML elements of the prepared
 * pages. AddItem leaves the cursor on the new heading, so the next one nests beneath it unless
 * LevelUp or LevelRoot is called in between. GetCurPosition supplies a heading that can later be
 * handed to ShiftItems, which moves the one after it to the next page.
 */
#include "engine/frxOutline.h"

#include "engine/frxPreviewPages.h"
#include "platform/rtl/SysUtils.h"
#include "report/Utils.h"
#include "report/XMLItem.h"

namespace vemora {

const TClassInfo& TfrxOutline::StaticClassInfo() {
  static const TClassInfo* info =
      TClassBuilder<TfrxOutline>("TfrxOutline", &TfrxCustomOutline::StaticClassInfo()).Build();
  return *info;
}

TfrxXMLItem* TfrxOutline::Root() const {
  auto* pages = dynamic_cast<TfrxPreviewPages*>(FPreviewPages);
  return pages ? pages->XMLDoc()->Root()->FindItem(u"outline") : nullptr;
}

int32_t TfrxOutline::Count() const { return FCurItem ? FCurItem->Count() : 0; }

void TfrxOutline::AddItem(const UnicodeString& Text, int32_t Top) {
  if (!FCurItem) LevelRoot();
  TfrxXMLItem* item = FCurItem->Add(u"item");
  UnicodeString text = u"text=\"";
  text += frxEscapeXMLChars(Text);
  text += u"\" page=\"";
  text += IntToStr(FPreviewPages ? FPreviewPages->CurPage() : 0);
  text += u"\" top=\"";
  text += IntToStr(Top);
  text += u'"';
  item->SetText(std::move(text));
  FCurItem = item;
}

void TfrxOutline::LevelDown(int32_t Index) {
  if (FCurItem) FCurItem = FCurItem->GetItems(Index);
}

void TfrxOutline::LevelRoot() { FCurItem = Root(); }

void TfrxOutline::LevelUp() {
  // The root test keeps the cursor from climbing out of the outline into the rest of the document.
  if (FCurItem && FCurItem != Root() && FCurItem->Parent()) FCurItem = FCurItem->Parent();
}

void TfrxOutline::GetItem(int32_t Index, UnicodeString& Text, int32_t& Page, int32_t& Top) {
  if (!FCurItem) return;
  TfrxXMLItem* item = FCurItem->GetItems(Index);
  Text = item->GetProp(u"text");
  const UnicodeString page = item->GetProp(u"page");
  if (!page.empty()) Page = StrToInt(page);
  const UnicodeString top = item->GetProp(u"top");
  if (!top.empty()) Top = StrToInt(top);
}

namespace {

// The same Delta goes to the whole subtree, which keeps its spacing: moving a heading from 500 to
// 20 gives -480, so a child at 530 lands at 50.
void ShiftTree(TfrxXMLItem* Item, int32_t Delta) {
  Item->SetProp(u"page", IntToStr(StrToIntDef(Item->GetProp(u"page"), 0) + 1));
  Item->SetProp(u"top", IntToStr(StrToIntDef(Item->GetProp(u"top"), 0) + Delta));
  for (int i = 0; i < Item->Count(); ++i) ShiftTree(Item->GetItems(i), Delta);
}

}  // namespace

void TfrxOutline::ShiftItems(TfrxXMLItem* From, int32_t NewTop) {
  if (!From || !From->Parent()) return;
  TfrxXMLItem* parent = From->Parent();
  const int next = parent->IndexOf(From) + 1;
  // IndexOf giving -1 makes next 0, so an element not found is ignored, as is one with no
  // following sibling.
  if (next <= 0 || next >= parent->Count()) return;
  TfrxXMLItem* item = parent->GetItems(next);
  ShiftTree(item, NewTop - StrToIntDef(item->GetProp(u"top"), 0));
}

TfrxXMLItem* TfrxOutline::GetCurPosition() {
  if (!FCurItem || FCurItem->Count() == 0) return nullptr;
  return FCurItem->GetItems(FCurItem->Count() - 1);
}

}  // namespace vemora
