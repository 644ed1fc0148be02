// Integer and float arithmetic, operator priorities, bit operations, math routines.
// A factor cannot start with a minus in PascalScript: a mod (-b), not a mod -b.
var
  a, b: Integer;
  x, y: Double;
begin
  a := 17;
  b := 5;
  WriteLn(IntToStr(a + b) + ' ' + IntToStr(a - b) + ' ' + IntToStr(a * b));
  WriteLn(IntToStr(a div b) + ' ' + IntToStr(a mod b));
  WriteLn(IntToStr(-a div b) + ' ' + IntToStr(-a mod b) + ' ' + IntToStr(a mod (-b)));
  WriteLn(FloatToStr(a / b));
  WriteLn(IntToStr(2 + 3 * 4) + ' ' + IntToStr((2 + 3) * 4) + ' ' + IntToStr(20 - 6 div 2 - 1));
  WriteLn(IntToStr(a and b) + ' ' + IntToStr(a or b) + ' ' + IntToStr(a xor b));
  WriteLn(IntToStr(1 shl 10) + ' ' + IntToStr(1024 shr 3));
  WriteLn(IntToStr(-a) + ' ' + IntToStr(-(-a)));
  x := 2.5;
  y := 0.1;
  WriteLn(FloatToStr(x * 4) + ' ' + FloatToStr(x + y) + ' ' + FloatToStr(x / 4));
  WriteLn(FloatToStr(1 / 3));
  WriteLn(FloatToStr(2 / 3));
  WriteLn(FloatToStr(Sqrt(2)));
  WriteLn(FloatToStr(Abs(-3.25)) + ' ' + IntToStr(Trunc(-2.7)) + ' ' + FloatToStr(Int(-2.7)) + ' ' + FloatToStr(Frac(2.75)));
  WriteLn(FloatToStr(Pi));
  WriteLn(FloatToStr(Sin(0)) + ' ' + FloatToStr(Cos(0)) + ' ' + FloatToStr(Exp(0)) + ' ' + FloatToStr(Ln(1)));
  WriteLn(FloatToStr(1e20) + ' ' + FloatToStr(1.5e-7) + ' ' + FloatToStr(123456789012345.0));
  WriteLn(FloatToStr(0.1 + 0.2));
  WriteLn(FloatToStr(100) + ' ' + FloatToStr(-0.5));
  WriteLn(FloatToStr(StrToFloat('3,75') * 2));
  if (a > b) and not (a = b) then WriteLn('a > b');
  if (a < b) or (b <> 5) then WriteLn('wrong') else WriteLn('right');
  x := 0;
  for a := 1 to 10 do
    x := x + 0.1;
  WriteLn(FloatToStr(x));
end.
