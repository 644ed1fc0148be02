// Format, FormatFloat and FloatToStr with the Russian settings (decimal comma,
// no-break space between thousands).
var
  x: Double;
begin
  WriteLn(Format('%d items', [42]));
  WriteLn(Format('[%5d] [%-5d] [%.4d]', [42, 42, 42]));
  WriteLn(Format('%s and %s', ['this', 'that']));
  WriteLn(Format('[%8s] [%-8s]', ['right', 'left']));
  // Script floats are doubles; Free Pascal keeps literals as 80-bit floats, so the value
  // that sits on a rounding edge goes through a Double variable.
  x := -1.0005;
  WriteLn(Format('%.2f %.0f %.3f', [3.14159, 2.5, x]));
  WriteLn(Format('%8.2f|', [1234.5]));
  // Without a precision %e prints 15 digits here and 17 (80-bit floats) in Free Pascal.
  WriteLn(Format('%.8e %.3e', [12345.678, -0.00012345]));
  WriteLn(Format('%g %g', [0.5, 1234567.0]));
  WriteLn(Format('%x %X %.4x', [255, 48879, 10]));
  WriteLn(Format('%n', [1234567.891]));
  WriteLn(Format('%.1n', [-9876543.21]));
  WriteLn(Format('%d%%', [50]));
  WriteLn(Format('%1:s %0:s', ['first', 'second']));
  WriteLn(Format('%*d|%-*d|', [6, 12, 4, 7]));
  WriteLn(FormatFloat('0.00', 3.14159));
  WriteLn(FormatFloat('#,##0.00', 1234567.891));
  WriteLn(FormatFloat('0.###', 2.5));
  WriteLn(FormatFloat('000', 7));
  WriteLn(FormatFloat('#.##', 0.456));
  WriteLn(FormatFloat('0.00;(0.00)', -12.345));
  WriteLn(FormatFloat('0.00;(0.00);zero', 0));
  WriteLn(FormatFloat('0.0E+00', 12345));
  WriteLn(FormatFloat('#,##0', 999999.5));
  WriteLn(FormatFloat('0', 2.5) + ' ' + FormatFloat('0', 3.5) + ' ' + FormatFloat('0', -2.5));
  WriteLn(FormatFloat('"Total: "0.0', 99.95));
  x := 1 / 7;
  WriteLn(FloatToStr(x) + ' ' + FormatFloat('0.000000', x));
  WriteLn(FloatToStr(1234567.125));
  WriteLn(Format('%s=%d', ['n', 7]) + ' ' + Format('%5.1f%%', [12.345]));
end.
