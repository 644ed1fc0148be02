/*
 * Computes three digests of a message held whole in memory, one on 32-bit words and two on 64-bit
 * words. Each entry point supplies eight starting words, has the message copied and padded, and
 * lets a shared block loop update the words in place before they are written out high byte first.
 * A traits type selects word size, rounds, constants and rotations, so the loop is written once
 * for both widths. No state survives between calls.
 */
#include "platform/crypto/CryptoSHA2.h"

#include <cstring>
#include <vector>

namespace vemora {

namespace {

constexpr uint32_t kK256[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5, 0xd807aa98, 0x12835b01,
    0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174, 0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc,
    0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da, 0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147,
    0x06ca6351, 0x14292967, 0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070, 0x19a4c116, 0x1e376c08,
    0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3, 0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208,
    0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

constexpr uint64_t kK512[80] = {
    0x428a2f98d728ae22, 0x7137449123ef65cd, 0xb5c0fbcfec4d3b2f, 0xe9b5dba58189dbbc, 0x3956c25bf348b538, 0x59f111f1b605d019,
    0x923f82a4af194f9b, 0xab1c5ed5da6d8118, 0xd807aa98a3030242, 0x12835b0145706fbe, 0x243185be4ee4b28c, 0x550c7dc3d5ffb4e2,
    0x72be5d74f27b896f, 0x80deb1fe3b1696b1, 0x9bdc06a725c71235, 0xc19bf174cf692694, 0xe49b69c19ef14ad2, 0xefbe4786384f25e3,
    0x0fc19dc68b8cd5b5, 0x240ca1cc77ac9c65, 0x2de92c6f592b0275, 0x4a7484aa6ea6e483, 0x5cb0a9dcbd41fbd4, 0x76f988da831153b5,
    0x983e5152ee66dfab, 0xa831c66d2db43210, 0xb00327c898fb213f, 0xbf597fc7beef0ee4, 0xc6e00bf33da88fc2, 0xd5a79147930aa725,
    0x06ca6351e003826f, 0x142929670a0e6e70, 0x27b70a8546d22ffc, 0x2e1b21385c26c926, 0x4d2c6dfc5ac42aed, 0x53380d139d95b3df,
    0x650a73548baf63de, 0x766a0abb3c77b2a8, 0x81c2c92e47edaee6, 0x92722c851482353b, 0xa2bfe8a14cf10364, 0xa81a664bbc423001,
    0xc24b8b70d0f89791, 0xc76c51a30654be30, 0xd192e819d6ef5218, 0xd69906245565a910, 0xf40e35855771202a, 0x106aa07032bbd1b8,
    0x19a4c116b8d2d0c8, 0x1e376c085141ab53, 0x2748774cdf8eeb99, 0x34b0bcb5e19b48a8, 0x391c0cb3c5c95a63, 0x4ed8aa4ae3418acb,
    0x5b9cca4f7763e373, 0x682e6ff3d6b2b8a3, 0x748f82ee5defb2fc, 0x78a5636f43172f60, 0x84c87814a1f0ab72, 0x8cc702081a6439ec,
    0x90befffa23631e28, 0xa4506cebde82bde9, 0xbef9a3f7b2c67915, 0xc67178f2e372532b, 0xca273eceea26619c, 0xd186b8c721c0c207,
    0xeada7dd6cde0eb1e, 0xf57d4f7fee6ed178, 0x06f067aa72176fba, 0x0a637dc5a2c898a6, 0x113f9804bef90dae, 0x1b710b35131c471b,
    0x28db77f523047d84, 0x32caab7b40c72493, 0x3c9ebe0a15c9bebc, 0x431d67c49c100d4c, 0x4cc5d4becb3e42b6, 0x597f299cfc657e2a,
    0x5fcb6fab3ad6faec, 0x6c44198c4a475817};

template <class W>
constexpr W Rotr(W x, int n) {
  // n must be above 0 and below the word width, since a shift by the full width is undefined.
  return (x >> n) | (x << (sizeof(W) * 8 - n));
}

// The message with its padding: 80h, zeros, and the length in bits over LengthBytes bytes,
// big-endian, up to a multiple of Block bytes.
std::vector<uint8_t> Padded(const void* Data, size_t Size, size_t Block, size_t LengthBytes) {
  std::vector<uint8_t> m(static_cast<const uint8_t*>(Data), static_cast<const uint8_t*>(Data) + Size);
  // With 64-byte blocks and an 8-byte length, 55 message bytes need no zeros and fill one block;
  // 56 bytes need 63 zeros and make two.
  m.push_back(0x80);
  while ((m.size() + LengthBytes) % Block != 0) m.push_back(0);
  const uint64_t bits = static_cast<uint64_t>(Size) * 8;
  // The bit count has 64 bits, so only the last eight length bytes come from it. The test also
  // keeps the shift below 64 when the field is 16 bytes wide.
  for (size_t i = 0; i < LengthBytes; ++i) m.push_back(i + 8 >= LengthBytes ? static_cast<uint8_t>(bits >> (8 * (LengthBytes - 1 - i))) : 0);
  return m;
}

// The word size, round constants and rotation amounts of one digest of the family.
struct TSha256 {
  using W = uint32_t;
  static constexpr int Rounds = 64;
  static constexpr const uint32_t* K = kK256;
  // In s0 and s1 the third number is a plain shift; in S0 and S1 all three are rotations.
  static constexpr int s0[3] = {7, 18, 3}, s1[3] = {17, 19, 10}, S0[3] = {2, 13, 22}, S1[3] = {6, 11, 25};
};
struct TSha512 {
  using W = uint64_t;
  static constexpr int Rounds = 80;
  static constexpr const uint64_t* K = kK512;
  static constexpr int s0[3] = {1, 8, 7}, s1[3] = {19, 61, 6}, S0[3] = {28, 34, 39}, S1[3] = {14, 18, 41};
};

template <class T>
void Blocks(const std::vector<uint8_t>& m, typename T::W h[8]) {
  using W = typename T::W;
  // A block is 64 bytes for 32-bit words and 128 for 64-bit words. The length of m must be a
  // multiple of that, or the loads below would read past its end; callers pass Padded the matching
  // size.
  constexpr size_t kBytes = sizeof(W), kBlock = 16 * kBytes;
  for (size_t at = 0; at < m.size(); at += kBlock) {
    W w[T::Rounds];
    for (size_t i = 0; i < 16; ++i) {
      w[i] = 0;
      // High byte first: 01 02 03 04 loads as 0x01020304.
      for (size_t j = 0; j < kBytes; ++j) w[i] = static_cast<W>((w[i] << 8) | m[at + kBytes * i + j]);
    }
    for (int i = 16; i < T::Rounds; ++i) {
      const W s0 = Rotr(w[i - 15], T::s0[0]) ^ Rotr(w[i - 15], T::s0[1]) ^ (w[i - 15] >> T::s0[2]);
      const W s1 = Rotr(w[i - 2], T::s1[0]) ^ Rotr(w[i - 2], T::s1[1]) ^ (w[i - 2] >> T::s1[2]);
      // Unsigned sums wrap at the word width, as the algorithm requires. w[16] is built from w[0],
      // w[1], w[9] and w[14].
      w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    // The eighth working value is called k because h names the state array.
    W a = h[0], b = h[1], c = h[2], d = h[3], e = h[4], f = h[5], g = h[6], k = h[7];
    for (int i = 0; i < T::Rounds; ++i) {
      const W t1 = k + (Rotr(e, T::S1[0]) ^ Rotr(e, T::S1[1]) ^ Rotr(e, T::S1[2])) + ((e & f) ^ (~e & g)) + T::K[i] + w[i];
      const W t2 = (Rotr(a, T::S0[0]) ^ Rotr(a, T::S0[1]) ^ Rotr(a, T::S0[2])) + ((a & b) ^ (a & c) ^ (b & c));
      // The order matters: each value is passed on before it is overwritten, and e takes d + t1
      // before d receives c.
      k = g; g = f; f = e; e = d + t1; d = c; c = b; b = a; a = t1 + t2;
    }
    h[0] += a; h[1] += b; h[2] += c; h[3] += d; h[4] += e; h[5] += f; h[6] += g; h[7] += k;
  }
}

template <size_t N>
std::array<uint8_t, N> Sha512Family(const void* Data, size_t Size, const uint64_t (&init)[8]) {
  uint64_t h[8];
  // Blocks changes its array in place, so it works on a copy of the constant starting words.
  std::memcpy(h, init, sizeof h);
  Blocks<TSha512>(Padded(Data, Size, 128, 16), h);
  std::array<uint8_t, N> out;
  // Byte 9 is the low byte of h[1] >> 48. With N = 48 the loop ends after six words and the last
  // two are dropped.
  for (size_t i = 0; i < N; ++i) out[i] = static_cast<uint8_t>(h[i / 8] >> (56 - 8 * (i % 8)));
  return out;
}

}  // namespace

std::array<uint8_t, 32> CryptoSHA256(const void* Data, size_t Size) {
  uint32_t h[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  Blocks<TSha256>(Padded(Data, Size, 64, 8), h);
  std::array<uint8_t, 32> out;
  // Four bytes per word here: byte 5 is the low byte of h[1] >> 16.
  for (size_t i = 0; i < 32; ++i) out[i] = static_cast<uint8_t>(h[i / 4] >> (24 - 8 * (i % 4)));
  return out;
}

std::array<uint8_t, 48> CryptoSHA384(const void* Data, size_t Size) {
  // These starting words differ from those of CryptoSHA512, so the result is not simply the first
  // 48 bytes of that digest.
  static constexpr uint64_t init[8] = {0xcbbb9d5dc1059ed8, 0x629a292a367cd507, 0x9159015a3070dd17, 0x152fecd8f70e5939,
                                       0x67332667ffc00b31, 0x8eb44a8768581511, 0xdb0c2e0d64f98fa7, 0x47b5481dbefa4fa4};
  return Sha512Family<48>(Data, Size, init);
}

std::array<uint8_t, 64> CryptoSHA512(const void* Data, size_t Size) {
  static constexpr uint64_t init[8] = {0x6a09e667f3bcc908, 0xbb67ae8584caa73b, 0x3c6ef372fe94f82b, 0xa54ff53a5f1d36f1,
                                       0x510e527fade682d1, 0x9b05688c2b3e6c1f, 0x1f83d9abfb41bd6b, 0x5be0cd19137e2179};
  return Sha512Family<64>(Data, Size, init);
}

}  // namespace vemora
