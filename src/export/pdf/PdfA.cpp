/*
 * Makes the two document-independent pieces of PDF/A output as bytes ready to embed. For the
 * metadata, a fixed packet of lines is joined once and kept; each call copies it and fills the
 * numbered placeholders with escaped texts, one UTC time and the file identifier. The colour
 * profile comes from Little CMS and is serialized into memory, with an exception when that fails.
 * Apart from the joined template, which is constant once built, the calls share no state and may
 * come in any order.
 */
#include "export/pdf/PdfA.h"

#include <lcms2.h>

#include <cmath>
#include <cstdio>

#include "platform/rtl/Exception.h"

namespace vemora {

namespace {

// Lines of the metadata packet; joined with CR LF.
const char* const kTemplateLines[] = {
    "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>",
    "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" x:xmptk=\"Vemora report library\">",
    "  <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">",
    "    <rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">",
    "      <dc:format>application/pdf</dc:format>",
    "      <dc:creator>",
    "        <rdf:Seq>",
    "          <rdf:li>{0}</rdf:li>",
    "        </rdf:Seq>",
    "      </dc:creator>",
    "      <dc:description>",
    "        <rdf:Alt>",
    "          <rdf:li xml:lang=\"x-default\">{1}</rdf:li>",
    "        </rdf:Alt>",
    "      </dc:description>",
    "      <dc:title>",
    "        <rdf:Alt>",
    "          <rdf:li xml:lang=\"x-default\">{2}</rdf:li>",
    "        </rdf:Alt>",
    "      </dc:title>",
    "    </rdf:Description>",
    "    <rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\">",
    "      <xmp:CreatorTool>{0}</xmp:CreatorTool>",
    "      <xmp:CreateDate>{3}</xmp:CreateDate>",
    "      <xmp:ModifyDate>{3}</xmp:ModifyDate>",
    "      <xmp:MetadataDate>{3}</xmp:MetadataDate>",
    "    </rdf:Description>",
    "    <rdf:Description rdf:about=\"\" xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\">",
    "      <pdf:Keywords>{4}</pdf:Keywords>",
    "      <pdf:Producer>{5}</pdf:Producer>",
    "      <pdf:PDFVersion>1.5</pdf:PDFVersion>",
    "    </rdf:Description>",
    "    <rdf:Description rdf:about=\"\" xmlns:xmpMM=\"http://ns.adobe.com/xap/1.0/mm/\">",
    "      <xmpMM:DocumentID>uuid:{6}</xmpMM:DocumentID>",
    "      <xmpMM:InstanceID>uuid:{7}</xmpMM:InstanceID>",
    "    </rdf:Description>",
    "    <rdf:Description rdf:about=\"\" xmlns:pdfaid=\"http://www.aiim.org/pdfa/ns/id/\">",
    "      <pdfaid:part>{8}</pdfaid:part>",
    "      <pdfaid:conformance>{9}</pdfaid:conformance>",
    "    </rdf:Description>",
    "    <rdf:Description rdf:about=\"\" xmlns:pdfaExtension=\"http://www.aiim.org/pdfa/ns/extension/\"",
    "        xmlns:pdfaSchema=\"http://www.aiim.org/pdfa/ns/schema#\" xmlns:pdfaProperty=\"http://www.aiim.org/pdfa/ns/property#\">",
    "      <pdfaExtension:schemas>",
    "        <rdf:Bag>",
    "          <rdf:li rdf:parseType=\"Resource\">",
    "            <pdfaSchema:namespaceURI>http://ns.adobe.com/pdf/1.3/</pdfaSchema:namespaceURI>",
    "            <pdfaSchema:prefix>pdf</pdfaSchema:prefix>",
    "            <pdfaSchema:schema>Adobe PDF Schema</pdfaSchema:schema>",
    "            <pdfaSchema:property>",
    "              <rdf:Seq>",
    "                <rdf:li rdf:parseType=\"Resource\">",
    "                  <pdfaProperty:category>internal</pdfaProperty:category>",
    "                  <pdfaProperty:description>A name object indicating whether the document has been modified to "
    "include trapping information</pdfaProperty:description>",
    "                  <pdfaProperty:name>Trapped</pdfaProperty:name>",
    "                  <pdfaProperty:valueType>Text</pdfaProperty:valueType>",
    "                </rdf:li>",
    "              </rdf:Seq>",
    "            </pdfaSchema:property>",
    "          </rdf:li>",
    "          <rdf:li rdf:parseType=\"Resource\">",
    "            <pdfaSchema:namespaceURI>http://ns.adobe.com/xap/1.0/mm/</pdfaSchema:namespaceURI>",
    "            <pdfaSchema:prefix>xmpMM</pdfaSchema:prefix>",
    "            <pdfaSchema:schema>XMP Media Management Schema</pdfaSchema:schema>",
    "            <pdfaSchema:property>",
    "              <rdf:Seq>",
    "                <rdf:li rdf:parseType=\"Resource\">",
    "                  <pdfaProperty:category>internal</pdfaProperty:category>",
    "                  <pdfaProperty:description>UUID based identifier for specific incarnation of a "
    "document</pdfaProperty:description>",
    "                  <pdfaProperty:name>InstanceID</pdfaProperty:name>",
    "                  <pdfaProperty:valueType>URI</pdfaProperty:valueType>",
    "                </rdf:li>",
    "              </rdf:Seq>",
    "            </pdfaSchema:property>",
    "          </rdf:li>",
    "          <rdf:li rdf:parseType=\"Resource\">",
    "            <pdfaSchema:namespaceURI>http://www.aiim.org/pdfa/ns/id/</pdfaSchema:namespaceURI>",
    "            <pdfaSchema:prefix>pdfaid</pdfaSchema:prefix>",
    "            <pdfaSchema:schema>PDF/A ID Schema</pdfaSchema:schema>",
    "            <pdfaSchema:property>",
    "              <rdf:Seq>",
    "                <rdf:li rdf:parseType=\"Resource\">",
    "                  <pdfaProperty:category>internal</pdfaProperty:category>",
    "                  <pdfaProperty:description>Part of PDF/A standard</pdfaProperty:description>",
    "                  <pdfaProperty:name>part</pdfaProperty:name>",
    "                  <pdfaProperty:valueType>Integer</pdfaProperty:valueType>",
    "                </rdf:li>",
    "                <rdf:li rdf:parseType=\"Resource\">",
    "                  <pdfaProperty:category>internal</pdfaProperty:category>",
    "                  <pdfaProperty:description>Amendment of PDF/A standard</pdfaProperty:description>",
    "                  <pdfaProperty:name>amd</pdfaProperty:name>",
    "                  <pdfaProperty:valueType>Text</pdfaProperty:valueType>",
    "                </rdf:li>",
    "                <rdf:li rdf:parseType=\"Resource\">",
    "                  <pdfaProperty:category>internal</pdfaProperty:category>",
    "                  <pdfaProperty:description>Conformance level of PDF/A standard</pdfaProperty:description>",
    "                  <pdfaProperty:name>conformance</pdfaProperty:name>",
    "                  <pdfaProperty:valueType>Text</pdfaProperty:valueType>",
    "                </rdf:li>",
    "              </rdf:Seq>",
    "            </pdfaSchema:property>",
    "          </rdf:li>",
    "        </rdf:Bag>",
    "      </pdfaExtension:schemas>",
    "    </rdf:Description>",
    "  </rdf:RDF>",
    "</x:xmpmeta>",
    "<?xpacket end=\"w\"?>",
};

// Escapes the three characters that matter in element content; quotes stay as they are, so the
// result must not go into an attribute value. Going byte by byte is enough, since the bytes of a
// multi-byte UTF-8 character are all 0x80 or above and cannot equal one of the three. "A&B"
// becomes "A&amp;B".
std::string XmlText(const UnicodeString& s) {
  std::string out;
  for (char c : UnicodeToUtf8(s)) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default: out += c;
    }
  }
  return out;
}

