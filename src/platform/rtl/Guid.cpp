/*
 * Fills 16 bytes from the kernel, stamps the version and variant bits over them, and prints such a
 * block as braced hexadecimal text.
 */
#include "platform/rtl/Guid.h"

#include <sys/random.h>

#include <cerrno>
#include <cstring>

#include "platform/rtl/Exception.h"

namespace vemora {

TGUIDBytes CreateGUID() {
  TGUIDBytes g{};
  size_t done = 0;
  // getrandom may deliver fewer bytes than asked or be interrupted by a signal, so the loop adds
  // up what arrived and retries on EINTR.
  while (done < g.size()) {
    const ssize_t n = getrandom(g.data() + done, g.size() - done, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw Exception(std::string("No random bytes for a new identifier: ") + std::strerror(errno));
    }
    done += static_cast<size_t>(n);
  }
  // Data3's high nibble (byte 7 in the little-endian layout) is the version, Data4[0] the variant.
  g[7] = static_cast<uint8_t>((g[7] & 0x0F) | 0x40);
  g[8] = static_cast<uint8_t>((g[8] & 0x3F) | 0x80);
  return g;
}

std::string GUIDToString(const TGUIDBytes& g) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string s = "{";
  auto put = [&](uint8_t b) {
    s += kHex[b >> 4];
    s += kHex[b & 0xF];
  };
  // Bytes 3,2,1,0 print the first field's most significant byte first; the last eight bytes keep
  // their stored order.
  for (int i : {3, 2, 1, 0}) put(g[i]);
  s += '-';
  for (int i : {5, 4}) put(g[i]);
  s += '-';
  for (int i : {7, 6}) put(g[i]);
  s += '-';
  for (int i : {8, 9}) put(g[i]);
  s += '-';
  for (int i = 10; i < 16; ++i) put(g[i]);
  s += '}';
  return s;
}

}  // namespace vemora
