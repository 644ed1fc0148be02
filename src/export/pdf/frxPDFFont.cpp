// Font objects of the document.

#include "export/pdf/frxExportPDF.h"
#include "export/pdf/frxPDFFont.h"

namespace vemora {

// Writes the objects of one font at its Reference (SetXRefOffset first).
void TfrxPDFExport::WriteFont(TfrxPDFFont* Font) {}

}  // namespace vemora
