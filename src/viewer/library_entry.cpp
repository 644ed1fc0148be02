// The one exported entry of libvemorarep.so.
#include "viewer/ulibVMReport.h"

extern "C" __attribute__((visibility("default"))) void ShowReport() { vemora::ShowReportViewer(); }
