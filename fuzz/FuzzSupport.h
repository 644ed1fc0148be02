#pragma once
// Shared by the fuzz targets: every target is one LLVMFuzzerTestOneInput. A failure is a crash,
// a sanitizer report, a hang or a leak; exceptions of the library are the clean outcome.

#include <cstddef>
#include <cstdint>
#include <string>

#define VEMORA_FUZZ_TARGET extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)

namespace vemora::fuzz {

inline std::string Bytes(const uint8_t* Data, size_t Size) {
  return std::string(reinterpret_cast<const char*>(Data), Size);
}

// Registers the report classes and sets up what the readers expect of the process, once.
void InitReport();

}  // namespace vemora::fuzz
