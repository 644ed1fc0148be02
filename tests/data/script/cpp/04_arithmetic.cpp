// Integer and float arithmetic, priorities, bit operations, math routines.
// "/" always divides as floats in the script engine; whole-number division is div, which
// the prelude spells "/" for g++.
int a, b, c, i;
double x, y;
{
  a = 17;
  b = 5;
  WriteLn(IntToStr(a + b) + " " + IntToStr(a - b) + " " + IntToStr(a * b));
  WriteLn(IntToStr(a div b) + " " + IntToStr(a % b));
  WriteLn(IntToStr(-a div b) + " " + IntToStr(-a % b) + " " + IntToStr(a % (-b)));
  x = a;
  WriteLn(FloatToStr(x / b));
  WriteLn(IntToStr(2 + 3 * 4) + " " + IntToStr((2 + 3) * 4) + " " + IntToStr(20 - 6 div 2 - 1));
  WriteLn(IntToStr(a ^ b) + " " + IntToStr(1 << 10) + " " + IntToStr(1024 >> 3));
  WriteLn(IntToStr(-a) + " " + IntToStr(-(-a)));
  x = 2.5;
  y = 0.1;
  WriteLn(FloatToStr(x * 4) + " " + FloatToStr(x + y) + " " + FloatToStr(x / 4));
  WriteLn(FloatToStr(1.0 / 3));
  WriteLn(FloatToStr(2.0 / 3));
  WriteLn(FloatToStr(Sqrt(2)));
  WriteLn(FloatToStr(Abs(-3.25)) + " " + IntToStr(Trunc(-2.7)) + " " + FloatToStr(Int(-2.7)) + " " + FloatToStr(Frac(2.75)));
  WriteLn(FloatToStr(0.1 + 0.2));
  WriteLn(FloatToStr(100) + " " + FloatToStr(-0.5) + " " + FloatToStr(123456789.125));
  if ((a > b) && !(a == b)) WriteLn("a > b");
  if ((a < b) || (b != 5)) WriteLn("wrong"); else WriteLn("right");
  x = 0;
  for (i = 1; i <= 10; i++) x += 0.1;
  WriteLn(FloatToStr(x));
  c = 7;
  c++;
  c++;
  c--;
  c *= 3;
  c -= 4;
  WriteLn(IntToStr(c));
  x = 10;
  x /= 4;
  WriteLn(FloatToStr(x));
}
