// Procedures and functions: var parameters, nested routines, Exit, Inc and Dec,
// functions calling each other, global state.
var
  counter: Integer;

procedure Swap(var a, b: Integer);
var
  t: Integer;
begin
  t := a;
  a := b;
  b := t;
end;

function Max3(a, b, c: Integer): Integer;
begin
  Result := a;
  if b > Result then Result := b;
  if c > Result then Result := c;
end;

function FirstNegative(a, b, c: Integer): Integer;
begin
  Result := 0;
  if a < 0 then begin Result := 1; exit; end;
  if b < 0 then begin Result := 2; exit; end;
  if c < 0 then Result := 3;
end;

procedure Bump;
begin
  Inc(counter);
end;

function SumDigits(n: Integer): Integer;
var
  s: Integer;

  function LastDigit(k: Integer): Integer;
  begin
    Result := k mod 10;
  end;

begin
  s := 0;
  while n > 0 do
  begin
    s := s + LastDigit(n);
    n := n div 10;
  end;
  Result := s;
end;

function IsPrime(n: Integer): Boolean;
var
  d: Integer;
begin
  Result := n > 1;
  d := 2;
  while Result and (d * d <= n) do
  begin
    if n mod d = 0 then Result := false;
    d := d + 1;
  end;
end;

procedure Divide(a, b: Integer; var q, r: Integer);
begin
  q := a div b;
  r := a mod b;
end;

var
  x, y, i: Integer;
  s: string;
begin
  x := 1;
  y := 2;
  Swap(x, y);
  WriteLn(IntToStr(x) + ' ' + IntToStr(y));
  WriteLn(IntToStr(Max3(3, 9, 4)) + ' ' + IntToStr(Max3(-1, -5, -2)));
  WriteLn(IntToStr(FirstNegative(1, -2, -3)) + ' ' + IntToStr(FirstNegative(1, 2, 3)));
  counter := 0;
  for i := 1 to 5 do Bump;
  Inc(counter, 10);
  Dec(counter, 3);
  Dec(counter);
  WriteLn(IntToStr(counter));
  WriteLn(IntToStr(SumDigits(98765)));
  s := '';
  for i := 1 to 40 do
    if IsPrime(i) then s := s + IntToStr(i) + ' ';
  WriteLn(s);
  Divide(47, 6, x, y);
  WriteLn(IntToStr(x) + ' r ' + IntToStr(y));
end.
