#pragma once
// The builder's aggregate list. Until the aggregate classes are part of the build, a list that
// collects nothing answers every lookup with null.

#if __has_include("engine/frxAggregate.h")
#include "engine/frxAggregate.h"
#else
#include "platform/rtl/Variant.h"

namespace vemora {

class TfrxBand;
class TfrxReport;
class TfrxReportPage;

class TfrxAggregateList {
 public:
  explicit TfrxAggregateList(TfrxReport*) {}
  void Clear() {}
  void AddItems(TfrxReportPage*) {}
  void AddValue(TfrxBand*, int32_t = 0) {}
  void DeleteValue(TfrxBand*) {}
  Variant GetValue(TfrxBand*, int32_t, const UnicodeString&, const UnicodeString&, TfrxBand*, int32_t) {
    return Variant::Null();
  }
  void Reset(TfrxBand*) {}
  void StartKeep() {}
  void EndKeep() {}
  void ClearValues() {}
};

}  // namespace vemora
#endif
