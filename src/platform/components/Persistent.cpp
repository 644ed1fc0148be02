/*
 * Copies between persistent objects by double dispatch: Assign lets the source try through
 * AssignTo, and the base AssignTo hands the failure back to the destination, so the EConvertError
 * message names both classes.
 */
#include "platform/components/Persistent.h"

namespace vemora {

const TClassInfo& TPersistent::StaticClassInfo() {
  static const TClassInfo* info = TClassBuilder<TPersistent>("TPersistent", nullptr).Build();
  return *info;
}

void TPersistent::Assign(const TPersistent* Source) {
  if (Source)
    Source->AssignTo(this);
  else
    AssignError(nullptr);
}

void TPersistent::AssignTo(TPersistent* Dest) const { Dest->AssignError(this); }

void TPersistent::AssignError(const TPersistent* Source) const {
  UnicodeString source = Source ? Source->ClassName() : u"nil";
  throw EConvertError(u"Cannot assign a " + source + u" to a " + ClassName());
}

}  // namespace vemora
