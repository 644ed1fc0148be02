// for, downto, while, repeat, break and continue, nested loops.
var
  i, j, s: Integer;
  line: string;
begin
  s := 0;
  for i := 1 to 100 do
    s := s + i;
  WriteLn('sum 1..100 = ' + IntToStr(s));
  line := '';
  for i := 10 downto 1 do
    line := line + IntToStr(i) + ' ';
  WriteLn(line);
  i := 1;
  while i < 1000 do
    i := i * 3;
  WriteLn('while: ' + IntToStr(i));
  i := 0;
  repeat
    i := i + 7;
  until i mod 5 = 0;
  WriteLn('repeat: ' + IntToStr(i));
  line := '';
  for i := 1 to 20 do
  begin
    if i mod 2 = 0 then
      continue;
    if i > 15 then
      break;
    line := line + IntToStr(i) + ',';
  end;
  WriteLn(line);
  for i := 1 to 4 do
  begin
    line := '';
    for j := 1 to i do
      line := line + IntToStr(i * j) + ' ';
    WriteLn(line);
  end;
  s := 0;
  for i := 5 to 1 do
    s := s + 1;
  WriteLn('empty range ran ' + IntToStr(s) + ' times');
  s := 0;
  i := 0;
  while true do
  begin
    i := i + 1;
    if i > 50 then break;
    if i mod 3 <> 0 then continue;
    s := s + i;
  end;
  WriteLn('multiples of 3 up to 50: ' + IntToStr(s));
end.
