#pragma once
// Block-oriented message digests of the exports: MD5, SHA-1, Whirlpool and the in-memory
// Jenkins hash code, all fed through one framing (64-byte blocks, padding with a length field).
// Objects are created directly or by name, fed by Push in any mix, read once by GetDigest;
// after that they must be Reset before they are fed again.

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/rtl/Exception.h"
#include "platform/rtl/Streams.h"

namespace vemora {

class ECryptoHash : public Exception { using Exception::Exception; };
// A name that the hash factory does not know: "Hash function <name> is unknown".
class ECryptoHashUnknown : public ECryptoHash {
 public:
  explicit ECryptoHashUnknown(std::string_view Name);
};

class TCryptoHash {
 public:
  virtual ~TCryptoHash() = default;
  TCryptoHash(const TCryptoHash&) = delete;
  TCryptoHash& operator=(const TCryptoHash&) = delete;

  // A new member for the exact, case-sensitive names "MD5", "SHA1", "Whirlpool" and "Jenkins";
  // nullptr for any other name (raises nothing).
  static std::unique_ptr<TCryptoHash> Create(std::string_view Name);
  // Digest of Size bytes at Data by the member named Name; raises ECryptoHashUnknown for an
  // unknown name. DigestSize must be the member's digest size.
  static void Hash(std::string_view Name, void* Digest, int DigestSize, const void* Data, int64_t Size);
  // The same over the bytes of an 8-bit string; an empty string hashes no bytes.
  static void Hash(std::string_view Name, void* Digest, int DigestSize, std::string_view s);

  void Push(uint8_t b);
  void Push(const void* Data, int64_t Size);
  // Hashes the whole stream from position 0, whatever its position; leaves it at its end.
  void Push(TStream& Stream);

  // Finishes the message and copies the digest; Size must equal DigestSize().
  virtual void GetDigest(void* Digest, int Size) = 0;
  virtual int DigestSize() const = 0;
  int ChunkSize() const { return static_cast<int>(FChunk.size()); }
  // Clears the byte count and restores the member's initial state.
  virtual void Reset();

 protected:
  explicit TCryptoHash(int ChunkSize);
  // Consumes one full block.
  virtual void ProcessChunk(const uint8_t* Chunk) = 0;
  // 80h, zeros up to the length field, then the message length in bits over LengthSize bytes.
  virtual void PushPadding(int LengthSize, bool LittleEndian);
  // Checks the caller's digest size (an assertion in the original contract).
  void CheckDigestSize(int Size) const;

  std::vector<uint8_t> FChunk;
  int64_t FLength = 0;
};

class TCryptoMD5 : public TCryptoHash {
 public:
  TCryptoMD5();
  void GetDigest(void* Digest, int Size) override;
  int DigestSize() const override { return 16; }
  void Reset() override;

 protected:
  void ProcessChunk(const uint8_t* Chunk) override;

 private:
  std::array<uint32_t, 4> FState{};
};

class TCryptoSHA1 : public TCryptoHash {
 public:
  TCryptoSHA1();
  void GetDigest(void* Digest, int Size) override;
  int DigestSize() const override { return 20; }
  void Reset() override;

 protected:
  void ProcessChunk(const uint8_t* Chunk) override;

 private:
  std::array<uint32_t, 5> FState{};
};

// 8x8 bytes, row by row.
using TCryptoWhirlpoolMatrix = std::array<std::array<uint8_t, 8>, 8>;

class TCryptoWhirlpool : public TCryptoHash {
 public:
  TCryptoWhirlpool();
  void GetDigest(void* Digest, int Size) override;
  int DigestSize() const override { return 64; }
  void Reset() override;

 protected:
  void ProcessChunk(const uint8_t* Chunk) override;

 private:
  TCryptoWhirlpoolMatrix FState{};
};

// Jenkins' one-at-a-time hash in this toolbox's own framing: the padding block is hashed too,
// so the value differs from the plain one-at-a-time hash; it serves only as a hash-table key.
class TCryptoJenkins : public TCryptoHash {
 public:
  TCryptoJenkins();
  void GetDigest(void* Digest, int Size) override;
  int DigestSize() const override { return 4; }
  void Reset() override;

 protected:
  void ProcessChunk(const uint8_t* Chunk) override;

 private:
  uint32_t FState = 0;
};

}  // namespace vemora
