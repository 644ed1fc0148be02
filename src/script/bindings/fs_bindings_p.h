#pragma once
// The binding modules of this folder, for the module list.

#include <initializer_list>
#include <vector>

#include "script/bindings/fs_bindings.h"
#include "script/fs_script.h"

namespace vemora {

TfsRTTIModule* fsNewClassesModule(TfsScript* AScript);
TfsRTTIModule* frxNewClassModule(TfsScript* AScript);
TfsRTTIModule* frxNewCheckBoxModule(TfsScript* AScript);
TfsRTTIModule* fsNewIniModule(TfsScript* AScript);

// The TStrings members of the platform base-class module with these names, in this order.
std::vector<TfsMember> fsStringsMembers(std::initializer_list<const char16_t*> Names);

}  // namespace vemora
