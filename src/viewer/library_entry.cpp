// The one exported entry of libvemorarep.so.
#include <cstdio>

extern "C" __attribute__((visibility("default"))) void ShowReport() {
  // The viewer window is not part of the library yet; say so instead of failing silently.
  std::fputs("vemorarep: the viewer is not available in this build yet\n", stderr);
}
