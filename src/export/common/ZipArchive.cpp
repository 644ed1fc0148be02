#include "export/common/ZipArchive.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

namespace vemora {

namespace {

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
    std::lock_guard<std::mutex> guard(TimeSourceLock());
    source = TimeSource();
  }
  return source ? source(path) : FileCreationLocalTime(path);
}

// Entries are read and deflated this many bytes at a time, so memory stays the same
// whatever an entry's size.
constexpr size_t kZipChunk = 64 * 1024;
static_assert(TfrxZipDeflateStream::kArchiveLevel == Z_DEFAULT_COMPRESSION);
// Sizes and offsets are 32-bit fields and no ZIP64 records are written; readers take
// 0xFFFFFFFF as "see the ZIP64 record", so the largest value written is one below.
constexpr uint64_t kZipLimit = 0xFFFFFFFEu;

// The CRC-32 of the ZIP format, continued over more bytes. libdeflate's folds with carry-less
// multiplication, several times faster than zlib's over a part of a gigabyte; the values are
// the same.
uint32_t ZipCrc32(uint32_t crc, const void* data, size_t count) {
  return static_cast<uint32_t>(libdeflate_crc32(crc, data, count));
}

void TuneFast(z_stream& z) { deflateTune(&z, 4, 6, 258, 64); }

[[noreturn]] void TooLarge(const AnsiString& path) {
  throw Exception("File " + path + " is too large for a ZIP archive (4 GB or more)");
}

// What one entry's data came to once written.
struct TZipEntryData {
  uint32_t Crc = 0;
  uint64_t Packed = 0;
  uint64_t Unpacked = 0;
};

// Copies the file as it is, computing its CRC on the way.
TZipEntryData StoreEntry(TStream& source, TStream& target, const AnsiString& path) {
  TZipEntryData result;
  uint32_t crc = 0;
  std::string buffer(kZipChunk, '\0');
  for (;;) {
    const int64_t got = source.Read(buffer.data(), static_cast<int64_t>(buffer.size()));
    if (got <= 0) break;
    result.Unpacked += static_cast<uint64_t>(got);
    if (result.Unpacked > kZipLimit) TooLarge(path);
    crc = ZipCrc32(crc, buffer.data(), static_cast<size_t>(got));
    target.WriteBuffer(buffer.data(), got);
  }
  result.Crc = static_cast<uint32_t>(crc);
  result.Packed = result.Unpacked;
  return result;
}

