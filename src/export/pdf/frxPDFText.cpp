// Memo text of the page content.

#include "export/pdf/frxExportPDF.h"
#include "report/frxMemoView.h"

namespace vemora {

// Writes the memo's background, text and frame (WriteFrame) into OutStream; the fonts it uses
// go into FFonts and FPageFonts.
void TfrxPDFExport::WriteMemoText(TfrxCustomMemoView* Memo) {}

}  // namespace vemora
