/*
 * Implements byte streams over memory and over C stdio files, with the shared operations built on
 * three virtual calls: Read, Write and Seek. The exact-count methods turn a short transfer into an
 * exception, and copying and whole-content reading work in 64 KB pieces on top of them or of Read.
 * The memory stream keeps its bytes in a string beside a position that may lie past the end. The
 * whole-file helpers open a file stream for a single call, and the memory stream loads and saves
 * files through them.
 */
#include "platform/rtl/Streams.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace vemora {

namespace {

// Why a file could not be opened, in the words of the interface (the C library speaks English).
std::string FileErrorReason(int Error) {
  switch (Error) {
    case ENOENT: return "Не удается найти указанный файл или папку.";
    case EACCES:
    case EPERM: return "Отказано в доступе.";
    case EISDIR: return "Указанный путь является папкой.";
    case ENOTDIR: return "Часть пути не является папкой.";
    case EROFS: return "Диск доступен только для чтения.";
    case ENOSPC: return "Недостаточно места на диске.";
    case ENAMETOOLONG: return "Слишком длинное имя файла.";
    default: return std::strerror(Error);
  }
}

}  // namespace

// Measures by seeking to the end and back, so the position is unchanged afterwards. File streams
// use this version; memory streams override it.
int64_t TStream::Size() {
  const int64_t pos = Seek(0, TSeekOrigin::soCurrent);
  const int64_t end = Seek(0, TSeekOrigin::soEnd);
  Seek(pos, TSeekOrigin::soBeginning);
  return end;
}

void TStream::SetSize(int64_t) { throw EStreamError("Stream size cannot be changed"); }

void TStream::ReadBuffer(void* buffer, int64_t count) {
  if (count <= 0) return;
  // On a short read the position has already moved and the buffer may be partly filled when the
  // exception leaves.
  if (Read(buffer, count) != count) throw EReadError("Stream read error");
}

void TStream::WriteBuffer(const void* buffer, int64_t count) {
  if (count <= 0) return;
  if (Write(buffer, count) != count) throw EWriteError("Stream write error");
}

int64_t TStream::CopyFrom(TStream& source, int64_t count) {
  // Zero means the whole source, which is rewound first. A source that ends before count bytes
  // raises EReadError, with the earlier pieces already written. For 100000 bytes the pieces are
  // 65536 and 34464.
  if (count == 0) {
    source.SetPosition(0);
    count = source.Size();
  }
  const int64_t total = count;
  char buf[65536];
  while (count > 0) {
    const int64_t n = std::min<int64_t>(count, sizeof buf);
    source.ReadBuffer(buf, n);
    WriteBuffer(buf, n);
    count -= n;
  }
  return total;
}

