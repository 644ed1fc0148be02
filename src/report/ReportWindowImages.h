#pragma once
// Pictures of the report's small windows, as PNG bytes. Each is drawn without the colour of its
// bottom-left pixel; edges are blended toward the window face colour.

#include <cstddef>
#include <cstdint>

namespace vemora {

// A key, 43 x 48: the password window.
extern const uint8_t kPasswordKeyPng[];
extern const size_t kPasswordKeyPngSize;
// A warning sign, 32 x 32: the inheritance-conflict window.
extern const uint8_t kWarningSignPng[];
extern const size_t kWarningSignPngSize;

}  // namespace vemora
