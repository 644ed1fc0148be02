#pragma once
// Seams for time and chance. Everything that reads the current time (Now, Date, Time, file
// dates, PDF IDs) or draws random numbers (Random, salts, keys, IVs) goes through these two
// sources, so tests can fix both and compare output byte for byte.

#include <cstddef>
#include <cstdint>

namespace vemora {

class TClock {
 public:
  virtual ~TClock() = default;
  // Local date and time as days since 1899-12-30.
  virtual double Now() = 0;
};

class TRandomSource {
 public:
  virtual ~TRandomSource() = default;
  // Next 32 random bits.
  virtual uint32_t NextUInt32() = 0;
  // Re-seeds from the clock (the script's Randomize).
  virtual void Randomize() = 0;
};

// A clock that always answers the same moment.
class TFixedClock : public TClock {
 public:
  explicit TFixedClock(double now) : FNow(now) {}
  double Now() override { return FNow; }
  void SetNow(double now) { FNow = now; }

 private:
  double FNow;
};

// The platform's linear congruential generator: seed = seed * 0x08088405 + 1. With a fixed
// seed it gives the same sequence on every run.
class TLinearRandom : public TRandomSource {
 public:
  explicit TLinearRandom(uint32_t seed = 0) : FSeed(seed) {}
  uint32_t NextUInt32() override;
  void Randomize() override;
  uint32_t Seed() const { return FSeed; }
  void SetSeed(uint32_t seed) { FSeed = seed; }

 private:
  uint32_t FSeed;
};

// The current sources. Setting nullptr restores the system clock / the default generator.
// The caller keeps the object alive while it is installed.
TClock& CurrentClock();
void SetClock(TClock* clock);
TRandomSource& CurrentRandom();
void SetRandomSource(TRandomSource* source);

// Local time from the system, ignoring any installed clock.
double SystemNow();

// Random numbers from the current source.
double Random();                  // 0 <= value < 1
int32_t RandomInt(int32_t range);  // 0 <= value < range (0 when range <= 0)
void RandomBytes(void* buffer, size_t count);
void Randomize();
// Random bytes for keys, salts and IVs: from the kernel (getrandom), unless a test installed a
// source with SetRandomSource, which then supplies them so that output can be reproduced.
void SecureRandomBytes(void* buffer, size_t count);

// Installs a clock and/or a random source for the lifetime of a scope (tests).
class TScopedClock {
 public:
  explicit TScopedClock(double now) : FClock(now) { SetClock(&FClock); }
  ~TScopedClock() { SetClock(nullptr); }
  TScopedClock(const TScopedClock&) = delete;
  TScopedClock& operator=(const TScopedClock&) = delete;
  TFixedClock& Clock() { return FClock; }

 private:
  TFixedClock FClock;
};

class TScopedRandom {
 public:
  explicit TScopedRandom(uint32_t seed) : FRandom(seed) { SetRandomSource(&FRandom); }
  ~TScopedRandom() { SetRandomSource(nullptr); }
  TScopedRandom(const TScopedRandom&) = delete;
  TScopedRandom& operator=(const TScopedRandom&) = delete;

 private:
  TLinearRandom FRandom;
};

}  // namespace vemora
