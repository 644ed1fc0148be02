/*
 * Packs archives and takes them apart again by byte offsets, with zlib, and with unzip or Python
 * where they are installed. Files reach an archive in two ways: queued and packed on saving, or
 * written straight into the output between BeginEntry and EndEntry. A part can also be deflated
 * beforehand and handed over with its CRC and size. The fixture sets one fixed file time, held in
 * static state of the archive class, so archives of equal content can be compared as whole
 * strings.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "export/common/ZipArchive.h"

using namespace vemora;

namespace {

// Returns what the command prints and puts its exit code in rc, or -1 when it could not start or
// was ended by a signal. Error output is not captured unless the command redirects it.
std::string RunCommand(const std::string& command, int* rc) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) {
    *rc = -1;
    return out;
  }
  std::array<char, 4096> buf;
  size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
  const int status = pclose(p);
  *rc = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return out;
}

// Gives the first interpreter that has the zipfile module, or an empty string.
std::string FindPython() {
  for (const char* candidate : {"/usr/bin/python3", "python3"}) {
    int rc = -1;
    RunCommand(std::string(candidate) + " -c 'import zipfile' >/dev/null 2>&1", &rc);
    if (rc == 0) return candidate;
  }
  return {};
}

// A temporary folder with files written into it; removed with everything below it.
class Folder {
 public:
  Folder() {
    std::string templ = "/tmp/vemora-zip-XXXXXX";
    // mkdtemp writes the final name into the string. The path stays empty when that fails, and
    // otherwise ends in a slash so that names can be appended to it directly.
    if (mkdtemp(templ.data())) FPath = templ + "/";
  }
  ~Folder() {
    int rc;
    // An empty path means that no folder was made, so the removal is left out.
    if (!FPath.empty()) RunCommand("rm -rf '" + FPath + "'", &rc);
  }
  const std::string& Path() const { return FPath; }
  // Writes a file under a name relative to the folder, replacing one of that name, and returns its
  // full path.
  std::string Put(const std::string& name, const std::string& content) const {
    const std::string path = FPath + name;
    // Creates the parents from the outside in: for "root/sub/a.xml" first root, then root/sub. A
    // parent that already exists makes mkdir fail, which is ignored here.
    for (size_t slash = name.find('/'); slash != std::string::npos; slash = name.find('/', slash + 1))
      ::mkdir((FPath + name.substr(0, slash)).c_str(), 0700);
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }

 private:
  std::string FPath;
};

// Reads the low byte first. The access is not checked, so the caller must keep the offset inside
// the string.
uint16_t U16(const std::string& b, size_t at) { return uint16_t(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8); }
uint32_t U32(const std::string& b, size_t at) { return uint32_t(U16(b, at)) | uint32_t(U16(b, at + 2)) << 16; }

// The counterpart of U16, for building expected headers: 20 becomes the bytes 14 00.
std::string Le16(uint16_t v) { return {char(v & 0xFF), char(v >> 8)}; }
std::string Le32(uint32_t v) { return Le16(uint16_t(v)) + Le16(uint16_t(v >> 16)); }

// 15 March 2024, 13:45:31. The seconds are odd on purpose for the checks: the DOS format counts in
// steps of two, so 31 is stored as 15 and reads back as 30.
std::tm FixedTime() {
  std::tm t{};
  t.tm_year = 2024 - 1900;
  t.tm_mon = 2;
  t.tm_mday = 15;
  t.tm_hour = 13;
  t.tm_min = 45;
  t.tm_sec = 31;
  return t;
}

// Every test gets the same entry time; the default source is restored afterwards.
class ZipArchiveTest : public ::testing::Test {
 protected:
  // The source is static and so holds for every archive in the process; that is why TearDown has
  // to take it away again.
  void SetUp() override {
    TfrxZipArchive::SetFileTimeSource([](const AnsiString&) { return FixedTime(); });
  }
  void TearDown() override { TfrxZipArchive::SetFileTimeSource(nullptr); }

  // The stream starts empty, so offsets stored in the archive are also indexes into the returned
  // string.
  std::string Pack(TfrxZipArchive& zip) {
    TMemoryStream out;
    zip.SaveToStream(out);
    return out.DataString();
  }

  Folder folder;
};

// Bytes that hardly compress, and the same ones for the same seed.
std::string RandomBytes(size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::string s(n, '\0');
  for (char& c : s) c = char(rng());
  return s;
}

// Repetitive rows that compress well, cut to exactly n bytes even inside a tag. A length of 0
// gives an empty text.
std::string XmlText(size_t n) {
  std::string s;
  for (int row = 0; s.size() < n; ++row)
    s += "<row r=\"" + std::to_string(row) + "\"><c t=\"s\"><v>" + std::to_string(row * 7 % 1000) + "</v></c></row>\n";
  s.resize(n);
  return s;
}

}  // namespace

TEST_F(ZipArchiveTest, OneSmallEntryHasExactHeaderBytes) {
  folder.Put("a.txt", "hello");
  TfrxZipArchive zip;
  zip.SetRootFolder(folder.Path());
  zip.AddFile(folder.Path() + "a.txt");
  const std::string bytes = Pack(zip);

  const uint16_t time = (13 << 11) | (45 << 5) | 15;  // 13:45:30, seconds halved
  const uint16_t date = (44 << 9) | (3 << 5) | 15;    // 2024-03-15
  const uint32_t crc = 0x3610A686;                    // CRC-32 of "hello"
  // Local header: version 20, no flags, method 0 for stored, time, date, CRC, packed and unpacked
  // size, length of the name, no extra field. With name and data that is 30 + 5 + 5 = 40 bytes.
  const std::string local = Le32(0x04034B50) + Le16(20) + Le16(0) + Le16(0) + Le16(time) + Le16(date) +
                            Le32(crc) + Le32(5) + Le32(5) + Le16(5) + Le16(0) + "a.txt" + "hello";
  // The central record repeats these fields after a second version number and ends with the offset
  // of the local header, here 0.
  const std::string central = Le32(0x02014B50) + Le16(20) + Le16(20) + Le16(0) + Le16(0) + Le16(time) +
                              Le16(date) + Le32(crc) + Le32(5) + Le32(5) + Le16(5) + Le16(0) + Le16(0) +
                              Le16(0) + Le16(0) + Le32(0) + Le32(0) + "a.txt";
  // The end record counts the entries twice, for this disk and in total, then gives the central
  // directory's size, 51, and its offset, 40.
  const std::string end = Le32(0x06054B50) + Le16(0) + Le16(0) + Le16(1) + Le16(1) +
                          Le32(uint32_t(central.size())) + Le32(uint32_t(local.size())) + Le16(0);
  EXPECT_EQ(bytes, local + central + end);
}

TEST_F(ZipArchiveTest, EntriesUpTo128BytesAreStoredLargerOnesDeflated) {
  struct Case {
    size_t size;
    uint16_t method;
  } cases[] = {{0, 0}, {1, 0}, {128, 0}, {129, 8}, {5000, 8}, {65536, 8}, {300001, 8}};
  // The sizes sit on both sides of the limit: 128 bytes are still stored with method 0, 129 are
  // deflated with method 8.
  for (const Case& c : cases) {
    const std::string content = XmlText(c.size);
    const std::string path = folder.Put("f" + std::to_string(c.size) + ".xml", content);
    TfrxZipArchive zip;
    zip.AddFile(path);
    const std::string bytes = Pack(zip);
    ASSERT_EQ(U32(bytes, 0), 0x04034B50u);
    EXPECT_EQ(U16(bytes, 8), c.method) << c.size << " bytes";
    EXPECT_EQ(U32(bytes, 14), uint32_t(crc32(0, reinterpret_cast<const Bytef*>(content.data()), uInt(content.size()))));
    EXPECT_EQ(U32(bytes, 22), c.size);
    const uint32_t packed = U32(bytes, 18);
    // The data follows the 30 header bytes and the name. The extra field is empty, so its length
    // is not added.
    const std::string data = bytes.substr(30 + U16(bytes, 26), packed);
    if (c.method == 0) {
      EXPECT_EQ(packed, c.size);
      EXPECT_EQ(data, content);
    } else {
      // Raw deflate: the zlib stream of the same level without its header and Adler-32.
      uLongf zsize = compressBound(uLong(content.size()));
      std::string zlibStream(zsize, '\0');
      ASSERT_EQ(compress2(reinterpret_cast<Bytef*>(zlibStream.data()), &zsize,
                          reinterpret_cast<const Bytef*>(content.data()), uLong(content.size()), Z_DEFAULT_COMPRESSION),
                Z_OK);
      // compress2 takes the available room in zsize and puts the real length there.
      zlibStream.resize(zsize);
      // Two header bytes in front and four checksum bytes behind are left out, six in all.
      EXPECT_EQ(data, zlibStream.substr(2, zlibStream.size() - 6));
    }
  }
  // The empty file: CRC 0 and both sizes 0.
  TfrxZipArchive zip;
  // The file was written by the first case of the loop above.
  zip.AddFile(folder.Path() + "f0.xml");
  const std::string bytes = Pack(zip);
  EXPECT_EQ(U32(bytes, 14), 0u);
  EXPECT_EQ(U32(bytes, 18), 0u);
  EXPECT_EQ(U32(bytes, 22), 0u);
}

TEST_F(ZipArchiveTest, NamesComeFromTheRootFolder) {
  folder.Put("root/sub/a.xml", "a");
  folder.Put("root/b.xml", "b");
  folder.Put("outside.xml", "o");
  {
    TfrxZipArchive zip;
    zip.SetRootFolder(folder.Path() + "root/");
    zip.AddDir(folder.Path() + "root");
    ASSERT_EQ(zip.FileCount(), 2);
    // The file directly in the folder comes before the one in the subfolder, though it was written
    // second.
    EXPECT_EQ(zip.EntryName(zip.FileList()[0]), "b.xml");
    EXPECT_EQ(zip.EntryName(zip.FileList()[1]), "sub/a.xml");
  }
  {
    // Without a preset root the first file fixes it; a later file from outside keeps its path.
    TfrxZipArchive zip;
    zip.AddFile(folder.Path() + "root/b.xml");
    zip.AddFile(folder.Path() + "outside.xml");
    EXPECT_EQ(zip.RootFolder(), folder.Path() + "root/");
    EXPECT_EQ(zip.EntryName(zip.FileList()[0]), "b.xml");
    // A file outside the root has no relative name, so its full path is used.
    EXPECT_EQ(zip.EntryName(zip.FileList()[1]), folder.Path() + "outside.xml");
  }
  // Backslashes become slashes in names.
  TfrxZipLocalFileHeader header;
  header.SetFileName("xl\\worksheets\\sheet1.xml");
  EXPECT_EQ(header.FileName(), "xl/worksheets/sheet1.xml");
  // The length is that of the stored name: 3 + 11 + 10 characters.
  EXPECT_EQ(header.FileNameLength(), 24);
}

TEST_F(ZipArchiveTest, LinkedFoldersAreNotFollowed) {
  folder.Put("loop/a.xml", "a");
  // The link leads back to the folder above, which contains it; following it would go round in a
  // circle.
  ASSERT_EQ(::symlink(folder.Path().c_str(), (folder.Path() + "loop/back").c_str()), 0);
  TfrxZipArchive zip;
  zip.AddDir(folder.Path() + "loop");
  ASSERT_EQ(zip.FileCount(), 1);
  // No root was set, so names count from the folder that was added.
  EXPECT_EQ(zip.EntryName(zip.FileList()[0]), "a.xml");
}

TEST_F(ZipArchiveTest, MissingFilesAreReportedAndMissingFoldersIgnored) {
  TfrxZipArchive zip;
  // Adding a missing file does not throw; it leaves a message in Errors and the queue stays as it
  // was. A missing folder leaves no message either.
  zip.AddFile("/nonexistent/x.xml");
  zip.AddDir("/nonexistent/dir");
  EXPECT_EQ(zip.FileCount(), 0);
  ASSERT_EQ(zip.Errors().size(), 1u);
  EXPECT_EQ(zip.Errors()[0], "File /nonexistent/x.xml not found!");
  // An archive without entries is the end record alone.
  const std::string bytes = Pack(zip);
  // A signature and 18 zero bytes: no entries, no directory and no comment.
  EXPECT_EQ(bytes, Le32(0x06054B50) + std::string(18, '\0'));
  zip.Clear();
  EXPECT_TRUE(zip.Errors().empty());
}

TEST_F(ZipArchiveTest, OffsetsCountFromTheStartOfAStreamThatHoldsData) {
  folder.Put("p/one.xml", XmlText(1000));
  folder.Put("p/two.xml", "small");
  TfrxZipArchive zip;
  zip.SetRootFolder(folder.Path() + "p/");
  zip.AddDir(folder.Path() + "p/");
  int progress = 0;
  // Called once for each packed entry, with the archive itself as the sender.
  zip.SetOnProgress([&](TfrxZipArchive* sender) {
    EXPECT_EQ(sender, &zip);
    ++progress;
  });
  TMemoryStream out;
  out.WriteString("PREFIX");
  zip.SaveToStream(out);
  EXPECT_EQ(progress, 2);
  const std::string& bytes = out.DataString();
  // The end record is always 22 bytes long here because there is no archive comment.
  const size_t endAt = bytes.size() - 22;
  ASSERT_EQ(U32(bytes, endAt), 0x06054B50u);
  EXPECT_EQ(U16(bytes, endAt + 8), 2);
  EXPECT_EQ(U16(bytes, endAt + 10), 2);
  // The offset counts from the start of the stream, the six bytes of PREFIX included, so it can be
  // used as an index without any correction.
  size_t at = U32(bytes, endAt + 16);
  EXPECT_EQ(at + U32(bytes, endAt + 12), endAt);
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(U32(bytes, at), 0x02014B50u);
    const uint16_t n = U16(bytes, at + 28);
    const std::string name = bytes.substr(at + 46, n);
    const uint32_t local = U32(bytes, at + 42);
    ASSERT_EQ(U32(bytes, local), 0x04034B50u);
    EXPECT_EQ(bytes.substr(local + 30, U16(bytes, local + 26)), name);
    // The twelve bytes are CRC, packed and unpacked size. They start at 14 in the local header and
    // at 16 in the central record, which has one more version field before them.
    EXPECT_EQ(bytes.substr(local + 14, 12), bytes.substr(at + 16, 12)) << "CRC and sizes copied";
    // The records stand back to back: 46 fixed bytes and the name, with no extra field or comment.
    at += 46 + n;
  }
}

TEST_F(ZipArchiveTest, AFileOf4GBOrMoreIsRefusedRatherThanWrappedInTheSizeFields) {
  // Sparse: the size is what counts, and the file is refused before anything of it is read.
  for (const off_t size : {off_t(0xFFFFFFFFll), off_t(0x100000000ll)}) {
    const std::string path = folder.Put("big.xml", "");
    // Enlarges the empty file without writing data. The first size would still fit into 32 bits
    // but is the value that ZIP reserves as the mark for ZIP64; the second would wrap to 0.
    ASSERT_EQ(::truncate(path.c_str(), size), 0);
    TfrxZipArchive zip;
    zip.AddFile(path);
    try {
      // The refusal comes when packing, not when the file is added.
      Pack(zip);
      ADD_FAILURE() << "no error for " << size << " bytes";
    } catch (const Exception& e) {
      EXPECT_NE(std::string(e.what()).find("is too large for a ZIP archive"), std::string::npos) << e.what();
    }
  }
}

TEST_F(ZipArchiveTest, UnzipAndPythonReadEveryEntryBack) {
  const std::string python = FindPython();
  int rc = -1;
  RunCommand("unzip -v >/dev/null 2>&1", &rc);
  const bool haveUnzip = rc == 0;
  // One of the two readers is enough; the parts below run for whichever is there.
  if (python.empty() && !haveUnzip) GTEST_SKIP() << "neither unzip nor python3 zipfile is available";

  // The entries cover both sides of the 128-byte limit, an empty file, data that doesn't compress,
  // and names with brackets and a leading dot.
  std::map<std::string, std::string> files = {
      {"[Content_Types].xml", XmlText(700)},
      {"_rels/.rels", XmlText(300)},
      {"docProps/app.xml", XmlText(128)},
      {"docProps/core.xml", XmlText(129)},
      {"xl/worksheets/sheet1.xml", XmlText(300000)},
      {"xl/media/image1.bin", RandomBytes(70000, 5)},
      {"xl/empty.xml", ""},
  };
  for (const auto& [name, content] : files) folder.Put("pkg/" + name, content);
  TfrxZipArchive zip;
  zip.SetRootFolder(folder.Path() + "pkg/");
  zip.AddDir(folder.Path() + "pkg/");
  ASSERT_EQ(zip.FileCount(), int(files.size()));
  const std::string archive = folder.Path() + "out.zip";
  zip.SaveToFile(Utf8ToUnicode(archive));

  if (haveUnzip) {
    const std::string out = RunCommand("unzip -t '" + archive + "' 2>&1", &rc);
    EXPECT_EQ(rc, 0) << out;
    EXPECT_NE(out.find("No errors detected"), std::string::npos) << out;
  }
  if (!python.empty()) {
    std::ostringstream script;
    // The script stores each entry under a flat name, with ! in place of the slash, so it needs no
    // subfolders. It then prints the header fields on one line.
    script << "import zipfile, sys\n"
           << "z = zipfile.ZipFile(sys.argv[1])\n"
           << "for i in z.infolist():\n"
           << "    d = z.read(i.filename)\n"
           << "    open(sys.argv[2] + i.filename.replace('/', '!'), 'wb').write(d)\n"
           << "    print(i.filename, i.compress_type, i.create_version, i.extract_version, i.flag_bits,"
           << " i.date_time[0], len(d))\n";
    std::ofstream(folder.Path() + "read.py") << script.str();
    ::mkdir((folder.Path() + "back").c_str(), 0700);
    std::istringstream lines(RunCommand(python + " " + folder.Path() + "read.py " + archive + " " + folder.Path() + "back/", &rc));
    ASSERT_EQ(rc, 0);
    size_t count = 0;
    std::string name;
    int method, made, needed, flags, year;
    size_t size;
    // Fields are split at blanks, which works because no name holds one. Reading stops at the
    // first line that doesn't fit, and the count after the loop shows it.
    while (lines >> name >> method >> made >> needed >> flags >> year >> size) {
      ++count;
      ASSERT_TRUE(files.count(name)) << name;
      EXPECT_EQ(method, files[name].size() <= 128 ? 0 : 8) << name;
      // 20 stands for version 2.0 of the format.
      EXPECT_EQ(made, 20);
      EXPECT_EQ(needed, 20);
      EXPECT_EQ(flags, 0);
      EXPECT_EQ(year, 2024);
      std::string back;
      std::string mangled = name;
      std::replace(mangled.begin(), mangled.end(), '/', '!');
      std::ifstream in(folder.Path() + "back/" + mangled, std::ios::binary);
      back.assign(std::istreambuf_iterator<char>(in), {});
      EXPECT_EQ(back, files[name]) << name << " differs";
    }
    EXPECT_EQ(count, files.size());
  }
}

TEST(ZipDosTime, ConvertsLocalTimeAndClampsToTheDosRange) {
  std::tm t = FixedTime();
  EXPECT_EQ(TfrxZipArchive::DosDate(t), (44 << 9) | (3 << 5) | 15);
  EXPECT_EQ(TfrxZipArchive::DosTime(t), (13 << 11) | (45 << 5) | 15);
  // Not just the year is raised: the whole moment becomes the first one the format can hold, so
  // 13:45 turns into midnight.
  t.tm_year = 70;  // 1970 cannot be written: 1980-01-01 00:00:00
  EXPECT_EQ(TfrxZipArchive::DosDate(t), (0 << 9) | (1 << 5) | 1);
  EXPECT_EQ(TfrxZipArchive::DosTime(t), 0);
}

namespace {

// A part deflated while written, in pieces of any size, packs to the very bytes of the same
// file deflated by the archive itself.
TEST_F(ZipArchiveTest, APartDeflatedWhileWrittenPacksLikeTheArchivesOwnDeflating) {
  const std::string content = XmlText(300001) + "Ünïcödé";
  const std::string plainPath = folder.Put("plain/part.xml", content);
  const std::string packedPath = folder.Path() + "packed/part.xml";
  ::mkdir((folder.Path() + "packed").c_str(), 0700);
  {
    // The stream creates the file but not its folder, which is why that is made first.
    TfrxZipDeflateStream part(Utf8ToUnicode(packedPath));
    size_t at = 0;
    // The sizes range from one byte to 131072 and add up to 201085; the rest follows in one write.
    for (size_t piece : {size_t(1), size_t(7), size_t(70000), size_t(5), size_t(131072)}) {
      part.WriteBuffer(content.data() + at, static_cast<int64_t>(piece));
      at += piece;
    }
    part.WriteBuffer(content.data() + at, static_cast<int64_t>(content.size() - at));
    // The position counts bytes as written by the caller, not packed ones.
    EXPECT_EQ(part.Position(), static_cast<int64_t>(content.size()));
    part.Finish();
    EXPECT_EQ(part.Crc32(),
              uint32_t(crc32(0, reinterpret_cast<const Bytef*>(content.data()), uInt(content.size()))));
    EXPECT_EQ(part.UnpackedSize(), content.size());
    // Finish closes the deflate stream, and a later write is an error.
    EXPECT_THROW(part.WriteBuffer("x", 1), Exception);
    // The part is still alive here, so Finish alone must have brought the packed bytes into the
    // file that the archive now reads.
    TfrxZipArchive packed;
    packed.SetRootFolder(folder.Path() + "packed/");
    packed.AddFile(packedPath);
    // Raw deflate data holds neither CRC nor unpacked size, so the part's values are handed over,
    // under the path that was given to AddFile.
    packed.SetDeflated(packedPath, part.Crc32(), part.UnpackedSize());
    TfrxZipArchive plain;
    plain.SetRootFolder(folder.Path() + "plain/");
    plain.AddFile(plainPath);
    EXPECT_EQ(Pack(packed), Pack(plain));
  }
}

}  // namespace

// Entries written straight into the output come first and pack to the very bytes the archive
// makes of the same files, offsets counted from the stream's start; the queued files follow.
TEST_F(ZipArchiveTest, EntriesWrittenStraightIntoTheOutputPackLikeQueuedFiles) {
  const std::string first = XmlText(200003), second = XmlText(300), last = XmlText(5000);
  TfrxZipArchive plain;
  plain.SetRootFolder(folder.Path() + "plain/");
  plain.AddFile(folder.Put("plain/xl/first.xml", first));
  plain.AddFile(folder.Put("plain/second.xml", second));
  plain.AddFile(folder.Put("plain/last.xml", last));
  TMemoryStream expected;
  // Some bytes lead both streams, so an offset counted from the first entry instead of the
  // stream's start would show.
  expected.WriteBuffer("lead", 4);
  plain.SaveToStream(expected);

  TfrxZipArchive streamed;
  TMemoryStream out;
  out.WriteBuffer("lead", 4);
  // The archive owns the returned stream; it is meant for writing until EndEntry.
  TStream& entry = streamed.BeginEntry(out, "xl/first.xml");
  // One entry can be open at a time, and the archive can't be saved while it is. Both refusals
  // must leave the open entry usable, since the test goes on writing to it.
  EXPECT_THROW(streamed.BeginEntry(out, "other.xml"), Exception);
  EXPECT_THROW(streamed.SaveToStream(out), Exception);
  for (size_t at = 0; at < first.size(); at += 65537)
    entry.WriteBuffer(first.data() + at, static_cast<int64_t>(std::min<size_t>(65537, first.size() - at)));
  streamed.EndEntry();
  streamed.BeginEntry(out, "second.xml").WriteBuffer(second.data(), static_cast<int64_t>(second.size()));
  streamed.EndEntry();
  // The root matters for queued files alone; entries written directly carry the name they were
  // given.
  streamed.SetRootFolder(folder.Path() + "queued/");
  streamed.AddFile(folder.Put("queued/last.xml", last));
  streamed.SaveToStream(out);
  const std::string bytes = out.DataString();
  const std::string want = expected.DataString();
  EXPECT_EQ(bytes.size(), want.size());
  // Compared as a plain condition, so a mismatch does not print two binary archives.
  EXPECT_TRUE(bytes == want);
}

namespace {

// An output that refuses every write past its first Limit bytes.
class TShortStream : public TMemoryStream {
 public:
  explicit TShortStream(int64_t Limit) : FLimit(Limit) {}
  int64_t Write(const void* Buffer, int64_t Count) override {
    // The check comes before the write, so a write that would cross the limit is refused whole and
    // nothing of it is stored.
    if (Position() + Count > FLimit) throw Exception("The disk is full");
    return TMemoryStream::Write(Buffer, Count);
  }

 private:
  int64_t FLimit;
};

// What python3's zipfile prints of Expression, z being the archive of Bytes.
std::string ZipfileSays(const Folder& folder, const std::string& Bytes, const std::string& Expression) {
  std::ofstream(folder.Path() + "out.zip", std::ios::binary) << Bytes;
  int rc = -1;
  // The script stands in single quotes for the shell, so Expression must use double quotes for its
  // own strings.
  const std::string out = RunCommand(FindPython() + " -c 'import zipfile, sys; z = zipfile.ZipFile(sys.argv[1]); print(" +
                                         Expression + ")' " + folder.Path() + "out.zip",
                                     &rc);
  // A failure comes back as text, which makes the comparison fail with a reason in it.
  return rc == 0 ? out : "python3 failed: " + out;
}

}  // namespace

// A write that fails on the archive's thread is raised by the caller's next call into the
// archive, and by every one after it; nothing hangs and the archive still ends cleanly.
TEST_F(ZipArchiveTest, AFailedWriteOfAnEntryIsRaisedByTheNextCallsAndTheArchiveEndsCleanly) {
  const std::string content = RandomBytes(2 * 1000 * 1000, 7);
  // Ten bytes don't even hold the 30 bytes of a local header, so that case fails at once. With
  // 100000 the header and some data get out first; random content keeps the packed size well above
  // that limit.
  for (const int64_t limit : {int64_t(10), int64_t(100 * 1000)}) {
    SCOPED_TRACE(limit);
    TShortStream out(limit);
    auto zip = std::make_unique<TfrxZipArchive>();
    bool raised = false;
    // The block spans all calls because the write fails on another thread, and which call reports
    // it depends on the timing.
    try {
      TStream& entry = zip->BeginEntry(out, "xl/worksheets/sheet1.xml");
      for (size_t at = 0; at < content.size(); at += 50000) entry.WriteBuffer(content.data() + at, 50000);
      zip->EndEntry();
      zip->BeginEntry(out, "second.xml").WriteBuffer("<a/>", 4);
      zip->EndEntry();
      zip->SaveToStream(out);
    } catch (const Exception& e) {
      raised = true;
      EXPECT_EQ(e.Message(), u"The disk is full");
    }
    EXPECT_TRUE(raised);
    // The error is kept after it was raised once, so giving up the entry does not make the archive
    // usable again.
    EXPECT_THROW(zip->DropEntry(), Exception);
    EXPECT_THROW(zip->SaveToStream(out), Exception);
    // Destroys the archive while the error stands and while its output still exists; this must
    // return without hanging or throwing.
    zip.reset();
  }
}

// An entry given up half-way, after much of it went out, leaves no trace: the next entry takes
// its place and a zip reader finds only the entries kept.
TEST_F(ZipArchiveTest, AnEntryGivenUpAfterManyPiecesIsReplacedByTheNext) {
  const std::string dropped = XmlText(2000001), kept = XmlText(70000);
  TMemoryStream out;
  TfrxZipArchive zip;
  zip.BeginEntry(out, "first.xml").WriteBuffer(kept.data(), static_cast<int64_t>(kept.size()));
  zip.EndEntry();
  TStream& entry = zip.BeginEntry(out, "dropped.xml");
  entry.WriteBuffer(dropped.data(), static_cast<int64_t>(dropped.size()));
  // Takes the entry back, so the next one starts where it had started.
  zip.DropEntry();
  zip.BeginEntry(out, "second.xml").WriteBuffer(kept.data(), static_cast<int64_t>(kept.size()));
  zip.EndEntry();
  zip.SaveToStream(out);
  // The dropped entry may have made the stream longer than the finished archive. The position
  // marks the archive's end, and what lies behind it is cut off.
  out.SetSize(out.Position());
  const std::string bytes = out.DataString();
  // The limit is about 100000 bytes, enough for two well compressed entries of 70000.
  EXPECT_LT(bytes.size(), dropped.size() / 20);

  if (FindPython().empty()) GTEST_SKIP() << "python3 zipfile is not available";
  // testzip gives None when every CRC is right. The dropped name must not appear in the list.
  EXPECT_EQ(ZipfileSays(folder, bytes, "z.testzip(), [(i.filename, i.file_size) for i in z.infolist()]"),
            "None [('first.xml', 70000), ('second.xml', 70000)]\n");
}

namespace {

std::string RawInflate(const std::string& packed, size_t size) {
  z_stream z{};
  // The negative window size tells zlib to expect raw deflate data without header or checksum.
  if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return {};
  // One byte more than expected, so a stream that holds more than the content can't pass for it.
  std::string out(size + 1, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
  z.avail_in = uInt(packed.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = uInt(out.size());
  const int rc = inflate(&z, Z_FINISH);
  out.resize(z.total_out);
  inflateEnd(&z);
  // Valid only when the end of the stream was reached and no input is left over; two streams in a
  // row would fail here. The message text takes the place of the content and so breaks the
  // caller's comparison.
  return rc == Z_STREAM_END && z.avail_in == 0 ? out : std::string("not one whole deflate stream");
}

// An entry of many pieces, more than may wait at a time, is deflated piece by piece side by
// side and still makes one deflate stream with the entry's CRC and sizes, hardly larger than
// the archive's own deflating of the same bytes; a zip reader checks it whole.
TEST_F(ZipArchiveTest, ALargeEntryDeflatedInPiecesIsOneStreamThatReadersCheck) {
  std::string content = XmlText(5000011);
  // A stretch of random bytes inside the text, so pieces that hardly shrink stand between ones
  // that shrink well.
  content.replace(1000000, 300000, RandomBytes(300000, 3));
  TfrxZipArchive plain;
  plain.SetRootFolder(folder.Path() + "plain/");
  plain.AddFile(folder.Put("plain/sheet.xml", content));
  // The size of the archive that deflates the file in its own way, as the measure for the one made
  // of pieces.
  const size_t whole = Pack(plain).size();

  TMemoryStream out;
  TfrxZipArchive zip;
  TStream& entry = zip.BeginEntry(out, "sheet.xml");
  // 100003 divides nothing evenly, so the writes end at changing places inside the pieces.
  for (size_t at = 0; at < content.size(); at += 100003)
    entry.WriteBuffer(content.data() + at, static_cast<int64_t>(std::min<size_t>(100003, content.size() - at)));
  zip.EndEntry();
  zip.SaveToStream(out);
  const std::string bytes = out.DataString();
  EXPECT_EQ(U32(bytes, 14), uint32_t(crc32(0, reinterpret_cast<const Bytef*>(content.data()), uInt(content.size()))));
  EXPECT_EQ(U32(bytes, 22), content.size());
  const uint32_t packed = U32(bytes, 18);
  EXPECT_TRUE(RawInflate(bytes.substr(30 + U16(bytes, 26), packed), content.size()) == content);
  // Cutting the entry into pieces may cost one percent at most.
  EXPECT_LT(bytes.size(), whole + whole / 100);

  if (FindPython().empty()) GTEST_SKIP() << "python3 zipfile is not available";
  EXPECT_EQ(ZipfileSays(folder, bytes, "z.testzip(), len(z.read(\"sheet.xml\"))"),
            "None " + std::to_string(content.size()) + "\n");
}

// A large part deflated at the fast level is one deflate stream with the part's CRC and sizes,
// packed as it is, and a zip reader checks it whole.
TEST_F(ZipArchiveTest, APartDeflatedAtTheFastLevelIsOneStreamThatReadersCheck) {
  std::string content;
  for (int page = 0; content.size() < 3 * 1000 * 1000; ++page)
    content += "<w:tbl><w:tr><w:tc><w:p><w:r><w:t>Строка " + std::to_string(page * 31 % 977) +
               "</w:t></w:r></w:p></w:tc></w:tr></w:tbl>";
  const std::string path = folder.Path() + "pkg/word/document.xml";
  ::mkdir((folder.Path() + "pkg").c_str(), 0700);
  ::mkdir((folder.Path() + "pkg/word").c_str(), 0700);
  TfrxZipDeflateStream part(Utf8ToUnicode(path), TfrxZipDeflateStream::kFastLevel);
  // The piece sizes run 1, 4, 13, 40 and so on, and wrap at 150001. The position moves on by the
  // old size before the next one is worked out, and min trims the last write.
  for (size_t at = 0, piece = 1; at < content.size(); at += piece, piece = piece * 3 % 150001 + 1)
    part.WriteBuffer(content.data() + at, static_cast<int64_t>(std::min(piece, content.size() - at)));
  part.Finish();
  TfrxZipArchive zip;
  zip.SetRootFolder(folder.Path() + "pkg/");
  zip.AddDir(folder.Path() + "pkg/");
  // The file must be queued first, here through AddDir, before its values are set under the same
  // path.
  zip.SetDeflated(path, part.Crc32(), part.UnpackedSize());
  const std::string bytes = Pack(zip);

  const uint32_t crc = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(content.data()), uInt(content.size())));
  EXPECT_EQ(U16(bytes, 8), 8);
  EXPECT_EQ(U32(bytes, 14), crc);
  EXPECT_EQ(U32(bytes, 22), content.size());
  const uint32_t packed = U32(bytes, 18);
  // The text is so repetitive that even the fast level must bring it below a twentieth.
  EXPECT_LT(packed, content.size() / 20);
  const std::string data = bytes.substr(30 + U16(bytes, 26), packed);
  EXPECT_TRUE(RawInflate(data, content.size()) == content);
  // The part file goes into the archive as it is.
  std::ifstream file(path, std::ios::binary);
  EXPECT_TRUE(std::string(std::istreambuf_iterator<char>(file), {}) == data);

  if (FindPython().empty()) GTEST_SKIP() << "python3 zipfile is not available";
  EXPECT_EQ(ZipfileSays(folder, bytes, "z.testzip(), len(z.read(\"word/document.xml\"))"),
            "None " + std::to_string(content.size()) + "\n");
}

// Deflates Content at the fast level in pieces of the given sizes (repeated) and returns the
// packed bytes.
std::string FastDeflated(const Folder& folder, const std::string& Content, const std::vector<size_t>& Pieces,
                         uint32_t* Crc) {
  const std::string path = folder.Path() + "fast.bin";
  TfrxZipDeflateStream part(Utf8ToUnicode(path), TfrxZipDeflateStream::kFastLevel);
  for (size_t at = 0, i = 0; at < Content.size(); ++i) {
    // Runs through the sizes again and again until the content is used up. A size of 0 throughout
    // would never end the loop.
    const size_t piece = std::min(Pieces[i % Pieces.size()], Content.size() - at);
    part.WriteBuffer(Content.data() + at, static_cast<int64_t>(piece));
    at += piece;
  }
  part.Finish();
  *Crc = part.Crc32();
  EXPECT_EQ(part.UnpackedSize(), Content.size());
  std::ifstream file(path, std::ios::binary);
  std::string packed(std::istreambuf_iterator<char>(file), {});
  // The stream's own count must agree with the file, which is read while the stream is still open.
  EXPECT_EQ(part.PackedSize(), packed.size());
  return packed;
}

// The fast level restarts its window span by span with the last bytes as history: whatever the
// content and however it is cut into writes (exactly at the span ends, across several spans,
// byte by byte), the result is one deflate stream of the content.
TEST_F(ZipArchiveTest, TheFastLevelsRestartedSpansMakeOneStreamOfAnyContent) {
  // The test content is measured in these two constants, so it keeps hitting the span ends if they
  // change.
  constexpr size_t span = TfrxZipDeflateStream::kRestartSpan, history = TfrxZipDeflateStream::kRestartHistory;
  std::mt19937 random(20261218);
  auto noise = [&random](size_t n) {
    std::string s(n, '\0');
    for (char& c : s) c = char(random() & 0xFF);
    return s;
  };
  // The content goes from text over noise and one long run to repeated noise, and each kind
  // crosses at least one span end.
  std::string content;
  for (int i = 0; content.size() < 5 * span; ++i)
    content += "<w:tc><w:t>" + std::to_string(i * 7919 % 100003) + "</w:t></w:tc>";
  content += noise(span + 17);                   // incompressible across a span end
  content += std::string(3 * span, 'x');          // one long run
  // Half the history long, so after a restart the previous copy still lies within reach.
  const std::string repeated = noise(history / 2);  // repeats just behind each restart
  while (content.size() < 14 * span) content += repeated;
  content += noise(5);
  const std::vector<std::vector<size_t>> cuts = {
      {1, span - 1, span, 3 * span + 5, 7, history}, {span}, {4 * span + 1}, {65536}, {1}};
  for (const auto& pieces : cuts) {
    // Writing byte by byte is slow, so that cut gets a shorter sample, still long enough to cross
    // two span ends.
    const std::string sample = pieces == std::vector<size_t>{1} ? content.substr(0, 2 * span + 3) : content;
    uint32_t crc = 0;
    const std::string packed = FastDeflated(folder, sample, pieces, &crc);
    EXPECT_EQ(crc, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(sample.data()), uInt(sample.size()))));
    EXPECT_TRUE(RawInflate(packed, sample.size()) == sample) << "pieces of " << pieces.front();
  }
  // The history is really used: a pattern repeated at a distance shorter than the history is
  // not written out again after each of the 30 restarts its repeats cross.
  std::string repeats;
  while (repeats.size() < 30 * span) repeats += repeated;
  uint32_t crc = 0;
  const std::string packed = FastDeflated(folder, repeats, {65536}, &crc);
  EXPECT_TRUE(RawInflate(packed, repeats.size()) == repeats);
  // Noise can't be compressed by itself. Writing the pattern anew after every restart would cost
  // about 30 times its size; the limit is a third of that.
  EXPECT_LT(packed.size(), 30 * repeated.size() / 3);
}

// A part finished without its final block and spliced into another part's stream between what
// that part deflates before and after makes one deflate stream of the three, with the CRC and
// size of the whole, at either level and whatever part is empty.
TEST_F(ZipArchiveTest, ASplicedPartMakesOneStreamWithThePartAroundIt) {
  std::string middle;
  for (int i = 0; middle.size() < 300000; ++i) middle += "<table:table-row><c>" + std::to_string(i % 977) + "</c>";
  struct Case {
    int Level;
    std::string Before, Middle, After;
  };
  // The cases pair both levels with a middle that is surrounded, that stands alone, and that is
  // empty.
  const std::vector<Case> cases = {
      {TfrxZipDeflateStream::kArchiveLevel, "<head>styles</head>", middle, "</body>"},
      {TfrxZipDeflateStream::kFastLevel, std::string(200000, 'h'), middle, middle.substr(0, 70000)},
      {TfrxZipDeflateStream::kArchiveLevel, "", middle, ""},
      {TfrxZipDeflateStream::kArchiveLevel, "<head/>", "", "<tail/>"},
  };
  for (const Case& c : cases) {
    const std::string partPath = folder.Path() + "middle.bin", wholePath = folder.Path() + "whole.bin";
    uint32_t partCrc = 0;
    uint64_t partSize = 0;
    {
      TfrxZipDeflateStream part(Utf8ToUnicode(partPath), c.Level);
      part.WriteBuffer(c.Middle.data(), static_cast<int64_t>(c.Middle.size()));
      // With false no final block is written, so more blocks can follow. A final block here would
      // make readers stop after the middle.
      part.Finish(false);
      // Taken along because the packed file does not contain them.
      partCrc = part.Crc32();
      partSize = part.UnpackedSize();
    }
    TfrxZipDeflateStream whole(Utf8ToUnicode(wholePath), c.Level);
    whole.WriteBuffer(c.Before.data(), static_cast<int64_t>(c.Before.size()));
    {
      TFileStream source(Utf8ToUnicode(partPath), fmOpenRead);
      // Puts the packed blocks between what was written before and what comes after, without
      // unpacking them. The CRC and size are passed so that the totals can cover the spliced bytes
      // too.
      whole.Splice(source, partCrc, partSize);
    }
    whole.WriteBuffer(c.After.data(), static_cast<int64_t>(c.After.size()));
    whole.Finish();
    const std::string content = c.Before + c.Middle + c.After;
    // The CRC must be that of the three texts joined, although the middle was never given to this
    // stream in unpacked form.
    EXPECT_EQ(whole.Crc32(), uint32_t(crc32(0, reinterpret_cast<const Bytef*>(content.data()), uInt(content.size()))));
    EXPECT_EQ(whole.UnpackedSize(), content.size());
    std::ifstream file(wholePath, std::ios::binary);
    const std::string packed(std::istreambuf_iterator<char>(file), {});
    EXPECT_EQ(whole.PackedSize(), packed.size());
    EXPECT_TRUE(RawInflate(packed, content.size()) == content) << "level " << c.Level << ", middle " << c.Middle.size();
  }
}

}  // namespace
