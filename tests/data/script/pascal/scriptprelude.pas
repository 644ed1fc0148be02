{ What Free Pascal needs to run the script programs: the script library's routines that
  Free Pascal lacks, a WriteLn of one text line, and the Russian format settings the
  script engine uses. }
unit ScriptPrelude;

{$mode delphi}

interface

uses SysUtils;

procedure WriteLn(const S: string);
procedure RaiseException(const Param: string);
function ExceptionMessage: string;
function ExceptionClassName: string;
function NameCase(const S: string): string;
function ValidInt(const S: string): Boolean;
function ValidFloat(const S: string): Boolean;

implementation

// Thousands are grouped with a no-break space; print it as UTF-8 like the script side.
procedure WriteLn(const S: string);
begin
  System.WriteLn(StringReplace(S, #160, #$C2#$A0, [rfReplaceAll]));
end;

procedure RaiseException(const Param: string);
begin
  raise Exception.Create(Param);
end;

function ExceptionMessage: string;
begin
  if ExceptObject is Exception then
    Result := Exception(ExceptObject).Message
  else
    Result := '';
end;

function ExceptionClassName: string;
begin
  if ExceptObject <> nil then
    Result := ExceptObject.ClassName
  else
    Result := '';
end;

function NameCase(const S: string): string;
var
  i: Integer;
begin
  Result := LowerCase(S);
  for i := 1 to Length(Result) do
    if (i = 1) or (Result[i - 1] = ' ') then
      Result[i] := UpCase(Result[i]);
end;

function ValidInt(const S: string): Boolean;
var
  V: Integer;
begin
  Result := TryStrToInt(S, V);
end;

function ValidFloat(const S: string): Boolean;
var
  V: Extended;
begin
  Result := TryStrToFloat(S, V);
end;

const
  RuLongMonths: array[1..12] of string = ('Январь', 'Февраль', 'Март', 'Апрель', 'Май', 'Июнь',
    'Июль', 'Август', 'Сентябрь', 'Октябрь', 'Ноябрь', 'Декабрь');
  RuShortMonths: array[1..12] of string = ('янв', 'фев', 'мар', 'апр', 'май', 'июн',
    'июл', 'авг', 'сен', 'окт', 'ноя', 'дек');
  RuLongDays: array[1..7] of string = ('воскресенье', 'понедельник', 'вторник', 'среда',
    'четверг', 'пятница', 'суббота');
  RuShortDays: array[1..7] of string = ('Вс', 'Пн', 'Вт', 'Ср', 'Чт', 'Пт', 'Сб');

var
  i: Integer;

initialization
  DefaultFormatSettings.DecimalSeparator := ',';
  DefaultFormatSettings.ThousandSeparator := #160;
  DefaultFormatSettings.DateSeparator := '.';
  DefaultFormatSettings.TimeSeparator := ':';
  DefaultFormatSettings.ShortDateFormat := 'dd.mm.yyyy';
  DefaultFormatSettings.LongTimeFormat := 'h:nn:ss';
  DefaultFormatSettings.ShortTimeFormat := 'h:nn';
  DefaultFormatSettings.CurrencyDecimals := 2;
  for i := 1 to 12 do
  begin
    DefaultFormatSettings.LongMonthNames[i] := RuLongMonths[i];
    DefaultFormatSettings.ShortMonthNames[i] := RuShortMonths[i];
  end;
  for i := 1 to 7 do
  begin
    DefaultFormatSettings.LongDayNames[i] := RuLongDays[i];
    DefaultFormatSettings.ShortDayNames[i] := RuShortDays[i];
  end;
end.
