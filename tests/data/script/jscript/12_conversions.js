// Roman numerals from parallel arrays, numbers in other bases, a Luhn check.
var values = [1000, 900, 500, 400, 100, 90, 50, 40, 10, 9, 5, 4, 1];
var symbols = ["M", "CM", "D", "CD", "C", "XC", "L", "XL", "X", "IX", "V", "IV", "I"];

function Roman(n) {
  var r = "";
  for (var i = 0; i < Length(values); i++) {
    while (n >= values[i]) {
      r = r + symbols[i];
      n -= values[i];
    }
  }
  return r;
}

function ToBase(n, b) {
  var digits = "0123456789ABCDEF";
  if (n == 0) return "0";
  var r = "";
  while (n > 0) {
    r = Copy(digits, n % b + 1, 1) + r;
    n = Trunc(n / b);
  }
  return r;
}

function Luhn(s) {
  var sum = 0;
  var dbl = false;
  for (var i = Length(s); i >= 1; i--) {
    var d = StrToInt(Copy(s, i, 1));
    if (dbl) {
      d = d * 2;
      if (d > 9) d -= 9;
    }
    sum += d;
    dbl = !dbl;
  }
  return sum % 10 == 0;
}

var years = [1987, 1999, 2024, 3888, 4];
for (var k = 0; k < Length(years); k++) WriteLn(IntToStr(years[k]) + " = " + Roman(years[k]));
WriteLn(ToBase(255, 2) + " " + ToBase(255, 16) + " " + ToBase(1000, 8) + " " + ToBase(0, 2));
if (Luhn("79927398713")) WriteLn("valid"); else WriteLn("invalid");
if (Luhn("79927398710")) WriteLn("valid"); else WriteLn("invalid");
