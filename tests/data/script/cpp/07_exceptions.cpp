// RaiseException and try/except, nesting, exceptions leaving functions. The prelude
// spells except as a catch clause and ExceptionMessage as the caught message.
String trail;
int i;

int Checked(int n) {
  if (n < 0) RaiseException("negative: " + IntToStr(n));
  return n * 2;
}

void Step(int n) {
  trail = trail + "try" + IntToStr(n) + " ";
  if (n % 2 == 1) RaiseException("odd " + IntToStr(n));
  trail = trail + "ok" + IntToStr(n) + " ";
}

{
  try {
    WriteLn(IntToStr(Checked(5)));
    WriteLn(IntToStr(Checked(-3)));
    WriteLn("not reached");
  } except {
    WriteLn("caught: " + ExceptionMessage);
  }
  trail = "";
  for (i = 1; i <= 4; i++) {
    try {
      Step(i);
    } except {
      trail = trail + "[" + ExceptionMessage + "] ";
    }
  }
  WriteLn(trail);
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
    i = StrToInt("12x");
    WriteLn("not reached");
  } except {
    WriteLn("conversion failed");
  }
  WriteLn("done");
}
