#include "export/xls/BiffRC4.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/crypto/CryptoHash.h"
#include "platform/rtl/Clock.h"

namespace vemora {

namespace {

constexpr int kBlock = 1024;

// Leading data bytes that stay in clear, by record type.
int PlainBytes(uint16_t Id, int Size) {
  switch (Id) {
    case 0x0809:  // BOF
    case 0x002F:  // FILEPASS
    case 0x00E1:  // INTERFACEHDR
    case 0x0138:  // RRDHEAD
    case 0x0194:  // USREXCL
    case 0x0195:  // FILELOCK
    case 0x0196:  // RRDINFO
      return Size;
    case 0x0085:  // BOUNDSHEET: the sheet's stream position
      return std::min(4, Size);
    default:
      return 0;
  }
}

}  // namespace

TBiffRC4::TBiffRC4() {
  // Salt and verifier from the kernel: two exports in the same instant never share a key
  // stream, which a time-of-day seed could not promise.
  SecureRandomBytes(FSalt, 16);
  SecureRandomBytes(FVerifier, 16);
}

void TBiffRC4::Prepare(const void* Password, int PassLen) {
  uint8_t h0[16];
  TCryptoHash::Hash("MD5", h0, 16, Password, PassLen);
  uint8_t buf[336];
  for (int i = 0; i < 16; ++i) {
    std::memcpy(buf + 21 * i, h0, 5);
    std::memcpy(buf + 21 * i + 5, FSalt, 16);
  }
  uint8_t h1[16];
  TCryptoHash::Hash("MD5", h1, 16, buf, sizeof buf);
  std::memcpy(FTruncHash, h1, 5);
  Initialize(0);
  TCryptoHash::Hash("MD5", FHash, 16, FVerifier, 16);
  Encrypt(FVerifier, 16);
  Encrypt(FHash, 16);
}

void TBiffRC4::Initialize(uint32_t BlockId) {
  uint8_t material[9];
  std::memcpy(material, FTruncHash, 5);
  for (int i = 0; i < 4; ++i) material[5 + i] = static_cast<uint8_t>(BlockId >> (8 * i));
  uint8_t key[16];
  TCryptoHash::Hash("MD5", key, 16, material, 9);
  FCipher.Init(key, 16);
  FTail = kBlock;
  FBlockId = BlockId;
}

void TBiffRC4::Encrypt(void* Data, int64_t Size) {
  auto* p = static_cast<uint8_t*>(Data);
  while (Size > 0) {
    const int64_t n = std::min<int64_t>(Size, FTail);
    FCipher.Encrypt(p, n);
    if (p) p += n;
    Size -= n;
    FTail -= static_cast<int>(n);
    if (FTail == 0) Initialize(FBlockId + 1);
  }
}

void TBiffRC4::Flush(TBiffStream& Stream) {
  uint8_t data[54];
  const uint8_t head[6] = {1, 0, 1, 0, 1, 0};
  std::memcpy(data, head, 6);
  std::memcpy(data + 6, FSalt, 16);
  std::memcpy(data + 22, FVerifier, 16);
  std::memcpy(data + 38, FHash, 16);
  Stream.AddRecord(0x002F, data, sizeof data);
}

void TBiffRC4::EncryptStream(TBiffStream& Stream) {
  Initialize(0);
  // Records are walked through their headers in stream order, a large window at a time, so
  // that a cached stream is read and rewritten sequentially.
  const int64_t total = Stream.Size();
  constexpr int64_t kWindow = 1 << 20;
  std::vector<uint8_t> window;
  int64_t pos = 0;
  while (pos < total) {
    const int64_t start = pos;
    int64_t len = std::min(kWindow, total - start);
    window.resize(static_cast<size_t>(len));
    Stream.ReadBytes(start, window.data(), len);
    // Process the whole records inside the window; a record that crosses its end starts the
    // next window (one record is at most 8,228 bytes, far below the window).
    int64_t at = 0;
    while (at + 4 <= len) {
      const uint16_t id = uint16_t(window[at] | window[at + 1] << 8);
      const int size = window[at + 2] | window[at + 3] << 8;
      if (at + 4 + size > len) break;
      const int plain = PlainBytes(id, size);
      Encrypt(nullptr, 4 + plain);
      Encrypt(window.data() + at + 4 + plain, size - plain);
      at += 4 + size;
    }
    if (at == 0) throw EBiffAssertion("Broken record stream");
    Stream.WriteBytesAt(start, window.data(), at);
    pos = start + at;
  }
}

}  // namespace vemora
