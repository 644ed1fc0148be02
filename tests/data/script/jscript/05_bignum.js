// Whole numbers beyond 32 bits (exact below 2^53 on both sides).
var big = 2147483647;
big = big + 1;
WriteLn(IntToStr(big));
big = big * 4;
WriteLn(IntToStr(big));
var f = 1;
for (var i = 1; i <= 17; i++) f = f * i;
WriteLn("17! = " + IntToStr(f));
var p = 1;
for (i = 1; i <= 52; i++) p = p * 2;
WriteLn("2^52 = " + IntToStr(p));
WriteLn(IntToStr(Trunc(p + p / 2)));
var n = 600851475143;
var d = 2;
while (n > 1) {
  if (n % d == 0) {
    WriteLn("factor " + IntToStr(d));
    n = n / d;
  } else d++;
}
var t = 1000000 * 1000000;
WriteLn(IntToStr(t) + " " + IntToStr(t % 999983));
WriteLn(IntToStr(-p));
var s = 0;
for (i = 1; i <= 100000; i++) s += i * i;
WriteLn(IntToStr(s));
