#pragma once
// The last stage of the PDF writer: the document's bytes go either into a caller's stream or
// into a file the export creates, and the stage counts them, so object offsets never need a
// seek (a seek would flush the file buffer at every object). A failed write raises once with the
// file's path and the system's reason; later writes to the broken output are dropped, so one
// full disk gives one message, not one per line.

#include <cstdint>
#include <string>

#include "platform/rtl/Streams.h"
#include "platform/rtl/UnicodeString.h"

namespace vemora {

class TfrxPDFOutput : public TStream {
 public:
  // Writes into Target from its current position (Target stays the caller's).
  explicit TfrxPDFOutput(TStream& Target);
  // Creates or replaces the file; raises EFOpenError "Cannot create file "path". reason".
  explicit TfrxPDFOutput(const UnicodeString& FileName);
  // Closes a file that Close did not close, ignoring errors (Close reports them).
  ~TfrxPDFOutput() override;

  int64_t Read(void* buffer, int64_t count) override { return 0; }
  // Takes all of count or raises (once) naming the file and the reason.
  int64_t Write(const void* buffer, int64_t count) override;
  // Only the current position can be asked (offset 0 from soCurrent).
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  int64_t Size() override { return FStart + FWritten; }

  // Flushes and closes a file (nothing for a caller's stream); raises on a failed flush or close.
  void Close();
  bool Failed() const { return FFailed; }

 private:
  void FlushBuffer();
  [[noreturn]] void Fail(int Error);

  TStream* FTarget = nullptr;
  int FFile = -1;
  UnicodeString FFileName;
  std::string FBuffer;
  int64_t FStart = 0;
  int64_t FWritten = 0;
  bool FFailed = false;
};

}  // namespace vemora
