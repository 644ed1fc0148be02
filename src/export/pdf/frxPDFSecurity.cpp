// The standard security handler, revision 3: 128-bit RC4 keys derived with MD5 from the
// padded passwords, the permission value and the file identifier. Passwords with characters
// beyond ASCII take revision 6 instead (AES-256, passwords as UTF-8), which every reader asks
// for in the form the user types it; revision 3 has only 8-bit passwords in the reader's own
// single-byte encoding, where Cyrillic letters have no place.

#include <sys/random.h>

#include <cstring>

#include "export/pdf/frxExportPDF.h"
#include "platform/crypto/CryptoAES.h"
#include "platform/crypto/CryptoHash.h"
#include "platform/crypto/CryptoSHA2.h"
#include "platform/crypto/CryptoRC4.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/Guid.h"

namespace vemora {

namespace {

// The padding string of the standard security handler.
constexpr uint8_t kPadding[32] = {0x28, 0xBF, 0x4E, 0x5E, 0x4E, 0x75, 0x8A, 0x41, 0x64, 0x00, 0x4E,
                                  0x56, 0xFF, 0xFA, 0x01, 0x08, 0x2E, 0x2E, 0x00, 0xB6, 0xD0, 0x68,
                                  0x3E, 0x80, 0x2F, 0x0C, 0xA9, 0xFE, 0x64, 0x53, 0x69, 0x7A};

using TDigest = std::array<uint8_t, 16>;

TDigest MD5(const void* Data, size_t Size) {
  TCryptoMD5 md5;
  md5.Push(Data, static_cast<int64_t>(Size));
  TDigest d;
  md5.GetDigest(d.data(), 16);
  return d;
}

// The digest hashed 50 more times, as revision 3 strengthens its keys.
TDigest Rehash50(TDigest d) {
  for (int i = 0; i < 50; ++i) d = MD5(d.data(), d.size());
  return d;
}

void RC4(const uint8_t* Key, int KeyLength, uint8_t* Data, size_t Size) {
  TCryptoRC4 rc4;
  rc4.Init(Key, KeyLength);
  rc4.Encrypt(Data, static_cast<int64_t>(Size));
}

// RC4 with Key, then 19 times with every key byte XOR the round number.
void RC4Rounds(const TDigest& Key, uint8_t* Data, size_t Size) {
  RC4(Key.data(), 16, Data, Size);
  for (int i = 1; i <= 19; ++i) {
    TDigest k;
    for (int j = 0; j < 16; ++j) k[j] = static_cast<uint8_t>(Key[j] ^ i);
    RC4(k.data(), 16, Data, Size);
  }
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 0;
}

// The 16 bytes of the 32-digit file identifier.
TDigest FileIDBytes(const std::string& id) {
  TDigest b{};
  for (size_t i = 0; i < 16 && 2 * i + 1 < id.size(); ++i)
    b[i] = static_cast<uint8_t>(HexValue(id[2 * i]) * 16 + HexValue(id[2 * i + 1]));
  return b;
}

std::string DigestHex(const TDigest& d) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string s;
  for (uint8_t b : d) {
    s += kHex[b >> 4];
    s += kHex[b & 0xF];
  }
  return s;
}

void Random(void* Data, size_t Size) {
  auto* p = static_cast<uint8_t*>(Data);
  while (Size > 0) {
    const ssize_t n = getrandom(p, Size, 0);
    if (n <= 0) throw Exception("No random source for the document's keys");
    p += n;
    Size -= static_cast<size_t>(n);
  }
}

std::string RandomBytes(size_t Size) {
  std::string s(Size, '\0');
  Random(s.data(), Size);
  return s;
}

// AES in CBC mode over whole blocks, no padding.
std::string AesCbc(const uint8_t* Key, size_t KeyLength, const uint8_t* Iv, std::string_view Data) {
  const TCryptoAES aes(Key, KeyLength);
  std::string out(Data);
  uint8_t chain[16];
  std::memcpy(chain, Iv, 16);
  for (size_t at = 0; at + 16 <= out.size(); at += 16) {
    auto* block = reinterpret_cast<uint8_t*>(out.data() + at);
    for (int i = 0; i < 16; ++i) block[i] ^= chain[i];
    aes.Encrypt(block, block);
    std::memcpy(chain, block, 16);
  }
  return out;
}

// The hash of revision 6 (Algorithm 2.B of the standard): SHA-256 of password, salt and user
// key, then rounds of AES-128 and SHA-256/384/512 until the rule on the last byte stops them.
std::string Hash6(std::string_view Password, std::string_view Salt, std::string_view UserKey) {
  std::string start = std::string(Password) + std::string(Salt) + std::string(UserKey);
  const auto first = CryptoSHA256(start.data(), start.size());
  std::string k(reinterpret_cast<const char*>(first.data()), first.size());
  for (int round = 0;; ) {
    std::string k1;
    const std::string unit = std::string(Password) + k + std::string(UserKey);
    k1.reserve(unit.size() * 64);
    for (int i = 0; i < 64; ++i) k1 += unit;
    const auto* key = reinterpret_cast<const uint8_t*>(k.data());
    const std::string e = AesCbc(key, 16, key + 16, k1);
    int sum = 0;
    for (int i = 0; i < 16; ++i) sum += static_cast<uint8_t>(e[static_cast<size_t>(i)]);
    if (sum % 3 == 0) {
      const auto d = CryptoSHA256(e.data(), e.size());
      k.assign(reinterpret_cast<const char*>(d.data()), d.size());
    } else if (sum % 3 == 1) {
      const auto d = CryptoSHA384(e.data(), e.size());
      k.assign(reinterpret_cast<const char*>(d.data()), d.size());
    } else {
      const auto d = CryptoSHA512(e.data(), e.size());
      k.assign(reinterpret_cast<const char*>(d.data()), d.size());
    }
    ++round;
    if (round >= 64 && static_cast<uint8_t>(e.back()) <= round - 32) break;
  }
  return k.substr(0, 32);
}

// A password of revision 6: the 8-bit password read in the ANSI code page, as UTF-8, at most
// 127 bytes (never cutting a character).
std::string Utf8Password(const std::string& Ansi) {
  std::string s = UnicodeToUtf8(AnsiToUnicode(Ansi));
  if (s.size() > 127) {
    size_t n = 127;
    while (n > 0 && (static_cast<uint8_t>(s[n]) & 0xC0) == 0x80) --n;
    s.resize(n);
  }
  return s;
}

}  // namespace

