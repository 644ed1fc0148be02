#pragma once
// Running outside checkers (python3 modules, openssl) from tests. A test whose checker is
// missing skips with a message instead of failing.

#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace vemora::testing_tools {

// Runs a command through the shell and returns its standard output; rc receives the exit code.
inline std::string RunCommand(const std::string& command, int* rc = nullptr) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) {
    if (rc) *rc = -1;
    return out;
  }
  std::array<char, 4096> buf;
  size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
  const int status = pclose(p);
  if (rc) *rc = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return out;
}

// The first python3 interpreter that can import the module, or "" when none can. The system
// interpreter comes first: it carries the distribution's python3-* packages.
inline std::string FindPython(const std::string& module) {
  for (const char* candidate : {"/usr/bin/python3", "python3"}) {
    int rc = -1;
    RunCommand(std::string(candidate) + " -c 'import " + module + "' >/dev/null 2>&1", &rc);
    if (rc == 0) return candidate;
  }
  return {};
}

// LibreOffice's PDF of Dir/File (written beside it), or "" when soffice is not installed or
// VEMORA_SKIP_LIBREOFFICE is set. A private profile under Dir keeps runs apart.
inline std::string ConvertToPdf(const std::string& Dir, const std::string& File) {
  if (std::getenv("VEMORA_SKIP_LIBREOFFICE")) return {};
  int rc = -1;
  RunCommand("command -v soffice >/dev/null 2>&1", &rc);
  if (rc != 0) return {};
  RunCommand("cd '" + Dir + "' && HOME='" + Dir + "' soffice -env:UserInstallation=file://" + Dir +
                 "/lo --headless --convert-to pdf --outdir '" + Dir + "' '" + File + "' >/dev/null 2>&1",
             &rc);
  return Dir + "/" + File.substr(0, File.rfind('.')) + ".pdf";
}

// A fresh temporary directory, removed with its files when the object goes.
class TempDir {
 public:
  TempDir() {
    std::string templ = "/tmp/vemora-test-XXXXXX";
    if (mkdtemp(templ.data())) FPath = templ;
  }
  ~TempDir() {
    if (!FPath.empty()) RunCommand("rm -rf '" + FPath + "'");
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& Path() const { return FPath; }
  std::string File(const std::string& name) const { return FPath + "/" + name; }

 private:
  std::string FPath;
};

inline std::string Hex(const void* data, size_t size) {
  static const char* digits = "0123456789abcdef";
  std::string s;
  const unsigned char* p = static_cast<const unsigned char*>(data);
  for (size_t i = 0; i < size; ++i) {
    s += digits[p[i] >> 4];
    s += digits[p[i] & 15];
  }
  return s;
}

inline std::string FromHex(const std::string& hex) {
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out += char(std::stoi(hex.substr(i, 2), nullptr, 16));
  return out;
}

}  // namespace vemora::testing_tools
