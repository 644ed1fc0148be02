#pragma once
// Start-up registration of the report object model: the 34 classes the template reader creates
// by name (bands, pages, the report, the subreport, and through frxRegisterViewClasses the views,
// frame, highlight and style item). Idempotent; call it before templates are read (a report's
// constructor does).

namespace vemora {

void frxRegisterReportClasses();

}  // namespace vemora
