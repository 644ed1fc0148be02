/*
 * Turns a byte stream of any length into a fixed-size digest by cutting it into 64-byte blocks and
 * folding each into a running state. The base class owns the partial block and the byte count,
 * while derived classes own the state and the block step. Control passes from Push to the virtual
 * ProcessChunk whenever a block fills, and GetDigest pads the message before it serialises the
 * state. Padding changes both count and state, which is why a second digest needs a Reset first.
 */
#include "platform/crypto/CryptoHash.h"

#include <cassert>
#include <cmath>
#include <cstring>

namespace vemora {

namespace {

constexpr int kBlock = 64;

// n must lie in 1 to 31, since a shift by 32 is undefined; the callers here pass 1 to 30.
inline uint32_t Rol(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

inline uint32_t LoadLE32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline uint32_t LoadBE32(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}
inline void StoreLE32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
inline void StoreBE32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (24 - 8 * i));
}

// The 64 MD5 constants: the integer part of |sin i| * 2^32 for i = 1 to 64.
const std::array<uint32_t, 64>& Md5SineTable() {
  static const std::array<uint32_t, 64> table = [] {
    std::array<uint32_t, 64> t{};
    // The first entry comes from |sin 1|, about 0.84147, and is 0xD76AA478.
    for (int i = 0; i < 64; ++i)
      t[i] = static_cast<uint32_t>(std::floor(std::fabs(std::sin(double(i + 1))) * 4294967296.0));
    return t;
  }();
  return table;
}

// Whirlpool tables: the S-box built from the E and R mini-boxes, and products by 1 to 9 in
// GF(2^8) under x^8 + x^4 + x^3 + x^2 + 1.
struct WhirlpoolTables {
  uint8_t S[256];
  uint8_t Mul[10][256];
};

const WhirlpoolTables& Whirlpool() {
  static const WhirlpoolTables tables = [] {
    static const uint8_t E[16] = {0x1, 0xB, 0x9, 0xC, 0xD, 0x6, 0xF, 0x3,
                                  0xE, 0x8, 0x7, 0x4, 0xA, 0x2, 0x5, 0x0};
    static const uint8_t R[16] = {0x7, 0xC, 0xB, 0xD, 0xE, 0x4, 0x9, 0xF,
                                  0x6, 0x3, 0x8, 0xA, 0x2, 0x5, 0x1, 0x0};
    uint8_t Einv[16];
    for (int i = 0; i < 16; ++i) Einv[E[i]] = uint8_t(i);
    WhirlpoolTables t{};
    for (int u = 0; u < 256; ++u) {
      const uint8_t a = E[u >> 4], b = Einv[u & 15];
      // Worked through for u = 0: a = E[0] = 1, b = Einv[0] = 15, r = R[14] = 1, so the high half
      // is E[0] = 1, the low half Einv[14] = 8, and S[0] = 0x18.
      const uint8_t r = R[a ^ b];
      t.S[u] = uint8_t(E[a ^ r] << 4 | Einv[b ^ r]);
    }
    // Row 0 holds only zeros; keeping it lets a coefficient index the table directly.
    for (int k = 0; k <= 9; ++k)
      for (int x = 0; x < 256; ++x) {
        unsigned product = 0, aa = unsigned(x), bb = unsigned(k);
        while (bb) {
          if (bb & 1) product ^= aa;
          aa <<= 1;
          // Reduces as soon as bit 8 appears, so aa stays within a byte: 0x80 doubled is 0x100,
          // which becomes 0x1D.
          if (aa & 0x100) aa ^= 0x11D;
          bb >>= 1;
        }
        t.Mul[k][x] = uint8_t(product);
      }
    return t;
  }();
  return tables;
}

// One Whirlpool round function rho[k]: substitute, shift columns down, mix rows, add key.
void WhirlpoolRound(TCryptoWhirlpoolMatrix& a, const TCryptoWhirlpoolMatrix& k) {
  static const int C[8] = {1, 1, 4, 1, 8, 5, 2, 9};
  const WhirlpoolTables& t = Whirlpool();
  // A separate matrix is needed because a is both input and output, and each output byte depends
  // on a whole row of shifted bytes.
  TCryptoWhirlpoolMatrix g;
  for (int i = 0; i < 8; ++i)
    for (int j = 0; j < 8; ++j) g[i][j] = t.S[a[(i - j + 8) & 7][j]];
  for (int i = 0; i < 8; ++i)
    for (int j = 0; j < 8; ++j) {
      uint8_t v = 0;
      // The coefficients rotate with the output column: for j = 0, the byte at m = 1 is weighted
      // by C[7] = 9.
      for (int m = 0; m < 8; ++m) v ^= t.Mul[C[(j - m + 8) & 7]][g[i][m]];
      a[i][j] = v ^ k[i][j];
    }
}

}  // namespace

