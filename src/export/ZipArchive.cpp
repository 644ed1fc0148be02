/*
 * Packs files from disk into a ZIP archive. Adding files or folders only collects paths and
 * settles the root folder that is cut from entry names; the files are read when the archive is
 * saved. Saving writes each file as a local header followed by its data, then uses the headers
 * kept in memory to write the central directory, and closes with the end record that locates that
 * directory. Entry times come from a replaceable source shared by the whole process behind a
 * mutex, or else from the file system, and are packed into MS-DOS date and time words.
 */
#include "export/ZipArchive.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <mutex>

namespace vemora {

namespace {

// Least significant byte first, as ZIP requires, whatever the byte order of the host: 0x0304 goes
// out as 04 03.
void PutU16(TStream& s, uint16_t v) {
  const uint8_t b[2] = {uint8_t(v), uint8_t(v >> 8)};
  s.WriteBuffer(b, 2);
}

void PutU32(TStream& s, uint32_t v) {
  const uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
  s.WriteBuffer(b, 4);
}

void PutBytes(TStream& s, const AnsiString& bytes) {
  if (!bytes.empty()) s.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
}

AnsiString Slashed(AnsiString name) {
  std::replace(name.begin(), name.end(), '\\', '/');
  return name;
}

// stat follows links, so a link to a regular file passes; a path that cannot be examined counts as
// not being a file.
bool IsRegularFile(const AnsiString& path) {
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsDirectory(const AnsiString& path) {
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A folder met while enumerating; a link to a folder is not followed, so a link loop cannot
// recurse without end.
bool IsRealSubfolder(const AnsiString& path) {
  struct stat st{};
  return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The file's creation time where the file system keeps one, else its last modification.
std::tm FileCreationLocalTime(const AnsiString& path) {
  // If statx fails, the stamp stays at the 1970 epoch, which DosRange later raises to the start of
  // 1980.
  time_t stamp = 0;
  struct statx sx{};
  if (::statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME | STATX_MTIME, &sx) == 0) {
    stamp = (sx.stx_mask & STATX_BTIME) ? time_t(sx.stx_btime.tv_sec) : time_t(sx.stx_mtime.tv_sec);
  }
  std::tm local{};
  localtime_r(&stamp, &local);
  return local;
}

std::mutex& TimeSourceLock() {
  static std::mutex lock;
  return lock;
}

TfrxZipFileTimeSource& TimeSource() {
  static TfrxZipFileTimeSource source;
  return source;
}

std::tm EntryTime(const AnsiString& path) {
  TfrxZipFileTimeSource source;
  {
    // The source is copied under the lock but called after its release, so a slow one does not
    // block other threads and one that calls SetFileTimeSource does not deadlock.
    std::lock_guard<std::mutex> guard(TimeSourceLock());
    source = TimeSource();
  }
  return source ? source(path) : FileCreationLocalTime(path);
}

// Raw deflate data (RFC 1951) of the whole buffer: what a zlib stream of window bits 15,
// memory level 8 and the default strategy holds between its 2-byte header and its Adler-32.
std::string DeflateRaw(const std::string& data, int level) {
  z_stream z{};
  // The negative window bits make zlib leave out its header and checksum; a ZIP entry holds bare
  // deflate data and carries its CRC-32 in the headers.
  if (deflateInit2(&z, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw Exception("Deflate initialisation failed");
  // Declared only after initialisation has succeeded, so deflateEnd runs on a live stream on each
  // way out, including the exceptions below.
  struct Ender {
    z_stream* z;
    ~Ender() { deflateEnd(z); }
  } ender{&z};
  // deflateBound gives the worst-case size, so a single deflate call with Z_FINISH can complete;
  // any result but Z_STREAM_END is therefore an error.
  std::string out(deflateBound(&z, static_cast<uLong>(data.size())), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  const int rc = deflate(&z, Z_FINISH);
  if (rc != Z_STREAM_END) throw Exception(std::string("Deflate failed: ") + (z.msg ? z.msg : "no room"));
  out.resize(z.total_out);
  return out;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Headers

void TfrxZipLocalFileHeader::SetFileName(const AnsiString& v) {
  FFileName = Slashed(v);
  FFileNameLength = static_cast<uint16_t>(FFileName.size());
}

void TfrxZipLocalFileHeader::SetExtraField(const AnsiString& v) {
  FExtraField = v;
  FExtraFieldLength = static_cast<uint16_t>(v.size());
}

// The order and widths of the fields are the file format. The fixed part takes 30 bytes, so a
// header with a 7-byte name and no extra field takes 37.
void TfrxZipLocalFileHeader::SaveToStream(TStream& Stream) const {
  PutU32(Stream, FLocalFileHeaderSignature);
  PutU16(Stream, FVersion);
  PutU16(Stream, FGeneralPurpose);
  PutU16(Stream, FCompressionMethod);
  PutU16(Stream, FLastModFileTime);
  PutU16(Stream, FLastModFileDate);
  PutU32(Stream, FCrc32);
  PutU32(Stream, FCompressedSize);
  PutU32(Stream, FUnCompressedSize);
  PutU16(Stream, FFileNameLength);
  PutU16(Stream, FExtraFieldLength);
  if (FFileNameLength) PutBytes(Stream, FFileName);
  if (FExtraFieldLength) PutBytes(Stream, FExtraField);
}

void TfrxZipFileHeader::SetFileName(const AnsiString& v) {
  FFileName = Slashed(v);
  FFileNameLength = static_cast<uint16_t>(FFileName.size());
}

void TfrxZipFileHeader::SetExtraField(const AnsiString& v) {
  FExtraField = v;
  FExtraFieldLength = static_cast<uint16_t>(v.size());
}

void TfrxZipFileHeader::SetFileComment(const AnsiString& v) {
  FFileComment = v;
  FFileCommentLength = static_cast<uint16_t>(v.size());
}

// The fixed part is 46 bytes. The three lengths come before the three variable parts, which must
// follow in the same order: name, extra field, comment.
void TfrxZipFileHeader::SaveToStream(TStream& Stream) const {
  PutU32(Stream, FCentralFileHeaderSignature);
  PutU16(Stream, FVersionMadeBy);
  PutU16(Stream, FVersionNeeded);
  PutU16(Stream, FGeneralPurpose);
  PutU16(Stream, FCompressionMethod);
  PutU16(Stream, FLastModFileTime);
  PutU16(Stream, FLastModFileDate);
  PutU32(Stream, FCrc32);
  PutU32(Stream, FCompressedSize);
  PutU32(Stream, FUnCompressedSize);
  PutU16(Stream, FFileNameLength);
  PutU16(Stream, FExtraFieldLength);
  PutU16(Stream, FFileCommentLength);
  PutU16(Stream, FDiskNumberStart);
  PutU16(Stream, FInternalFileAttribute);
  PutU32(Stream, FExternalFileAttribute);
  PutU32(Stream, FRelativeOffsetLocalHeader);
  PutBytes(Stream, FFileName);
  PutBytes(Stream, FExtraField);
  PutBytes(Stream, FFileComment);
}

void TfrxZipCentralDirectory::SetComment(const AnsiString& v) {
  FComment = v;
  FCommentLength = static_cast<uint16_t>(v.size());
}

void TfrxZipCentralDirectory::SaveToStream(TStream& Stream) const {
  PutU32(Stream, FEndOfChentralDirSignature);
  PutU16(Stream, FNumberOfTheDisk);
  PutU16(Stream, FNumberOfTheDiskStartCentralDir);
  PutU16(Stream, FTotalOfEntriesCentralDirOnDisk);
  PutU16(Stream, FTotalOfEntriesCentralDir);
  PutU32(Stream, FSizeOfCentralDir);
  PutU32(Stream, FOffsetStartingDiskDir);
  PutU16(Stream, FCommentLength);
  PutBytes(Stream, FComment);
}

void TfrxZipLocalFile::SaveToStream(TStream& Stream) const {
  FLocalFileHeader.SaveToStream(Stream);
  // An empty file consists of its header alone.
  if (FFileData && FFileData->Size() > 0) Stream.WriteBuffer(FFileData->Memory(), FFileData->Size());
}

// ---------------------------------------------------------------------------------------------
// Archive

void TfrxZipArchive::Clear() {
  FErrors.clear();
  FFileList.clear();
  FRootFolder.clear();
  FComment.clear();
}

// A missing file is noted in FErrors and skipped instead of stopping the export. If no root folder
// is set yet, the first accepted path containing a slash supplies it: "/tmp/x/a.txt" gives
// "/tmp/x/".
void TfrxZipArchive::AddFile(const AnsiString& FileName) {
  if (!IsRegularFile(FileName)) {
    FErrors.push_back("File " + FileName + " not found!");
    return;
  }
  FFileList.push_back(FileName);
  if (FRootFolder.empty()) {
    const size_t slash = FileName.find_last_of('/');
    if (slash != AnsiString::npos) FRootFolder = FileName.substr(0, slash + 1);
  }
}

// Recurses into subfolders. A folder that is absent or cannot be opened adds nothing and records
// no error, and an empty folder leaves no entry.
void TfrxZipArchive::AddDir(const AnsiString& Dir) {
  if (!IsDirectory(Dir)) return;
  const AnsiString folder = (!Dir.empty() && Dir.back() == '/') ? Dir : Dir + "/";
  // Names are taken in byte order so that the same folder always packs the same archive.
  // Nothing is skipped for being a dot file: packages need "_rels/.rels".
  std::vector<AnsiString> names;
  if (DIR* d = ::opendir(folder.c_str())) {
    while (dirent* e = ::readdir(d)) {
      const AnsiString name = e->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(d);
  }
  std::sort(names.begin(), names.end());
  for (const AnsiString& name : names) {
    const AnsiString path = folder + name;
    // A link to a folder fails both tests and is left out, while a link to a regular file is
    // packed with the content of its target.
    if (IsRealSubfolder(path))
      AddDir(path);
    else if (IsRegularFile(path))
      AddFile(path);
  }
}

// With the root "/tmp/x/", "/tmp/x/sub/a.txt" becomes "sub/a.txt". A path that does not contain
// the root keeps its full length.
AnsiString TfrxZipArchive::EntryName(const AnsiString& Path) const {
  AnsiString name = Path;
  if (!FRootFolder.empty()) {
    const size_t at = name.find(FRootFolder);
    if (at != AnsiString::npos) name.erase(at, FRootFolder.size());
  }
  return Slashed(name);
}

// The local header stands before the data yet states its size and checksum, so each file is read
// and compressed in memory before any of its entry is written.
void TfrxZipArchive::SaveToStream(TStream& Stream) {
  std::vector<std::unique_ptr<TfrxZipLocalFile>> entries;
  entries.reserve(FFileList.size());
  for (const AnsiString& path : FFileList) {
    auto entry = std::make_unique<TfrxZipLocalFile>();
    TfrxZipLocalFileHeader& header = entry->LocalFileHeader();
    header.SetFileName(EntryName(path));

    std::string content;
    {
      TFileStream file(Utf8ToUnicode(path), fmOpenRead | fmShareDenyWrite);
      content = file.ReadAll();
    }
    auto data = std::make_unique<TMemoryStream>();
    // Up to 128 bytes are stored as they are (method 0), and both sizes are then equal; from 129
    // bytes on the content is deflated (method 8).
    if (content.size() <= 128) {
      header.SetCompressionMethod(0);
      data->DataString() = content;
    } else {
      header.SetCompressionMethod(8);
      data->DataString() = DeflateRaw(content, Z_DEFAULT_COMPRESSION);
    }
    header.SetCompressedSize(static_cast<uint32_t>(data->Size()));
    header.SetUnCompressedSize(static_cast<uint32_t>(content.size()));
    // The checksum covers the original content, not the deflated bytes, because a reader verifies
    // it after unpacking.
    header.SetCrc32(static_cast<uint32_t>(
        crc32_z(crc32_z(0, nullptr, 0), reinterpret_cast<const Bytef*>(content.data()), content.size())));
    // Must be taken before the entry is written: the central directory points to the first byte of
    // the local header.
    entry->SetOffset(static_cast<uint32_t>(Stream.Position()));
    const std::tm stamp = EntryTime(path);
    header.SetLastModFileDate(DosDate(stamp));
    header.SetLastModFileTime(DosTime(stamp));

    entry->SetFileData(std::move(data));
    entry->SaveToStream(Stream);
    // Only the header and offset are needed for the second pass, so the data is let go here and
    // does not pile up over the whole list.
    entry->SetFileData(nullptr);
    entries.push_back(std::move(entry));
    if (FProgress) FProgress(this);
  }

  const int64_t centralStart = Stream.Position();
  for (auto& entry : entries) {
    const TfrxZipLocalFileHeader& local = entry->LocalFileHeader();
    TfrxZipFileHeader central;
    // These values repeat the local header, and the two copies must agree; a field newly set in
    // the loop above may have to be carried over here too.
    central.SetCompressionMethod(local.CompressionMethod());
    central.SetLastModFileTime(local.LastModFileTime());
    central.SetLastModFileDate(local.LastModFileDate());
    central.SetGeneralPurpose(local.GeneralPurpose());
    central.SetCrc32(local.Crc32());
    central.SetCompressedSize(local.CompressedSize());
    central.SetUnCompressedSize(local.UnCompressedSize());
    central.SetFileName(local.FileName());
    central.SetRelativeOffsetLocalHeader(entry->Offset());
    central.SaveToStream(Stream);
    // Frees the entry but leaves its empty slot in the vector, so entries.size() still gives the
    // right count below.
    entry.reset();
  }

  TfrxZipCentralDirectory end;
  end.SetTotalOfEntriesCentralDirOnDisk(static_cast<uint16_t>(entries.size()));
  end.SetTotalOfEntriesCentralDir(static_cast<uint16_t>(entries.size()));
  // Stream.Position() is still the end of the central directory here, so the size has to be
  // computed before the end record is written.
  end.SetSizeOfCentralDir(static_cast<uint32_t>(Stream.Position() - centralStart));
  end.SetOffsetStartingDiskDir(static_cast<uint32_t>(centralStart));
  end.SaveToStream(Stream);
}

void TfrxZipArchive::SaveToFile(const UnicodeString& FileName) {
  TFileStream file(FileName, fmCreate);
  SaveToStream(file);
}

// Applies to all archives in the process. An empty Source brings back the file system's own times.
void TfrxZipArchive::SetFileTimeSource(TfrxZipFileTimeSource Source) {
  std::lock_guard<std::mutex> guard(TimeSourceLock());
  TimeSource() = std::move(Source);
}

namespace {

// A local time clamped into the range MS-DOS stamps can hold.
std::tm DosRange(const std::tm& t) {
  std::tm c = t;
  // The year has seven bits counted from 1980, so tm_year must lie in 80 to 207. Earlier times
  // become 1980-01-01 00:00:00, later ones 2107-12-31 23:59:58, the last even second.
  if (c.tm_year < 80) {
    c = std::tm{};
    c.tm_year = 80;
    c.tm_mday = 1;
  } else if (c.tm_year > 207) {
    c = std::tm{};
    c.tm_year = 207;
    c.tm_mon = 11;
    c.tm_mday = 31;
    c.tm_hour = 23;
    c.tm_min = 59;
    c.tm_sec = 58;
  }
  return c;
}

}  // namespace

// Year in the top 7 bits, month from 1 in the next 4, day in the low 5. For 2024-03-15 that is 44
// << 9 | 3 << 5 | 15 = 0x586F.
uint16_t TfrxZipArchive::DosDate(const std::tm& Local) {
  const std::tm t = DosRange(Local);
  return static_cast<uint16_t>(((t.tm_year - 80) << 9) | ((t.tm_mon + 1) << 5) | t.tm_mday);
}

// Hour, minute, then seconds halved to fit 5 bits, so odd seconds round down: 13:45:30 gives 13 <<
// 11 | 45 << 5 | 15 = 0x6DAF. A leap second of 60 is held at 59, since half of 60 would be outside
// the valid 0 to 29.
uint16_t TfrxZipArchive::DosTime(const std::tm& Local) {
  const std::tm t = DosRange(Local);
  return static_cast<uint16_t>((t.tm_hour << 11) | (t.tm_min << 5) | (std::min(t.tm_sec, 59) / 2));
}

}  // namespace vemora
