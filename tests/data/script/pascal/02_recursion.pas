// Recursive functions and procedures, mutual recursion through a var parameter.
var
  moves: Integer;

function Fib(n: Integer): Integer;
begin
  if n < 2 then
    Result := n
  else
    Result := Fib(n - 1) + Fib(n - 2);
end;

function Fact(n: Integer): Integer;
begin
  if n <= 1 then
    Result := 1
  else
    Result := n * Fact(n - 1);
end;

function Gcd(a, b: Integer): Integer;
begin
  if b = 0 then
    Result := a
  else
    Result := Gcd(b, a mod b);
end;

function Ackermann(m, n: Integer): Integer;
begin
  if m = 0 then
    Result := n + 1
  else if n = 0 then
    Result := Ackermann(m - 1, 1)
  else
    Result := Ackermann(m - 1, Ackermann(m, n - 1));
end;

procedure Hanoi(n: Integer; src, dst, via: string);
begin
  if n = 0 then exit;
  Hanoi(n - 1, src, via, dst);
  moves := moves + 1;
  if n = 3 then
    WriteLn('move disk 3 from ' + src + ' to ' + dst);
  Hanoi(n - 1, via, dst, src);
end;

function Reverse(s: string): string;
begin
  if Length(s) <= 1 then
    Result := s
  else
    Result := Reverse(Copy(s, 2, Length(s) - 1)) + Copy(s, 1, 1);
end;

procedure CountDown(n: Integer; var acc: string);
begin
  acc := acc + IntToStr(n);
  if n > 0 then
    CountDown(n - 1, acc);
end;

var
  i: Integer;
  s: string;
begin
  s := '';
  for i := 0 to 15 do
    s := s + IntToStr(Fib(i)) + ' ';
  WriteLn(s);
  WriteLn('10! = ' + IntToStr(Fact(10)));
  WriteLn('gcd(1071, 462) = ' + IntToStr(Gcd(1071, 462)));
  WriteLn('ackermann(2, 3) = ' + IntToStr(Ackermann(2, 3)));
  moves := 0;
  Hanoi(5, 'A', 'C', 'B');
  WriteLn('hanoi moves: ' + IntToStr(moves));
  WriteLn(Reverse('recursion'));
  s := '';
  CountDown(9, s);
  WriteLn(s);
end.
