// RaiseException, try/except, try/finally, nesting, exceptions leaving functions.
var
  log: string;
  i: Integer;

function Checked(n: Integer): Integer;
begin
  if n < 0 then
    RaiseException('negative: ' + IntToStr(n));
  Result := n * 2;
end;

procedure Cleanup(n: Integer);
begin
  try
    log := log + 'try' + IntToStr(n) + ' ';
    if n mod 2 = 1 then
      RaiseException('odd ' + IntToStr(n));
    log := log + 'ok' + IntToStr(n) + ' ';
  finally
    log := log + 'finally' + IntToStr(n) + ' ';
  end;
end;

begin
  try
    WriteLn(IntToStr(Checked(5)));
    WriteLn(IntToStr(Checked(-3)));
    WriteLn('not reached');
  except
    WriteLn('caught: ' + ExceptionMessage);
  end;
  log := '';
  for i := 1 to 4 do
  try
    Cleanup(i);
  except
    log := log + '[' + ExceptionMessage + '] ';
  end;
  WriteLn(log);
  try
    try
      RaiseException('inner');
    except
      WriteLn('inner handler: ' + ExceptionMessage);
      RaiseException('outer from handler');
    end;
  except
    WriteLn('outer handler: ' + ExceptionMessage);
  end;
  try
    try
      WriteLn('body');
    finally
      WriteLn('finally without error');
    end;
  except
    WriteLn('not reached');
  end;
  try
    i := StrToInt('12x');
    WriteLn('not reached');
  except
    WriteLn('conversion failed');
  end;
  try
    i := 0;
    i := 10 div i;
    WriteLn('not reached');
  except
    WriteLn('division failed');
  end;
  WriteLn('done');
end.
