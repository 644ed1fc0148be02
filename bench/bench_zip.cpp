// ZIP writer throughput on 50 MB of worksheet XML against zlib's own deflate at the same level.
// The goal: the archive keeps at least 80% of zlib's throughput (it adds reading the file,
// the CRC-32 and the headers).

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <fstream>
#include <string>

#include "export/common/ZipArchive.h"

namespace {

constexpr size_t kXmlBytes = 50u * 1024 * 1024;

const std::string& WorksheetXml() {
  static const std::string xml = [] {
    std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<worksheet><sheetData>";
    s.reserve(kXmlBytes + 256);
    uint32_t x = 12345;
    for (int row = 1; s.size() < kXmlBytes; ++row) {
      s += "<row r=\"" + std::to_string(row) + "\" spans=\"1:6\">";
      for (char col = 'A'; col <= 'F'; ++col) {
        x = x * 1103515245u + 12345u;
        s += std::string("<c r=\"") + col + std::to_string(row) + "\" s=\"" + std::to_string(x % 7) + "\"";
        if (col == 'B')
          s += " t=\"s\"><v>" + std::to_string((x >> 8) % 500) + "</v></c>";
        else
          s += "><v>" + std::to_string((x >> 4) % 100000) + "." + std::to_string(x % 100) + "</v></c>";
      }
      s += "</row>\n";
    }
    s.resize(kXmlBytes);
    return s;
  }();
  return xml;
}

// Counts what is written and keeps nothing, so the output costs no memory traffic.
class TNullStream : public vemora::TStream {
 public:
  int64_t Read(void*, int64_t) override { return 0; }
  int64_t Write(const void*, int64_t count) override {
    FPos += count;
    FSize = std::max(FSize, FPos);
    return count;
  }
  int64_t Seek(int64_t offset, vemora::TSeekOrigin origin) override {
    if (origin == vemora::TSeekOrigin::soBeginning) FPos = offset;
    else if (origin == vemora::TSeekOrigin::soCurrent) FPos += offset;
    else FPos = FSize + offset;
    return FPos;
  }

 private:
  int64_t FPos = 0, FSize = 0;
};

// A package folder holding the worksheet, written once per process.
struct PackageFolder {
  std::string path;
  PackageFolder() {
    std::string templ = "/tmp/vemora-bench-zip-XXXXXX";
    path = mkdtemp(templ.data()) ? templ + "/" : std::string();
    ::mkdir((path + "xl").c_str(), 0700);
    std::ofstream(path + "xl/sheet1.xml", std::ios::binary) << WorksheetXml();
  }
  ~PackageFolder() {
    ::unlink((path + "xl/sheet1.xml").c_str());
    ::rmdir((path + "xl").c_str());
    ::rmdir(path.c_str());
  }
};

void BM_ZipArchiveOf50MBXml(benchmark::State& state) {
  static PackageFolder folder;
  int64_t packed = 0;
  for (auto _ : state) {
    vemora::TfrxZipArchive zip;
    zip.SetRootFolder(folder.path);
    zip.AddDir(folder.path);
    TNullStream out;
    zip.SaveToStream(out);
    packed = out.Size();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kXmlBytes));
  state.counters["ratio"] = double(packed) / double(kXmlBytes);
}
BENCHMARK(BM_ZipArchiveOf50MBXml)->Unit(benchmark::kMillisecond)->UseRealTime();

// zlib alone: the same bytes from memory, raw deflate at the default level (6), window bits
// 15, memory level 8, default strategy.
void BM_ZlibDeflateOf50MBXml(benchmark::State& state) {
  const std::string& xml = WorksheetXml();
  std::string out;
  int64_t packed = 0;
  for (auto _ : state) {
    z_stream z{};
    deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    out.resize(deflateBound(&z, uLong(xml.size())));
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(xml.data()));
    z.avail_in = uInt(xml.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    packed = int64_t(z.total_out);
    deflateEnd(&z);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kXmlBytes));
  state.counters["ratio"] = double(packed) / double(kXmlBytes);
}
BENCHMARK(BM_ZlibDeflateOf50MBXml)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
