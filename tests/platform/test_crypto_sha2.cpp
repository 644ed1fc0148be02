// The SHA-2 digests against the test vectors of FIPS 180-4: the empty message, "abc", and the
// two-block messages that put the length field into a block of its own.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/crypto/CryptoSHA2.h"

namespace vemora {
namespace {

// The digest size is a template parameter, so one function prints the 32, 48 and 64 bytes of the
// three hashes. The buffer holds two hex digits and the terminating zero.
template <size_t N>
std::string Hex(const std::array<uint8_t, N>& d) {
  std::string s;
  char buf[3];
  for (uint8_t b : d) {
    std::snprintf(buf, sizeof buf, "%02x", b);
    s += buf;
  }
  return s;
}

TEST(CryptoSHA2, KnownDigests) {
  // 56 characters and the 80h byte make 57, too many for a 64-byte block that must also hold
  // SHA-256's 8-byte length.
  const std::string two256 = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
  // The same case for the 128-byte blocks of SHA-384 and SHA-512: 112 characters, the 80h byte and
  // a 16-byte length come to 129.
  const std::string two512 =
      "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu";
  struct Case {
    std::string Message, Sha256, Sha384, Sha512;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855",
       "38b060a751ac96384cd9327eb1b1e36a21fdb71114be07434c0cc7bf63f6e1da274edebfe76f65fbd51ad2f14898b95b",
       "cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce47d0d13c5d85f2b0ff8318d2877eec2f63b931bd47417a81a538327af927da3e"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad",
       "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed8086072ba1e7cc2358baeca134c825a7",
       "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f"},
      {two256, "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1", "", ""},
      {two512, "",
       "09330c33f71147e83d192fc782cd1b4753111b173b3b05d22fa08086e3b0f712fcc7c71a557e2db966c3e9fa91746039",
       "8e959b75dae313da8cf4f72814fc143f8f7779c6eb9f7fa17299aeadb6889018501d289e4900f7e4331b99dec4b5433ac7d329eeb6dd26545e96e55b874be909"},
  };
  for (const Case& c : cases) {
    // An empty expected digest means that the hash is not checked for this message. The two long
    // messages are each built for one block size, so they carry digests for the matching hashes
    // alone.
    if (!c.Sha256.empty()) EXPECT_EQ(Hex(CryptoSHA256(c.Message.data(), c.Message.size())), c.Sha256) << c.Message;
    if (!c.Sha384.empty()) EXPECT_EQ(Hex(CryptoSHA384(c.Message.data(), c.Message.size())), c.Sha384) << c.Message;
    if (!c.Sha512.empty()) EXPECT_EQ(Hex(CryptoSHA512(c.Message.data(), c.Message.size())), c.Sha512) << c.Message;
  }
}

}  // namespace
}  // namespace vemora
