// Arrays built from literals: indexing from 0, sorting, nested arrays.
var a = [3, 9, 1, 7, 5, 2, 8, 6, 4, 0];
WriteLn(IntToStr(Length(a)));
var line = "";
for (var i = 0; i < Length(a); i++) line = line + IntToStr(a[i]) + " ";
WriteLn(line);
for (i = 0; i < 9; i++)
  for (var j = 0; j < 9 - i; j++)
    if (a[j] > a[j + 1]) {
      var t = a[j];
      a[j] = a[j + 1];
      a[j + 1] = t;
    }
line = "";
for (i = 0; i < 10; i++) line = line + IntToStr(a[i]) + " ";
WriteLn(line);
var names = ["zero", "one", "two", "three", "four"];
line = "";
for (i = 4; i >= 0; i--) line = line + names[i] + " ";
WriteLn(line);
var found = -1;
for (i = 0; i < 5; i++) if (names[i] == "three") found = i;
WriteLn("three at " + IntToStr(found));
var sum = 0;
for (i = 0; i < Length(a); i++) sum += a[i] * a[i];
WriteLn("sum of squares " + IntToStr(sum));
a[0] = 100;
a[a[0] / 50] = 7;
WriteLn(IntToStr(a[0]) + " " + IntToStr(a[2]));
var mixed = [1, "two", 3.5];
WriteLn(IntToStr(mixed[0]) + " " + mixed[1] + " " + FloatToStr(mixed[2]));
