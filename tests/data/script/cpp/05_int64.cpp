// 64-bit integers: products beyond 32 bits, factorials, shifts, prime factors.
Int64 Power(Int64 b, int e) {
  Int64 r = 1;
  int k;
  for (k = 1; k <= e; k++) r = r * b;
  return r;
}

Int64 big, f, p;
int i;
{
  big = 2147483647;
  // The sum 2147483648 no longer fits 32 bits, so big has to be an Int64 here.
  big = big + 1;
  WriteLn(IntToStr(big));
  big = big * 4;
  WriteLn(IntToStr(big));
  f = 1;
  for (i = 1; i <= 20; i++) f = f * i;
  WriteLn("20! = " + IntToStr(f));
  WriteLn(IntToStr(Power(2, 62)));
  // 3 to the 39th still fits a signed 64-bit integer; the 40th power would not.
  WriteLn(IntToStr(Power(3, 39)));
  p = Power(10, 18);
  WriteLn(IntToStr(p div 7) + " " + IntToStr(p % 7));
  WriteLn(IntToStr(-Power(2, 40)));
  big = 1;
  big = big << 40;
  WriteLn(IntToStr(big) + " " + IntToStr(big >> 20));
  f = 600851475143;
  i = 2;
  while (f > 1) {
    // i stays put after a hit, so a repeated factor would be printed again. Smaller factors are
    // already divided out, so each hit is prime.
    if (f % i == 0) {
      WriteLn("factor " + IntToStr(i));
      f = f div i;
    } else i++;
  }
}
