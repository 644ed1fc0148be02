// Views drawn as pictures.

#include "export/pdf/frxExportPDF.h"
#include "report/frxView.h"

namespace vemora {

// Writes the view's image objects into pdf, names them in FUsedXObjects and draws them and
// the view's frame (WriteFrame) into OutStream.
void TfrxPDFExport::WritePicture(TfrxView* View) {}

}  // namespace vemora
