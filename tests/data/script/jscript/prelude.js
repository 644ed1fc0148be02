// What node needs to run the JScript programs: the script library's routines they call,
// with the Russian number format (decimal comma) the script engine uses.
"use strict";
function WriteLn(s) { process.stdout.write(String(s) + "\n"); }
function IntToStr(n) { return String(Math.trunc(n)); }
function StrToInt(s) {
  if (!/^\s*[-+]?\d+\s*$/.test(s)) throw new Error("'" + s + "' is not a valid integer value");
  return parseInt(s, 10);
}
function FloatToStr(x) {
  if (x === 0) return "0";
  let s = x.toPrecision(15);
  let exp = "";
  const e = s.indexOf("e");
  if (e >= 0) { exp = s.substring(e); s = s.substring(0, e); }
  if (s.indexOf(".") >= 0) s = s.replace(/0+$/, "").replace(/\.$/, "");
  if (exp) {
    const n = parseInt(exp.substring(1), 10);
    exp = "E" + (n < 0 ? "-" : "") + String(Math.abs(n));
  }
  return s.replace(".", ",") + exp;
}
function Round(x) {
  const f = Math.floor(x), d = x - f;
  if (d > 0.5) return f + 1;
  if (d < 0.5) return f;
  return f % 2 === 0 ? f : f + 1;
}
function Trunc(x) { return Math.trunc(x); }
function Int(x) { return Math.trunc(x); }
function Frac(x) { return x - Math.trunc(x); }
function Abs(x) { return Math.abs(x); }
function Sqrt(x) { return Math.sqrt(x); }
function Length(s) { return Array.isArray(s) ? s.length : String(s).length; }
function Copy(s, from, count) {
  if (from < 1) from = 1;
  return String(s).substr(from - 1, Math.max(count, 0));
}
function Pos(sub, s) { return String(s).indexOf(sub) + 1; }
function UpperCase(s) { return String(s).toUpperCase(); }
function LowerCase(s) { return String(s).toLowerCase(); }
function Trim(s) { return String(s).replace(/^[\x00-\x20]+|[\x00-\x20]+$/g, ""); }
function Chr(i) { return String.fromCharCode(i); }
function Ord(c) { return String(c).charCodeAt(0); }
function RaiseException(msg) { throw new Error(msg); }
function ShowMessage(msg) { WriteLn(msg); }
// Format: %[-][width][.prec](d|s|f|x) with the decimal comma.
function Format(fmt, args) {
  let k = 0;
  return fmt.replace(/%(-?)(\d*)(?:\.(\d+))?([dsfx%])/g, (m, left, width, prec, conv) => {
    if (conv === "%") return "%";
    const a = args[k++];
    let t;
    switch (conv) {
      case "d": t = String(Math.trunc(a)); if (prec) t = t.padStart(+prec, "0"); break;
      case "s": t = String(a); if (prec) t = t.substring(0, +prec); break;
      case "f": t = a.toFixed(prec === undefined ? 2 : +prec).replace(".", ","); break;
      case "x": t = Math.trunc(a).toString(16).toUpperCase(); if (prec) t = t.padStart(+prec, "0"); break;
    }
    const w = width ? +width : 0;
    return left ? t.padEnd(w) : t.padStart(w);
  });
}
// FormatFloat for the pictures "0", "0.0...", "#,##0" and "#,##0.0...".
function FormatFloat(pic, x) {
  const dot = pic.indexOf(".");
  const decimals = dot < 0 ? 0 : pic.length - dot - 1;
  let t = Math.abs(x).toFixed(decimals);
  let [ip, fp] = t.split(".");
  if (pic.indexOf(",") >= 0) ip = ip.replace(/\B(?=(\d{3})+(?!\d))/g, "\u00A0");
  const neg = x < 0 && /[1-9]/.test(t);
  return (neg ? "-" : "") + ip + (fp ? "," + fp : "");
}
