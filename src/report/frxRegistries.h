#pragma once
// The two process-wide registries: the object-class registry (report-object classes that
// optional units add, with button picture, hint and category; each is also entered in the class
// registry so templates can create it by name) and the export-filter registry (every export
// filter that exists). Both are created on first use.

#include <cstdint>
#include <vector>

#include "platform/components/TypeInfo.h"

namespace vemora {

class TBitmap;
class TfrxCustomExportFilter;

enum TfrxObjectCategory : uint8_t { ctData, ctReport, ctDialog, ctDMP };
using TfrxObjectCategories = uint8_t;  // bit i = TfrxObjectCategory i

struct TfrxObjectItem {
  const TClassInfo* ClassRef = nullptr;  // none for a category entry
  TBitmap* ButtonBmp = nullptr;          // not owned
  int32_t ButtonImageIndex = -1;
  UnicodeString ButtonHint;
  UnicodeString CategoryName;
  uint16_t Flags = 0;
  TfrxObjectCategories Category = 0;
};

class TfrxObjectCollection {
 public:
  // Adds an entry unless one with the same class and Flags exists; enters the class in the class
  // registry; an empty category set is derived from the class (ctData for datasets and
  // databases, ctDialog for dialog controls and components, else ctReport).
  void RegisterObject1(const TClassInfo* ClassRef, TBitmap* ButtonBmp, const UnicodeString& ButtonHint = {},
                       const UnicodeString& CategoryName = {}, uint16_t Flags = 0, int32_t ImageIndex = -1,
                       TfrxObjectCategories Category = 0);
  void RegisterObject(const TClassInfo* ClassRef, TBitmap* ButtonBmp, const UnicodeString& CategoryName = {});
  void RegisterCategory(const UnicodeString& CategoryName, TBitmap* ButtonBmp, const UnicodeString& ButtonHint,
                        int32_t ImageIndex = -1);
  // Removes every entry of the class.
  void Unregister(const TClassInfo* ClassRef);
  int Count() const { return static_cast<int>(FItems.size()); }
  TfrxObjectItem& GetObjectItem(int Index) { return FItems.at(static_cast<size_t>(Index)); }

 private:
  std::vector<TfrxObjectItem> FItems;
};

struct TfrxExportFilterItem {
  TfrxCustomExportFilter* Filter = nullptr;  // not owned
};

class TfrxExportFilterCollection {
 public:
  // A missing filter is ignored; a filter already listed is not added again.
  void Register(TfrxCustomExportFilter* Filter);
  // Removes every entry of the filter.
  void Unregister(TfrxCustomExportFilter* Filter);
  int Count() const { return static_cast<int>(FItems.size()); }
  TfrxExportFilterItem& GetExportFilterItem(int Index) { return FItems.at(static_cast<size_t>(Index)); }

 private:
  std::vector<TfrxExportFilterItem> FItems;
};

TfrxObjectCollection& frxObjectRegistry();
TfrxExportFilterCollection& frxExportFilterRegistry();

}  // namespace vemora
