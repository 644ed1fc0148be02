// Arrays: one and two dimensions, sorting, searching, strings in arrays.
int a[10];
int m[3][4];
String names[5];
int i, j, t, s;
String line;
{
  // Gives ten different values in mixed order: 0 4 8 1 5 9 2 6 10 3.
  for (i = 0; i < 10; i++) a[i] = (i * 37) % 11;
  line = "";
  for (i = 0; i < 10; i++) line = line + IntToStr(a[i]) + " ";
  WriteLn(line);
  // Bubble sort: after pass i the i + 1 largest values sit at the end, so the inner loop can stop
  // earlier. j + 1 reaches 9 at most.
  for (i = 0; i < 9; i++)
    for (j = 0; j < 9 - i; j++)
      if (a[j] > a[j + 1]) {
        t = a[j];
        a[j] = a[j + 1];
        a[j + 1] = t;
      }
  line = "";
  for (i = 0; i < 10; i++) line = line + IntToStr(a[i]) + " ";
  WriteLn(line);
  // The first row becomes 11 12 13 14, with the sum 50.
  for (i = 0; i < 3; i++)
    for (j = 0; j < 4; j++) m[i][j] = (i + 1) * 10 + j + 1;
  for (i = 0; i < 3; i++) {
    line = "";
    s = 0;
    for (j = 0; j < 4; j++) {
      line = line + IntToStr(m[i][j]) + " ";
      s += m[i][j];
    }
    WriteLn(line + "= " + IntToStr(s));
  }
  names[0] = "zero";
  names[1] = "one";
  names[2] = "two";
  names[3] = "three";
  names[4] = "four";
  line = "";
  for (i = 4; i >= 0; i--) line = line + names[i] + " ";
  WriteLn(line);
  // -1 remains when nothing matches.
  t = -1;
  for (i = 0; i < 5; i++)
    if (names[i] == "three") t = i;
  WriteLn("three at " + IntToStr(t));
  a[0] = 100;
  // The index is itself an element: 100 div 50 is 2, so a[2] becomes 7.
  a[a[0] div 50] = 7;
  WriteLn(IntToStr(a[0]) + " " + IntToStr(a[2]));
}
