#include "report/frxViewClasses.h"

namespace vemora {

void frxRegisterViewClasses() {
  static const bool done = [] { return true; }();
  (void)done;
}

}  // namespace vemora
