// Number texts at the edges: general float format around its exponent switch, float
// pictures with exponents and sections, large values through Round and Trunc.
var
  x, y: Double;
  i: Integer;
  s: string;
begin
  x := 1;
  for i := 1 to 17 do
  begin
    x := x * 10;
    s := FloatToStr(x) + ' ' + FloatToStr(-x * 1.5);
    if i <> 5 then
      s := s + ' ' + FloatToStr(1 / x);
    WriteLn(s);
  end;
  WriteLn(FloatToStr(123456789012345.6) + ' ' + FloatToStr(1234567890123456.0));
  WriteLn(FloatToStr(0.1 * 3) + ' ' + FloatToStr(1 - 0.9));
  x := 12345.6789;
  WriteLn(FormatFloat('0.00E+00', x) + ' ' + FormatFloat('0.###E-0', x) + ' ' + FormatFloat('#.0000e+0', 1 / x));
  WriteLn(FormatFloat('#,##0.00', 0.5) + ' ' + FormatFloat('#', 0));
  x := 0.35;
  y := 1.125;
  WriteLn(FormatFloat('0.0', 0.25) + ' ' + FormatFloat('0.0', x) + ' ' + FormatFloat('0.00', y));
  x := 12345.6789;
  WriteLn(FormatFloat('00000.00', 12.3) + ' ' + FormatFloat('#####', 12.7) + ' ' + FormatFloat('', 12.5));
  WriteLn(FormatFloat('0.00;-0.00;"nothing"', 0) + ' ' + FormatFloat('0.00;minus 0.00', -3.5));
  WriteLn(IntToStr(Round(1e15 + 0.5)) + ' ' + IntToStr(Trunc(-1e12 - 0.9)) + ' ' + IntToStr(Round(-1.5)));
  WriteLn(Format('%.3e|%10.4f|%-10.1f|%.6g', [x, x, x, x]));
  WriteLn(Format('%g|%g|%.3g', [0.0001, 1e10, 123.0]));
  WriteLn(Format('%.2n|%.0n|%n', [1234.5, 1234567.0, -0.5]));
  WriteLn(Format('%u %d %x', [4000000000, -7, 4095]));
  WriteLn(Format('[%6.2s] [%-6.3s]', ['abcdef', 'abcdef']));
end.
