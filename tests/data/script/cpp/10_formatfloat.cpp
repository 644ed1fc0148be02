// FormatFloat and FloatToStr with the Russian settings (decimal comma, no-break space
// between thousands). Values sit off exact halves: FormatFloat rounds a half away from
// zero where C's printf rounds it to even.
double total, x;
int i;
{
  WriteLn(FormatFloat("0.00", 3.14159));
  WriteLn(FormatFloat("#,##0.00", 1234567.891));
  WriteLn(FormatFloat("0", 7.4));
  WriteLn(FormatFloat("#,##0", 999999.4));
  WriteLn(FormatFloat("0.000", -0.0004));
  WriteLn(FormatFloat("0.0", 99.94));
  WriteLn(FormatFloat("#,##0.00", -98765.4321));
  WriteLn(FormatFloat("0.00", 2.675));
  WriteLn(FormatFloat("0.00", 1.005));
  total = 0;
  for (i = 1; i <= 6; i++) {
    total += i * 1.37;
    WriteLn(IntToStr(i) + ": " + FormatFloat("0.00", total) + " " + FloatToStr(total));
  }
  x = 1.0 / 7;
  WriteLn(FloatToStr(x) + " " + FormatFloat("0.000000", x));
  WriteLn(FloatToStr(1234567.125) + " " + FloatToStr(-0.000125));
  WriteLn(FormatFloat("#,##0.0", 1000000.04));
}