// The search resumes behind the inserted text, so a replacement that contains the pattern itself
// is not expanded again and the loop ends. The pattern must not be empty, because an empty one
// matches at every position.
void ReplaceAll(std::string& s, const std::string& what, const std::string& with) {
  for (size_t p = s.find(what); p != std::string::npos; p = s.find(what, p + with.size())) s.replace(p, what.size(), with);
}

// "yyyy-mm-ddThh:nn:ss+00:00" of a UTC time.
std::string UtcText(double days) {
  // Rounded to whole seconds before the split into day and time, so a fraction just below midnight
  // carries into the next day instead of giving a 60th second.
  const int64_t seconds = static_cast<int64_t>(std::floor(days * 86400.0 + 0.5));
  // For 45292.5 the day number is 45292, so z is 739191 and secOfDay is 43200, which is noon.
  int64_t z = seconds / 86400 - 25569 + 719468;  // days since 1970-01-01, shifted to 0000-03-01
  const int64_t secOfDay = seconds % 86400;
  // An era is 400 years or 146097 days, after which the Gregorian calendar repeats. 739191 gives
  // era 5 and leaves day 8706 within it.
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  // Takes the leap days out before dividing by 365: one in four years, except at centuries, with
  // the era's last day handled by the final term. Day 8706 gives (8706 - 5) / 365 = 23.
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  // Years are counted from 1 March here, which puts the leap day at the very end and keeps the
  // month lengths before it regular. The example gives 8706 - (8395 + 5) = 306.
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // 153 days is the length of five months from March on, so this maps the day to a month with
  // March as 0: (5 * 306 + 2) / 153 = 10, which is January, and the day becomes 306 - 306 + 1 = 1.
  const int64_t mp = (5 * doy + 2) / 153;
  const int64_t d = doy - (153 * mp + 2) / 5 + 1;
  const int64_t m = mp < 10 ? mp + 3 : mp - 9;
  // January and February still belong to the year that began the March before, hence the extra
  // one: 23 + 2000 + 1 = 2024, so the example prints 2024-01-01T12:00:00+00:00.
  const int64_t y = yoe + era * 400 + (m <= 2 ? 1 : 0);
  char buf[40];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d+00:00", static_cast<int>(y), static_cast<int>(m),
                static_cast<int>(d), static_cast<int>(secOfDay / 3600), static_cast<int>(secOfDay / 60 % 60),
                static_cast<int>(secOfDay % 60));
  return buf;
}

}  // namespace

