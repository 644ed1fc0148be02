#pragma once
// New globally unique identifiers: 128 bits from the kernel's random source (getrandom), laid
// out as a version-4 GUID, and their text form in braces.

#include <array>
#include <cstdint>
#include <string>

namespace vemora {

using TGUIDBytes = std::array<uint8_t, 16>;

// A new random GUID (version 4, variant 1). Raises when the kernel gives no random bytes.
TGUIDBytes CreateGUID();
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" with upper-case digits: the first three groups are
// the GUID's little-endian 32- and 16-bit fields, as the platform's text form prints them.
std::string GUIDToString(const TGUIDBytes& Guid);

}  // namespace vemora
