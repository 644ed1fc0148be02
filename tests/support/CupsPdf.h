#pragma once
// Helpers of the tests that print through a CUPS queue of printer-driver-cups-pdf: running a
// command for its output, and finding the PDF file that cups-pdf wrote for a job.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace vemora::testing {

inline std::string RunCommand(const std::string& cmd) {
  std::string out;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
  }
  return out;
}

// cups-pdf writes into the submitting user's ~/PDF (or its anonymous folder), naming the file
// after the job title. Waits up to 30 s for it, then a moment more as it may still be written;
// empty when none appeared.
inline std::filesystem::path WaitForCupsPdf(const std::string& title) {
  std::vector<std::filesystem::path> dirs;
  if (const char* home = std::getenv("HOME")) dirs.emplace_back(std::filesystem::path(home) / "PDF");
  dirs.emplace_back("/var/spool/cups-pdf/ANONYMOUS");
  std::filesystem::path pdf;
  for (int i = 0; i < 300 && pdf.empty(); ++i) {
    for (const auto& d : dirs) {
      std::error_code ec;
      for (const auto& e : std::filesystem::directory_iterator(d, ec))
        if (e.path().filename().string().rfind(title, 0) == 0 && e.path().extension() == ".pdf") pdf = e.path();
    }
    if (pdf.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  if (!pdf.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(500));
  return pdf;
}

}  // namespace vemora::testing
