// 64-bit integers: products beyond 32 bits, factorials, conversions.
var
  big, f: Int64;
  i: Integer;

function Power(b: Int64; e: Integer): Int64;
var
  k: Integer;
begin
  Result := 1;
  for k := 1 to e do
    Result := Result * b;
end;

begin
  big := 2147483647;
  big := big + 1;
  WriteLn(IntToStr(big));
  big := big * 4;
  WriteLn(IntToStr(big));
  f := 1;
  for i := 1 to 20 do
    f := f * i;
  WriteLn('20! = ' + IntToStr(f));
  WriteLn(IntToStr(Power(2, 62)));
  WriteLn(IntToStr(Power(3, 39)));
  WriteLn(IntToStr(Power(10, 18) div 7) + ' ' + IntToStr(Power(10, 18) mod 7));
  WriteLn(IntToStr(-Power(2, 40)));
  big := StrToInt64('9000000000000000000');
  WriteLn(IntToStr(big + 1));
  big := 1;
  big := big shl 40;
  WriteLn(IntToStr(big) + ' ' + IntToStr(big shr 20));
  f := 600851475143;
  i := 2;
  while f > 1 do
  begin
    if f mod i = 0 then
    begin
      WriteLn('factor ' + IntToStr(i));
      f := f div i;
    end
    else
      i := i + 1;
  end;
end.
