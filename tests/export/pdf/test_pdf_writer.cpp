// The document writer: header, objects, streams, strings, page objects, the end of the file.

#include <zlib.h>

#include <cstdlib>
#include <ctime>

#include "PdfFixtures.h"
#include "export/pdf/frxPDFOutput_p.h"
#include "platform/rtl/Clock.h"
#include "platform/rtl/SysUtils.h"

namespace vemora {
namespace {

using namespace pdf_testing;

// The process's time zone for a scope (a POSIX TZ value such as "UTC0" or "MSK-3").
class ScopedTimeZone {
 public:
  // Changes the environment of the whole process, so two of these must be nested and never overlap
  // across threads.
  explicit ScopedTimeZone(const char* zone) {
    // The old value is copied before setenv, which may invalidate the pointer getenv returned.
    if (const char* tz = std::getenv("TZ")) FSaved = tz, FHad = true;
    setenv("TZ", zone, 1);
    // Makes the C library read TZ again, so that later local time conversions use the new zone.
    tzset();
  }
  // Puts back the earlier state, including the state of having no TZ at all, and rereads it so
  // that later tests see the old zone.
  ~ScopedTimeZone() {
    if (FHad) setenv("TZ", FSaved.c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }

 private:
  std::string FSaved;
  // Tells an unset TZ from one set to an empty string, which FSaved alone could not.
  bool FHad = false;
};

// Compression is off unless asked for, so the tests can search the content streams as plain text.
std::unique_ptr<TfrxPDFExport> NewFilter(bool compressed = false) {
  auto f = frxCreateNoRegister<TfrxPDFExport>();
  f->SetCompressed(compressed);
  return f;
}

// Without pages (and without a report) the document has one blank page of the default paper:
// a page tree without pages is no document a reader opens.
TEST(PdfWriter, HeaderAndDocumentWithoutPages) {
  auto f = NewFilter();
  const std::string pdf = ExportPages(*f, {});
  // 17 bytes are the version line (10) and the comment line (7). The four bytes above 127 in the
  // comment mark the file as binary for transfer tools.
  EXPECT_EQ(pdf.substr(0, 17), std::string("%PDF-1.5\r\n%\xE2\xE3\xCF\xD3\r\n"));
  EXPECT_NE(pdf.find("/Type /Pages\r\n/Kids [3 0 R ]\r\n/Count 1\r\n"), std::string::npos);
  // The default page is 794 by 1123 pixels times 0.75, which gives 595.50 by 842.25 points.
  EXPECT_NE(pdf.find("/MediaBox [0 0 595.50 842.25 ]"), std::string::npos);
  EXPECT_NE(pdf.find("/Title <FEFF>\r\n"), std::string::npos);
  // The title is empty here; the entry appears once a title is set, as DocumentInformationAndDates
  // shows.
  EXPECT_EQ(pdf.find("/DisplayDocTitle"), std::string::npos);
  EXPECT_NE(pdf.find("/PrintScaling false\r\n"), std::string::npos);
  // The skip comes after the text checks, so those still count on a machine without qpdf.
  if (!HaveTool("qpdf")) GTEST_SKIP() << "qpdf not installed";
  int rc = -1;
  const std::string out = QpdfCheck(pdf, &rc);
  EXPECT_EQ(rc, 0) << out;
}

// The whole file of a document with one empty page, the file identifier masked: every object,
// the cross-reference table and the trailer byte for byte.
TEST(PdfWriter, WholeDocument) {
  // Zone and clock are both fixed before the export, because the two dates in the expected text
  // depend on them.
  ScopedTimeZone zone("UTC0");
  TScopedClock clock(EncodeDateTime(2026, 3, 4, 5, 6, 7, 0));
  auto f = NewFilter();
  f->SetAuthor(u"A");
  f->SetSubject(u"");
  auto page = A4Page();
  std::string pdf = ExportPages(*f, {page.get()});
  // Read after the export, since each export makes a new identifier.
  const std::string id = f->FileID();
  // The identifier stands in the trailer, behind the objects and the table, so replacing it with a
  // shorter text moves none of the compared offsets.
  for (size_t p = pdf.find(id); p != std::string::npos; p = pdf.find(id, p)) pdf.replace(p, id.size(), "ID");

  std::string expected = std::string("%PDF-1.5\r\n%\xE2\xE3\xCF\xD3\r\n");
  std::vector<size_t> offsets(5);
  // Notes where object n starts and then appends it. Calls follow the order in the file (2, 3, 1,
  // 4, 5), while the offsets are kept by object number, as the table needs them.
  auto object = [&](int n, const std::string& body) {
    offsets[n - 1] = expected.size();
    expected += std::to_string(n) + " 0 obj\r\n" + body;
  };
  // The line feed before endstream is not counted in the length, so an empty stream still has one.
  object(2, "<</Length 0\r\n>>\r\nstream\r\n\nendstream\r\nendobj\r\n");
  object(3,
         "<<\r\n/Type /Page\r\n/Parent 1 0 R\r\n/MediaBox [0 0 595.50 842.25 ]\r\n"
         "/Group << /Type /Group /S /Transparency /CS /DeviceRGB >>\r\n/Resources <<\r\n/Font << >>\r\n"
         "/ProcSet [/PDF /Text /ImageC ]\r\n>>\r\n/Contents 2 0 R\r\n>>\r\nendobj\r\n");
  object(1, "<<\r\n/Type /Pages\r\n/Kids [3 0 R ]\r\n/Count 1\r\n>>\r\nendobj\r\n");
  object(4,
         "<<\r\n/Title <FEFF>\r\n/Author <FEFF0041>\r\n/Subject <FEFF>\r\n/Keywords <FEFF>\r\n"
         "/Creator <FEFF00560065006D006F00720061>\r\n/Producer <FEFF>\r\n"
         "/CreationDate (D:20260304050607+00'00')\r\n/ModDate (D:20260304050607+00'00')\r\n>>\r\nendobj\r\n");
  object(5,
         "<<\r\n/Type /Catalog\r\n/Version /1.5\r\n/Pages 1 0 R\r\n"
         "/PageMode /UseNone\r\n/ViewerPreferences <<\r\n/PrintScaling false\r\n>>\r\n>>\r\nendobj\r\n");
  // Taken before the table is appended: startxref has to give the position of the word xref.
  const size_t xref = expected.size();
  expected += "xref\r\n0 6\r\n0000000000 65535 f\r\n";
  // Ten digits, a space, five digits, a space, n and the line end make 20 bytes. The table has 6
  // entries for 5 objects because entry 0 heads the free list.
  for (size_t o : offsets) expected += TfrxPDFExport::XRefOffset(static_cast<int64_t>(o)) + " 00000 n\r\n";
  expected += "trailer\r\n<<\r\n/Size 6\r\n/Root 5 0 R\r\n/Info 4 0 R\r\n/ID [<ID><ID>]\r\n>>\r\nstartxref\r\n" +
              std::to_string(xref) + "\r\n%%EOF\r\n";
  EXPECT_EQ(pdf, expected);
}

TEST(PdfWriter, PageObjectAndCrossReference) {
  auto f = NewFilter();
  auto page = A4Page();
  // The same page given twice yields two page objects, 3 and 5, each following its own content
  // stream.
  const std::string pdf = ExportPages(*f, {page.get(), page.get()});
  EXPECT_NE(pdf.find("/MediaBox [0 0 595.50 842.25 ]\r\n"), std::string::npos);
  EXPECT_NE(pdf.find("/Font << >>\r\n"), std::string::npos);
  EXPECT_EQ(pdf.find("/XObject"), std::string::npos);
  // Object 1 is the page tree, written after the pages: its entry points at its own header.
  const size_t xref = pdf.find("xref\r\n0 ");
  ASSERT_NE(xref, std::string::npos);
  // Skips entry 0, whose tail is 9 bytes long, so first is the start of the ten digits for object
  // 1.
  const size_t first = pdf.find("65535 f\r\n", xref) + 9;
  const long offset = std::stol(pdf.substr(first, 10));
  EXPECT_EQ(pdf.compare(offset, 8, "1 0 obj\r"), 0);
  EXPECT_NE(pdf.find("/Kids [3 0 R 5 0 R ]\r\n/Count 2"), std::string::npos);
  // An uncompressed stream has its length only.
  EXPECT_NE(pdf.find("<</Length 0\r\n>>\r\nstream\r\n\nendstream\r\nendobj\r\n"), std::string::npos);
  // Each cross-reference entry is 20 bytes.
  const size_t trailer = pdf.find("trailer");
  EXPECT_EQ((trailer - first) % 20, 0u);
  if (!HaveTool("qpdf")) GTEST_SKIP() << "qpdf not installed";
  int rc = -1;
  const std::string out = QpdfCheck(pdf, &rc);
  EXPECT_EQ(rc, 0) << out;
}

TEST(PdfWriter, CompressedStreamIsDeflated) {
  auto f = NewFilter(true);
  auto page = A4Page();
  // Green reads the same in red-green-blue and blue-green-red order, and a filled page gives the
  // stream some content.
  page->SetColor(0x00FF00);
  const std::string pdf = ExportPages(*f, {page.get()});
  // The page content is the first stream in the file, so the first match is the one wanted. The
  // key with its trailing space is 10 characters, which the number's position below uses.
  const size_t dict = pdf.find("<</Length ");
  ASSERT_NE(dict, std::string::npos);
  const size_t filter = pdf.find("/Filter/FlateDecode\r\n>>\r\nstream\r\n", dict);
  ASSERT_NE(filter, std::string::npos);
  const size_t length = std::stoul(pdf.substr(dict + 10, filter - dict - 10));
  // 33 is the length of the text searched for above, up to and including the line end after
  // stream. The compressed bytes start right there.
  const size_t data = filter + 33;
  // Shows that Length counts exactly the compressed bytes: the end marker follows at once.
  EXPECT_EQ(pdf.compare(data + length, 11, "\nendstream\r"), 0);
  std::string plain(4096, '\0');
  // Goes in as the room available and comes back as the number of bytes unpacked. With too little
  // room uncompress fails instead of cutting the text.
  uLongf size = plain.size();
  ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(plain.data()), &size,
                       reinterpret_cast<const Bytef*>(pdf.data() + data), length),
            Z_OK);
  plain.resize(size);
  EXPECT_EQ(plain,
            "0.00 w\r\n0.00 1.00 0.00 RG\r\n0.00 1.00 0.00 rg\r\n0.00 0.00 m\r\n595.50 0.00 l\r\n595.50 842.25 l\r\n0.00 842.25 l\r\nB\r\n");
}

TEST(PdfWriter, Strings) {
  auto f = NewFilter();
  // The text starts with the byte order mark FEFF, then come big-endian 16-bit units. An empty
  // text keeps the mark.
  EXPECT_EQ(f->TextString(u"AB", false, 1), "<FEFF00410042>");
  EXPECT_EQ(f->TextString(u"", false, 1), "<FEFF>");
  // The lengths are given because the data holds a zero byte. Five of the ten bytes get a
  // backslash, which makes 15; the zero byte and 0xFF pass unchanged.
  EXPECT_EQ(TfrxPDFExport::EscapeLiteral(std::string("a(b)c\\\r\n\0\xFF", 10)),
            std::string("a\\(b\\)c\\\\\\r\\n\0\xFF", 15));
  EXPECT_EQ(TfrxPDFExport::QuotePdfString(u"http://x/(a)"), "(http://x/(a))");
  // Counting parentheses is not enough. Here they are equal in number, but one closes before any
  // opens, so the string is written in hex, without a byte order mark.
  EXPECT_EQ(TfrxPDFExport::QuotePdfString(u"a)b("), "<0061002900620028>");
  EXPECT_EQ(TfrxPDFExport::QuotePdfString(u"я"), "<044F>");
  EXPECT_EQ(TfrxPDFExport::HexText(u"\x0102\xABCD"), "0102ABCD");
  EXPECT_EQ(TfrxPDFExport::XRefOffset(1234), "0000001234");
  // Ten digits are the minimum width; a longer offset is not cut.
  EXPECT_EQ(TfrxPDFExport::XRefOffset(12345678901), "12345678901");
  EXPECT_EQ(TfrxPDFExport::FloatText(12.5), "12.50");
  EXPECT_EQ(TfrxPDFExport::FloatText(0), "0.00");
  EXPECT_EQ(TfrxPDFExport::FloatText(-3.256), "-3.26");
}

TEST(PdfWriter, HexTextSpacedCarriesTheFraction) {
  // Adjust 2.6: every space gets 2, and the running fraction adds 1 when it passes 1.0.
  EXPECT_EQ(TfrxPDFExport::HexTextSpaced(u"a b c d", u"\x0001\x0002\x0003\x0002\x0004\x0002\x0005", 2.6),
            "00010002>2<00030002>3<00040002>2<0005");
  EXPECT_EQ(TfrxPDFExport::HexTextSpaced(u"a b", u"\x0001\x0002\x0003", 0.0), "000100020003");
}

TEST(PdfWriter, ColorText) {
  auto f = NewFilter();
  EXPECT_EQ(f->ColorText(0), "0 0 0");
  EXPECT_EQ(f->ColorText(0xFFFFFF), "1 1 1");
  // Colours are stored blue-green-red: 0x00FF4080 is red 0x80, green 0x40, blue 0xFF.
  EXPECT_EQ(f->ColorText(0x00FF4080), "0.50 0.25 1.00");
  EXPECT_EQ(f->ColorText(0x00FF4080), "0.50 0.25 1.00");
}

TEST(PdfWriter, DocumentInformationAndDates) {
  ScopedTimeZone zone("UTC0");
  TScopedClock clock(EncodeDateTime(2026, 3, 4, 5, 6, 7, 0));
  auto f = NewFilter();
  f->SetTitle(u"Отчёт");
  f->SetHideToolbar(true);
  f->SetPrintScaling(true);
  const std::string pdf = ExportPages(*f, {});
  EXPECT_NE(pdf.find("/Title <FEFF041E0442044704510442>\r\n/Author <FEFF00440061007A0065005A0069007A00650064"
                     "0069>\r\n"),
            std::string::npos);
  EXPECT_NE(pdf.find("/CreationDate (D:20260304050607+00'00')\r\n/ModDate (D:20260304050607+00'00')\r\n"),
            std::string::npos);
  EXPECT_NE(pdf.find("/DisplayDocTitle true\r\n/HideToolbar true\r\n>>"), std::string::npos);
  // The entry is written only to turn scaling off, so with scaling allowed it is missing
  // altogether.
  EXPECT_EQ(pdf.find("/PrintScaling"), std::string::npos);
  EXPECT_NE(pdf.find("/PageMode /UseNone\r\n"), std::string::npos);
}

// The dates are the clock's local time turned into UTC with the zone's offset of that day, and
// carry the offset: the information dictionary and the XMP metadata state the same moment.
TEST(PdfWriter, DatesAreUtcWithTheirOffset) {
  struct Case {
    const char* Zone;
    double Local;
    const char* Info;
    const char* Xmp;
  };
  // POSIX zones count westward, so MSK-3 is three hours ahead of UTC and 21:30 becomes 18:30. The
  // second row crosses into the year before. In the third, July has daylight time, four hours
  // behind UTC, and 59.999 seconds round up to the next minute: 12:00:59.999 gives 16:01:00.
  const Case cases[] = {
      {"MSK-3", EncodeDateTime(2026, 12, 17, 21, 30, 0, 0), "D:20261217183000+00'00'", "2026-12-17T18:30:00+00:00"},
      {"MSK-3", EncodeDateTime(2026, 1, 1, 1, 0, 0, 0), "D:20251231220000+00'00'", "2025-12-31T22:00:00+00:00"},
      {"EST5EDT,M3.2.0,M11.1.0", EncodeDateTime(2026, 7, 1, 12, 0, 59, 999), "D:20260701160100+00'00'",
       "2026-07-01T16:01:00+00:00"},
      {"UTC0", EncodeDateTime(2026, 3, 4, 5, 6, 7, 0), "D:20260304050607+00'00'", "2026-03-04T05:06:07+00:00"},
  };
  for (const Case& c : cases) {
    ScopedTimeZone zone(c.Zone);
    TScopedClock clock(c.Local);
    auto f = NewFilter();
    // PDF/A output carries the XMP metadata, which the last two checks search.
    f->SetPdfA(true);
    const std::string pdf = ExportPages(*f, {});
    EXPECT_NE(pdf.find(std::string("/CreationDate (") + c.Info + ")\r\n/ModDate (" + c.Info + ")\r\n"),
              std::string::npos)
        << c.Zone;
    EXPECT_NE(pdf.find(std::string("<xmp:CreateDate>") + c.Xmp + "</xmp:CreateDate>"), std::string::npos) << c.Zone;
    EXPECT_NE(pdf.find(std::string("<xmp:ModifyDate>") + c.Xmp + "</xmp:ModifyDate>"), std::string::npos) << c.Zone;
  }
}

TEST(PdfWriter, FileIdentifierIsNewForEveryExport) {
  auto f = NewFilter();
  ExportPages(*f, {});
  // Copied between the exports, because the second one replaces the filter's identifier.
  const std::string first = f->FileID();
  ExportPages(*f, {});
  EXPECT_EQ(first.size(), 32u);
  EXPECT_EQ(first.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_NE(first, f->FileID());
}

TEST(PdfWriter, PictureRegistryIsPerPage) {
  auto f = NewFilter();
  std::array<uint8_t, 16> a{}, b{};
  a[0] = 1;
  b[0] = 2;
  EXPECT_EQ(f->FindXObject(a), -1);
  EXPECT_EQ(f->AddXObject(7, a), 0);
  EXPECT_EQ(f->AddXObject(8, b), 1);
  EXPECT_EQ(f->FindXObject(b), 1);
  // Forgets the pictures but not the count: the next one added gets index 2, not 0, even though
  // its digest was known before.
  f->ResetXObjects();
  EXPECT_EQ(f->FindXObject(a), -1);
  EXPECT_EQ(f->AddXObject(9, a), 2);
}

TEST(PdfWriter, NoOutputMeansNoStart) {
  auto f = NewFilter();
  // With neither a file name nor a stream set, Start reports false and raises nothing.
  EXPECT_FALSE(f->Start());
}

TEST(PdfWriter, UnwritableFileNamesPathAndReason) {
  auto f = NewFilter();
  f->SetFileName(u"/nonexistent-folder/out.pdf");
  try {
    f->Start();
    // FAIL returns from the test and does not throw, so the handler below sees only the export's
    // own error.
    FAIL() << "no error";
  } catch (const Exception& E) {
    const std::string m = UnicodeToUtf8(E.Message());
    EXPECT_NE(m.find("/nonexistent-folder/out.pdf"), std::string::npos) << m;
    EXPECT_NE(m.find("No such file or directory"), std::string::npos) << m;
  }
}

TEST(PdfWriter, FailedWriteNamesPathAndReason) {
  // This device can be opened, but writes to it fail as on a full disk.
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  TfrxPDFOutput out(u"/dev/full");
  const std::string big(300 * 1024, 'x');
  try {
    // With buffering the error may come from Write or only from the flush in Close, so both calls
    // stand inside the try block.
    out.Write(big.data(), static_cast<int64_t>(big.size()));
    out.Close();
    FAIL() << "no error";
  } catch (const Exception& E) {
    const std::string m = UnicodeToUtf8(E.Message());
    EXPECT_NE(m.find("\"/dev/full\""), std::string::npos) << m;
    EXPECT_NE(m.find("No space left on device"), std::string::npos) << m;
  }
  // The failed state outlives the exception.
  EXPECT_TRUE(out.Failed());
}

TEST(PdfWriter, FileOutputIsComplete) {
  TempFile file(".pdf");
  auto f = NewFilter(true);
  f->SetFileName(Utf8ToUnicode(file.Path()));
  auto page = A4Page(10);
  // Drives the phases by hand in the order the filter needs: Start, each page started and
  // finished, then Finish, after which the file has its table and trailer.
  ASSERT_TRUE(f->Start());
  f->StartPage(page.get(), 0);
  f->FinishPage(page.get(), 0);
  f->Finish();
  const std::string bytes = ReadFileBytes(Utf8ToUnicode(file.Path()));
  EXPECT_EQ(bytes.substr(bytes.size() - 7), "%%EOF\r\n");
  if (!HaveTool("qpdf")) GTEST_SKIP() << "qpdf not installed";
  int rc = -1;
  const std::string out = QpdfCheck(bytes, &rc);
  EXPECT_EQ(rc, 0) << out;
}

}  // namespace
}  // namespace vemora
