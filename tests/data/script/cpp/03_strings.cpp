// String routines of the library. Characters are taken with Copy: indexing a string is
// 1-based in the script engine and 0-based in C++.
String s, t, a, b;
int i, n;
{
  s = "Hello, World";
  WriteLn(IntToStr(Length(s)));
  WriteLn(Copy(s, 1, 5));
  // A count past the end is cut to what is left: from character 8 this prints "World".
  WriteLn(Copy(s, 8, 100));
  WriteLn("[" + Copy(s, 20, 3) + "]");
  // Pos is case-sensitive and returns 0 for no match, so the line reads "8 0 5".
  WriteLn(IntToStr(Pos("World", s)) + " " + IntToStr(Pos("world", s)) + " " + IntToStr(Pos("o", s)));
  WriteLn(UpperCase(s) + " " + LowerCase(s));
  WriteLn("[" + Trim("   padded text  ") + "]");
  t = "";
  // Walking from the last character to the first builds the reversed text.
  for (i = Length(s); i >= 1; i--) t = t + Copy(s, i, 1);
  WriteLn(t);
  n = 0;
  for (i = 1; i <= Length(s); i++)
    if (Copy(s, i, 1) == "o") n++;
  WriteLn("o occurs " + IntToStr(n) + " times");
  WriteLn(Chr(65) + Chr(66) + Chr(67) + " " + IntToStr(Ord("a")));
  t = "";
  for (i = 0; i < 26; i++) t = t + Chr(Ord("a") + i);
  WriteLn(t);
  WriteLn(IntToStr(StrToInt("123") + StrToInt("-23")));
  a = "apple";
  b = "banana";
  if (a < b) WriteLn("apple < banana");
  a = "Zebra";
  // Holds because comparison goes by character code: "Z" is 90 and "b" is 98.
  if (a < b) WriteLn("Zebra < banana");
  if (a != b) WriteLn("not equal");
  s = "a,b,,c";
  n = Pos(",", s);
  // Each pass prints the text before the first comma and cuts it off with the comma. The adjacent
  // commas give n = 1 and so an empty "[]"; the last piece has no comma and is printed after the
  // loop.
  while (n > 0) {
    WriteLn("[" + Copy(s, 1, n - 1) + "]");
    s = Copy(s, n + 1, Length(s));
    n = Pos(",", s);
  }
  WriteLn("[" + s + "]");
  s = "x";
  for (i = 1; i <= 5; i++) s = s + s;
  WriteLn(IntToStr(Length(s)));
  WriteLn("line\\break \"quoted\" \x41\x42");
  s = "";
  s += "con";
  s += "cat";
  WriteLn(s);
}
