#pragma once
// The built-in library every script receives first: basic type names, True, False, nil,
// Null, the string and array members, the exception variables, 68 functions registered by
// their declaration strings, and the variant-kind constants.

#include <functional>

#include "script/fs_script.h"

namespace vemora {

class TfsSysFunctions : public TfsRTTIModule {
 public:
  explicit TfsSysFunctions(TfsScript* AScript);

 private:
  UnicodeString FCatConv = u"ctConv";
  UnicodeString FCatDate = u"ctDate";
  UnicodeString FCatFormat = u"ctFormat";
  UnicodeString FCatMath = u"ctMath";
  UnicodeString FCatOther = u"ctOther";
  UnicodeString FCatStr = u"ctString";
};

// ShowMessage shows its text through this hook; the layer that owns the windows installs
// a modal message box here. Without one the text is dropped.
std::function<void(const UnicodeString&)>& fsShowMessageHook();

// The platform's edit-mask formatting of Value (mask characters L l A a C c 0 9 # with
// literals, "\", "<", ">", "!" and the ";save;blank" sections).
UnicodeString fsFormatMaskText(const UnicodeString& EditMask, const UnicodeString& Value);

}  // namespace vemora
