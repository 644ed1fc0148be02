/*
 * Builds compound files through TCbffDocument and checks the raw bytes it writes. Content goes
 * into directory entries under Root, either as held bytes, as flushed property sets or through a
 * writer callback, and Flush turns the whole document into one file. Small helpers then read
 * header fields, FAT entries and directory entries straight from that file at fixed offsets, so
 * most tests share no parsing code with the writer. One test has python's olefile read the files
 * instead, and the last compares callback content with held content. Entry indexes follow the
 * order in which streams were added, with the root at 0.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "ExternalTools.h"
#include "export/xls/CompoundFile.h"
#include "platform/crypto/CryptoHash.h"
#include "export/xls/PropertySets.h"

using namespace vemora;
using namespace vemora::testing_tools;

namespace {

// The uint8_t casts matter: where char is signed, a byte such as 0xFE would be sign-extended and
// set all the high bits of the result.
uint16_t U16(const std::string& b, size_t at) { return uint16_t(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8); }
uint32_t U32(const std::string& b, size_t at) { return uint32_t(U16(b, at)) | uint32_t(U16(b, at + 2)) << 16; }
// Signed, so the special sector numbers read as -1 (unused), -2 (end of chain) and -3 (FAT
// sector).
int32_t I32(const std::string& b, size_t at) { return static_cast<int32_t>(U32(b, at)); }

const UnicodeString kSummary = u"\x05SummaryInformation";
// Split in two because D is a hex digit: in one literal, \x05D would be read as the single
// character 0x5D. The S in the name above ends the escape by itself.
const UnicodeString kDocSummary = u"\x05" u"DocumentSummaryInformation";

std::string Pattern(size_t n, unsigned seed) {
  std::string s(n, '\0');
  uint32_t x = seed;
  for (char& c : s) {
    // Wraps modulo 2^32, so a seed gives the same bytes on each run. The output is taken from bits
    // 16 to 23 because the low bits of such a generator repeat after a short period.
    x = x * 1103515245u + 12345u;
    c = char(x >> 16);
  }
  return s;
}

void Put(TCbffDir* dir, const std::string& bytes) { dir->Stream.WriteString(bytes); }

std::string Flush(TCbffDocument& doc) {
  TMemoryStream out;
  doc.Flush(out);
  return out.DataString();
}

// The sector that a sector number names (the header is not a sector).
size_t SectorAt(int32_t sector) { return 512 + size_t(sector) * 512; }

// A FAT entry, read through the header's DIFAT slots (enough for the files of these tests).
int32_t FatEntry(const std::string& file, int32_t sector) {
  // A FAT sector holds 128 four-byte entries. Sector 130 is looked up through slot 1, at offset 80
  // of the header, as entry 2 of that FAT sector.
  const int32_t fatSector = I32(file, 76 + 4 * (sector / 128));
  return I32(file, SectorAt(fatSector) + 4 * (sector % 128));
}

std::string Entry(const std::string& file, int index) {
  const int32_t dirSector = I32(file, 48);
  // Four entries fit in a sector. The directory chain is not followed, so an index above 3 is
  // right only while the directory sectors lie next to each other in the file.
  return file.substr(SectorAt(dirSector) + size_t(index) * 128, 128);
}

UnicodeString EntryName(const std::string& entry) {
  UnicodeString name;
  // The length at offset 64 is in bytes and includes the terminating null. "Root Entry" has 22, so
  // i runs from 0 to 18 and the null is left out; a length of 0 gives an empty name.
  for (size_t i = 0; i + 2 < U16(entry, 64) + 0u; i += 2) name += char16_t(U16(entry, i));
  return name;
}

// The summary sets the workbook export writes, with title, author and company.
void AddProperties(TCbffDocument& doc) {
  TOlepsStream summary;
  TOlepsPropSet* s = summary.Add(FMTID_SummaryInformation);
  s->AddAnsi(2, "Cable trays");
  s->AddAnsi(3, "");
  s->AddAnsi(4, "Vemora user");
  s->AddAnsi(8, "Vemora user");
  s->AddAnsi(18, "Vemora");
  s->AddTime(12, 133500000000000000ull);
  s->AddTime(13, 133500000000000000ull);
  const uint32_t access = 0;
  s->Add(19, VT_I4)->WriteBuffer(&access, 4);
  TOlepsStream docSummary;
  TOlepsPropSet* d = docSummary.Add(FMTID_DocSummaryInformation);
  d->AddAnsi(2, "Catalogue");
  d->AddAnsi(15, "Torvel");
  d->AddAnsi(14, "");
  // Added before the document summary, which fixes the two sets at entries 2 and 3 when Workbook
  // comes first.
  TCbffDir* si = doc.Root->Add(kSummary);
  summary.Flush(si->Stream);
  TCbffDir* dsi = doc.Root->Add(kDocSummary);
  docSummary.Flush(dsi->Stream);
}

}  // namespace

TEST(CompoundFile, SmallWorkbookLivesInTheMiniStream) {
  TCbffDocument doc;
  Put(doc.Root->Add(u"Workbook"), Pattern(3000, 1));
  AddProperties(doc);
  const std::string file = Flush(doc);

  EXPECT_EQ(file.substr(0, 8), std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8));
  EXPECT_EQ(U16(file, 24), 0x3E);
  EXPECT_EQ(U16(file, 26), 3);
  EXPECT_EQ(U16(file, 28), 0xFFFE);
  // Sizes are stored as powers of two: 2^9 = 512 for sectors and 2^6 = 64 for mini sectors.
  EXPECT_EQ(U16(file, 30), 9);
  EXPECT_EQ(U16(file, 32), 6);
  EXPECT_EQ(U32(file, 56), 4096u);
  EXPECT_EQ(U32(file, 40), 0u);
  // Mini stream (3000 + two property sets, in 64-byte sectors: 7 sectors), one directory
  // sector, one mini FAT sector, one FAT sector.
  const uint32_t miniBytes = I32(Entry(file, 0), 120);
  EXPECT_EQ(miniBytes % 64, 0u);
  // Rounds up to whole sectors: 3520 bytes give 4031 / 512 = 7.
  const int32_t miniSectors = int32_t((miniBytes + 511) / 512);
  EXPECT_EQ(I32(Entry(file, 0), 116), 0);
  // With 7 mini stream sectors, numbered 0 to 6, the directory is sector 7, the mini FAT 8 and the
  // FAT 9, so the file has 512 + 512 * 10 = 5632 bytes.
  EXPECT_EQ(I32(file, 48), miniSectors);
  EXPECT_EQ(I32(file, 60), miniSectors + 1);
  EXPECT_EQ(I32(file, 64), 1);
  EXPECT_EQ(I32(file, 44), 1);
  EXPECT_EQ(I32(file, 76), miniSectors + 2);
  EXPECT_EQ(I32(file, 80), -1);
  EXPECT_EQ(I32(file, 68), -2);
  EXPECT_EQ(I32(file, 72), 0);
  EXPECT_EQ(file.size(), 512u + 512u * size_t(miniSectors + 3));
  EXPECT_EQ(FatEntry(file, miniSectors + 2), -3);  // FATSECT

  // Four entries fill the directory sector: no stubs. Parent points at the last child, each
  // child's left link at the one before it.
  const int types[] = {5, 2, 2, 2};
  // From the root's child 3 the left links lead to 2, then 1, then -1, so each stream is reached
  // without a right link.
  const int32_t left[] = {-1, -1, 1, 2}, child[] = {3, -1, -1, -1};
  const UnicodeString names[] = {u"Root Entry", u"Workbook", kSummary, kDocSummary};
  for (int i = 0; i < 4; ++i) {
    const std::string e = Entry(file, i);
    EXPECT_EQ(EntryName(e), names[i]);
    EXPECT_EQ(uint8_t(e[66]), types[i]);
    EXPECT_EQ(uint8_t(e[67]), 1);
    EXPECT_EQ(I32(e, 68), left[i]);
    EXPECT_EQ(I32(e, 72), -1);
    EXPECT_EQ(I32(e, 76), child[i]);
  }
  EXPECT_EQ(I32(Entry(file, 1), 116), 0);  // first mini sector
  // The size field keeps the true length, not the 47 * 64 = 3008 bytes occupied.
  EXPECT_EQ(I32(Entry(file, 1), 120), 3000);
  EXPECT_EQ(I32(Entry(file, 2), 116), 47);  // 3000 bytes take 47 mini sectors
}

TEST(CompoundFile, TenThousandBytesTakeTwentyChainedSectors) {
  TCbffDocument doc;
  const std::string workbook = Pattern(10000, 2);
  Put(doc.Root->Add(u"Workbook"), workbook);
  AddProperties(doc);
  const std::string file = Flush(doc);
  const std::string wb = Entry(file, 1);
  // 10000 bytes exceed the 4096 cutoff, so this start is an ordinary sector number; for a small
  // stream the same field counts mini sectors.
  EXPECT_EQ(I32(wb, 116), 0);
  EXPECT_EQ(U32(wb, 120), 10000u);
  for (int s = 0; s < 19; ++s) EXPECT_EQ(FatEntry(file, s), s + 1);
  EXPECT_EQ(FatEntry(file, 19), -2);
  EXPECT_EQ(file.substr(512, 10000), workbook);
  // 20 sectors hold 10240 bytes, and the 240 left over are filled with 0xFF.
  EXPECT_EQ(file.substr(512 + 10000, 240), std::string(240, '\xFF'));
  // The property sets are in the mini stream, which follows the workbook.
  EXPECT_EQ(I32(Entry(file, 0), 116), 20);
}

TEST(CompoundFile, DirectorySectorIsFilledWithStubs) {
  TCbffDocument doc;
  for (const char16_t* name : {u"A", u"B", u"CC", u"DDD"}) Put(doc.Root->Add(name), "x");
  const std::string file = Flush(doc);
  const UnicodeString stubs[] = {u"Stub2", u"Stub1", u"Stub0"};
  // The root and four streams take entries 0 to 4, so three stubs complete the second directory
  // sector at 5 to 7. Their names count down.
  for (int i = 0; i < 3; ++i) {
    const std::string e = Entry(file, 5 + i);
    EXPECT_EQ(EntryName(e), stubs[i]);
    EXPECT_EQ(uint8_t(e[66]), 5);
    EXPECT_EQ(I32(e, 68), -1);
    EXPECT_EQ(I32(e, 76), -1);
    EXPECT_EQ(I32(e, 116), -2);
    EXPECT_EQ(U32(e, 120), 0u);
  }
  // The last real stream is the root's child, so the stubs stay outside the tree.
  EXPECT_EQ(I32(Entry(file, 0), 76), 4);
}

TEST(CompoundFile, LongNamesAreCutTo31Characters) {
  TCbffDocument doc;
  const UnicodeString name(40, u'N');
  Put(doc.Root->Add(name), "x");
  const std::string e = Entry(Flush(doc), 1);
  // The name field has 64 bytes: 31 characters and the null, which the length counts too.
  EXPECT_EQ(U16(e, 64), 64);
  EXPECT_EQ(EntryName(e), UnicodeString(31, u'N'));
  EXPECT_EQ(U16(e, 62), 0);
}

TEST(CompoundFile, EmptyStreamHasNoSectors) {
  TCbffDocument doc;
  doc.Root->Add(u"Empty");
  const std::string file = Flush(doc);
  const std::string e = Entry(file, 1);
  EXPECT_EQ(uint8_t(e[66]), 2);
  EXPECT_EQ(I32(e, 116), -2);
  EXPECT_EQ(U32(e, 120), 0u);
  EXPECT_EQ(I32(Entry(file, 0), 116), -2);  // no mini stream
  EXPECT_EQ(I32(file, 60), -2);
  EXPECT_EQ(I32(file, 64), 0);
}

TEST(CompoundFile, MoreThan109FatSectorsNeedDifatSectors) {
  TCbffDocument doc;
  // The 109 header slots cover 109 * 128 = 13952 sectors; this stream alone needs more.
  const size_t big = 8 * 1024 * 1024;  // 16,384 sectors: 129 FAT sectors
  Put(doc.Root->Add(u"Workbook"), Pattern(big, 3));
  const std::string file = Flush(doc);
  const int32_t fat = I32(file, 44), difat = I32(file, 72);
  const int64_t sectors = int64_t(file.size() - 512) / 512;
  EXPECT_GT(fat, 109);
  // A DIFAT sector lists 127 FAT sectors and uses its last slot as the link to the next one.
  // Rounding up, 110 to 236 FAT sectors need one DIFAT sector and 237 need two.
  EXPECT_EQ(difat, (fat - 109 + 126) / 127);
  // Counted over the whole file, since the FAT also has entries for its own sectors and the
  // DIFAT's.
  EXPECT_EQ(fat, (sectors * 4 + 511) / 512);
  const int32_t firstFat = I32(file, 76);
  EXPECT_EQ(I32(file, 68), firstFat + fat);
  EXPECT_EQ(sectors, firstFat + fat + difat);
  // The DIFAT sector lists the FAT sectors after the first 109, then ends the chain.
  const size_t difatAt = SectorAt(firstFat + fat);
  for (int i = 0; i < fat - 109; ++i) EXPECT_EQ(I32(file, difatAt + 4 * i), firstFat + 109 + i);
  EXPECT_EQ(I32(file, difatAt + 4 * (fat - 109)), -1);
  EXPECT_EQ(I32(file, difatAt + 508), -2);
}

TEST(CompoundFile, OlefileReadsStreamsAndProperties) {
  const std::string python = FindPython("olefile");
  if (python.empty()) GTEST_SKIP() << "python3 olefile is not available";
  TempDir dir;
  struct Doc {
    std::string name;
    size_t workbook;
  } docs[] = {{"ten.xls", 10000}, {"small.xls", 2000}, {"big.xls", 8 * 1024 * 1024}};
  for (const Doc& d : docs) {
    TCbffDocument doc;
    const std::string workbook = Pattern(d.workbook, unsigned(d.workbook));
    Put(doc.Root->Add(u"Workbook"), workbook);
    AddProperties(doc);
    {
      // The enclosing block destroys the stream before python opens the file.
      TFileStream out(Utf8ToUnicode(dir.File(d.name)), fmCreate);
      doc.Flush(out);
    }

    std::ofstream(dir.File("read.py"))
        << "import olefile, sys, hashlib\n"
        << "ole = olefile.OleFileIO(sys.argv[1])\n"
        << "for path in sorted(ole.listdir()):\n"
        << "    data = ole.openstream(path).read()\n"
        << "    print('stream', repr('/'.join(path)), len(data), hashlib.md5(data).hexdigest())\n"
        << "m = ole.get_metadata()\n"
        << "print('title', m.title.decode('latin-1'))\n"
        << "print('author', m.author.decode('latin-1'))\n"
        << "print('company', m.company.decode('latin-1'))\n"
        << "print('category', m.category.decode('latin-1'))\n";
    int rc = -1;
    // Joining stderr to the output puts a python traceback into the assertion message.
    const std::string out2 = RunCommand(python + " " + dir.File("read.py") + " " + dir.File(d.name) + " 2>&1", &rc);
    ASSERT_EQ(rc, 0) << out2;
    uint8_t md5[16];
    TCryptoHash::Hash("MD5", md5, 16, workbook);
    EXPECT_NE(out2.find("stream 'Workbook' " + std::to_string(d.workbook) + " " + Hex(md5, 16)), std::string::npos)
        << out2;
    // The backslash is doubled because repr prints the control character as the four characters
    // \x05.
    EXPECT_NE(out2.find("stream '\\x05SummaryInformation'"), std::string::npos) << out2;
    EXPECT_NE(out2.find("stream '\\x05DocumentSummaryInformation'"), std::string::npos) << out2;
    EXPECT_NE(out2.find("title Cable trays\n"), std::string::npos) << out2;
    EXPECT_NE(out2.find("author Vemora user\n"), std::string::npos) << out2;
    EXPECT_NE(out2.find("company Torvel\n"), std::string::npos) << out2;
    EXPECT_NE(out2.find("category Catalogue\n"), std::string::npos) << out2;
  }
}

// A stream given by a writer lands in the file exactly as the same bytes held in memory; a small
// one goes to the mini stream all the same.
TEST(CompoundFile, ContentWriterGivesTheSameFile) {
  // One size below the 4096 cutoff, one exactly on it, and one of 137 sectors, more than a single
  // FAT sector can map.
  for (size_t size : {size_t(100), size_t(4096), size_t(70000)}) {
    SCOPED_TRACE(size);
    const std::string big = Pattern(size, 7), small = Pattern(300, 9);
    TCbffDocument held, written;
    Put(held.Root->Add(u"Other"), small);
    Put(held.Root->Add(u"Workbook"), big);
    Put(written.Root->Add(u"Other"), small);
    // The writer holds big by reference, so big must outlive the Flush below.
    written.Root->Add(u"Workbook")->SetContent(int64_t(big.size()), [&big](TStream& out) { out.WriteString(big); });
    EXPECT_EQ(Flush(written), Flush(held));
  }
  TCbffDocument wrong;
  // Announces 5000 bytes but writes 10; the mismatch has to surface as an exception from Flush.
  wrong.Root->Add(u"Workbook")->SetContent(5000, [](TStream& out) { out.WriteString(std::string(10, 'x')); });
  TMemoryStream out;
  EXPECT_THROW(wrong.Flush(out), EWriteError);
}
