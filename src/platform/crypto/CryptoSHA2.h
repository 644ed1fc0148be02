#pragma once
// The SHA-2 digests (FIPS 180-4) SHA-256, SHA-384 and SHA-512 over a byte string in memory.

#include <array>
#include <cstddef>
#include <cstdint>

namespace vemora {

std::array<uint8_t, 32> CryptoSHA256(const void* Data, size_t Size);
std::array<uint8_t, 48> CryptoSHA384(const void* Data, size_t Size);
std::array<uint8_t, 64> CryptoSHA512(const void* Data, size_t Size);

}  // namespace vemora
