#pragma once
// The function behind the library's exported entry.

namespace vemora {

// Creates the viewer window, loads the stored template, shows the window modally and, when the
// modal loop ends, posts its release and returns. No exception leaves it: a failure while the
// window is created or the template is loaded is shown in the standard exception box and the
// window is released without being shown.
void ShowReportViewer();

}  // namespace vemora
