// g++'s version of 09_switch.cpp: break ends each branch, lists are several labels and
// ranges use the GNU case range; a switch on text becomes an if chain.
int i;
String s, line;

String Classify(int n) {
  String r;
  switch (n) {
    case 0: r = "zero"; break;
    case 1: case 3: case 5: case 7: case 9: r = "odd digit"; break;
    case 2: case 4: case 6: case 8: r = "even digit"; break;
    case 10 ... 99: r = "two digits"; break;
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
        break;
      }
      case 4: break;
      default: WriteLn("six");
    }
  }
  line = "";
  s = "abc";
  for (i = 1; i <= 3; i++) {
    String c = Copy(s, i, 1);
    if (c == "a") line = line + "A";
    else if (c == "b") line = line + "B";
    else line = line + "?";
  }
  WriteLn(line);
}
