// Outline, link annotations and the PDF/A objects, written at the end of the document.

#include "export/pdf/frxExportPDF.h"

namespace vemora {

// The structure tree root, metadata and output intent; sets FStructId, FMetaFileId and
// FColorProfileId for the catalog.
void TfrxPDFExport::WritePdfAObjects() {}

// The outline of FPreviewOutline when Outline is on; sets FOutlineRoot when it wrote a root.
void TfrxPDFExport::WriteOutline() {}

// The objects of FAnnots at the numbers taken when their links were drawn.
void TfrxPDFExport::WriteAnnotations() {}

}  // namespace vemora
