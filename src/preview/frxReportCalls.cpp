#include "preview/frxReportCalls.h"

namespace vemora {

bool frxStandInPrepareReport(TfrxReport* Report, bool ClearLastReport) {
  if (Report == nullptr || frxEngineRunning(Report)) return false;
  if (ClearLastReport && Report->PreviewPages() != nullptr) Report->PreviewPages()->Clear();
  TfrxCustomPreview* preview = Report->Preview();
  if (preview != nullptr) preview->InternalOnProgressStart(Report, ptRunning, 0);
  // The report's own stop event comes before the preview's, as at the end of a real run.
  if (Report->OnProgressStop) Report->OnProgressStop(Report, ptRunning, 0);
  if (preview != nullptr) preview->InternalOnProgressStop(Report, ptRunning, 0);
  return false;
}

}  // namespace vemora
