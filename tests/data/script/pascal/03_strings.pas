// String routines: Copy, Pos, Length, Delete, Insert, case, Trim, characters.
var
  s, t: string;
  i, n: Integer;
begin
  s := 'Hello, World';
  WriteLn(IntToStr(Length(s)));
  WriteLn(Copy(s, 1, 5));
  WriteLn(Copy(s, 8, 100));
  WriteLn('[' + Copy(s, 20, 3) + ']');
  WriteLn(IntToStr(Pos('World', s)) + ' ' + IntToStr(Pos('world', s)) + ' ' + IntToStr(Pos('o', s)));
  t := s;
  Delete(t, 6, 7);
  WriteLn(t);
  Insert(' there', t, 6);
  WriteLn(t);
  WriteLn(UpperCase(s) + ' ' + LowerCase(s));
  WriteLn('[' + Trim('   padded text  ') + ']');
  WriteLn(NameCase('jOHN sMITH'));
  t := '';
  for i := Length(s) downto 1 do
    t := t + s[i];
  WriteLn(t);
  n := 0;
  for i := 1 to Length(s) do
    if s[i] = 'o' then
      n := n + 1;
  WriteLn('o occurs ' + IntToStr(n) + ' times');
  WriteLn(Chr(65) + Chr(66) + Chr(67) + ' ' + IntToStr(Ord('a')));
  t := '';
  for i := 0 to 25 do
    t := t + Chr(Ord('a') + i);
  WriteLn(t);
  WriteLn(IntToStr(StrToInt('123') + StrToInt('-23')));
  WriteLn(IntToStr(CompareText('abc', 'ABC')));
  if 'apple' < 'banana' then WriteLn('apple < banana');
  if 'Zebra' < 'apple' then WriteLn('Zebra < apple');
  s := 'a,b,,c';
  n := Pos(',', s);
  while n > 0 do
  begin
    WriteLn('[' + Copy(s, 1, n - 1) + ']');
    Delete(s, 1, n);
    n := Pos(',', s);
  end;
  WriteLn('[' + s + ']');
  s := 'x';
  for i := 1 to 5 do
    s := s + s;
  WriteLn(IntToStr(Length(s)));
end.