void TfrxPDFExport::NewFileID() {
  // A GUID from the kernel's random source: an identifier nobody can guess ahead.
  const std::string text = GUIDToString(CreateGUID());
  FFileID = DigestHex(MD5(text.data(), text.size()));
}

std::string TfrxPDFExport::PadPassword(std::string_view Password) {
  std::string s(Password.substr(0, 32));
  s.append(reinterpret_cast<const char*>(kPadding), 32 - s.size());
  return s;
}

void TfrxPDFExport::PrepareSecurity() {
  if (FOwnerPassword.empty()) FOwnerPassword = FUserPassword;
  FRevision6 = false;
  for (unsigned char c : FOwnerPassword + FUserPassword) FRevision6 |= c >= 0x80;
  if (FRevision6) {
    PrepareSecurity6();
    return;
  }
  const std::string owner = PadPassword(FOwnerPassword);
  const std::string user = PadPassword(FUserPassword);
  const TDigest fileId = FileIDBytes(FFileID);

  const TDigest ownerKey = Rehash50(MD5(owner.data(), owner.size()));
  std::memcpy(FOPass.data(), user.data(), 32);
  RC4Rounds(ownerKey, FOPass.data(), FOPass.size());

  TCryptoMD5 md5;
  md5.Push(user.data(), 32);
  md5.Push(FOPass.data(), 32);
  const uint32_t p = static_cast<uint32_t>(FEncBits);
  const uint8_t pBytes[4] = {static_cast<uint8_t>(p), static_cast<uint8_t>(p >> 8), static_cast<uint8_t>(p >> 16),
                             static_cast<uint8_t>(p >> 24)};
  md5.Push(pBytes, 4);
  md5.Push(fileId.data(), 16);
  TDigest key;
  md5.GetDigest(key.data(), 16);
  FEncKey = Rehash50(key);

  TCryptoMD5 u;
  u.Push(kPadding, 32);
  u.Push(fileId.data(), 16);
  TDigest uHash;
  u.GetDigest(uHash.data(), 16);
  RC4Rounds(FEncKey, uHash.data(), uHash.size());
  FUPass.fill(0);
  std::memcpy(FUPass.data(), uHash.data(), 16);
}

