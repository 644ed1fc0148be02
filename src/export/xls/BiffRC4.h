#pragma once
// Password-to-open encryption of the workbook stream: RC4 with the key derivation and the
// verifier of the binary-document RC4 scheme (MD5, 40-bit truncated hash, one key per block
// of 1,024 stream bytes). The scheme is weak by the format's design; it keeps casual readers
// out, nothing more.

#include <cstdint>

#include "export/xls/Biff.h"
#include "platform/crypto/CryptoRC4.h"

namespace vemora {

class TBiffRC4 : public TBiffObject {
 public:
  // Draws the salt and the verifier from the system's random source.
  TBiffRC4();

  // Derives the key from PassLen bytes at Password and encrypts the verifier.
  void Prepare(const void* Password, int PassLen);
  void Init(const void* Key, int Len) { FCipher.Init(Key, Len); }
  void Initialize(uint32_t BlockId);
  // Runs the key stream over Size bytes of Data (nullptr: only advances it).
  void Encrypt(void* Data, int64_t Size);

  // The FILEPASS record.
  void Flush(TBiffStream& Stream) override;
  // Encrypts every record of a finished stream in place.
  void EncryptStream(TBiffStream& Stream);

  const uint8_t* Salt() const { return FSalt; }

 private:
  uint8_t FSalt[16];
  uint8_t FVerifier[16];
  uint8_t FHash[16] = {};
  uint8_t FTruncHash[5] = {};
  TCryptoRC4 FCipher;
  int FTail = 0;
  uint32_t FBlockId = 0;
};

}  // namespace vemora