// Raw deflate data (RFC 1951) of the file: what a zlib stream of window bits 15, memory level 8
// and the default strategy holds between its 2-byte header and its Adler-32. Fed in chunks
// without flushing, zlib gives the same bytes as from the whole buffer at once.
TZipEntryData DeflateEntry(TStream& source, TStream& target, const AnsiString& path, int level) {
  z_stream z{};
  if (deflateInit2(&z, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw Exception("Deflate initialisation failed");
  struct Ender {
    z_stream* z;
    ~Ender() { deflateEnd(z); }
  } ender{&z};
  TZipEntryData result;
  uint32_t crc = 0;
  std::string in(kZipChunk, '\0');
  std::string out(kZipChunk, '\0');
  int flush = Z_NO_FLUSH;
  while (flush != Z_FINISH) {
    const int64_t got = source.Read(in.data(), static_cast<int64_t>(in.size()));
    if (got > 0) {
      result.Unpacked += static_cast<uint64_t>(got);
      if (result.Unpacked > kZipLimit) TooLarge(path);
      crc = ZipCrc32(crc, in.data(), static_cast<size_t>(got));
    } else {
      flush = Z_FINISH;
    }
    z.next_in = reinterpret_cast<Bytef*>(in.data());
    z.avail_in = static_cast<uInt>(got > 0 ? got : 0);
    int rc = Z_OK;
    do {
      z.next_out = reinterpret_cast<Bytef*>(out.data());
      z.avail_out = static_cast<uInt>(out.size());
      rc = deflate(&z, flush);
      if (rc == Z_STREAM_ERROR)
        throw Exception(std::string("Deflate failed: ") + (z.msg ? z.msg : "stream error"));
      const size_t produced = out.size() - z.avail_out;
      result.Packed += produced;
      if (result.Packed > kZipLimit) TooLarge(path);
      if (produced) target.WriteBuffer(out.data(), static_cast<int64_t>(produced));
    } while (z.avail_out == 0);
    if (flush == Z_FINISH && rc != Z_STREAM_END)
      throw Exception(std::string("Deflate failed: ") + (z.msg ? z.msg : "unfinished stream"));
  }
  result.Crc = static_cast<uint32_t>(crc);
  return result;
}

// Copies data deflated beforehand; the CRC and the size of what it unpacks to are known.
TZipEntryData CopyDeflatedEntry(TStream& source, TStream& target, const AnsiString& path, uint32_t crc,
                                uint64_t unpacked) {
  TZipEntryData result;
  if (unpacked > kZipLimit) TooLarge(path);
  std::string buffer(kZipChunk, '\0');
  for (;;) {
    const int64_t got = source.Read(buffer.data(), static_cast<int64_t>(buffer.size()));
    if (got <= 0) break;
    result.Packed += static_cast<uint64_t>(got);
    if (result.Packed > kZipLimit) TooLarge(path);
    target.WriteBuffer(buffer.data(), got);
  }
  result.Crc = crc;
  result.Unpacked = unpacked;
  return result;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The thread that packs and writes an archive's entries

// Jobs run one after another in the order handed in, on one thread started with the first.
// The bytes waiting are held to about kWaitingBytes: a maker faster than the compressor waits
// rather than piling its bytes up in memory. After a failed job the rest are skipped and the
// failure is raised by every later Post and Settle.
class TfrxZipWorker {
 public:
  static constexpr size_t kWaitingBytes = 2 << 20;
  // A piece of a large entry, deflated by whichever thread comes to it first.
  struct TPiece {
    std::string In, History, Out;
    std::mutex Lock;
    std::condition_variable Changed;
    enum { kWaiting, kRunning, kDone } State = kWaiting;
    std::exception_ptr Error;

    // Deflates the piece unless another thread took it already.
    void TryRun() {
      {
        std::lock_guard<std::mutex> guard(Lock);
        if (State != kWaiting) return;
        State = kRunning;
      }
      try {
        Deflate();
      } catch (...) {
        Error = std::current_exception();
      }
      {
        std::lock_guard<std::mutex> guard(Lock);
        State = kDone;
      }
      Changed.notify_all();
    }
    // The piece deflated, by this thread if no other took it; raises its failure.
    void Finished() {
      TryRun();
      std::unique_lock<std::mutex> lock(Lock);
      Changed.wait(lock, [this] { return State == kDone; });
      if (Error) std::rethrow_exception(Error);
    }

   private:
    // Raw deflate at the archive's level, primed with the bytes before the piece, ended by a
    // sync flush: the next piece follows on a byte boundary.
    void Deflate() {
      z_stream z{};
      if (deflateInit2(&z, TfrxZipDeflateStream::kArchiveLevel, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw Exception("Deflate initialisation failed");
      struct Ender {
        z_stream* z;
        ~Ender() { deflateEnd(z); }
      } ender{&z};
      if (!History.empty() &&
          deflateSetDictionary(&z, reinterpret_cast<const Bytef*>(History.data()), static_cast<uInt>(History.size())) != Z_OK)
        throw Exception("Deflate initialisation failed");
      Out.resize(deflateBound(&z, static_cast<uLong>(In.size())) + 64);
      z.next_in = reinterpret_cast<Bytef*>(In.data());
      z.avail_in = static_cast<uInt>(In.size());
      size_t produced = 0;
      do {
        if (produced == Out.size()) Out.resize(Out.size() * 2);
        z.next_out = reinterpret_cast<Bytef*>(Out.data() + produced);
        z.avail_out = static_cast<uInt>(Out.size() - produced);
        if (deflate(&z, Z_SYNC_FLUSH) == Z_STREAM_ERROR)
          throw Exception(std::string("Deflate failed: ") + (z.msg ? z.msg : "stream error"));
        produced = Out.size() - z.avail_out;
      } while (z.avail_out == 0 || z.avail_in > 0);
      Out.resize(produced);
      History = std::string();
    }
  };
  TfrxZipWorker() = default;
  TfrxZipWorker(const TfrxZipWorker&) = delete;
  TfrxZipWorker& operator=(const TfrxZipWorker&) = delete;
  ~TfrxZipWorker() { End(); }

  void Post(std::function<void()> Job, size_t Bytes) {
    std::unique_lock<std::mutex> lock(FLock);
    if (!FThread.joinable()) FThread = std::thread([this] { Run(); });
    if (!FJobs.empty() && FBytes + Bytes > kWaitingBytes) {
      FWork.notify_one();
      FRoom.wait(lock, [&] { return FError || FJobs.empty() || FBytes + Bytes <= kWaitingBytes; });
    }
    if (FError) std::rethrow_exception(FError);
    FJobs.push_back({std::move(Job), Bytes});
    FBytes += Bytes;
    // An idle thread is woken for a batch rather than for each small job (a page's sheet of a
    // few kilobytes is two jobs).
    const bool wake = FIdle && (FJobs.size() >= kBatchJobs || FBytes >= kBatchBytes);
    lock.unlock();
    if (wake) FWork.notify_one();
  }
  void Settle() {
    std::unique_lock<std::mutex> lock(FLock);
    FWork.notify_one();
    FRoom.wait(lock, [&] { return FJobs.empty() && !FBusy; });
    if (FError) std::rethrow_exception(FError);
  }
  // Hands a piece to the helpers (started with the first), ahead of the job that writes it.
  void Share(std::shared_ptr<TPiece> Piece) {
    {
      std::lock_guard<std::mutex> guard(FLock);
      if (FHelpers.empty())
        for (int i = 0; i < kHelpers; ++i) FHelpers.emplace_back([this] { Help(); });
      FPieces.push_back(std::move(Piece));
    }
    FHelp.notify_one();
  }
  // Stops the threads; the jobs not begun are dropped.
  void End() {
    std::deque<TJob> dropped;
    std::deque<std::shared_ptr<TPiece>> pieces;
    {
      std::lock_guard<std::mutex> guard(FLock);
      FStop = true;
      dropped.swap(FJobs);
      pieces.swap(FPieces);
      FBytes = 0;
    }
    FWork.notify_all();
    FHelp.notify_all();
    if (FThread.joinable()) FThread.join();
    for (std::thread& helper : FHelpers) helper.join();
    FHelpers.clear();
  }

 private:
  struct TJob {
    std::function<void()> Run;
    size_t Bytes = 0;
  };
  void Run() {
    std::unique_lock<std::mutex> lock(FLock);
    for (;;) {
      FIdle = true;
      FWork.wait(lock, [&] { return FStop || !FJobs.empty(); });
      FIdle = false;
      if (FJobs.empty()) return;
      TJob job = std::move(FJobs.front());
      FJobs.pop_front();
      FBusy = true;
      const bool skip = FError != nullptr;
      lock.unlock();
      std::exception_ptr error;
      if (!skip) {
        try {
          job.Run();
        } catch (...) {
          error = std::current_exception();
        }
      }
      job.Run = nullptr;
      lock.lock();
      if (error) FError = error;
      FBytes -= std::min(FBytes, job.Bytes);
      FBusy = false;
      FRoom.notify_all();
    }
  }

  // The helpers deflate the pieces shared with them in turn; the job writing a piece deflates it
  // itself when no helper has come to it yet.
  static constexpr int kHelpers = 2;
  void Help() {
    std::unique_lock<std::mutex> lock(FLock);
    for (;;) {
      FHelp.wait(lock, [&] { return FStop || !FPieces.empty(); });
      if (FStop) return;
      std::shared_ptr<TPiece> piece = std::move(FPieces.front());
      FPieces.pop_front();
      lock.unlock();
      piece->TryRun();
      piece.reset();
      lock.lock();
    }
  }

  std::thread FThread;
  std::vector<std::thread> FHelpers;
  std::deque<std::shared_ptr<TPiece>> FPieces;
  std::mutex FLock;
  // The thread waits for work, the helpers for pieces, the callers for room.
  std::condition_variable FWork, FHelp, FRoom;
  std::deque<TJob> FJobs;
  size_t FBytes = 0;
  bool FBusy = false, FStop = false, FIdle = false;
  static constexpr size_t kBatchJobs = 8, kBatchBytes = 256 * 1024;
  std::exception_ptr FError;
};

// ---------------------------------------------------------------------------------------------
// A part deflated while it is written

TfrxZipDeflateStream::TfrxZipDeflateStream(const UnicodeString& FileName, int Level)
    : FFile(std::make_unique<TFileStream>(FileName, fmCreate)), FFileName(FileName) {
  Init(Level);
}

TfrxZipDeflateStream::TfrxZipDeflateStream(TStream& Target, const AnsiString& Name, int Level)
    : FTarget(&Target), FFileName(Utf8ToUnicode(Name)) {
  Init(Level);
}

void TfrxZipDeflateStream::Init(int Level) {
  // At the archive's level these are the parameters of its own deflating, so the entry is
  // what it would pack.
  FZ = std::make_unique<z_stream>();
  // The fast level hashes into half as many heads (memory level 7): they are cleared at every
  // restart, and the part comes out about as large as with twice as many.
  const int memLevel = Level == kFastLevel ? 7 : 8;
  if (deflateInit2(FZ.get(), Level, Z_DEFLATED, -MAX_WBITS, memLevel, Z_DEFAULT_STRATEGY) != Z_OK) {
    FZ.reset();
    throw Exception("Deflate initialisation failed");
  }
  // Level 3's figures, except that the search for a match ends early only at the longest
  // length: markup repeats in runs of hundreds of bytes, so a short first match is seldom the
  // best, and the part comes out about a sixth smaller in the same time. The chains are
  // followed twice as far as level 3 does: with most searches ending at a longest match, that
  // costs little and makes the part a twentieth smaller.
  if (Level == kFastLevel) {
    TuneFast(*FZ);
    FRestarts = true;
    FHistory.reserve(kRestartHistory);
  }
  FCrc = 0;
  FOut.resize(kZipChunk);
}

TfrxZipDeflateStream::~TfrxZipDeflateStream() {
  if (FZ) deflateEnd(FZ.get());
}

int64_t TfrxZipDeflateStream::Read(void*, int64_t) { throw Exception("A deflating part cannot be read"); }

int64_t TfrxZipDeflateStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  if (Origin == TSeekOrigin::soCurrent && Offset == 0) return static_cast<int64_t>(FUnpacked);
  throw Exception("A deflating part cannot be repositioned");
}

int64_t TfrxZipDeflateStream::Write(const void* Buffer, int64_t Count) {
  if (FFinished) throw Exception("A finished deflating part cannot be written");
  if (Count <= 0) return 0;
  FUnpacked += static_cast<uint64_t>(Count);
  if (FUnpacked > kZipLimit) TooLarge(UnicodeToUtf8(FFileName));
  if (FWorker) {
    FGathered.append(static_cast<const char*>(Buffer), static_cast<size_t>(Count));
    if (FGathered.size() >= kPiece) PostGathered();
    return Count;
  }
  Pack(Buffer, static_cast<size_t>(Count));
  return Count;
}

void TfrxZipDeflateStream::PostGathered() {
  constexpr size_t kHistory = 32768;
  auto piece = std::make_shared<TfrxZipWorker::TPiece>();
  piece->In = std::move(FGathered);
  FGathered = std::string();
  piece->History = std::move(FHistoryOfNext);
  FHistoryOfNext.assign(piece->In, piece->In.size() - std::min(kHistory, piece->In.size()));
  const size_t bytes = piece->In.size();
  FWorker->Share(piece);
  FWorker->Post(
      [this, piece] {
        piece->Finished();
        FCrc = ZipCrc32(FCrc, piece->In.data(), piece->In.size());
        FPacked += piece->Out.size();
        if (FPacked > kZipLimit) TooLarge(UnicodeToUtf8(FFileName));
        Emit(piece->Out.data(), piece->Out.size());
      },
      bytes);
}

void TfrxZipDeflateStream::Emit(const void* Data, size_t Count) {
  if (Count) (FFile ? static_cast<TStream&>(*FFile) : *FTarget).WriteBuffer(Data, static_cast<int64_t>(Count));
}

void TfrxZipDeflateStream::Pack(const void* Buffer, size_t Count) {
  if (Count == 0) return;
  FCrc = ZipCrc32(FCrc, Buffer, Count);
  if (!FRestarts) {
    Deflate(Buffer, Count, Z_NO_FLUSH);
    return;
  }
  const char* data = static_cast<const char*>(Buffer);
  size_t left = Count;
  while (left > 0) {
    const size_t take = std::min(left, kRestartSpan - FSpanIn);
    // Only the span's last kRestartHistory bytes are kept for its successor.
    const size_t keepFrom = kRestartSpan - kRestartHistory;
    if (FSpanIn + take > keepFrom) {
      const size_t skip = FSpanIn >= keepFrom ? 0 : keepFrom - FSpanIn;
      FHistory.append(data + skip, take - skip);
    }
    FSpanIn += take;
    if (FSpanIn < kRestartSpan) {
      Deflate(data, take, Z_NO_FLUSH);
    } else {
      Deflate(data, take, Z_FULL_FLUSH);
      Restart();
    }
    data += take;
    left -= take;
  }
}

// After a full flush zlib has consumed all input and forgotten all history, and its window
// starts over empty. The span's last bytes are then given back to it as a dictionary: they are
// exactly the bytes that precede the next span in the stream, so its matches reach into them at
// their true distances and a reader needs nothing but the stream. Should zlib refuse, the next
// span simply starts without history.
void TfrxZipDeflateStream::Restart() {
  deflateSetDictionary(FZ.get(), reinterpret_cast<const Bytef*>(FHistory.data()), static_cast<uInt>(FHistory.size()));
  FHistory.clear();
  FSpanIn = 0;
}

void TfrxZipDeflateStream::Splice(TStream& Source, uint32_t Crc32, uint64_t Size) {
  if (FFinished) throw Exception("A finished deflating part cannot be written");
  if (FWorker) throw Exception("A part packed by an archive's thread cannot take another");
  Deflate(nullptr, 0, Z_SYNC_FLUSH);
  TStream& target = FFile ? static_cast<TStream&>(*FFile) : *FTarget;
  for (;;) {
    const int64_t got = Source.Read(FOut.data(), static_cast<int64_t>(FOut.size()));
    if (got <= 0) break;
    FPacked += static_cast<uint64_t>(got);
    if (FPacked > kZipLimit) TooLarge(UnicodeToUtf8(FFileName));
    target.WriteBuffer(FOut.data(), got);
  }
  FUnpacked += Size;
  if (FUnpacked > kZipLimit) TooLarge(UnicodeToUtf8(FFileName));
  FCrc = static_cast<uint32_t>(crc32_combine(FCrc, Crc32, static_cast<z_off_t>(Size)));
  // What follows may not refer back into bytes the compressor has not seen.
  if (deflateReset(FZ.get()) != Z_OK) throw Exception("Deflate initialisation failed");
  if (FRestarts) {
    // A reset takes the level's own figures back.
    TuneFast(*FZ);
    FHistory.clear();
    FSpanIn = 0;
  }
}

void TfrxZipDeflateStream::Finish(bool Last) {
  if (FFinished) return;
  // On the worker's thread, after every piece handed to it: the rest is packed here, after the
  // history of the pieces (a fresh raw stream takes a dictionary).
  if (!FHistoryOfNext.empty() &&
      deflateSetDictionary(FZ.get(), reinterpret_cast<const Bytef*>(FHistoryOfNext.data()),
                           static_cast<uInt>(FHistoryOfNext.size())) != Z_OK)
    throw Exception("Deflate initialisation failed");
  FHistoryOfNext = std::string();
  Pack(FGathered.data(), FGathered.size());
  FGathered = std::string();
  Deflate(nullptr, 0, Last ? Z_FINISH : Z_SYNC_FLUSH);
  FFinished = true;
  FFile.reset();  // closed, so that the archive reads every byte
}

void TfrxZipDeflateStream::Deflate(const void* Data, size_t Count, int Flush) {
  z_stream& z = *FZ;
  z.next_in = static_cast<Bytef*>(const_cast<void*>(Data));
  z.avail_in = static_cast<uInt>(Count);
  int rc = Z_OK;
  do {
    z.next_out = reinterpret_cast<Bytef*>(FOut.data());
    z.avail_out = static_cast<uInt>(FOut.size());
    rc = deflate(&z, Flush);
    if (rc == Z_STREAM_ERROR) throw Exception(std::string("Deflate failed: ") + (z.msg ? z.msg : "stream error"));
    const size_t produced = FOut.size() - z.avail_out;
    FPacked += produced;
    if (FPacked > kZipLimit) TooLarge(UnicodeToUtf8(FFileName));
    Emit(FOut.data(), produced);
  } while (z.avail_out == 0 || z.avail_in > 0);
  if (Flush == Z_FINISH && rc != Z_STREAM_END)
    throw Exception(std::string("Deflate failed: ") + (z.msg ? z.msg : "unfinished stream"));
}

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
  if (FFileData && FFileData->Size() > 0) Stream.WriteBuffer(FFileData->Memory(), FFileData->Size());
}

// ---------------------------------------------------------------------------------------------
// Archive

TfrxZipArchive::TfrxZipArchive() { Clear(); }

TfrxZipArchive::~TfrxZipArchive() {
  // The thread's jobs refer to the entries and the entry stream: it ends first.
  FWorker.reset();
}

TfrxZipWorker& TfrxZipArchive::Worker() {
  if (!FWorker) FWorker = std::make_unique<TfrxZipWorker>();
  return *FWorker;
}

void TfrxZipArchive::Settle() {
  if (FWorker) FWorker->Settle();
}

void TfrxZipArchive::Clear() {
  FWorker.reset();
  FEntryData.reset();
  FEntryTarget = nullptr;
  FWritten.clear();
  FErrors.clear();
  FDeflated.clear();
  FFileList.clear();
  FRootFolder.clear();
  FComment.clear();
}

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
    if (IsRealSubfolder(path))
      AddDir(path);
    else if (IsRegularFile(path))
      AddFile(path);
  }
}

void TfrxZipArchive::SetDeflated(const AnsiString& FileName, uint32_t Crc32, uint64_t Size) {
  FDeflated[FileName] = TDeflated{Crc32, Size};
}

TStream& TfrxZipArchive::BeginEntry(TStream& Stream, const AnsiString& EntryName) {
  if (FEntryData) throw Exception("An entry of the ZIP archive is still being written");
  TWritten entry;
  entry.Header.SetFileName(EntryName);
  entry.Header.SetCompressionMethod(8);
  std::tm stamp{};
  TfrxZipFileTimeSource source;
  {
    std::lock_guard<std::mutex> guard(TimeSourceLock());
    source = TimeSource();
  }
  if (source) {
    stamp = source(EntryName);
  } else {
    const time_t now = ::time(nullptr);
    localtime_r(&now, &stamp);
  }
  entry.Header.SetLastModFileDate(DosDate(stamp));
  entry.Header.SetLastModFileTime(DosTime(stamp));
  if (FWritten.size() >= 0xFFFF)
    throw Exception("The ZIP archive is too large (over 65535 entries) to hold " + EntryName);
  TfrxZipWorker& worker = Worker();
  auto data = std::make_unique<TfrxZipDeflateStream>(Stream, entry.Header.FileName());
  data->PackOn(worker);
  TWritten* written = &FWritten.emplace_back(std::move(entry));
  try {
    worker.Post(
        [written, &Stream] {
          const int64_t headerAt = Stream.Position();
          if (static_cast<uint64_t>(headerAt) > kZipLimit)
            throw Exception("The ZIP archive is too large (4 GB or more) to hold " + written->Header.FileName());
          written->Offset = static_cast<uint32_t>(headerAt);
          // Written with zeros first; EndEntry fills the CRC and the sizes in, as SaveToStream does.
          written->Header.SaveToStream(Stream);
        },
        0);
  } catch (...) {
    FWritten.pop_back();
    throw;
  }
  FEntryData = std::move(data);
  FEntryTarget = &Stream;
  return *FEntryData;
}

void TfrxZipArchive::EndEntry() {
  if (!FEntryData) return;
  // The job owns the entry's stream from here on (a function object must be copyable).
  std::shared_ptr<TfrxZipDeflateStream> data(FEntryData.release());
  TWritten* written = &FWritten.back();
  TStream* target = FEntryTarget;
  FEntryTarget = nullptr;
  Worker().Post(
      [data, written, target] {
        data->Finish();
        TfrxZipLocalFileHeader& header = written->Header;
        header.SetCrc32(data->Crc32());
        header.SetCompressedSize(static_cast<uint32_t>(data->PackedSize()));
        header.SetUnCompressedSize(static_cast<uint32_t>(data->UnpackedSize()));
        const int64_t dataEnd = target->Position();
        target->SetPosition(written->Offset + 14);
        PutU32(*target, header.Crc32());
        PutU32(*target, header.CompressedSize());
        PutU32(*target, header.UnCompressedSize());
        target->SetPosition(dataEnd);
      },
      0);
}

void TfrxZipArchive::DropEntry() {
  if (!FEntryData) {
    // Nothing to give up; a failure of the entries' thread is still told.
    Settle();
    return;
  }
  TStream& Stream = *FEntryTarget;
  FEntryTarget = nullptr;
  // The thread may still be packing the entry's pieces.
  std::exception_ptr failed;
  try {
    Settle();
  } catch (...) {
    failed = std::current_exception();
  }
  FEntryData.reset();
  const uint32_t offset = FWritten.back().Offset;
  FWritten.pop_back();
  if (failed) std::rethrow_exception(failed);
  Stream.SetPosition(offset);
}

AnsiString TfrxZipArchive::EntryName(const AnsiString& Path) const {
  AnsiString name = Path;
  if (!FRootFolder.empty()) {
    const size_t at = name.find(FRootFolder);
    if (at != AnsiString::npos) name.erase(at, FRootFolder.size());
  }
  return Slashed(name);
}

void TfrxZipArchive::SaveToStream(TStream& Stream) {
  if (FEntryData) throw Exception("An entry of the ZIP archive is still being written");
  Settle();
  std::vector<std::unique_ptr<TfrxZipLocalFile>> entries;
  entries.reserve(FFileList.size());
  for (const AnsiString& path : FFileList) {
    auto entry = std::make_unique<TfrxZipLocalFile>();
    TfrxZipLocalFileHeader& header = entry->LocalFileHeader();
    header.SetFileName(EntryName(path));

    const std::tm stamp = EntryTime(path);
    header.SetLastModFileDate(DosDate(stamp));
    header.SetLastModFileTime(DosTime(stamp));
    const int64_t headerAt = Stream.Position();
    if (static_cast<uint64_t>(headerAt) > kZipLimit)
      throw Exception("The ZIP archive is too large (4 GB or more) to hold " + path);
    entry->SetOffset(static_cast<uint32_t>(headerAt));

    TFileStream file(Utf8ToUnicode(path), fmOpenRead | fmShareDenyWrite);
    const int64_t fileSize = file.Size();
    if (static_cast<uint64_t>(fileSize) > kZipLimit) TooLarge(path);
    const auto deflated = FDeflated.find(path);
    header.SetCompressionMethod(deflated == FDeflated.end() && fileSize <= 128 ? 0 : 8);
    // The sizes and the CRC are known only after the data; the header is written first with
    // zeros and patched in place, so the entry keeps the plain layout without a data descriptor.
    entry->SaveToStream(Stream);
    const TZipEntryData written =
        deflated != FDeflated.end()
            ? CopyDeflatedEntry(file, Stream, path, deflated->second.Crc, deflated->second.Size)
        : header.CompressionMethod() == 0 ? StoreEntry(file, Stream, path)
                                          : DeflateEntry(file, Stream, path, TfrxZipDeflateStream::kArchiveLevel);
    header.SetCrc32(written.Crc);
    header.SetCompressedSize(static_cast<uint32_t>(written.Packed));
    header.SetUnCompressedSize(static_cast<uint32_t>(written.Unpacked));
    const int64_t dataEnd = Stream.Position();
    Stream.SetPosition(headerAt + 14);
    PutU32(Stream, header.Crc32());
    PutU32(Stream, header.CompressedSize());
    PutU32(Stream, header.UnCompressedSize());
    Stream.SetPosition(dataEnd);
    entries.push_back(std::move(entry));
    if (FProgress) FProgress(this);
  }

  const int64_t centralStart = Stream.Position();
  const size_t total = FWritten.size() + entries.size();
  if (static_cast<uint64_t>(centralStart) > kZipLimit || total > 0xFFFF)
    throw Exception("The ZIP archive is too large (4 GB or more, or over 65535 entries)");
  const auto saveCentral = [&Stream](const TfrxZipLocalFileHeader& local, uint32_t offset) {
    TfrxZipFileHeader central;
    central.SetCompressionMethod(local.CompressionMethod());
    central.SetLastModFileTime(local.LastModFileTime());
    central.SetLastModFileDate(local.LastModFileDate());
    central.SetGeneralPurpose(local.GeneralPurpose());
    central.SetCrc32(local.Crc32());
    central.SetCompressedSize(local.CompressedSize());
    central.SetUnCompressedSize(local.UnCompressedSize());
    central.SetFileName(local.FileName());
    central.SetRelativeOffsetLocalHeader(offset);
    central.SaveToStream(Stream);
  };
  for (const TWritten& entry : FWritten) saveCentral(entry.Header, entry.Offset);
  for (auto& entry : entries) {
    saveCentral(entry->LocalFileHeader(), entry->Offset());
    entry.reset();
  }

  TfrxZipCentralDirectory end;
  end.SetTotalOfEntriesCentralDirOnDisk(static_cast<uint16_t>(total));
  end.SetTotalOfEntriesCentralDir(static_cast<uint16_t>(total));
  end.SetSizeOfCentralDir(static_cast<uint32_t>(Stream.Position() - centralStart));
  end.SetOffsetStartingDiskDir(static_cast<uint32_t>(centralStart));
  end.SaveToStream(Stream);
}

void TfrxZipArchive::SaveToFile(const UnicodeString& FileName) {
  TFileStream file(FileName, fmCreate);
  SaveToStream(file);
}

void TfrxZipArchive::SetFileTimeSource(TfrxZipFileTimeSource Source) {
  std::lock_guard<std::mutex> guard(TimeSourceLock());
  TimeSource() = std::move(Source);
}

namespace {

// A local time clamped into the range MS-DOS stamps can hold.
std::tm DosRange(const std::tm& t) {
  std::tm c = t;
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

uint16_t TfrxZipArchive::DosDate(const std::tm& Local) {
  const std::tm t = DosRange(Local);
  return static_cast<uint16_t>(((t.tm_year - 80) << 9) | ((t.tm_mon + 1) << 5) | t.tm_mday);
}

uint16_t TfrxZipArchive::DosTime(const std::tm& Local) {
  const std::tm t = DosRange(Local);
  return static_cast<uint16_t>((t.tm_hour << 11) | (t.tm_min << 5) | (std::min(t.tm_sec, 59) / 2));
}

}  // namespace vemora
