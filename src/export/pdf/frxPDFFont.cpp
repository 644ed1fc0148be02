// Font objects of the document.

#include "export/pdf/frxExportPDF.h"
#include "export/pdf/frxPDFFont.h"

namespace vemora {

namespace {

std::unique_ptr<TMemoryStream> StreamOf(const void* data, size_t size) {
  return std::make_unique<TMemoryStream>(std::string(static_cast<const char*>(data), size));
}

}  // namespace

// A font the document cannot carry, or may not by the font's licence: a PDF/A file can then not
// be what it claims.
void TfrxPDFExport::FontNotEmbedded(TfrxPDFFont* Font) {
  if (!FPdfA) return;
  FPdfAFailed = true;
  const UnicodeString message =
      u"Шрифт «" + Font->SourceFont.Name() + u"» нельзя встроить в документ PDF/A: документ записан без отметки PDF/A";
  if (Report()) frxReportExportError(Report(), message);
}

// Writes the objects of one font at its Reference (SetXRefOffset first).
void TfrxPDFExport::WriteFont(TfrxPDFFont* Font) {
  int32_t fontFile = 0;
  // Every font is embedded as a subset, whatever EmbeddedFonts says: a reader has no reason to
  // hold the very font file whose glyph numbers the text is written in.
  if (Font->Embeddable()) {
    Font->PackTTFFont();
    if (!Font->Packed() || Font->FontData.empty()) {
      FontNotEmbedded(Font);
    } else {
      fontFile = NewObject();
      WriteAnsiLn(*pdf, ObjHeader(fontFile));
      FOpenTypeEmbedded |= Font->CffProgram();
      if (Font->CffProgram())
        WriteAnsi(*pdf, "<</Subtype /OpenType ");
      else  // a TrueType program states its own length before compression as well
        WriteAnsi(*pdf, "<</Length1 " + std::to_string(Font->FontData.size()) + " ");
      WriteStreamObject(*pdf, StreamOf(Font->FontData.data(), Font->FontData.size()), fontFile, FCompressed,
                        FProtection, false, true);
    }
  } else {
    FontNotEmbedded(Font);
  }
  if (fontFile > 0 && Font->EmbeddingRestricted()) FontNotEmbedded(Font);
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
  // A CFF program that is not CID-keyed takes the character identifiers as its glyph numbers.
  WriteAnsiLn(*pdf, Font->CffProgram() ? "/Subtype /CIDFontType0" : "/Subtype /CIDFontType2");
  WriteAnsiLn(*pdf, "/BaseFont /" + name);
  if (!Font->CffProgram()) WriteAnsiLn(*pdf, "/CIDToGIDMap /Identity");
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
