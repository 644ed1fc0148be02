#include "report/TextHeightCache.h"

#include <cstring>

namespace vemora {

namespace {

// Units compared as bytes: the library compares 16-bit text one unit at a time.
bool SameLine(const UnicodeString& a, const UnicodeString& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(char16_t)) == 0;
}

bool SameLines(const std::vector<UnicodeString>& kept, const TfrxWideStrings& text) {
  if (kept.size() != static_cast<size_t>(text.Count())) return false;
  for (size_t i = 0; i < kept.size(); ++i)
    if (!SameLine(kept[i], text.Line(static_cast<int>(i)))) return false;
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
  FText = &Text;
  const int count = Text.Count();
  uint64_t h = static_cast<uint64_t>(count);
  for (int i = 0; i < count; ++i) h = HashUnits(h, Text.Line(i));
  FHash = static_cast<size_t>(h);
  if (!FHasInputs || !(FInputs == Inputs)) {
    FInputs = Inputs;
    FHasInputs = true;
    Drop();
  }
  size_t slot = FHash & (kSlots - 1);
  while (const uint16_t index = FSlots[slot]) {
    const TEntry& e = FEntries[index - 1u];
    if (e.Hash == FHash && SameLines(e.Lines, Text)) {
      FText = nullptr;
      return &e.Height;
    }
    slot = (slot + 1) & (kSlots - 1);
  }
  FSlot = slot;
  return nullptr;
}

void TfrxTextHeightCache::Keep(double Height) {
  // Only once, and only for the text a Find just missed.
  if (!FText) return;
  if (FCount == kCapacity) {
    Drop();
    FSlot = FHash & (kSlots - 1);
  }
  if (FEntries.size() == FCount) FEntries.emplace_back();
  TEntry& e = FEntries[FCount];
  e.Hash = FHash;
  FText->SaveLines(e.Lines);
  FText = nullptr;
  e.Height = Height;
  FSlots[FSlot] = static_cast<uint16_t>(++FCount);
}

}  // namespace vemora
