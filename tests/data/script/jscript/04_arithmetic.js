// Arithmetic on untyped values: "/" always divides as floats, "%" keeps the sign of the
// dividend, shifts and xor work on integers. Comparisons bind looser than && and ||
// in the script engine, so mixed conditions are parenthesised. A float expression
// passed to IntToStr is a typing error there: it goes through Trunc.
var a = 17, b = 5;
WriteLn(IntToStr(a + b) + " " + IntToStr(a - b) + " " + IntToStr(a * b));
WriteLn(FloatToStr(a / b) + " " + IntToStr(a % b));
WriteLn(IntToStr(-a % b) + " " + IntToStr(a % (-b)));
WriteLn(IntToStr(Trunc(a / b)) + " " + IntToStr(Trunc(-a / b)));
WriteLn(IntToStr(2 + 3 * 4) + " " + IntToStr((2 + 3) * 4) + " " + IntToStr(Trunc(20 - 6 / 2 - 1)));
WriteLn(IntToStr(a ^ b) + " " + IntToStr(1 << 10) + " " + IntToStr(1024 >> 3));
WriteLn(IntToStr(-a) + " " + IntToStr(-(-a)));
var x = 2.5, y = 0.1;
WriteLn(FloatToStr(x * 4) + " " + FloatToStr(x + y) + " " + FloatToStr(x / 4));
WriteLn(FloatToStr(1 / 3));
WriteLn(FloatToStr(2 / 3));
WriteLn(FloatToStr(Sqrt(2)));
WriteLn(FloatToStr(Abs(-3.25)) + " " + IntToStr(Trunc(-2.7)) + " " + FloatToStr(Frac(2.75)));
WriteLn(FloatToStr(0.1 + 0.2));
WriteLn(FloatToStr(100) + " " + FloatToStr(-0.5) + " " + FloatToStr(123456789.125));
if ((a > b) && !(a == b)) WriteLn("a > b");
if ((a < b) || (b != 5)) WriteLn("wrong"); else WriteLn("right");
x = 0;
for (var i = 1; i <= 10; i++) x += 0.1;
WriteLn(FloatToStr(x));
var c = 7;
c++;
c++;
c--;
WriteLn(IntToStr(c));
// A float parameter takes no 64-bit integer in the script engine: the literal has a point.
WriteLn(FloatToStr(1e-3) + " " + FloatToStr(12345678901234.0));
