// The standard security handler, revision 3: 128-bit RC4 keys derived with MD5 from the
// padded passwords, the permission value and the file identifier.

#include <cstring>

#include "export/pdf/frxExportPDF.h"
#include "export/xls/CryptoHash.h"
#include "export/xls/CryptoRC4.h"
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
  std::string data(Bytes);
  const TDigest key = ObjectKey(Number);
  RC4(key.data(), 16, reinterpret_cast<uint8_t*>(data.data()), data.size());
  return EscapeLiteral(data);
}

void TfrxPDFExport::CryptStream(TStream& Data, TStream& Target, int32_t Number) {
  Data.SetPosition(0);
  std::string bytes = Data.ReadAll();
  const TDigest key = ObjectKey(Number);
  RC4(key.data(), 16, reinterpret_cast<uint8_t*>(bytes.data()), bytes.size());
  WriteAnsi(Target, bytes);
}

}  // namespace vemora
