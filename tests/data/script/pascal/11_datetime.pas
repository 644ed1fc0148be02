// Dates: EncodeDate, DecodeDate, FormatDateTime with Russian names, day of week,
// leap years.
var
  d: TDateTime;
  y, m, dd: Word;
  h, mi, se, ms: Word;
  i: Integer;
begin
  d := EncodeDate(2024, 2, 29);
  WriteLn(FormatDateTime('dd.mm.yyyy', d));
  WriteLn(FormatDateTime('d mmmm yyyy', d));
  WriteLn(FormatDateTime('ddd, d mmm yy', d));
  WriteLn(FormatDateTime('dddd', d));
  WriteLn(DateToStr(d));
  WriteLn(IntToStr(DayOfWeek(d)));
  d := d + 1;
  DecodeDate(d, y, m, dd);
  WriteLn(IntToStr(y) + ' ' + IntToStr(m) + ' ' + IntToStr(dd));
  d := EncodeDate(2023, 12, 31) + EncodeTime(23, 59, 58, 0);
  WriteLn(FormatDateTime('yyyy-mm-dd hh:nn:ss', d));
  WriteLn(FormatDateTime('h:n:s', d));
  d := d + EncodeTime(0, 0, 3, 0);
  WriteLn(FormatDateTime('dd.mm.yyyy hh:nn:ss', d));
  DecodeTime(EncodeTime(13, 45, 30, 250), h, mi, se, ms);
  WriteLn(IntToStr(h) + ':' + IntToStr(mi) + ':' + IntToStr(se) + '.' + IntToStr(ms));
  WriteLn(FormatDateTime('hh:nn:ss.zzz', EncodeTime(7, 5, 3, 9)));
  WriteLn(FormatDateTime('"day" d "of" mmmm', EncodeDate(2000, 1, 15)));
  WriteLn(IntToStr(Trunc(EncodeDate(2000, 1, 1))));
  WriteLn(IntToStr(Trunc(EncodeDate(2024, 3, 1) - EncodeDate(2024, 1, 1))));
  for i := 1 to 12 do
    WriteLn(FormatDateTime('mmmm', EncodeDate(2021, i, 1)) + ' ' + FormatDateTime('mmm', EncodeDate(2021, i, 1)));
  if IsLeapYear(2000) and not IsLeapYear(1900) and IsLeapYear(2024) then
    WriteLn('leap years right');
  try
    d := EncodeDate(2023, 2, 29);
    WriteLn('not reached');
  except
    WriteLn('invalid date rejected');
  end;
end.