ECryptoHashUnknown::ECryptoHashUnknown(std::string_view Name)
    : ECryptoHash("Hash function " + std::string(Name) + " is unknown") {}

// ---------------------------------------------------------------------------------------------
// Framing shared by every member

TCryptoHash::TCryptoHash(int ChunkSize) : FChunk(static_cast<size_t>(ChunkSize)) {}

std::unique_ptr<TCryptoHash> TCryptoHash::Create(std::string_view Name) {
  if (Name == "MD5") return std::make_unique<TCryptoMD5>();
  if (Name == "SHA1") return std::make_unique<TCryptoSHA1>();
  if (Name == "Whirlpool") return std::make_unique<TCryptoWhirlpool>();
  if (Name == "Jenkins") return std::make_unique<TCryptoJenkins>();
  return nullptr;
}

void TCryptoHash::Hash(std::string_view Name, void* Digest, int DigestSize, const void* Data,
                       int64_t Size) {
  std::unique_ptr<TCryptoHash> h = Create(Name);
  if (!h) throw ECryptoHashUnknown(Name);
  h->Push(Data, Size);
  h->GetDigest(Digest, DigestSize);
}

void TCryptoHash::Hash(std::string_view Name, void* Digest, int DigestSize, std::string_view s) {
  Hash(Name, Digest, DigestSize, s.data(), static_cast<int64_t>(s.size()));
}

void TCryptoHash::Push(uint8_t b) {
  // The fill level of FChunk is not stored but derived from the byte count, so code that adds
  // bytes must keep FLength exact.
  const size_t pos = static_cast<size_t>(FLength % static_cast<int64_t>(FChunk.size()));
  ++FLength;
  FChunk[pos] = b;
  if (pos + 1 == FChunk.size()) ProcessChunk(FChunk.data());
}

void TCryptoHash::Push(const void* Data, int64_t Size) {
  if (Size <= 0) return;
  const size_t block = FChunk.size();
  size_t pos = static_cast<size_t>(FLength % static_cast<int64_t>(block));
  // The count may grow only after pos has been derived from it.
  FLength += Size;
  const uint8_t* p = static_cast<const uint8_t*>(Data);
  size_t left = static_cast<size_t>(Size);
  if (pos) {
    // Tops up a partial block first. With 10 bytes pending and 100 pushed, 54 complete the block
    // and the other 46 are buffered below.
    const size_t n = std::min(left, block - pos);
    std::memcpy(FChunk.data() + pos, p, n);
    p += n;
    left -= n;
    pos += n;
    if (pos < block) return;
    ProcessChunk(FChunk.data());
  }
  // Whole blocks straight from the caller's buffer.
  for (; left >= block; p += block, left -= block) ProcessChunk(p);
  // The remainder starts at offset 0, because either nothing was pending or the pending block has
  // just been processed.
  if (left) std::memcpy(FChunk.data(), p, left);
}

void TCryptoHash::Push(TStream& Stream) {
  Stream.SetPosition(0);
  // Reads in large pieces; the framing gives the same digest whatever the piece size.
  std::vector<uint8_t> buf(size_t(64) * 1024);
  for (;;) {
    const int64_t n = Stream.Read(buf.data(), static_cast<int64_t>(buf.size()));
    if (n <= 0) break;
    Push(buf.data(), n);
  }
}

// Old bytes may stay in FChunk: new data or padding overwrites them before the buffer is next
// processed.
void TCryptoHash::Reset() { FLength = 0; }

