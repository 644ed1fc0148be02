// case with single values, lists, ranges, characters and else.
// A branch whose statement is empty is left out in PascalScript, so its values reach the
// else part; an empty begin end keeps the branch in both languages.
var
  i: Integer;
  line: string;
  c: string;

function Classify(n: Integer): string;
begin
  case n of
    0: Result := 'zero';
    1, 3, 5, 7, 9: Result := 'odd digit';
    2, 4, 6, 8: Result := 'even digit';
    10..99: Result := 'two digits';
    100..999: Result := 'three digits';
  else
    Result := 'other';
  end;
end;

begin
  for i := 0 to 9 do
    WriteLn(IntToStr(i) + ': ' + Classify(i));
  WriteLn(Classify(42) + ', ' + Classify(500) + ', ' + Classify(-1) + ', ' + Classify(1000));
  line := '';
  c := 'Hello 42!';
  for i := 1 to Length(c) do
    case c[i] of
      'a'..'z': line := line + 'l';
      'A'..'Z': line := line + 'U';
      '0'..'9': line := line + 'd';
      ' ': line := line + '_';
    else
      line := line + '?';
    end;
  WriteLn(line);
  for i := 1 to 3 do
  begin
    case i * 2 of
      2: begin
           WriteLn('two');
           WriteLn('still two');
         end;
      4: begin end;
    else
      WriteLn('six');
    end;
  end;
end.
