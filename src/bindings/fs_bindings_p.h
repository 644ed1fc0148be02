#pragma once
// The binding modules of this folder, for the module list.

#include <initializer_list>
#include <vector>

#include "bindings/fs_bindings.h"
#include "script/fs_script.h"

namespace vemora {

TfsRTTIModule* fsNewClassesModule(TfsScript* AScript);
TfsRTTIModule* fsNewGraphicsModule(TfsScript* AScript);
TfsRTTIModule* fsNewFormsModule(TfsScript* AScript);
TfsRTTIModule* frxNewClassModule(TfsScript* AScript);
TfsRTTIModule* frxNewCheckBoxModule(TfsScript* AScript);
TfsRTTIModule* fsNewIniModule(TfsScript* AScript);
TfsRTTIModule* fsNewDialogsModule(TfsScript* AScript);
TfsRTTIModule* fsNewDBModule(TfsScript* AScript);
TfsRTTIModule* frxNewCustomDBModule(TfsScript* AScript);
TfsRTTIModule* frxNewDBXModule(TfsScript* AScript);

// Makes the record whose KeyFields (";"-separated) hold KeyValues (one value, or an array with
// one per field) current; Options: 1 letter case ignored, 2 a key matches the start of the value.
// Not found: the current record stays and the result is false.
bool fsLocate(TDataSet& D, const UnicodeString& KeyFields, const Variant& KeyValues, int32_t Options);

// The TStrings members of the platform base-class module with these names, in this order.
std::vector<TfsMember> fsStringsMembers(std::initializer_list<const char16_t*> Names);

}  // namespace vemora
