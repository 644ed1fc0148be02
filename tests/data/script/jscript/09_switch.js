// switch with single values, lists, ranges and default. A branch of the script engine's
// switch runs one statement and never falls through; node's version ends each branch
// with break and spells lists and ranges as several labels.
function Classify(n) {
  var r = "";
  switch (n) {
    case 0: r = "zero";
    case 1, 3, 5, 7, 9: r = "odd digit";
    case 2, 4, 6, 8: r = "even digit";
    case 10..99: r = "two digits";
    default: r = "other";
  }
  return r;
}

for (var i = 0; i <= 9; i++) WriteLn(IntToStr(i) + ": " + Classify(i));
WriteLn(Classify(42) + ", " + Classify(500) + ", " + Classify(-1));
var s = "Hello 42!";
var line = "";
for (i = 1; i <= Length(s); i++) {
  switch (Copy(s, i, 1)) {
    case "a".."z": line = line + "l";
    case "A".."Z": line = line + "U";
    case "0".."9": line = line + "d";
    case " ": line = line + "_";
    default: line = line + "?";
  }
}
WriteLn(line);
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
