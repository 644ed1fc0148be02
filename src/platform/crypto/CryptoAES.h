#pragma once
// The AES block cipher (FIPS 197) on single 16-byte blocks, no chaining mode.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/rtl/Exception.h"

namespace vemora {

class ECryptoAESException : public Exception { using Exception::Exception; };
// A key that is not 16, 24 or 32 bytes long: "AES-<bits> is undefined".
class ECryptoAESInvalidKeyLength : public ECryptoAESException {
 public:
  explicit ECryptoAESInvalidKeyLength(size_t KeyBytes);
};

// 4x4 bytes indexed [row][column]; input bytes fill it column by column.
using TCryptoAESMatrix = std::array<std::array<uint8_t, 4>, 4>;

class TCryptoAES {
 public:
  // Expands a key of 16, 24 or 32 bytes (AES-128, AES-192, AES-256).
  TCryptoAES(const void* Key, size_t KeyLength);
  explicit TCryptoAES(const std::vector<uint8_t>& Key) : TCryptoAES(Key.data(), Key.size()) {}
  virtual ~TCryptoAES() = default;

  // The cipher and the inverse cipher on a state in place.
  virtual void EncryptBlock(TCryptoAESMatrix& State) const;
  virtual void DecryptBlock(TCryptoAESMatrix& State) const;
  // One 16-byte block from Input to Output (the two may be the same buffer).
  virtual void Encrypt(void* Output, const void* Input) const;
  virtual void Decrypt(void* Output, const void* Input) const;

  int Rounds() const { return FNr; }

 private:
  int FNr = 0;
  std::vector<TCryptoAESMatrix> FW;  // FNr + 1 round keys
};

}  // namespace vemora
