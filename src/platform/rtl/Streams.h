#pragma once
// Byte streams with 64-bit positions: the one I/O abstraction the report machinery uses for
// templates, prepared reports, pictures and every export.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/rtl/Exception.h"
#include "platform/rtl/UnicodeString.h"

namespace vemora {

enum class TSeekOrigin { soBeginning, soCurrent, soEnd };

class TStream {
 public:
  virtual ~TStream() = default;

  // Reads up to count bytes; returns how many were read (0 at the end).
  virtual int64_t Read(void* buffer, int64_t count) = 0;
  // Writes count bytes; returns how many were written.
  virtual int64_t Write(const void* buffer, int64_t count) = 0;
  // Moves the position; returns the new position.
  virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;

  int64_t Position() { return Seek(0, TSeekOrigin::soCurrent); }
  void SetPosition(int64_t pos) { Seek(pos, TSeekOrigin::soBeginning); }
  virtual int64_t Size();
  virtual void SetSize(int64_t newSize);

  // Reads exactly count bytes or raises EReadError ("Stream read error").
  void ReadBuffer(void* buffer, int64_t count);
  // Writes exactly count bytes or raises EWriteError ("Stream write error").
  void WriteBuffer(const void* buffer, int64_t count);
  // Copies count bytes from source (all of it from its start when count is 0); returns the count.
  int64_t CopyFrom(TStream& source, int64_t count);

  // Convenience writers for byte-exact formats.
  void WriteString(std::string_view bytes) { WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size())); }
  void WriteByte(uint8_t b) { WriteBuffer(&b, 1); }
  // Reads everything from the current position to the end.
  std::string ReadAll();
};

// A growable stream in memory. Memory() stays valid until the next write or SetSize.
class TMemoryStream : public TStream {
 public:
  TMemoryStream() = default;
  explicit TMemoryStream(std::string bytes) : FData(std::move(bytes)) {}

  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  int64_t Size() override { return static_cast<int64_t>(FData.size()); }
  void SetSize(int64_t newSize) override;

  void Clear() { FData.clear(); FPos = 0; }
  char* Memory() { return FData.data(); }
  const char* Memory() const { return FData.data(); }
  // The whole content as bytes.
  const std::string& DataString() const { return FData; }
  std::string& DataString() { return FData; }

  void LoadFromStream(TStream& source);
  void LoadFromFile(const UnicodeString& fileName);
  void SaveToStream(TStream& dest) const;
  void SaveToFile(const UnicodeString& fileName) const;

 private:
  std::string FData;
  int64_t FPos = 0;
};

// A stream over a named file.
enum TFileMode : unsigned {
  fmOpenRead = 0x0000,
  fmOpenWrite = 0x0001,
  fmOpenReadWrite = 0x0002,
  fmCreate = 0xFF00,
  fmShareDenyWrite = 0x0020,
  fmShareDenyNone = 0x0040,
};

class TFileStream : public TStream {
 public:
  // Opens or creates the file; raises EFOpenError with the file name on failure
  // ("Невозможно открыть файл \"name\". reason" / "Невозможно создать файл \"name\". reason").
  TFileStream(const UnicodeString& fileName, unsigned mode);
  ~TFileStream() override;
  TFileStream(const TFileStream&) = delete;
  TFileStream& operator=(const TFileStream&) = delete;

  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  void SetSize(int64_t newSize) override;
  const UnicodeString& FileName() const { return FFileName; }

 private:
  std::FILE* FFile = nullptr;
  UnicodeString FFileName;
};

// Helpers for whole files.
std::string ReadFileBytes(const UnicodeString& fileName);
void WriteFileBytes(const UnicodeString& fileName, std::string_view bytes);
bool FileExists(const UnicodeString& fileName);
bool DeleteFile(const UnicodeString& fileName);

}  // namespace vemora
