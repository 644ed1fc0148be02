// RaiseException, try/except, try/finally, nesting, exceptions leaving functions.
// The script engine's handler keyword is except and the message is in ExceptionMessage;
// node's version uses catch.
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
} except {
  WriteLn("caught: " + ExceptionMessage);
}
for (var i = 1; i <= 4; i++) {
  try {
    Cleanup(i);
  } except {
    log = log + "[" + ExceptionMessage + "] ";
  }
}
WriteLn(log);
try {
  try {
    RaiseException("inner");
  } except {
    WriteLn("inner handler: " + ExceptionMessage);
    RaiseException("outer from handler");
  }
} except {
  WriteLn("outer handler: " + ExceptionMessage);
}
try {
  try {
    WriteLn("body");
  } finally {
    WriteLn("finally without error");
  }
} except {
  WriteLn("not reached");
}
try {
  i = StrToInt("12x");
  WriteLn("not reached");
} except {
  WriteLn("conversion failed");
}
WriteLn("done");
