#pragma once
// Small font builders for the TrueType tests: read a system font, split it into tables, and
// put tables back together into a font or collection file with correct checksums. Fixtures
// are generated from the fonts installed on the machine, so no font file is kept in the tree.

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace vemora::fonttest {

using Bytes = std::vector<uint8_t>;

inline const char* kLiberationSans = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
inline const char* kLiberationSansBold = "/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf";
inline const char* kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

inline Bytes ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline uint16_t Get16(const Bytes& b, size_t at) { return static_cast<uint16_t>(b.at(at) << 8 | b.at(at + 1)); }
inline uint32_t Get32(const Bytes& b, size_t at) {
  return static_cast<uint32_t>(b.at(at)) << 24 | static_cast<uint32_t>(b.at(at + 1)) << 16 |
         static_cast<uint32_t>(b.at(at + 2)) << 8 | b.at(at + 3);
}
inline void Put16(Bytes& b, size_t at, uint16_t v) { b.at(at) = static_cast<uint8_t>(v >> 8); b.at(at + 1) = static_cast<uint8_t>(v); }
inline void Put32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.at(at + i) = static_cast<uint8_t>(v >> (24 - 8 * i));
}

inline uint32_t Sum32(const Bytes& b, size_t from, size_t count) {
  uint32_t sum = 0;
  for (size_t i = 0; i < count; i += 4) {
    uint8_t w[4] = {0, 0, 0, 0};
    for (size_t k = 0; k < 4 && i + k < count; ++k) w[k] = b.at(from + i + k);
    sum += static_cast<uint32_t>(w[0]) << 24 | static_cast<uint32_t>(w[1]) << 16 | static_cast<uint32_t>(w[2]) << 8 | w[3];
  }
  return sum;
}

struct DirEntry {
  std::string tag;
  uint32_t checkSum, offset, length;
};

// The table directory of the face whose directory starts at dirOffset.
inline std::vector<DirEntry> Directory(const Bytes& font, size_t dirOffset = 0) {
  std::vector<DirEntry> out;
  const uint16_t n = Get16(font, dirOffset + 4);
  for (uint16_t i = 0; i < n; ++i) {
    const size_t e = dirOffset + 12 + 16 * i;
    out.push_back({std::string(font.begin() + e, font.begin() + e + 4), Get32(font, e + 4), Get32(font, e + 8), Get32(font, e + 12)});
  }
  return out;
}

inline const DirEntry* FindEntry(const std::vector<DirEntry>& dir, const std::string& tag) {
  for (const auto& e : dir)
    if (e.tag == tag) return &e;
  return nullptr;
}

// Offset in the file of the directory entry for tag (face at dirOffset); npos when absent.
inline size_t EntryPos(const Bytes& font, const std::string& tag, size_t dirOffset = 0) {
  const uint16_t n = Get16(font, dirOffset + 4);
  for (uint16_t i = 0; i < n; ++i) {
    const size_t e = dirOffset + 12 + 16 * i;
    if (std::string(font.begin() + e, font.begin() + e + 4) == tag) return e;
  }
  return std::string::npos;
}

inline Bytes TableBytes(const Bytes& font, const std::string& tag, size_t dirOffset = 0) {
  auto dir = Directory(font, dirOffset);
  const DirEntry* e = FindEntry(dir, tag);
  if (!e) return {};
  return Bytes(font.begin() + e->offset, font.begin() + e->offset + e->length);
}