void TCryptoHash::PushPadding(int LengthSize, bool LittleEndian) {
  // Must be taken before padding, because the Push calls below raise FLength too.
  const uint64_t bits = static_cast<uint64_t>(FLength) * 8;
  const int64_t block = static_cast<int64_t>(FChunk.size());
  // Zeros follow until just the length field is left in the block. With an 8-byte field, 55
  // message bytes still fit in one block; with 56, the zeros run through the block end and the
  // field lands in a second block.
  Push(uint8_t(0x80));
  while (FLength % block != block - LengthSize) Push(uint8_t(0));
  uint8_t* field = FChunk.data() + (block - LengthSize);
  std::memset(field, 0, static_cast<size_t>(LengthSize));
  // At most eight bytes carry the count; the rest of a wider field, such as Whirlpool's 32 bytes,
  // stays zero.
  for (int i = 0; i < 8 && i < LengthSize; ++i) {
    const uint8_t b = uint8_t(bits >> (8 * i));
    if (LittleEndian)
      field[i] = b;
    else
      field[LengthSize - 1 - i] = b;
  }
  // The field was written past Push, so the count and the final block have to be handled by hand.
  FLength += LengthSize;
  ProcessChunk(FChunk.data());
}

void TCryptoHash::CheckDigestSize(int Size) const {
  // Has an effect only in builds with assertions enabled. Elsewhere, the min in each GetDigest
  // stops the copy at the digest's own length.
  assert(Size == DigestSize() && "digest size mismatch");
  (void)Size;
}

// ---------------------------------------------------------------------------------------------
// MD5 (RFC 1321)

TCryptoMD5::TCryptoMD5() : TCryptoHash(kBlock) { Reset(); }

void TCryptoMD5::Reset() {
  TCryptoHash::Reset();
  FState = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u};
}

void TCryptoMD5::ProcessChunk(const uint8_t* Chunk) {
  static const int kShift[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};
  const auto& T = Md5SineTable();
  uint32_t X[16];
  for (int i = 0; i < 16; ++i) X[i] = LoadLE32(Chunk + 4 * i);
  uint32_t a = FState[0], b = FState[1], c = FState[2], d = FState[3];
  for (int i = 0; i < 64; ++i) {
    uint32_t f;
    int g;
    switch (i >> 4) {
      case 0: f = (b & c) | (~b & d); g = i; break;
      // From here on the message words are read in a different order: step 16 takes word (5 * 16 +
      // 1) & 15 = 1.
      case 1: f = (d & b) | (~d & c); g = (5 * i + 1) & 15; break;
      case 2: f = b ^ c ^ d; g = (3 * i + 5) & 15; break;
      default: f = c ^ (b | ~d); g = (7 * i) & 15; break;
    }
    const uint32_t tmp = d;
    d = c;
    c = b;
    // Uses the old a, which is therefore overwritten last.
    b = b + Rol(a + f + T[i] + X[g], kShift[i >> 4][i & 3]);
    a = tmp;
  }
  // The result is added to the previous state rather than replacing it, which chains the blocks.
  FState[0] += a;
  FState[1] += b;
  FState[2] += c;
  FState[3] += d;
}

void TCryptoMD5::GetDigest(void* Digest, int Size) {
  CheckDigestSize(Size);
  PushPadding(8, true);
  uint8_t out[16];
  // MD5 writes its words low byte first, matching how it loads them; SHA-1 uses the opposite order
  // for both.
  for (int i = 0; i < 4; ++i) StoreLE32(out + 4 * i, FState[i]);
  std::memcpy(Digest, out, static_cast<size_t>(std::min(Size, 16)));
}

// ---------------------------------------------------------------------------------------------
// SHA-1 (FIPS 180)

TCryptoSHA1::TCryptoSHA1() : TCryptoHash(kBlock) { Reset(); }

void TCryptoSHA1::Reset() {
  TCryptoHash::Reset();
  FState = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u, 0xC3D2E1F0u};
}

void TCryptoSHA1::ProcessChunk(const uint8_t* Chunk) {
  uint32_t W[80];
  for (int i = 0; i < 16; ++i) W[i] = LoadBE32(Chunk + 4 * i);
  // Stretches 16 message words to 80; W[16] is W[13] ^ W[8] ^ W[2] ^ W[0], rotated left by one
  // bit.
  for (int i = 16; i < 80; ++i) W[i] = Rol(W[i - 3] ^ W[i - 8] ^ W[i - 14] ^ W[i - 16], 1);
  uint32_t a = FState[0], b = FState[1], c = FState[2], d = FState[3], e = FState[4];
  for (int i = 0; i < 80; ++i) {
    uint32_t f, k;
    if (i < 20) { f = (b & c) | (~b & d); k = 0x5A827999u; }
    else if (i < 40) { f = b ^ c ^ d; k = 0x6ED9EBA1u; }
    else if (i < 60) { f = (b & c) | (b & d) | (c & d); k = 0x8F1BBCDCu; }
    else { f = b ^ c ^ d; k = 0xCA62C1D6u; }
    // Needs all five working values as they stood before the shift below.
    const uint32_t t = Rol(a, 5) + f + e + k + W[i];
    e = d;
    d = c;
    c = Rol(b, 30);
    b = a;
    a = t;
  }
  FState[0] += a;
  FState[1] += b;
  FState[2] += c;
  FState[3] += d;
  FState[4] += e;
}

