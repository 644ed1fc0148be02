// What g++ needs to compile the C++Script programs: the script library's types and
// routines they use, with the Russian number format (decimal comma, no-break space
// between thousands) the script engine uses.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>

typedef std::string String;
typedef std::string string;
typedef int Integer;
typedef long long Int64;
typedef double Extended;
typedef double Double;

inline void WriteLn(const std::string& s) { std::printf("%s\n", s.c_str()); }
inline std::string IntToStr(long long n) { return std::to_string(n); }
inline int StrToInt(const std::string& s) {
  size_t used = 0;
  int v = 0;
  try {
    v = std::stoi(s, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  if (used == 0 || used != s.size()) throw std::runtime_error("'" + s + "' is not a valid integer value");
  return v;
}
inline std::string CommaDecimal(std::string s) {
  for (char& c : s)
    if (c == '.') c = ',';
  return s;
}
// General format with 15 significant digits (values in the programs stay in the range
// printed without an exponent).
inline std::string FloatToStr(double x) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.15g", x);
  return CommaDecimal(buf);
}
inline long long Round(double x) { return std::llrint(x); }  // the default mode rounds halves to even
inline long long Trunc(double x) { return static_cast<long long>(x); }
inline double Int(double x) { return std::trunc(x); }
inline double Frac(double x) { return x - std::trunc(x); }
inline double Abs(double x) { return std::fabs(x); }
inline double Sqrt(double x) { return std::sqrt(x); }
inline int Length(const std::string& s) { return static_cast<int>(s.size()); }
inline std::string Copy(const std::string& s, long long from, long long count) {
  if (from < 1) from = 1;
  if (from > static_cast<long long>(s.size()) || count <= 0) return "";
  return s.substr(from - 1, count);
}
inline int Pos(const std::string& sub, const std::string& s) {
  size_t p = s.find(sub);
  return p == std::string::npos ? 0 : static_cast<int>(p) + 1;
}
inline std::string UpperCase(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = c - 'a' + 'A';
  return s;
}
inline std::string LowerCase(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = c - 'A' + 'a';
  return s;
}
inline std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
  return s.substr(b, e - b);
}
inline std::string Chr(int i) { return std::string(1, static_cast<char>(i)); }
inline int Ord(const std::string& c) { return c.empty() ? 0 : static_cast<unsigned char>(c[0]); }
inline void RaiseException(const std::string& msg) { throw std::runtime_error(msg); }
inline void Inc(int& i, int by = 1) { i += by; }
inline void Dec(int& i, int by = 1) { i -= by; }
// FormatFloat for the pictures "0", "0.0...", "#,##0" and "#,##0.0...".
inline std::string FormatFloat(const std::string& pic, double x) {
  size_t dot = pic.find('.');
  int decimals = dot == std::string::npos ? 0 : static_cast<int>(pic.size() - dot - 1);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, std::fabs(x));
  std::string t = buf;
  std::string ip = t.substr(0, t.find('.')), fp = dot == std::string::npos ? "" : t.substr(t.find('.') + 1);
  if (pic.find(',') != std::string::npos)
    for (int i = static_cast<int>(ip.size()) - 3; i > 0; i -= 3) ip.insert(i, "\xC2\xA0");
  bool neg = x < 0 && t.find_first_of("123456789") != std::string::npos;
  return (neg ? "-" : "") + ip + (fp.empty() ? "" : "," + fp);
}

// The script's integer division and exception handler, spelled for C++.
#define div /
#define except catch (const std::exception& vm_e)
#define ExceptionMessage std::string(vm_e.what())
