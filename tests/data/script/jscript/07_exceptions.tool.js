// node's version of 07_exceptions.js: catch in place of except.
var log = "";

function Checked(n) {
  if (n < 0) RaiseException("negative: " + IntToStr(n));
  return n * 2;
}

function Cleanup(n) {
  try {
    log = log + "try" + IntToStr(n) + " ";
    if (n % 2 == 1) RaiseException("odd " + IntToStr(n));
    log = log + "ok" + IntToStr(n) + " ";
  } finally {
    log = log + "finally" + IntToStr(n) + " ";
  }
}

try {
  WriteLn(IntToStr(Checked(5)));
  WriteLn(IntToStr(Checked(-3)));
  WriteLn("not reached");
} catch (e) {
  WriteLn("caught: " + e.message);
}
for (var i = 1; i <= 4; i++) {
  try {
    Cleanup(i);
  } catch (e) {
    log = log + "[" + e.message + "] ";
  }
}
WriteLn(log);
try {
  try {
    RaiseException("inner");
  } catch (e) {
    WriteLn("inner handler: " + e.message);
    RaiseException("outer from handler");
  }
} catch (e) {
  WriteLn("outer handler: " + e.message);
}
try {
  try {
    WriteLn("body");
  } finally {
    WriteLn("finally without error");
  }
} catch (e) {
  WriteLn("not reached");
}
try {
  i = StrToInt("12x");
  WriteLn("not reached");
} catch (e) {
  WriteLn("conversion failed");
}
WriteLn("done");
