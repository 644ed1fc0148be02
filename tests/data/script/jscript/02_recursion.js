// Recursive functions; a function may be called before its declaration.
var moves = 0;
var line = "";
for (var i = 0; i <= 15; i++) line = line + IntToStr(Fib(i)) + " ";
WriteLn(line);

function Fib(n) {
  if (n < 2) return n;
  return Fib(n - 1) + Fib(n - 2);
}

function Fact(n) {
  if (n <= 1) return 1;
  return n * Fact(n - 1);
}

function Gcd(a, b) {
  if (b == 0) return a;
  return Gcd(b, a % b);
}

function Ackermann(m, n) {
  if (m == 0) return n + 1;
  if (n == 0) return Ackermann(m - 1, 1);
  return Ackermann(m - 1, Ackermann(m, n - 1));
}

function Hanoi(n, src, dst, via) {
  if (n == 0) return;
  Hanoi(n - 1, src, via, dst);
  moves++;
  if (n == 3) WriteLn("move disk 3 from " + src + " to " + dst);
  Hanoi(n - 1, via, dst, src);
}

function Reverse(s) {
  if (Length(s) <= 1) return s;
  return Reverse(Copy(s, 2, Length(s) - 1)) + Copy(s, 1, 1);
}

function Power(b, e) {
  if (e == 0) return 1;
  var h = Power(b, Trunc(e / 2));
  if (e % 2 == 0) return h * h;
  return h * h * b;
}

WriteLn("10! = " + IntToStr(Fact(10)));
WriteLn("gcd(1071, 462) = " + IntToStr(Gcd(1071, 462)));
WriteLn("ackermann(2, 3) = " + IntToStr(Ackermann(2, 3)));
Hanoi(5, "A", "C", "B");
WriteLn("hanoi moves: " + IntToStr(moves));
WriteLn(Reverse("recursion"));
WriteLn(IntToStr(Power(3, 13)) + " " + IntToStr(Power(2, 30)));
