// Static arrays: one and two dimensions, sorting, searching, strings in arrays.
var
  a: array[1..10] of Integer;
  m: array[1..3, 1..4] of Integer;
  names: array[0..4] of string;
  i, j, t, s: Integer;
  line: string;
begin
  for i := 1 to 10 do
    a[i] := (i * 37) mod 11;
  line := '';
  for i := 1 to 10 do
    line := line + IntToStr(a[i]) + ' ';
  WriteLn(line);
  for i := 1 to 9 do
    for j := 1 to 10 - i do
      if a[j] > a[j + 1] then
      begin
        t := a[j];
        a[j] := a[j + 1];
        a[j + 1] := t;
      end;
  line := '';
  for i := 1 to 10 do
    line := line + IntToStr(a[i]) + ' ';
  WriteLn(line);
  for i := 1 to 3 do
    for j := 1 to 4 do
      m[i, j] := i * 10 + j;
  for i := 1 to 3 do
  begin
    line := '';
    s := 0;
    for j := 1 to 4 do
    begin
      line := line + IntToStr(m[i, j]) + ' ';
      s := s + m[i, j];
    end;
    WriteLn(line + '= ' + IntToStr(s));
  end;
  names[0] := 'zero';
  names[1] := 'one';
  names[2] := 'two';
  names[3] := 'three';
  names[4] := 'four';
  line := '';
  for i := 4 downto 0 do
    line := line + names[i] + ' ';
  WriteLn(line);
  t := -1;
  for i := 0 to 4 do
    if names[i] = 'three' then
      t := i;
  WriteLn('three at ' + IntToStr(t));
  a[1] := 100;
  a[a[1] div 50] := 7;
  WriteLn(IntToStr(a[1]) + ' ' + IntToStr(a[2]));
end.
