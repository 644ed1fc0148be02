#pragma once
// What the preview and the viewer ask of the report's run time: prepare the whole report, prepare
// one page, show the report. The report offers these itself once its run time is part of the
// build; until then the stand-ins below keep the preview's protocol (the preparation's progress
// start and stop, the report's progress-stop event) without building pages.

#include "report/frxPages.h"
#include "report/frxReport.h"

namespace vemora {

// The stand-in preparation: clears the pages when asked, then runs the report's progress
// protocol with the preview (start, the report's OnProgressStop, stop). Builds nothing: false.
bool frxStandInPrepareReport(TfrxReport* Report, bool ClearLastReport);

template <class R>
bool frxPrepareReport(R* Report, bool ClearLastReport) {
  if constexpr (requires { Report->PrepareReport(ClearLastReport); })
    return Report->PrepareReport(ClearLastReport);
  else
    return frxStandInPrepareReport(Report, ClearLastReport);
}

template <class R>
bool frxPreparePage(R* Report, TfrxPage* Page) {
  if constexpr (requires { Report->PreparePage(Page); })
    return Report->PreparePage(Page);
  else
    return false;
}

// Whether the report's builder is running.
inline bool frxEngineRunning(const TfrxReport* Report) {
  return Report != nullptr && Report->Engine() != nullptr && Report->Engine()->Running();
}

}  // namespace vemora
