// A small host program: loads the report library the way a host application does and calls
// its one exported entry, ShowReport.
#include <dlfcn.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
  std::string lib = argc > 1 ? argv[1] : VEMORA_LIBRARY_NAME;
  if (lib.find('/') == std::string::npos) {
    // Look beside the host binary first, as a host would ship the library with itself.
    std::string self = argv[0];
    const auto slash = self.rfind('/');
    if (slash != std::string::npos) lib = self.substr(0, slash + 1) + lib;
  }
  void* handle = dlopen(lib.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    std::fprintf(stderr, "cannot load %s: %s\n", lib.c_str(), dlerror());
    return 1;
  }
  using ShowReportFn = void (*)();
  auto show = reinterpret_cast<ShowReportFn>(dlsym(handle, "ShowReport"));
  if (!show) {
    std::fprintf(stderr, "%s exports no ShowReport\n", lib.c_str());
    dlclose(handle);
    return 1;
  }
  show();
  dlclose(handle);
  return 0;
}
