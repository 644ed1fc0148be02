// for, while, do-while, break and continue, nested loops, compound assignments.
var s = 0;
for (var i = 1; i <= 100; i++) s += i;
WriteLn("sum 1..100 = " + IntToStr(s));
var line = "";
for (i = 10; i >= 1; i--) line = line + IntToStr(i) + " ";
WriteLn(line);
i = 1;
while (i < 1000) i *= 3;
WriteLn("while: " + IntToStr(i));
i = 0;
do {
  i += 7;
} while (i % 5 != 0);
WriteLn("do-while: " + IntToStr(i));
line = "";
for (i = 1; i <= 20; i++) {
  if (i % 2 == 0) continue;
  if (i > 15) break;
  line = line + IntToStr(i) + ",";
}
WriteLn(line);
for (i = 1; i <= 4; i++) {
  line = "";
  for (var j = 1; j <= i; j++) line = line + IntToStr(i * j) + " ";
  WriteLn(line);
}
s = 0;
i = 0;
while (true) {
  i++;
  if (i > 50) break;
  if (i % 3 != 0) continue;
  s += i;
}
WriteLn("multiples of 3 up to 50: " + IntToStr(s));
var n = 27, steps = 0;
while (n != 1) {
  if (n % 2 == 0) n = n / 2; else n = 3 * n + 1;
  steps++;
}
WriteLn("collatz(27) steps: " + IntToStr(steps));
s = 100;
s -= 30;
s /= 7;
WriteLn(IntToStr(s));
