// node's version of 09_switch.js: break ends each branch, lists and ranges are spelled
// as several labels or as a condition.
function Classify(n) {
  var r = "";
  switch (true) {
    case n === 0: r = "zero"; break;
    case n === 1: case n === 3: case n === 5: case n === 7: case n === 9: r = "odd digit"; break;
    case n === 2: case n === 4: case n === 6: case n === 8: r = "even digit"; break;
    case n >= 10 && n <= 99: r = "two digits"; break;
    default: r = "other";
  }
  return r;
}

for (var i = 0; i <= 9; i++) WriteLn(IntToStr(i) + ": " + Classify(i));
WriteLn(Classify(42) + ", " + Classify(500) + ", " + Classify(-1));
var s = "Hello 42!";
var line = "";
for (i = 1; i <= Length(s); i++) {
  var c = Copy(s, i, 1);
  switch (true) {
    case c >= "a" && c <= "z": line = line + "l"; break;
    case c >= "A" && c <= "Z": line = line + "U"; break;
    case c >= "0" && c <= "9": line = line + "d"; break;
    case c === " ": line = line + "_"; break;
    default: line = line + "?";
  }
}
WriteLn(line);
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
