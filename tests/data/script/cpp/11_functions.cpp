// Functions: reference parameters, default parameter values, Inc and Dec, functions
// calling functions, early return.
int counter;

// Both parameters are references, so the caller's variables change; t keeps the old a while it is
// overwritten.
void Swap(int &a, int &b) {
  int t = a;
  a = b;
  b = t;
}

int Max3(int a, int b, int c) {
  int r = a;
  if (b > r) r = b;
  if (c > r) r = c;
  return r;
}

// Returns the 1-based position of the first negative argument, or 0 when there is none.
int FirstNegative(int a, int b, int c) {
  if (a < 0) return 1;
  if (b < 0) return 2;
  if (c < 0) return 3;
  return 0;
}

void Bump(int by = 1) { counter += by; }

// Takes digits from the right; 98765 gives 35. Zero and negative numbers skip the loop and give 0.
int SumDigits(int n) {
  int s = 0;
  while (n > 0) {
    s += n % 10;
    n = n div 10;
  }
  return s;
}

bool IsPrime(int n) {
  int d;
  if (n < 2) return false;
  // A composite number has a divisor no larger than its square root, so the search can stop there.
  // For 2 and 3 the loop body never runs.
  for (d = 2; d * d <= n; d++)
    if (n % d == 0) return false;
  return true;
}

// Returns two results through q and r; b must not be zero.
void Divide(int a, int b, int &q, int &r) {
  q = a div b;
  r = a % b;
}

String Repeat(String s, int n) {
  String r = "";
  int i;
  for (i = 0; i < n; i++) r = r + s;
  return r;
}

int x, y, i;
String s;
{
  x = 1;
  y = 2;
  Swap(x, y);
  WriteLn(IntToStr(x) + " " + IntToStr(y));
  WriteLn(IntToStr(Max3(3, 9, 4)) + " " + IntToStr(Max3(-1, -5, -2)));
  WriteLn(IntToStr(FirstNegative(1, -2, -3)) + " " + IntToStr(FirstNegative(1, 2, 3)));
  counter = 0;
  for (i = 1; i <= 5; i++) Bump();
  Bump(10);
  Inc(counter, 100);
  Dec(counter);
  // Five default bumps, then 10, plus 100, minus 1: 114.
  WriteLn(IntToStr(counter));
  WriteLn(IntToStr(SumDigits(98765)));
  s = "";
  for (i = 1; i <= 40; i++)
    if (IsPrime(i)) s = s + IntToStr(i) + " ";
  WriteLn(s);
  Divide(47, 6, x, y);
  WriteLn(IntToStr(x) + " r " + IntToStr(y));
  WriteLn("[" + Repeat("ab", 3) + "]");
}
