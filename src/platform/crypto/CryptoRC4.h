#pragma once
// The RC4 stream cipher: record encryption of password-protected workbooks.

#include <array>
#include <cstdint>

namespace vemora {

class TCryptoRC4 {
 public:
  TCryptoRC4() = default;

  // Runs the key schedule over Len key bytes (Len at least 1, used cyclically) and restarts
  // the key stream. May be called again at any time to re-key.
  void Init(const void* Key, int Len);
  // XORs the next Size key-stream bytes into Data (encrypting and decrypting alike). With Data
  // nullptr the key stream only advances by Size bytes, which steps over bytes left in clear.
  void Encrypt(void* Data, int64_t Size);

 private:
  std::array<uint8_t, 256> FS{};
  uint8_t FI = 0;
  uint8_t FJ = 0;
};

}  // namespace vemora