// Joined on the first call and kept for the life of the program, so the reference stays valid.
// Every line gets a CR LF, the last one included.
const std::string& PdfAMetadataTemplate() {
  static const std::string text = [] {
    std::string s;
    for (const char* line : kTemplateLines) {
      s += line;
      s += "\r\n";
    }
    return s;
  }();
  return text;
}

// Works on its own copy of the template. {0} stands in it twice, as the creator and as the creator
// tool, and both places are filled by the one call.
std::string PdfAMetadata(const TfrxPDFAInfo& info) {
  std::string s = PdfAMetadataTemplate();
  // Replaced one after another: a text holding a later placeholder has it filled too.
  ReplaceAll(s, "{0}", XmlText(info.Creator));
  // The order of the calls decides what a text may trigger: a Creator of "{2}" ends up as the
  // title, while a Title of "{0}" stays as written because that step is over.
  ReplaceAll(s, "{1}", XmlText(info.Subject));
  ReplaceAll(s, "{2}", XmlText(info.Title));
  // One time fills the creation, modification and metadata dates, so the three always agree.
  ReplaceAll(s, "{3}", UtcText(info.UtcNow));
  ReplaceAll(s, "{4}", XmlText(info.Keywords));
  ReplaceAll(s, "{5}", XmlText(info.Producer));
  // Inserted without escaping, which relies on the identifier being hexadecimal digits only. The
  // document and the instance get the same one.
  ReplaceAll(s, "{6}", info.FileId);
  ReplaceAll(s, "{7}", info.FileId);
  ReplaceAll(s, "{8}", "2");
  ReplaceAll(s, "{9}", "B");
  return s;
}

// Returns a non-empty profile or throws, so a caller need not test for an empty result.
std::vector<uint8_t> SRGBColorProfile() {
  cmsHPROFILE profile = cmsCreate_sRGBProfile();
  if (!profile) throw Exception(u"The sRGB colour profile cannot be made");
  // The version goes into the profile's header, so it has to be set before the profile is saved.
  cmsSetProfileVersion(profile, 2.1);
  cmsUInt32Number size = 0;
  std::vector<uint8_t> out;
  // Called with no buffer, the library only reports the size needed; the second call writes the
  // bytes. A failed write empties the vector, so that both kinds of failure meet in the one test
  // below.
  if (cmsSaveProfileToMem(profile, nullptr, &size) && size > 0) {
    out.resize(size);
    if (!cmsSaveProfileToMem(profile, out.data(), &size)) out.clear();
  }
  // Closed before that test, since the throw would otherwise leave the handle open.
  cmsCloseProfile(profile);
  if (out.empty()) throw Exception(u"The sRGB colour profile cannot be made");
  return out;
}

}  // namespace vemora
