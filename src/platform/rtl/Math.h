#pragma once
// The one place for rounding: every part of the system that rounds or truncates a float
// calls these, so the results agree.

#include <cstdint>

namespace vemora {

// Nearest integer; halves go to the even neighbour (2.5 -> 2, 3.5 -> 4, -2.5 -> -2).
int64_t Round(double x);
// Toward zero (-2.7 -> -2).
int64_t Trunc(double x);
// Integer part toward zero, kept as a float (-2.7 -> -2.0).
double Int(double x);
// x minus its integer part (2.75 -> 0.75, -2.75 -> -0.75).
double Frac(double x);
// Toward minus / plus infinity.
int64_t Floor(double x);
int64_t Ceil(double x);
// base raised to exponent; an integral exponent multiplies exactly like IntPower.
double Power(double base, double exponent);
double IntPower(double base, int exponent);
// Rounds to a multiple of 10^digit, halves to even (RoundTo(1.25, -1) = 1.2, RoundTo(1234, 2) = 1200).
double RoundTo(double value, int digit);
// As RoundTo, halves away from zero (SimpleRoundTo(2.5, 0) = 3).
double SimpleRoundTo(double value, int digit = -2);

}  // namespace vemora
