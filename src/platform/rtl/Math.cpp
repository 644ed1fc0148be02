#include "platform/rtl/Math.h"

#include <cmath>

#include "platform/rtl/Exception.h"

namespace vemora {

namespace {

// A float whose integer part does not fit 64 bits has no integer result.
int64_t ToInt64(double r) {
  if (!(r >= -9223372036854775808.0 && r < 9223372036854775808.0))
    throw EInvalidOp("Invalid floating point operation");
  return static_cast<int64_t>(r);
}

}  // namespace

int64_t Round(double x) {
  // The default rounding mode already sends halves to the even neighbour.
  return ToInt64(std::nearbyint(x));
}

int64_t Trunc(double x) { return ToInt64(std::trunc(x)); }
double Int(double x) { return std::trunc(x); }
double Frac(double x) { return x - std::trunc(x); }
int64_t Floor(double x) { return ToInt64(std::floor(x)); }
int64_t Ceil(double x) { return ToInt64(std::ceil(x)); }

double IntPower(double base, int exponent) {
  // Square-and-multiply on the magnitude, inverted at the end, as the platform does.
  long long n = exponent < 0 ? -static_cast<long long>(exponent) : exponent;
  double result = 1.0;
  double b = base;
  while (n > 0) {
    if (n & 1) result *= b;
    b *= b;
    n >>= 1;
  }
  return exponent < 0 ? 1.0 / result : result;
}

double Power(double base, double exponent) {
  if (exponent == 0.0) return 1.0;
  if (base == 0.0 && exponent > 0.0) return 0.0;
  if (std::trunc(exponent) == exponent && std::fabs(exponent) <= 2147483647.0)
    return IntPower(base, static_cast<int>(exponent));
  return std::pow(base, exponent);
}

double RoundTo(double value, int digit) {
  const double factor = IntPower(10.0, digit);
  return static_cast<double>(Round(value / factor)) * factor;
}

double SimpleRoundTo(double value, int digit) {
  const double factor = IntPower(10.0, digit);
  const double scaled = value / factor;
  return std::trunc(value < 0 ? scaled - 0.5 : scaled + 0.5) * factor;
}

}  // namespace vemora