std::string TStream::ReadAll() {
  std::string out;
  const int64_t remaining = Size() - Position();
  // The reservation only saves reallocations; the loop itself runs until Read returns nothing.
  if (remaining > 0) out.reserve(static_cast<size_t>(remaining));
  char buf[65536];
  for (;;) {
    const int64_t n = Read(buf, sizeof buf);
    if (n <= 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  return out;
}

int64_t TMemoryStream::Read(void* buffer, int64_t count) {
  const int64_t avail = static_cast<int64_t>(FData.size()) - FPos;
  // After a seek past the end avail is negative; the clamp to zero makes that an ordinary end of
  // data.
  const int64_t n = std::max<int64_t>(0, std::min(count, avail));
  if (n > 0) std::memcpy(buffer, FData.data() + FPos, static_cast<size_t>(n));
  FPos += n;
  return n;
}

int64_t TMemoryStream::Write(const void* buffer, int64_t count) {
  if (count <= 0) return 0;
  const auto end = static_cast<size_t>(FPos + count);
  // Writing past the end fills the gap with zero bytes: size 2, position 5 and count 3 give size 8
  // with bytes 2 to 4 zero. A write inside the data keeps the size.
  if (end > FData.size()) FData.resize(end);
  std::memcpy(FData.data() + FPos, buffer, static_cast<size_t>(count));
  FPos += count;
  return count;
}

int64_t TMemoryStream::Seek(int64_t offset, TSeekOrigin origin) {
  int64_t base = 0;
  if (origin == TSeekOrigin::soCurrent) base = FPos;
  if (origin == TSeekOrigin::soEnd) base = static_cast<int64_t>(FData.size());
  // Positions are clamped at zero but not at the end, so a later Write can extend the data from
  // there.
  FPos = std::max<int64_t>(0, base + offset);
  return FPos;
}

void TMemoryStream::SetSize(int64_t newSize) {
  FData.resize(static_cast<size_t>(std::max<int64_t>(0, newSize)));
  FPos = std::min<int64_t>(FPos, newSize);
}

void TMemoryStream::LoadFromStream(TStream& source) {
  source.SetPosition(0);
  // The old content is replaced only after the source has been read completely.
  FData = source.ReadAll();
  FPos = 0;
}

void TMemoryStream::LoadFromFile(const UnicodeString& fileName) {
  FData = ReadFileBytes(fileName);
  FPos = 0;
}

// Writes the whole content regardless of FPos, starting at the destination's current position.
void TMemoryStream::SaveToStream(TStream& dest) const {
  dest.WriteBuffer(FData.data(), static_cast<int64_t>(FData.size()));
}

void TMemoryStream::SaveToFile(const UnicodeString& fileName) const { WriteFileBytes(fileName, FData); }

TFileStream::TFileStream(const UnicodeString& fileName, unsigned mode) : FFileName(fileName) {
  const std::string path = UnicodeToUtf8(fileName);
  const char* how = "rb";
  bool creating = false;
  // Creation must be tested first, since the low two bits of fmCreate are zero and would pass for
  // reading. "w+b" empties an existing file, while "r+b" needs one to exist. The share flags lie
  // outside both masks and do not affect the choice.
  if ((mode & 0xFF00) == fmCreate) {
    how = "w+b";
    creating = true;
  } else if ((mode & 3) == fmOpenWrite || (mode & 3) == fmOpenReadWrite) {
    how = "r+b";
  }
  FFile = std::fopen(path.c_str(), how);
  if (!FFile) {
    const std::string reason = FileErrorReason(errno);
    throw EFOpenError((creating ? "Невозможно создать файл \"" : "Невозможно открыть файл \"") + path + "\". " + reason);
  }
}

TFileStream::~TFileStream() {
  if (FFile) std::fclose(FFile);
}

// C stdio requires a reposition or flush between writing and then reading the same update stream;
// a Seek between the two meets that.
int64_t TFileStream::Read(void* buffer, int64_t count) {
  if (count <= 0) return 0;
  return static_cast<int64_t>(std::fread(buffer, 1, static_cast<size_t>(count), FFile));
}

int64_t TFileStream::Write(const void* buffer, int64_t count) {
  if (count <= 0) return 0;
  return static_cast<int64_t>(std::fwrite(buffer, 1, static_cast<size_t>(count), FFile));
}

int64_t TFileStream::Seek(int64_t offset, TSeekOrigin origin) {
  const int whence = origin == TSeekOrigin::soBeginning ? SEEK_SET
                     : origin == TSeekOrigin::soCurrent ? SEEK_CUR
                                                        : SEEK_END;
  if (fseeko(FFile, offset, whence) != 0) throw EStreamError("Stream seek error");
  return ftello(FFile);
}

void TFileStream::SetSize(int64_t newSize) {
  // Buffered bytes must reach the descriptor before ftruncate works on it, or a later flush could
  // write them beyond the new size.
  std::fflush(FFile);
  if (ftruncate(fileno(FFile), newSize) != 0) throw EStreamError("Stream size cannot be changed");
}

std::string ReadFileBytes(const UnicodeString& fileName) {
  TFileStream f(fileName, fmOpenRead | fmShareDenyWrite);
  return f.ReadAll();
}

void WriteFileBytes(const UnicodeString& fileName, std::string_view bytes) {
  TFileStream f(fileName, fmCreate);
  f.WriteString(bytes);
}

bool FileExists(const UnicodeString& fileName) {
  struct stat st {};
  // stat follows symbolic links, so a link to a regular file counts, while a directory does not.
  return ::stat(UnicodeToUtf8(fileName).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DeleteFile(const UnicodeString& fileName) { return ::unlink(UnicodeToUtf8(fileName).c_str()) == 0; }

}  // namespace vemora
