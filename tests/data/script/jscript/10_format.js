// Format and FormatFloat with the Russian settings (decimal comma, no-break space
// between thousands).
WriteLn(Format("%d items", [42]));
WriteLn(Format("[%5d] [%-5d] [%.4d]", [42, 42, 42]));
WriteLn(Format("%s and %s", ["this", "that"]));
WriteLn(Format("[%8s] [%-8s]", ["right", "left"]));
WriteLn(Format("%.2f %.0f %.1f", [3.14159, 0.4, -1.25]));
WriteLn(Format("%8.2f|", [1234.5]));
WriteLn(Format("%x %.4x", [255, 10]));
WriteLn(Format("%d%%", [50]));
var total = 0;
for (var i = 1; i <= 5; i++) {
  total += i * 1.5;
  WriteLn(Format("%2d: %6.2f", [i, total]));
}
WriteLn(FormatFloat("0.00", 3.14159));
WriteLn(FormatFloat("#,##0.00", 1234567.891));
WriteLn(FormatFloat("0", 7.4));
WriteLn(FormatFloat("#,##0", 999999.4));
WriteLn(FormatFloat("0.000", -0.0004));
WriteLn(FormatFloat("0.0", 99.94));
WriteLn(FormatFloat("#,##0.00", -98765.4321));
WriteLn(Format("%s=%d", ["n", 7]));
