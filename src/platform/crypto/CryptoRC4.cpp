/*
 * Keeps a permutation of the 256 byte values and two indices, so that consecutive Encrypt calls
 * continue one key stream. Init must run first.
 */
#include "platform/crypto/CryptoRC4.h"

#include <cassert>
#include <utility>

namespace vemora {

void TCryptoRC4::Init(const void* Key, int Len) {
  assert(Len >= 1);
  const uint8_t* key = static_cast<const uint8_t*>(Key);
  for (int i = 0; i < 256; ++i) FS[i] = uint8_t(i);
  uint8_t j = 0;
  for (int i = 0; i < 256; ++i) {
    j = uint8_t(j + FS[i] + key[i % Len]);
    std::swap(FS[i], FS[j]);
  }
  FI = 0;
  FJ = 0;
}

void TCryptoRC4::Encrypt(void* Data, int64_t Size) {
  uint8_t* p = static_cast<uint8_t*>(Data);
  uint8_t i = FI, j = FJ;
  for (int64_t n = 0; n < Size; ++n) {
    i = uint8_t(i + 1);
    j = uint8_t(j + FS[i]);
    std::swap(FS[i], FS[j]);
    // The swap above happens even without data, which keeps the stream in step.
    if (p) p[n] ^= FS[uint8_t(FS[i] + FS[j])];
  }
  FI = i;
  FJ = j;
}

}  // namespace vemora
