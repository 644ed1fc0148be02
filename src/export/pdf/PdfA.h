#pragma once
// The pieces of PDF/A output that do not depend on the document: the XMP metadata packet and
// the sRGB colour profile of the output intent.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/rtl/UnicodeString.h"

namespace vemora {

struct TfrxPDFAInfo {
  UnicodeString Creator, Subject, Title, Keywords, Producer;
  std::string FileId;    // the file identifier, 32 hexadecimal digits
  double UtcNow = 0;     // the time of the export, days since 1899-12-30, UTC
};

// The XMP metadata in UTF-8 with CR LF line ends: PDF/A part 2, conformance level B; dates in
// UTC, written with their offset +00:00. Texts are escaped for XML.
std::string PdfAMetadata(const TfrxPDFAInfo& info);
// The XMP template with its placeholders {0} to {9}.
const std::string& PdfAMetadataTemplate();
// An ICC profile of the sRGB colour space, made by the colour management library.
std::vector<uint8_t> SRGBColorProfile();

}  // namespace vemora
