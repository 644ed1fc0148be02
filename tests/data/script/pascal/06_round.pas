// Round halves to the even neighbour; Trunc, Int and Frac.
var
  i: Integer;
  x: Double;
  s: string;
begin
  s := '';
  for i := -6 to 6 do
  begin
    x := i + 0.5;
    s := s + IntToStr(Round(x)) + ' ';
  end;
  WriteLn(s);
  WriteLn(IntToStr(Round(2.5)) + ' ' + IntToStr(Round(3.5)) + ' ' + IntToStr(Round(-2.5)));
  WriteLn(IntToStr(Round(2.4999)) + ' ' + IntToStr(Round(2.5001)) + ' ' + IntToStr(Round(-0.5)));
  WriteLn(IntToStr(Round(1234567.5)) + ' ' + IntToStr(Round(1234568.5)));
  WriteLn(IntToStr(Round(10000000000.5)));
  WriteLn(IntToStr(Trunc(7.9)) + ' ' + IntToStr(Trunc(-7.9)));
  WriteLn(FloatToStr(Int(7.9)) + ' ' + FloatToStr(Int(-7.9)));
  WriteLn(FloatToStr(Frac(7.25)) + ' ' + FloatToStr(Frac(-7.25)));
  x := 0;
  for i := 1 to 8 do
  begin
    x := x + 0.25;
    WriteLn(FloatToStr(x) + ' -> ' + IntToStr(Round(x)));
  end;
  WriteLn(IntToStr(Round(17 / 4)) + ' ' + IntToStr(Round(18 / 4)) + ' ' + IntToStr(Round(22 / 4)));
end.
