#include "FuzzSupport.h"

#include <cstdlib>

#include "report/frxReportClasses.h"

namespace vemora::fuzz {

void InitReport() {
  static const bool done = [] {
    // Qt picture decoding and canvases need no display.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    frxRegisterReportClasses();
    return true;
  }();
  (void)done;
}

}  // namespace vemora::fuzz
