/*
 * Checks the hashes, RC4, AES and the CMWC random generator against fixed digests and cipher
 * texts, against small reference computations written out here, and against Python's hashlib and
 * the openssl tool. The hash tests go through Digest, which turns a name and a message into hex
 * text; the incremental ways of feeding a hash are then compared with that one-call result. The
 * ciphers are also run backwards to get the plain text again. Random input comes from generators
 * with fixed seeds, so a failing message can be reproduced. The comparison with outside tools is
 * skipped where those are not installed.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "../export/xls/ExternalTools.h"
#include "platform/crypto/CryptoAES.h"
#include "platform/crypto/CryptoHash.h"
#include "platform/crypto/CryptoRC4.h"
#include "platform/crypto/CryptoRandom.h"

using namespace vemora;
using namespace vemora::testing_tools;

namespace {

// The object made here serves to learn the digest size, which sizes the buffer. The digest itself
// comes from the static Hash call, which looks the name up again.
std::string Digest(std::string_view name, const std::string& message) {
  std::unique_ptr<TCryptoHash> h = TCryptoHash::Create(name);
  EXPECT_NE(h, nullptr);
  std::string d(static_cast<size_t>(h->DigestSize()), '\0');
  TCryptoHash::Hash(name, d.data(), h->DigestSize(), message);
  return Hex(d.data(), d.size());
}

const std::string kMillionA(1000000, 'a');
// With the 80h padding byte these 56 characters take 57 bytes, one more than the 56 that a 64-byte
// block has left beside an 8-byte length field.
const std::string k56 = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";

// Points at its message instead of holding a copy, so the million-byte string is not duplicated
// for each hash. The strings are constants at namespace scope and outlive the table.
struct Vector {
  const char* name;
  const std::string* message;
  const char* digest;
};

const std::string kEmpty;
const std::string kAbc = "abc";
const std::string k32(32, '0');

}  // namespace

TEST(CryptoHash, StandardVectors) {
  const Vector vectors[] = {
      {"MD5", &kEmpty, "d41d8cd98f00b204e9800998ecf8427e"},
      {"MD5", &kAbc, "900150983cd24fb0d6963f7d28e17f72"},
      {"MD5", &kMillionA, "7707d6ae4e027c70eea2a935c2296f21"},
      // 56 bytes leave no room for the length field: a second padding block.
      {"MD5", &k56, "8215ef0796a20bcaaae116d3876c664a"},
      {"SHA1", &kEmpty, "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
      {"SHA1", &kAbc, "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {"SHA1", &kMillionA, "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
      {"SHA1", &k56, "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
      {"Whirlpool", &kEmpty,
       "19fa61d75522a4669b44e39c1d2e1726c530232130d407f89afee0964997f7a7"
       "3e83be698b288febcf88e3e03c4f0757ea8964e59b63d93708b138cc42a66eb3"},
      {"Whirlpool", &kAbc,
       "4e2448a4c6f486bb16b6562c73b4020bf3043e3a731bce721ae1b303d97e6d4c"
       "7181eebdb6c57e277d0e34957114cbd6c797fc9d95d8b582d225292076d4eef5"},
      {"Whirlpool", &kMillionA,
       "0c99005beb57eff50a7cf005560ddf5d29057fd86b20bfd62deca0f1ccea4af5"
       "1fc15490eddc47af32bb2b66c34ff9ad8c6008ad677f77126953b226e4ed8b01"},
      // 32 bytes leave no room for Whirlpool's 32-byte length field.
      {"Whirlpool", &k32,
       "bfa0f0fd74323f26a7e919562ed44e0bf17f0a9226b5c873e036edc35bc7548e"
       "f4a3c08ab36ebbae0c47a5b3802b902619bee4b6d5d4bf6bc9dc7d55b80de9db"},
  };
  // The failure text gives the size of the message, because printing the message itself could mean
  // a million characters.
  for (const Vector& v : vectors)
    EXPECT_EQ(Digest(v.name, *v.message), v.digest) << v.name << " of " << v.message->size() << " bytes";
}

TEST(CryptoHash, FactoryKnowsExactNamesOnly) {
  EXPECT_EQ(TCryptoHash::Create("MD5")->DigestSize(), 16);
  EXPECT_EQ(TCryptoHash::Create("SHA1")->DigestSize(), 20);
  EXPECT_EQ(TCryptoHash::Create("Whirlpool")->DigestSize(), 64);
  EXPECT_EQ(TCryptoHash::Create("Jenkins")->DigestSize(), 4);
  // Names are matched with their exact case and spelling. Create answers an unknown name with
  // null, whereas the static Hash raises an exception, as the next test shows.
  EXPECT_EQ(TCryptoHash::Create("md5"), nullptr);
  EXPECT_EQ(TCryptoHash::Create("SHA-1"), nullptr);
  for (const char* name : {"MD5", "SHA1", "Whirlpool", "Jenkins"})
    EXPECT_EQ(TCryptoHash::Create(name)->ChunkSize(), 64) << name;
}

TEST(CryptoHash, UnknownNameRaisesWithTheName) {
  uint8_t digest[16];
  try {
    TCryptoHash::Hash("md5", digest, 16, "abc");
    FAIL() << "no exception";
  } catch (const ECryptoHashUnknown& e) {
    EXPECT_STREQ(e.what(), "Hash function md5 is unknown");
    EXPECT_EQ(e.Message(), u"Hash function md5 is unknown");
  }
  // An unknown name can also be caught through the more general ECryptoHash type.
  EXPECT_THROW(TCryptoHash::Hash("SHA256", digest, 16, "abc"), ECryptoHash);
}

TEST(CryptoHash, BytesBuffersAndStreamsGiveTheSameDigest) {
  // The fixed seed gives the same 1000 bytes on each run. That length is 15 full blocks of 64 and
  // 40 bytes over, so both block processing and padding take part.
  std::mt19937 rng(7);
  std::string message(1000, '\0');
  for (char& c : message) c = char(rng());
  for (const char* name : {"MD5", "SHA1", "Whirlpool", "Jenkins"}) {
    const std::string whole = Digest(name, message);

    auto bytes = TCryptoHash::Create(name);
    // The smallest possible pieces: the object has to gather 64 single bytes before a block is
    // complete.
    for (char c : message) bytes->Push(uint8_t(c));
    std::string d(static_cast<size_t>(bytes->DigestSize()), '\0');
    bytes->GetDigest(d.data(), bytes->DigestSize());
    EXPECT_EQ(Hex(d.data(), d.size()), whole) << name << " byte by byte";

    // Uneven pieces cross block boundaries at every offset.
    auto pieces = TCryptoHash::Create(name);
    // The piece sizes run 1, 14, 27, 40 and so on up to 105, then fall back to 21, so some pieces
    // are shorter than a block and some longer. The min cuts the last piece to what is left; pos
    // may step past the end, which ends the loop.
    for (size_t pos = 0, n = 1; pos < message.size(); pos += n, n = n % 97 + 13)
      pieces->Push(message.data() + pos, static_cast<int64_t>(std::min(n, message.size() - pos)));
    pieces->GetDigest(d.data(), pieces->DigestSize());
    EXPECT_EQ(Hex(d.data(), d.size()), whole) << name << " in pieces";

    // The stream is hashed from position 0 even when it stands in the middle.
    TMemoryStream stream(message);
    stream.SetPosition(500);
    auto fromStream = TCryptoHash::Create(name);
    fromStream->Push(stream);
    fromStream->GetDigest(d.data(), fromStream->DigestSize());
    EXPECT_EQ(Hex(d.data(), d.size()), whole) << name << " from a stream";
    // Hashing a stream leaves it at its end; the earlier position of 500 is not restored.
    EXPECT_EQ(stream.Position(), stream.Size());

    // Reset restores the initial state.
    fromStream->Reset();
    // The object has already delivered a digest, so this shows that it can be used for another
    // message once Reset has been called.
    fromStream->Push(message.data(), static_cast<int64_t>(message.size()));
    fromStream->GetDigest(d.data(), fromStream->DigestSize());
    EXPECT_EQ(Hex(d.data(), d.size()), whole) << name << " after Reset";
  }
}

namespace {

// One-at-a-time over the hashed bytes, then the final mix.
uint32_t JenkinsReference(const std::string& bytes) {
  uint32_t h = 0;
  // The bytes are read as unsigned, so 80h adds 128 and not a negative number. The sums wrap at 32
  // bits, which is part of the hash.
  for (unsigned char b : bytes) {
    h += b;
    h += h << 10;
    h ^= h >> 6;
  }
  h += h << 3;
  h ^= h >> 11;
  h += h << 15;
  return h;
}

// Puts the four digest bytes together with the lowest first, giving a number that can be compared
// with JenkinsReference.
uint32_t JenkinsDigest(const std::string& message) {
  uint8_t d[4];
  TCryptoHash::Hash("Jenkins", d, 4, message);
  return uint32_t(d[0]) | uint32_t(d[1]) << 8 | uint32_t(d[2]) << 16 | uint32_t(d[3]) << 24;
}

}  // namespace

TEST(CryptoHash, JenkinsHashesItsPaddingToo) {
  // Empty message: one block of 80h and 63 zero bytes.
  std::string block(64, '\0');
  block[0] = char(0x80);
  EXPECT_EQ(JenkinsDigest(""), JenkinsReference(block));

  // "abc": the bytes, 80h, zeros to offset 32, then the 32-byte little-endian bit count (24).
  std::string abc = "abc";
  abc += char(0x80);
  // Three message bytes, the 80h and 28 zeros make 32; the length field fills the other half of
  // the 64-byte block. Its first byte is 24, for 3 bytes of 8 bits.
  abc.resize(32, '\0');
  std::string length(32, '\0');
  length[0] = char(24);
  EXPECT_EQ(JenkinsDigest("abc"), JenkinsReference(abc + length));

  // 40 bytes do not leave room for the length field: two blocks are hashed.
  std::string forty(40, 'x');
  std::string padded = forty + char(0x80);
  // The message and the 80h take 41 bytes, past the 32 that leave room for the length. Zeros
  // therefore fill the first block to 64 and half of the second to 96, and the 32-byte length
  // completes 128.
  padded.resize(96, '\0');
  std::string len40(32, '\0');
  // 40 bytes are 320 bits, or 140h: the low byte is 40h and the next one is 1.
  len40[0] = char(40 * 8 & 0xFF);
  len40[1] = char(40 * 8 >> 8);
  EXPECT_EQ(JenkinsDigest(forty), JenkinsReference(padded + len40));
}

TEST(CryptoHash, RandomInputsMatchPythonHashlibAndOpenssl) {
  const std::string python = FindPython("hashlib");
  if (python.empty()) GTEST_SKIP() << "python3 with hashlib is not available";
  TempDir dir;
  ASSERT_FALSE(dir.Path().empty());
  std::mt19937 rng(2024);
  std::vector<std::string> messages;
  for (int i = 0; i < 24; ++i) {
    // The first 20 messages are under 300 bytes, where the padding cases lie; the last four may
    // reach 199999 bytes and so run through many blocks.
    const size_t size = i < 20 ? rng() % 300 : rng() % 200000;
    std::string m(size, '\0');
    for (char& c : m) c = char(rng());
    messages.push_back(m);
    // The stream is a temporary, destroyed at the end of the statement, so the file is flushed and
    // closed before another program reads it. Binary mode keeps random bytes that look like line
    // ends unchanged.
    std::ofstream(dir.File("m" + std::to_string(i)), std::ios::binary) << m;
  }
  std::ostringstream script;
  // The script prints one line per message, MD5 and then SHA1 with a space between. The reading
  // loop below relies on that order.
  script << "import hashlib\n"
         << "for i in range(" << messages.size() << "):\n"
         << "    d = open('" << dir.Path() << "/m%d' % i, 'rb').read()\n"
         << "    print(hashlib.md5(d).hexdigest(), hashlib.sha1(d).hexdigest())\n";
  std::ofstream(dir.File("check.py")) << script.str();
  int rc = -1;
  std::istringstream lines(RunCommand(python + " " + dir.File("check.py"), &rc));
  // Stops here when the script failed, since there would be no digests to read.
  ASSERT_EQ(rc, 0);
  for (size_t i = 0; i < messages.size(); ++i) {
    std::string md5, sha1;
    lines >> md5 >> sha1;
    EXPECT_EQ(Digest("MD5", messages[i]), md5) << "message " << i;
    EXPECT_EQ(Digest("SHA1", messages[i]), sha1) << "message " << i;
  }

  // Whirlpool lives in openssl's legacy provider; skip that half when it is not there.
  const std::string probe = RunCommand(
      "openssl dgst -whirlpool -provider legacy -provider default " + dir.File("m0") + " 2>/dev/null", &rc);
  // The MD5 and SHA1 comparisons have already run at this point, so this skip leaves out the
  // Whirlpool part alone.
  if (rc != 0 || probe.empty()) GTEST_SKIP() << "openssl has no Whirlpool";
  for (size_t i = 0; i < messages.size(); ++i) {
    const std::string out = RunCommand("openssl dgst -whirlpool -provider legacy -provider default -r " +
                                       dir.File("m" + std::to_string(i)));
    // With -r openssl prints the digest first and the file name after it. A Whirlpool digest is 64
    // bytes, so its hex text is the first 128 characters.
    EXPECT_EQ(Digest("Whirlpool", messages[i]), out.substr(0, 128)) << "message " << i;
  }
}

TEST(CryptoRC4, KeystreamOfTheFiveByteKey) {
  const uint8_t key[] = {1, 2, 3, 4, 5};
  TCryptoRC4 rc4;
  rc4.Init(key, 5);
  // RC4 combines the data with its keystream by XOR, so encrypting zeros gives the keystream
  // itself.
  uint8_t data[16] = {};
  rc4.Encrypt(data, 16);
  EXPECT_EQ(Hex(data, 16), "b2396305f03dc027ccc3524a0a1118a8");
  // Further into the same keystream (offset 240 of the published table).
  rc4.Init(key, 5);
  rc4.Encrypt(nullptr, 240);
  uint8_t later[16] = {};
  rc4.Encrypt(later, 16);
  EXPECT_EQ(Hex(later, 16), "28cb1132c96ce286421dcaadb8b69eae");
}

TEST(CryptoRC4, SkippingIsTheSameAsEncryptingAndDiscarding) {
  const uint8_t key[] = {0x0B, 0xAD, 0xF0, 0x0D, 0x11, 0x22, 0x33};
  std::string plain(300, 'q');
  TCryptoRC4 whole;
  whole.Init(key, sizeof key);
  std::string all = plain;
  whole.Encrypt(all.data(), static_cast<int64_t>(all.size()));

  TCryptoRC4 skipping;
  skipping.Init(key, sizeof key);
  skipping.Encrypt(nullptr, 100);
  // Holds bytes 100 to 299 of the plain text, which must meet the same part of the keystream as
  // they did in the full run.
  std::string tail = plain.substr(100);
  skipping.Encrypt(tail.data(), static_cast<int64_t>(tail.size()));
  EXPECT_EQ(tail, all.substr(100));

  // Encrypting twice with the same key gives the plain text back.
  TCryptoRC4 again;
  again.Init(key, sizeof key);
  again.Encrypt(all.data(), static_cast<int64_t>(all.size()));
  EXPECT_EQ(all, plain);
}

TEST(CryptoAES, Fips197Vectors) {
  struct Case {
    std::string key, plain, cipher;
  } cases[] = {
      {"2b7e151628aed2a6abf7158809cf4f3c", "3243f6a8885a308d313198a2e0370734",
       "3925841d02dc09fbdc118597196a0b32"},
      {"000102030405060708090a0b0c0d0e0f", "00112233445566778899aabbccddeeff",
       "69c4e0d86a7b0430d8cdb78070b4c55a"},
      {"000102030405060708090a0b0c0d0e0f1011121314151617", "00112233445566778899aabbccddeeff",
       "dda97ca4864cdfe06eaf70a0ec0d7191"},
      {"000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f",
       "00112233445566778899aabbccddeeff", "8ea2b7ca516745bfeafc49904b496089"},
  };
  for (const Case& c : cases) {
    const std::string key = FromHex(c.key), plain = FromHex(c.plain);
    TCryptoAES aes(key.data(), key.size());
    // The number of rounds grows with the key: 16 bytes give 10, 24 give 12 and 32 give 14.
    EXPECT_EQ(aes.Rounds(), int(key.size() / 4 + 6));
    uint8_t out[16], back[16];
    aes.Encrypt(out, plain.data());
    EXPECT_EQ(Hex(out, 16), c.cipher) << "key " << c.key;
    // The same object decrypts the block just produced, so one key setup has to serve both
    // directions.
    aes.Decrypt(back, out);
    EXPECT_EQ(Hex(back, 16), c.plain) << "key " << c.key;
  }
}

TEST(CryptoAES, KeyLengthOtherThan128192256Raises) {
  // 20 bytes are 160 bits, and the message names the length in bits. An empty key and one of 33
  // bytes, a single byte too long, are refused as well.
  const std::vector<uint8_t> key20(20, 1);
  try {
    TCryptoAES aes(key20);
    FAIL() << "no exception";
  } catch (const ECryptoAESInvalidKeyLength& e) {
    EXPECT_STREQ(e.what(), "AES-160 is undefined");
  }
  EXPECT_THROW(TCryptoAES(std::vector<uint8_t>(0)), ECryptoAESException);
  EXPECT_THROW(TCryptoAES(std::vector<uint8_t>(33)), ECryptoAESException);
}

TEST(CryptoCMWC, SeedsFromTheDigestOfTheTimeOfDay) {
  const double timeOfDay = 0.5;  // noon
  uint8_t digest[16];
  // The seed is the digest of the eight raw bytes of the double, not of a text form of the time.
  TCryptoHash::Hash("MD5", digest, 16, &timeOfDay, 8);
  // Reads digest word i with the lowest byte first. The index wraps after four, so with six state
  // words the words 4 and 5 repeat 0 and 1.
  auto word = [&](int i) {
    const uint8_t* w = digest + 4 * (i % 4);
    return uint32_t(w[0]) | uint32_t(w[1]) << 8 | uint32_t(w[2]) << 16 | uint32_t(w[3]) << 24;
  };
  const uint32_t a = 4294957665u;
  const int r = 6;
  TCryptoCMWC gen(a, r, timeOfDay);
  // Reference: the state words repeat the four digest words; carry starts at 0.
  std::vector<uint32_t> x(r);
  for (int i = 0; i < r; ++i) x[i] = word(i);
  uint32_t c = 0;
  for (int n = 0; n < 20; ++n) {
    // Multiply with carry: the low half of the product replaces the state word and is the value
    // returned, the high half is carried to the next step. The sum cannot overflow, as the largest
    // 32-bit product plus the largest carry still fits 64 bits. Twenty values go round the six
    // words more than three times, so replaced words are used too.
    const uint64_t t = uint64_t(a) * x[n % r] + c;
    x[n % r] = uint32_t(t);
    c = uint32_t(t >> 32);
    EXPECT_EQ(gen.Next(), uint32_t(t)) << "value " << n;
  }
  TCryptoCMWC first(a, r, timeOfDay);
  // With a carry of 0 the first value is the low half of the multiplier times the first digest
  // word.
  EXPECT_EQ(first.Next(), uint32_t(uint64_t(a) * word(0)));
  // The time is a fraction of a day: 0 is midnight, and 1 would already be the next day.
  const double now = TCryptoCMWC::LocalTimeOfDay();
  EXPECT_GE(now, 0.0);
  EXPECT_LT(now, 1.0);
}
