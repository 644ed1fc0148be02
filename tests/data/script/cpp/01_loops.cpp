// for, while, do-while, break and continue, nested loops, compound assignments.
// C++Script has one scope per function: loop variables are declared once.
int i, j, s, n, steps;
String line;
{
  s = 0;
  for (i = 1; i <= 100; i++) s += i;
  WriteLn("sum 1..100 = " + IntToStr(s));
  line = "";
  for (i = 10; i >= 1; i--) line = line + IntToStr(i) + " ";
  WriteLn(line);
  // Goes 1, 3, 9, 27, 81, 243, 729 and stops at 2187, the first value not below 1000.
  i = 1;
  while (i < 1000) i *= 3;
  WriteLn("while: " + IntToStr(i));
  i = 0;
  // The body runs before the test: 7, 14, 21, 28, then 35, which 5 divides.
  do {
    i += 7;
  } while (i % 5 != 0);
  WriteLn("do-while: " + IntToStr(i));
  line = "";
  // Even numbers are skipped before the limit is tested, so the break comes at 17 and 15 is the
  // last number listed.
  for (i = 1; i <= 20; i++) {
    if (i % 2 == 0) continue;
    if (i > 15) break;
    line = line + IntToStr(i) + ",";
  }
  WriteLn(line);
  for (i = 1; i <= 4; i++) {
    line = "";
    for (j = 1; j <= i; j++) line = line + IntToStr(i * j) + " ";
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
  n = 27;
  steps = 0;
  while (n != 1) {
    if (n % 2 == 0) n = n div 2; else n = 3 * n + 1;
    steps++;
  }
  WriteLn("collatz(27) steps: " + IntToStr(steps));
  s = 0;
  // Adds 10, 8, 6, 4 and 2, giving 30, and ends when both reach 5.
  for (i = 0, j = 10; i < j; i++, j--) s += j - i;
  WriteLn("two variables: " + IntToStr(s));
}