void TCryptoSHA1::GetDigest(void* Digest, int Size) {
  CheckDigestSize(Size);
  PushPadding(8, false);
  uint8_t out[20];
  for (int i = 0; i < 5; ++i) StoreBE32(out + 4 * i, FState[i]);
  std::memcpy(Digest, out, static_cast<size_t>(std::min(Size, 20)));
}

// ---------------------------------------------------------------------------------------------
// Whirlpool (ISO/IEC 10118-3:2004): Miyaguchi-Preneel over the ten-round block cipher W.

TCryptoWhirlpool::TCryptoWhirlpool() : TCryptoHash(kBlock) {
  // Builds the tables at construction, so that the first block does not bear that cost.
  Whirlpool();
  Reset();
}

void TCryptoWhirlpool::Reset() {
  TCryptoHash::Reset();
  for (auto& row : FState) row.fill(0);
}

void TCryptoWhirlpool::ProcessChunk(const uint8_t* Chunk) {
  const WhirlpoolTables& t = Whirlpool();
  // The chaining state serves as the cipher key. It is copied because the key evolves per round,
  // while FState must survive for the final XOR.
  TCryptoWhirlpoolMatrix m, key = FState, state;
  for (int i = 0; i < 8; ++i)
    for (int j = 0; j < 8; ++j) {
      m[i][j] = Chunk[8 * i + j];
      state[i][j] = m[i][j] ^ key[i][j];
    }
  for (int r = 1; r <= 10; ++r) {
    TCryptoWhirlpoolMatrix rc{};
    // Round constants come from consecutive S-box entries and fill row 0 only: round 2 uses
    // entries 8 to 15.
    for (int j = 0; j < 8; ++j) rc[0][j] = t.S[8 * (r - 1) + j];
    // The key advances first, because the state round consumes the key of the same round.
    WhirlpoolRound(key, rc);
    WhirlpoolRound(state, key);
  }
  for (int i = 0; i < 8; ++i)
    for (int j = 0; j < 8; ++j) FState[i][j] ^= state[i][j] ^ m[i][j];
}

void TCryptoWhirlpool::GetDigest(void* Digest, int Size) {
  CheckDigestSize(Size);
  // With a 32-byte length field, a message longer than 31 bytes modulo 64 takes an extra block.
  PushPadding(32, false);
  uint8_t out[64];
  for (int i = 0; i < 8; ++i)
    for (int j = 0; j < 8; ++j) out[8 * i + j] = FState[i][j];
  std::memcpy(Digest, out, static_cast<size_t>(std::min(Size, 64)));
}

// ---------------------------------------------------------------------------------------------
// Jenkins one-at-a-time

TCryptoJenkins::TCryptoJenkins() : TCryptoHash(kBlock) { Reset(); }

void TCryptoJenkins::Reset() {
  TCryptoHash::Reset();
  FState = 0;
}

void TCryptoJenkins::ProcessChunk(const uint8_t* Chunk) {
  uint32_t h = FState;
  for (int i = 0; i < kBlock; ++i) {
    h += Chunk[i];
    h += h << 10;
    h ^= h >> 6;
  }
  FState = h;
}

void TCryptoJenkins::GetDigest(void* Digest, int Size) {
  CheckDigestSize(Size);
  // Even an empty message hashes one full block here, made of the marker, zeros and length.
  PushPadding(32, true);
  uint32_t h = FState;
  // Final mixing, applied once after the last block; it must not move into ProcessChunk, which
  // runs per block.
  h += h << 3;
  h ^= h >> 11;
  h += h << 15;
  FState = h;
  uint8_t out[4];
  StoreLE32(out, h);
  std::memcpy(Digest, out, static_cast<size_t>(std::min(Size, 4)));
}

}  // namespace vemora
