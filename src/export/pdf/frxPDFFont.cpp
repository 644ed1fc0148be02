// Font objects of the document.

#include "export/pdf/frxExportPDF.h"
#include "export/pdf/frxPDFFont.h"

namespace vemora {

namespace {

std::unique_ptr<TMemoryStream> StreamOf(const void* data, size_t size) {
  return std::make_unique<TMemoryStream>(std::string(static_cast<const char*>(data), size));
}

}  // namespace

// Writes the objects of one font at its Reference (SetXRefOffset first).
void TfrxPDFExport::WriteFont(TfrxPDFFont* Font) {
  int32_t fontFile = 0;
  // Only a TrueType program can stand as FontFile2: a font file with no TrueType face (CFF
  // outlines) or no data at all is named, not embedded.
  if (FEmbeddedFonts && Font->ttf) {
    fontFile = NewObject();
    WriteAnsiLn(*pdf, ObjHeader(fontFile));
    Font->PackTTFFont();
    // A TrueType program states its own length before compression as well.
    WriteAnsi(*pdf, "<</Length1 " + std::to_string(Font->FontData.size()) + " ");
    WriteStreamObject(*pdf, StreamOf(Font->FontData.data(), Font->FontData.size()), fontFile, FCompressed,
                      FProtection, false, true);
  }
  const std::string name = Font->BaseFontName();

  const int32_t descriptor = NewObject();
  WriteAnsiLn(*pdf, ObjHeader(descriptor));
  WriteAnsi(*pdf, Font->DescriptorDictionary(fontFile));
  WriteAnsiLn(*pdf, "endobj");

  const int32_t toUnicode = NewObject();
  WriteAnsiLn(*pdf, ObjHeader(toUnicode));
  const std::string cmap = Font->ToUnicodeCMap();
  WriteStreamObject(*pdf, StreamOf(cmap.data(), cmap.size()), toUnicode, FCompressed, FProtection, true, true);

  const int32_t systemInfo = NewObject();
  WriteAnsiLn(*pdf, ObjHeader(systemInfo));
  WriteAnsiLn(*pdf, "<<");
  WriteAnsiLn(*pdf, "/Registry (Adobe) /Ordering (Identity) /Supplement 0");
  WriteAnsiLn(*pdf, ">>");
  WriteAnsiLn(*pdf, "endobj");

  const int32_t descendant = NewObject();
  WriteAnsiLn(*pdf, ObjHeader(descendant));
  WriteAnsiLn(*pdf, "<<");
  WriteAnsiLn(*pdf, "/Type /Font");
  WriteAnsiLn(*pdf, "/Subtype /CIDFontType2");
  WriteAnsiLn(*pdf, "/BaseFont /" + name);
  WriteAnsiLn(*pdf, "/CIDToGIDMap /Identity");
  WriteAnsiLn(*pdf, "/CIDSystemInfo " + ObjRef(systemInfo));
  WriteAnsiLn(*pdf, "/FontDescriptor " + ObjRef(descriptor));
  WriteAnsi(*pdf, Font->WidthArray());
  WriteAnsiLn(*pdf, "]");
  WriteAnsiLn(*pdf, ">>");
  WriteAnsiLn(*pdf, "endobj");

  SetXRefOffset(Font->Reference);
  WriteAnsiLn(*pdf, ObjHeader(Font->Reference));
  WriteAnsiLn(*pdf, "<<");
  WriteAnsiLn(*pdf, "/Type /Font");
  WriteAnsiLn(*pdf, "/Subtype /Type0");
  WriteAnsiLn(*pdf, "/BaseFont /" + name);
  WriteAnsiLn(*pdf, "/Encoding /Identity-H");
  WriteAnsiLn(*pdf, "/DescendantFonts [" + ObjRef(descendant) + "]");
  WriteAnsiLn(*pdf, "/ToUnicode " + ObjRef(toUnicode));
  WriteAnsiLn(*pdf, ">>");
  WriteAnsiLn(*pdf, "endobj");
}

}  // namespace vemora
