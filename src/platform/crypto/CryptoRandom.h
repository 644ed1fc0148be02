#pragma once
// Marsaglia's lag-r multiply-with-carry generator: the salt of workbook encryption.

#include <cstdint>
#include <vector>

namespace vemora {

class TCryptoCMWC {
 public:
  // Multiplier a and lag r; the state is seeded from the MD5 of the current local time of day.
  TCryptoCMWC(uint32_t a, int r);
  // The same, seeded from the given time of day (fraction of a day), so that output that
  // depends on the generator can be reproduced.
  TCryptoCMWC(uint32_t a, int r, double TimeOfDay);

  // The next 32-bit value: the new state word itself.
  uint32_t Next();

  // Milliseconds since local midnight divided by 86,400,000.
  static double LocalTimeOfDay();

 private:
  uint32_t FMultiplier;
  std::vector<uint32_t> FSeed;
  uint32_t FCarry = 0;
  int FNext = 0;
};

}  // namespace vemora
