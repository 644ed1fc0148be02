// switch with single values, lists, ranges and default. A branch of the script engine's
// switch runs one statement and never falls through, and break leaves the enclosing
// loop; the g++ version ends each branch with break and spells lists and ranges as
// several labels.
int i;
String s, line;

String Classify(int n) {
  String r;
  switch (n) {
    case 0: r = "zero";
    case 1, 3, 5, 7, 9: r = "odd digit";
    case 2, 4, 6, 8: r = "even digit";
    case 10..99: r = "two digits";
    default: r = "other";
  }
  return r;
}

{
  for (i = 0; i <= 9; i++) WriteLn(IntToStr(i) + ": " + Classify(i));
  WriteLn(Classify(42) + ", " + Classify(500) + ", " + Classify(-1));
  for (i = 1; i <= 3; i++) {
    switch (i * 2) {
      case 2: {
        WriteLn("two");
        WriteLn("still two");
      }
      case 4: {}
      default: WriteLn("six");
    }
  }
  line = "";
  s = "abc";
  for (i = 1; i <= 3; i++) {
    switch (Copy(s, i, 1)) {
      case "a": line = line + "A";
      case "b": line = line + "B";
      default: line = line + "?";
    }
  }
  WriteLn(line);
}
