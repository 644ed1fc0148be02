#include "engine/frxAggregate.h"

namespace vemora {

void TfrxAggregateItem::Calc() {}
void TfrxAggregateItem::DeleteValue() {}
void TfrxAggregateItem::Reset() {}
void TfrxAggregateItem::StartKeep() {}
void TfrxAggregateItem::EndKeep() {}
Variant TfrxAggregateItem::Value() const { return Variant(0); }

TfrxAggregateList::TfrxAggregateList(TfrxReport* AReport) : FReport(AReport) {}
TfrxAggregateList::~TfrxAggregateList() { Clear(); }
void TfrxAggregateList::Clear() { FList.clear(); }
void TfrxAggregateList::AddItems(TfrxReportPage*) {}
void TfrxAggregateList::AddValue(TfrxBand*, int32_t) {}
void TfrxAggregateList::DeleteValue(TfrxBand*) {}
Variant TfrxAggregateList::GetValue(TfrxBand*, int32_t, const UnicodeString&, const UnicodeString&, TfrxBand*, int32_t) {
  return Variant::Null();
}
Variant TfrxAggregateList::GetValue(TfrxBand*, const UnicodeString&, int32_t) { return Variant::Null(); }
void TfrxAggregateList::Reset(TfrxBand*) {}
void TfrxAggregateList::StartKeep() {}
void TfrxAggregateList::EndKeep() {}
void TfrxAggregateList::ClearValues() {}

}  // namespace vemora
