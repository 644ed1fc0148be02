/*
 * Declares images built into the program, each as a byte array paired with its length.
 */
#pragma once
// Pictures of the print and page-settings dialogs, as PNG bytes.

#include <cstddef>
#include <cstdint>

namespace vemora {

// The arrays have no bound here, so sizeof cannot give their length; pass the matching Size
// constant along with the pointer.
extern const uint8_t kCollatePng[];
extern const size_t kCollatePngSize;
extern const uint8_t kNonCollatePng[];
extern const size_t kNonCollatePngSize;
extern const uint8_t kPrintModeDefaultPng[];
extern const size_t kPrintModeDefaultPngSize;
extern const uint8_t kPrintModeSplitPng[];
extern const size_t kPrintModeSplitPngSize;
extern const uint8_t kPrintModeJoinPng[];
extern const size_t kPrintModeJoinPngSize;
extern const uint8_t kPrintModeScalePng[];
extern const size_t kPrintModeScalePngSize;
extern const uint8_t kPrinterPng[];
extern const size_t kPrinterPngSize;
extern const uint8_t kPortraitPng[];
extern const size_t kPortraitPngSize;
extern const uint8_t kLandscapePng[];
extern const size_t kLandscapePngSize;

}  // namespace vemora
