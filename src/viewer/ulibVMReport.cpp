#include "viewer/ulibVMReport.h"

#include <exception>

#include "platform/forms/Application.h"
#include "platform/rtl/Exception.h"
#include "preview/frxPreviewForm.h"
#include "viewer/uVMReportViewer.h"

namespace vemora {

void ShowReportViewer() {
  TFormReportViewer* form = nullptr;
  try {
    // The host may have no application object of its own: one is made on first use.
    Application();
    frxRegisterPreviewForm();
    try {
      form = new TFormReportViewer(nullptr);
      form->LoadReportFromDB();
      form->ShowModal();
    } catch (const Exception& e) {
      ShowExceptionMessage(e.Message());
    } catch (const std::exception& e) {
      ShowExceptionMessage(Utf8ToUnicode(e.what()));
    }
    // Destroyed when the thread's message loop delivers the request.
    PostRelease(form);
  } catch (...) {
    // Nothing may leave the exported entry.
  }
}

}  // namespace vemora