// Tables in tag order -> a font file: directory sorted by tag, tables in the given order,
// padded to 4, correct checksums and head adjustment.
inline Bytes BuildFont(const std::vector<std::pair<std::string, Bytes>>& tables) {
  const uint16_t n = static_cast<uint16_t>(tables.size());
  uint16_t pow2 = 1, log2 = 0;
  while (pow2 * 2 <= n) { pow2 *= 2; ++log2; }
  Bytes out(12 + 16 * n, 0);
  Put32(out, 0, 0x00010000);
  Put16(out, 4, n);
  Put16(out, 6, static_cast<uint16_t>(pow2 * 16));
  Put16(out, 8, log2);
  Put16(out, 10, static_cast<uint16_t>(n * 16 - pow2 * 16));
  std::vector<std::pair<std::string, size_t>> placed;
  size_t headAt = std::string::npos;
  for (const auto& [tag, data] : tables) {
    Bytes copy = data;
    if (tag == "head" && copy.size() >= 12) Put32(copy, 8, 0);
    if (tag == "head") headAt = out.size();
    placed.push_back({tag, out.size()});
    out.insert(out.end(), copy.begin(), copy.end());
    while (out.size() % 4) out.push_back(0);
  }
  std::vector<size_t> order(tables.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return tables[a].first < tables[b].first; });
  for (size_t k = 0; k < order.size(); ++k) {
    const size_t i = order[k];
    const size_t e = 12 + 16 * k;
    for (int c = 0; c < 4; ++c) out[e + c] = static_cast<uint8_t>(tables[i].first[c]);
    Put32(out, e + 4, Sum32(out, placed[i].second, tables[i].second.size()));
    Put32(out, e + 8, static_cast<uint32_t>(placed[i].second));
    Put32(out, e + 12, static_cast<uint32_t>(tables[i].second.size()));
  }
  if (headAt != std::string::npos) Put32(out, headAt + 8, 0xB1B0AFBAu - Sum32(out, 0, out.size()));
  return out;
}

// The tables of a font in the order of their offsets.
inline std::vector<std::pair<std::string, Bytes>> SplitFont(const Bytes& font) {
  auto dir = Directory(font);
  std::sort(dir.begin(), dir.end(), [](const DirEntry& a, const DirEntry& b) { return a.offset < b.offset; });
  std::vector<std::pair<std::string, Bytes>> out;
  for (const auto& e : dir) out.push_back({e.tag, Bytes(font.begin() + e.offset, font.begin() + e.offset + e.length)});
  return out;
}

// A "ttcf" version 1 collection of whole font files.
inline Bytes BuildCollection(const std::vector<Bytes>& fonts) {
  Bytes out(12 + 4 * fonts.size(), 0);
  out[0] = 't'; out[1] = 't'; out[2] = 'c'; out[3] = 'f';
  Put32(out, 4, 0x00010000);
  Put32(out, 8, static_cast<uint32_t>(fonts.size()));
  for (size_t i = 0; i < fonts.size(); ++i) {
    while (out.size() % 4) out.push_back(0);
    const uint32_t base = static_cast<uint32_t>(out.size());
    Put32(out, 12 + 4 * i, base);
    Bytes f = fonts[i];
    const uint16_t n = Get16(f, 4);
    for (uint16_t t = 0; t < n; ++t) Put32(f, 12 + 16 * t + 8, Get32(f, 12 + 16 * t + 8) + base);
    out.insert(out.end(), f.begin(), f.end());
  }
  return out;
}

// A python3 with the given module, or empty. The system interpreter comes first: it carries
// the distribution's packages.
inline std::string FindPython(const std::string& module) {
  for (const char* py : {"/usr/bin/python3", "python3"}) {
    const std::string cmd = std::string(py) + " -c \"import " + module + "\" >/dev/null 2>&1";
    if (std::system(cmd.c_str()) == 0) return py;
  }
  return {};
}

// Runs a command; its standard output and error.
inline std::string RunCommand(const std::string& command) {
  std::string out;
  if (FILE* p = popen((command + " 2>&1").c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
  }
  return out;
}

// A scratch path unique to this process.
inline std::string TempPath(const std::string& name) {
  return (std::filesystem::temp_directory_path() / ("vemora_ttf_" + std::to_string(getpid()) + "_" + name)).string();
}

}  // namespace vemora::fonttest
