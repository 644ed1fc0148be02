#pragma once
// Shared by the fuzz targets: every target is one LLVMFuzzerTestOneInput. A failure is a crash,
// a sanitizer report, a hang or a leak; exceptions of the library are the clean outcome.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

#define VEMORA_FUZZ_TARGET extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)

namespace vemora {
class TfrxCustomExportFilter;
class TfrxReport;
class TfsScript;
class TStream;
}  // namespace vemora

namespace vemora::fuzz {

inline std::string Bytes(const uint8_t* Data, size_t Size) {
  return std::string(reinterpret_cast<const char*>(Data), Size);
}

// Registers the report classes and sets up what the readers expect of the process, once.
void InitReport();

// Exports Report's prepared pages with Filter into Output: no dialog, no progress, no file.
void ExportQuietly(TfrxReport& Report, TfrxCustomExportFilter& Filter, TStream& Output);

// Answers for the user, once per process: message boxes and message dialogs get their first
// button, input prompts and the colour, font and print dialogs are confirmed as they stand,
// and a form shown modally is closed from the message loop as soon as it is up. File dialogs
// are left to the platform, which cancels them without a screen.
void AnswerForUser();

// While it lives, the process works in a temporary folder of its own (made once): what an
// input writes through relative paths lands there. The folder the fuzzer reads its corpus
// from relative paths is the working folder again afterwards.
class TInTempDir {
 public:
  TInTempDir();
  ~TInTempDir();
  TInTempDir(const TInTempDir&) = delete;
  TInTempDir& operator=(const TInTempDir&) = delete;

 private:
  int FBack = -1;
};

// A host's watchdog: once Budget has passed since the start, the script run stops as a host
// stops an endless script (Terminate from the run-line event).
class TScriptBudget {
 public:
  explicit TScriptBudget(std::chrono::milliseconds Budget)
      : FEnd(std::chrono::steady_clock::now() + Budget) {}
  bool Over() const { return std::chrono::steady_clock::now() > FEnd; }
  // Installs the watchdog as Script's run-line event.
  void Watch(TfsScript& Script) const;

 private:
  std::chrono::steady_clock::time_point FEnd;
};

}  // namespace vemora::fuzz
