// Recursive functions and procedures.
int moves;

int Fib(int n) {
  if (n < 2) return n;
  return Fib(n - 1) + Fib(n - 2);
}

int Fact(int n) {
  if (n <= 1) return 1;
  return n * Fact(n - 1);
}

// For 1071 and 462 the pairs run (462, 147), (147, 21), (21, 0), so the result is 21.
int Gcd(int a, int b) {
  if (b == 0) return a;
  return Gcd(b, a % b);
}

int Ackermann(int m, int n) {
  if (m == 0) return n + 1;
  if (n == 0) return Ackermann(m - 1, 1);
  return Ackermann(m - 1, Ackermann(m, n - 1));
}

// Makes 2^n - 1 moves, 31 for five disks; disk 3 is reported four times among them.
void Hanoi(int n, String src, String dst, String via) {
  if (n == 0) return;
  Hanoi(n - 1, src, via, dst);
  moves++;
  if (n == 3) WriteLn("move disk 3 from " + src + " to " + dst);
  Hanoi(n - 1, via, dst, src);
}

// Copy counts from 1: the first character moves behind the reversed rest.
String Reverse(String s) {
  if (Length(s) <= 1) return s;
  return Reverse(Copy(s, 2, Length(s) - 1)) + Copy(s, 1, 1);
}

// acc is passed by reference, so every level appends to the caller's string: 9 gives "9876543210".
void CountDown(int n, String &acc) {
  acc = acc + IntToStr(n);
  if (n > 0) CountDown(n - 1, acc);
}

int i;
String line;
{
  line = "";
  for (i = 0; i <= 15; i++) line = line + IntToStr(Fib(i)) + " ";
  WriteLn(line);
  WriteLn("10! = " + IntToStr(Fact(10)));
  WriteLn("gcd(1071, 462) = " + IntToStr(Gcd(1071, 462)));
  WriteLn("ackermann(2, 3) = " + IntToStr(Ackermann(2, 3)));
  moves = 0;
  Hanoi(5, "A", "C", "B");
  WriteLn("hanoi moves: " + IntToStr(moves));
  WriteLn(Reverse("recursion"));
  line = "";
  CountDown(9, line);
  WriteLn(line);
}
