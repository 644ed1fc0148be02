#pragma once
// What the preview and the viewer ask of the report's run time besides its own operations.

#include "report/frxReport.h"

namespace vemora {

// Whether the report's builder is running.
inline bool frxEngineRunning(const TfrxReport* Report) {
  return Report != nullptr && Report->Engine() != nullptr && Report->Engine()->Running();
}

}  // namespace vemora
