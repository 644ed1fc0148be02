/*
 * Expands a key once into per-round matrices, then passes 16-byte blocks through them in either
 * direction. The byte entry points load a block into a state matrix, hand it to the virtual block
 * methods and store it back in the same layout. Both directions share substitution tables built on
 * first use and the same round keys, walked upwards to encrypt and downwards to decrypt.
 */
#include "platform/crypto/CryptoAES.h"

#include <cstring>
#include <string>

namespace vemora {

namespace {

inline uint8_t XTime(uint8_t x) { return uint8_t((x << 1) ^ ((x & 0x80) ? 0x1B : 0)); }

// Product in GF(2^8): a is doubled for each bit of b and added where that bit is set. Mul(0x80, 3)
// gives 0x80 ^ 0x1B = 0x9B.
uint8_t Mul(uint8_t a, uint8_t b) {
  uint8_t p = 0;
  while (b) {
    if (b & 1) p ^= a;
    a = XTime(a);
    b >>= 1;
  }
  return p;
}

struct AesTables {
  uint8_t S[256];
  uint8_t InvS[256];
};

// The S-box: multiplicative inverse in GF(2^8) followed by the affine map, and its inverse.
const AesTables& Tables() {
  static const AesTables tables = [] {
    AesTables t{};
    for (int x = 0; x < 256; ++x) {
      // Zero has no inverse and keeps 0, so S[0] is 0x63. For x = 1 the inverse and its four
      // rotations XOR to 0x1F, so S[1] is 0x7C.
      uint8_t inv = 0;
      if (x)
        for (int y = 1; y < 256; ++y)
          if (Mul(uint8_t(x), uint8_t(y)) == 1) {
            inv = uint8_t(y);
            break;
          }
      uint8_t s = inv;
      for (int k = 1; k <= 4; ++k) s ^= uint8_t((inv << k) | (inv >> (8 - k)));
      s ^= 0x63;
      t.S[x] = s;
      t.InvS[s] = uint8_t(x);
    }
    return t;
  }();
  return tables;
}

void AddRoundKey(TCryptoAESMatrix& s, const TCryptoAESMatrix& k) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) s[r][c] ^= k[r][c];
}

void ShiftRows(TCryptoAESMatrix& s, bool inverse) {
  for (int r = 1; r < 4; ++r) {
    std::array<uint8_t, 4> row = s[r];
    for (int c = 0; c < 4; ++c) s[r][c] = inverse ? row[(c - r + 4) & 3] : row[(c + r) & 3];
  }
}

void MixColumns(TCryptoAESMatrix& s, const uint8_t (&m)[4]) {
  for (int c = 0; c < 4; ++c) {
    uint8_t col[4];
    for (int r = 0; r < 4; ++r) col[r] = s[r][c];
    for (int r = 0; r < 4; ++r) {
      uint8_t v = 0;
      for (int k = 0; k < 4; ++k) v ^= Mul(m[(k - r + 4) & 3], col[k]);
      s[r][c] = v;
    }
  }
}

}  // namespace

ECryptoAESInvalidKeyLength::ECryptoAESInvalidKeyLength(size_t KeyBytes)
    : ECryptoAESException("AES-" + std::to_string(KeyBytes * 8) + " is undefined") {}

TCryptoAES::TCryptoAES(const void* Key, size_t KeyLength) {
  if (KeyLength != 16 && KeyLength != 24 && KeyLength != 32) throw ECryptoAESInvalidKeyLength(KeyLength);
  const AesTables& t = Tables();
  const int Nk = static_cast<int>(KeyLength / 4);
  FNr = Nk + 6;
  // One word per round-key column: 16 key bytes give 10 rounds and 44 words, 32 bytes give 14
  // rounds and 60 words.
  const int words = 4 * (FNr + 1);
  std::vector<std::array<uint8_t, 4>> w(static_cast<size_t>(words));
  const uint8_t* key = static_cast<const uint8_t*>(Key);
  for (int i = 0; i < Nk; ++i)
    for (int b = 0; b < 4; ++b) w[i][b] = key[4 * i + b];
  uint8_t rcon = 1;
  for (int i = Nk; i < words; ++i) {
    std::array<uint8_t, 4> temp = w[i - 1];
    if (i % Nk == 0) {
      temp = {uint8_t(t.S[temp[1]] ^ rcon), t.S[temp[2]], t.S[temp[3]], t.S[temp[0]]};
      rcon = XTime(rcon);
    } else if (Nk > 6 && i % Nk == 4) {
      // Reached only with 32-byte keys, where Nk is 8.
      for (auto& b : temp) b = t.S[b];
    }
    for (int b = 0; b < 4; ++b) w[i][b] = w[i - Nk][b] ^ temp[b];
  }
  FW.resize(static_cast<size_t>(FNr + 1));
  // Schedule words are columns, so they are transposed into the [row][column] layout of the state.
  for (int r = 0; r <= FNr; ++r)
    for (int c = 0; c < 4; ++c)
      for (int b = 0; b < 4; ++b) FW[r][b][c] = w[4 * r + c][b];
}

void TCryptoAES::EncryptBlock(TCryptoAESMatrix& State) const {
  static const uint8_t kMix[4] = {0x02, 0x03, 0x01, 0x01};
  const AesTables& t = Tables();
  AddRoundKey(State, FW[0]);
  for (int round = 1; round <= FNr; ++round) {
    for (auto& row : State)
      for (auto& b : row) b = t.S[b];
    ShiftRows(State, false);
    if (round != FNr) MixColumns(State, kMix);
    AddRoundKey(State, FW[round]);
  }
}

void TCryptoAES::DecryptBlock(TCryptoAESMatrix& State) const {
  static const uint8_t kInvMix[4] = {0x0E, 0x0B, 0x0D, 0x09};
  const AesTables& t = Tables();
  AddRoundKey(State, FW[FNr]);
  for (int round = FNr - 1; round >= 0; --round) {
    ShiftRows(State, true);
    for (auto& row : State)
      for (auto& b : row) b = t.InvS[b];
    AddRoundKey(State, FW[round]);
    // FW holds the encryption keys untransformed, so the key must be added before the inverse
    // mixing. No mixing precedes the first encryption round, hence none is undone at round 0.
    if (round != 0) MixColumns(State, kInvMix);
  }
}

void TCryptoAES::Encrypt(void* Output, const void* Input) const {
  const uint8_t* in = static_cast<const uint8_t*>(Input);
  TCryptoAESMatrix s;
  // Byte 6 goes to row 2, column 1. All input is read before any output is written, which lets the
  // buffers coincide.
  for (int i = 0; i < 16; ++i) s[i & 3][i >> 2] = in[i];
  EncryptBlock(s);
  uint8_t* out = static_cast<uint8_t*>(Output);
  for (int i = 0; i < 16; ++i) out[i] = s[i & 3][i >> 2];
}

void TCryptoAES::Decrypt(void* Output, const void* Input) const {
  const uint8_t* in = static_cast<const uint8_t*>(Input);
  TCryptoAESMatrix s;
  for (int i = 0; i < 16; ++i) s[i & 3][i >> 2] = in[i];
  DecryptBlock(s);
  uint8_t* out = static_cast<uint8_t*>(Output);
  for (int i = 0; i < 16; ++i) out[i] = s[i & 3][i >> 2];
}

}  // namespace vemora