void TfrxPDFExport::PrepareSecurity6() {
  Random(FFileKey.data(), FFileKey.size());
  const std::string user = Utf8Password(FUserPassword), owner = Utf8Password(FOwnerPassword);
  const uint8_t zeroIv[16] = {};
  // The user entry: hash, validation salt, key salt; the key salt's hash wraps the file key.
  const std::string uSalts = RandomBytes(16);
  FU6 = Hash6(user, uSalts.substr(0, 8), {}) + uSalts;
  const std::string uKey = Hash6(user, uSalts.substr(8, 8), {});
  const std::string_view fileKey(reinterpret_cast<const char*>(FFileKey.data()), FFileKey.size());
  FUE = AesCbc(reinterpret_cast<const uint8_t*>(uKey.data()), 32, zeroIv, fileKey);
  // The owner entry: the same over the owner password, with the whole user entry mixed in.
  const std::string oSalts = RandomBytes(16);
  FO6 = Hash6(owner, oSalts.substr(0, 8), FU6) + oSalts;
  const std::string oKey = Hash6(owner, oSalts.substr(8, 8), FU6);
  FOE = AesCbc(reinterpret_cast<const uint8_t*>(oKey.data()), 32, zeroIv, fileKey);
  // The permissions, sealed with the file key: P as 64 bits, "T" (metadata encrypted), "adb".
  std::string perms(16, '\0');
  const uint32_t p = static_cast<uint32_t>(FEncBits);
  for (int i = 0; i < 4; ++i) perms[static_cast<size_t>(i)] = static_cast<char>(p >> (8 * i));
  for (int i = 4; i < 8; ++i) perms[static_cast<size_t>(i)] = static_cast<char>(0xFF);
  perms[8] = 'T';
  perms[9] = 'a';
  perms[10] = 'd';
  perms[11] = 'b';
  Random(perms.data() + 12, 4);
  FPerms = AesCbc(FFileKey.data(), 32, zeroIv, perms);
}

// The vector in front, then the data with PKCS#7 padding, AES-256 in CBC mode.
std::string TfrxPDFExport::Aes256Encrypt(std::string_view Bytes) const {
  std::string iv = RandomBytes(16);
  std::string padded(Bytes);
  padded.append(16 - padded.size() % 16, static_cast<char>(16 - padded.size() % 16));
  return iv + AesCbc(FFileKey.data(), 32, reinterpret_cast<const uint8_t*>(iv.data()), padded);
}

size_t TfrxPDFExport::CryptedSize(size_t Size) const { return FRevision6 ? 16 + (Size / 16 + 1) * 16 : Size; }

std::array<uint8_t, 16> TfrxPDFExport::ObjectKey(int32_t Number) const {
  uint8_t buf[21];
  std::memcpy(buf, FEncKey.data(), 16);
  buf[16] = static_cast<uint8_t>(Number);
  buf[17] = static_cast<uint8_t>(Number >> 8);
  buf[18] = static_cast<uint8_t>(Number >> 16);
  buf[19] = 0;
  buf[20] = 0;
  return MD5(buf, sizeof buf);
}

std::string TfrxPDFExport::CryptLiteral(std::string_view Bytes, bool Protected, int32_t Number) const {
  if (!Protected) return EscapeLiteral(Bytes);
  if (FRevision6) return EscapeLiteral(Aes256Encrypt(Bytes));
  std::string data(Bytes);
  const TDigest key = ObjectKey(Number);
  RC4(key.data(), 16, reinterpret_cast<uint8_t*>(data.data()), data.size());
  return EscapeLiteral(data);
}

void TfrxPDFExport::CryptStream(TStream& Data, TStream& Target, int32_t Number) {
  Data.SetPosition(0);
  std::string bytes = Data.ReadAll();
  if (FRevision6) {
    WriteAnsi(Target, Aes256Encrypt(bytes));
    return;
  }
  const TDigest key = ObjectKey(Number);
  RC4(key.data(), 16, reinterpret_cast<uint8_t*>(bytes.data()), bytes.size());
  WriteAnsi(Target, bytes);
}

}  // namespace vemora
