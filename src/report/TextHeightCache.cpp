#include "report/TextHeightCache.h"

#include <algorithm>
#include <cstring>
#include <functional>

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

}  // namespace

void TfrxTextHeightCache::Drop() {
  FCount = 0;
  FSlots.assign(kSlots, 0);
}

const double* TfrxTextHeightCache::Find(const TfrxTextHeightInputs& Inputs, const TfrxWideStrings& Text) {
  Text.SaveLines(FLines);
  size_t h = FLines.size();
  for (const UnicodeString& line : FLines) h = h * 1000003u ^ std::hash<UnicodeString>{}(line);
  FHash = h;
  if (!FHasInputs || !(FInputs == Inputs)) {
    FInputs = Inputs;
    FHasInputs = true;
    Drop();
  }
  size_t slot = h & (kSlots - 1);
  while (const uint16_t index = FSlots[slot]) {
    const TEntry& e = FEntries[index - 1u];
    if (e.Hash == h && SameLines(e.Lines, FLines)) return &e.Height;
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
