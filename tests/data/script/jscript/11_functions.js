// Functions: early return, globals changed by functions, functions calling functions,
// strings built by functions.
var counter = 0;

function Bump(by) { counter += by; }

function Max3(a, b, c) {
  var r = a;
  if (b > r) r = b;
  if (c > r) r = c;
  return r;
}

function FirstNegative(a, b, c) {
  if (a < 0) return 1;
  if (b < 0) return 2;
  if (c < 0) return 3;
  return 0;
}

function SumDigits(n) {
  var s = 0;
  while (n > 0) {
    s += n % 10;
    n = Trunc(n / 10);
  }
  return s;
}

function IsPrime(n) {
  if (n < 2) return false;
  for (var d = 2; d * d <= n; d++) if (n % d == 0) return false;
  return true;
}

function Repeat(s, n) {
  var r = "";
  for (var i = 0; i < n; i++) r = r + s;
  return r;
}

function PadLeft(s, w) { return Repeat(" ", w - Length(s)) + s; }

WriteLn(IntToStr(Max3(3, 9, 4)) + " " + IntToStr(Max3(-1, -5, -2)));
WriteLn(IntToStr(FirstNegative(1, -2, -3)) + " " + IntToStr(FirstNegative(1, 2, 3)));
for (var i = 1; i <= 5; i++) Bump(i);
WriteLn(IntToStr(counter));
WriteLn(IntToStr(SumDigits(98765)));
var s = "";
for (i = 1; i <= 40; i++) if (IsPrime(i)) s = s + IntToStr(i) + " ";
WriteLn(s);
WriteLn("[" + PadLeft("abc", 6) + "]" + Repeat("-", 3));
for (i = 1; i <= 4; i++) WriteLn(PadLeft(Repeat("*", i), 4));
