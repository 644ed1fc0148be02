// What the library a host loads shows of itself: its one entry and nothing else.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string CommandOutput(const std::string& cmd) {
  std::string out;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
  }
  return out;
}

TEST(LibraryExports, ShowReportAlone) {
  if (std::system("command -v nm >/dev/null 2>&1") != 0) GTEST_SKIP() << "nm (binutils) is not installed";
  // The command is joined from adjacent literals, so VEMORA_LIBRARY_PATH must itself be a string
  // literal. The options limit the list to dynamic symbols that the library defines, leaving out
  // its imports.
  const std::string out = CommandOutput("nm -D --defined-only '" VEMORA_LIBRARY_PATH "'");
  std::vector<std::string> names;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::string address, kind, name;
    fields >> address >> kind >> name;
    // A line with fewer than three fields leaves the name empty and is passed over.
    if (!name.empty()) names.push_back(kind + " " + name);
  }
  // This has to stop the test, as names[0] is read next.
  ASSERT_EQ(names.size(), 1u) << out.substr(0, 2000);
  EXPECT_EQ(names[0], "T ShowReport");
}

}  // namespace
