// Round halves to the even neighbour; Trunc, Int and Frac.
var line = "";
for (var i = -6; i <= 6; i++) line = line + IntToStr(Round(i + 0.5)) + " ";
WriteLn(line);
WriteLn(IntToStr(Round(2.5)) + " " + IntToStr(Round(3.5)) + " " + IntToStr(Round(-2.5)));
WriteLn(IntToStr(Round(2.4999)) + " " + IntToStr(Round(2.5001)) + " " + IntToStr(Round(-0.5)));
WriteLn(IntToStr(Round(1234567.5)) + " " + IntToStr(Round(1234568.5)));
WriteLn(IntToStr(Round(10000000000.5)));
WriteLn(IntToStr(Trunc(7.9)) + " " + IntToStr(Trunc(-7.9)));
WriteLn(FloatToStr(Int(7.9)) + " " + FloatToStr(Int(-7.9)));
WriteLn(FloatToStr(Frac(7.25)) + " " + FloatToStr(Frac(-7.25)));
var x = 0;
for (i = 1; i <= 8; i++) {
  x += 0.25;
  WriteLn(FloatToStr(x) + " -> " + IntToStr(Round(x)));
}
WriteLn(IntToStr(Round(17 / 4)) + " " + IntToStr(Round(18 / 4)) + " " + IntToStr(Round(22 / 4)));
