#include "report/TextHeightCache.h"

#include <algorithm>
#include <cstring>

namespace vemora {

namespace {

// Units compared as bytes: the library compares 16-bit text one unit at a time.
bool SameLines(const std::vector<UnicodeString>& a, const std::vector<UnicodeString>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].size() != b[i].size() || std::memcmp(a[i].data(), b[i].data(), a[i].size() * sizeof(char16_t)) != 0)
      return false;
  return true;
}

// Eight bytes a step: the texts are short and hashed on every call, and a collision only costs
// the comparison that follows anyway.
uint64_t HashUnits(uint64_t h, const UnicodeString& s) {
  constexpr uint64_t kMul = 0x9E3779B97F4A7C15ull;
  const char16_t* p = s.data();
  size_t n = s.size();
  h = (h ^ n) * kMul;
  for (; n >= 4; n -= 4, p += 4) {
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    h = (h ^ v) * kMul;
    h ^= h >> 29;
  }
  uint64_t tail = 0;
  for (size_t i = 0; i < n; ++i) tail |= static_cast<uint64_t>(p[i]) << (16 * i);
  h = (h ^ tail) * kMul;
  return h ^ (h >> 32);
}

}  // namespace

void TfrxTextHeightCache::Drop() {
  FCount = 0;
  FSlots.assign(kSlots, 0);
}

const double* TfrxTextHeightCache::Find(const TfrxTextHeightInputs& Inputs, const TfrxWideStrings& Text) {
  Text.SaveLines(FLines);
  uint64_t h = FLines.size();
  for (const UnicodeString& line : FLines) h = HashUnits(h, line);
  FHash = static_cast<size_t>(h);
  if (!FHasInputs || !(FInputs == Inputs)) {
    FInputs = Inputs;
    FHasInputs = true;
    Drop();
  }
  size_t slot = FHash & (kSlots - 1);
  while (const uint16_t index = FSlots[slot]) {
    const TEntry& e = FEntries[index - 1u];
    if (e.Hash == FHash && SameLines(e.Lines, FLines)) return &e.Height;
    slot = (slot + 1) & (kSlots - 1);
  }
  FSlot = slot;
  return nullptr;
}

void TfrxTextHeightCache::Keep(double Height) {
  if (FCount == kCapacity) {
    Drop();
    FSlot = FHash & (kSlots - 1);
  }
  if (FEntries.size() == FCount) FEntries.emplace_back();
  TEntry& e = FEntries[FCount];
  e.Hash = FHash;
  e.Lines.resize(FLines.size());
  std::copy(FLines.begin(), FLines.end(), e.Lines.begin());
  e.Height = Height;
  FSlots[FSlot] = static_cast<uint16_t>(++FCount);
}

}  // namespace vemora
