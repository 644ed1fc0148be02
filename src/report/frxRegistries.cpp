/*
 * Keeps the lists of object classes and export filters that the rest of the program looks up.
 * Entries stay in the order of registration and hold plain pointers, so a filter has to be
 * unregistered before it is freed. The lists have no lock, so changes and reads must not overlap
 * between threads.
 */
#include "report/frxRegistries.h"

#include <algorithm>

namespace vemora {

void TfrxObjectCollection::RegisterObject1(const TClassInfo* ClassRef, TBitmap* ButtonBmp,
                                           const UnicodeString& ButtonHint, const UnicodeString& CategoryName,
                                           uint16_t Flags, int32_t ImageIndex, TfrxObjectCategories Category) {
  // The same class under other Flags gets an entry of its own. Category entries have no class and
  // skip this check, so registering a category twice lists it twice.
  if (ClassRef)
    for (const TfrxObjectItem& it : FItems)
      if (it.ClassRef == ClassRef && it.Flags == Flags) return;
  if (ClassRef) RegisterClass(*ClassRef);
  TfrxObjectItem item;
  item.ClassRef = ClassRef;
  item.ButtonBmp = ButtonBmp;
  item.ButtonImageIndex = ImageIndex;
  item.ButtonHint = ButtonHint;
  item.CategoryName = CategoryName;
  item.Flags = Flags;
  item.Category = Category;
  // The stored value is a bit set: ctData gives 1, ctReport 2, ctDialog 4. ctDMP is not derived
  // and must be passed in. Ancestors are tested by name, which spares this unit their headers.
  if (ClassRef && Category == 0) {
    if (ClassRef->InheritsFrom(u"TfrxDataSet") || ClassRef->InheritsFrom(u"TfrxCustomDatabase"))
      item.Category = 1 << ctData;
    else if (ClassRef->InheritsFrom(u"TfrxDialogControl") || ClassRef->InheritsFrom(u"TfrxDialogComponent"))
      item.Category = 1 << ctDialog;
    else
      item.Category = 1 << ctReport;
  }
  // Button pictures keep their image; there is no system handle to release here.
  FItems.push_back(std::move(item));
}

void TfrxObjectCollection::RegisterObject(const TClassInfo* ClassRef, TBitmap* ButtonBmp,
                                          const UnicodeString& CategoryName) {
  // With Flags 0, a second call for the same class is ignored even if its picture or category
  // differs.
  RegisterObject1(ClassRef, ButtonBmp, UnicodeString(), CategoryName, 0, -1, 0);
}

void TfrxObjectCollection::RegisterCategory(const UnicodeString& CategoryName, TBitmap* ButtonBmp,
                                            const UnicodeString& ButtonHint, int32_t ImageIndex) {
  RegisterObject1(nullptr, ButtonBmp, ButtonHint, CategoryName, 0, ImageIndex, 0);
}

void TfrxObjectCollection::Unregister(const TClassInfo* ClassRef) {
  // Matches under whatever Flags; a null ClassRef removes all category entries. The class registry
  // is not touched.
  FItems.erase(std::remove_if(FItems.begin(), FItems.end(),
                              [&](const TfrxObjectItem& it) { return it.ClassRef == ClassRef; }),
               FItems.end());
}

void TfrxExportFilterCollection::Register(TfrxCustomExportFilter* Filter) {
  if (!Filter) return;
  for (const TfrxExportFilterItem& it : FItems)
    if (it.Filter == Filter) return;
  FItems.push_back({Filter});
}

void TfrxExportFilterCollection::Unregister(TfrxCustomExportFilter* Filter) {
  // Later entries move down, so indexes obtained earlier no longer hold.
  FItems.erase(std::remove_if(FItems.begin(), FItems.end(),
                              [&](const TfrxExportFilterItem& it) { return it.Filter == Filter; }),
               FItems.end());
}

TfrxObjectCollection& frxObjectRegistry() {
  // Constructed on first call, so units may register from their static initialisers.
  static TfrxObjectCollection registry;
  return registry;
}

TfrxExportFilterCollection& frxExportFilterRegistry() {
  static TfrxExportFilterCollection registry;
  return registry;
}

}  // namespace vemora
