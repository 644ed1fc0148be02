#pragma once
// Heights a memo view already computed for the texts it showed. The builder asks every stretching
// memo of every row for its height, and most rows repeat a text an earlier row had; measuring it
// again character by character would give the same result, as long as nothing else the layout
// reads has changed. The cache is keyed on the complete text and compared in full, never by a
// hash alone.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/rtl/UnicodeString.h"
#include "report/WideStrings.h"

namespace vemora {

// Everything besides the text a memo's height depends on: what the memo hands the text layout
// (font, options, gaps, the text box) and the insets added around the text. Pos and Size are the
// box along the side the lines run (left and width, or top and height when turned sideways);
// both stay 0 when the box does not matter. The layout's own measuring resolution is fixed.
struct TfrxTextHeightInputs {
  UnicodeString FontName;
  // Compared as bytes: no padding, doubles by their bits.
  struct TValues {
    double ParagraphGap = 0;
    double CharSpacing = 0;
    double LineSpacing = 0;
    double GapX = 0;
    double GapY = 0;
    double FrameWidth = 0;
    double ShadowWidth = 0;
    double Pos = 0;
    double Size = 0;
    int32_t FontHeight = 0;
    int32_t FontPixelsPerInch = 0;
    int32_t FontColor = 0;
    int32_t Rotation = 0;
    uint8_t FontStyle = 0;
    uint8_t FontCharset = 0;
    uint8_t FrameTyp = 0;
    bool UseDefaultCharset = false;
    bool MonoFont = false;
    bool WordWrap = false;
    bool HTMLTags = false;
    bool RTLReading = false;
    bool WordBreak = false;
    bool Clipped = false;
    bool Wysiwyg = false;
    bool AutoWidth = false;
    bool DropShadow = false;
    uint8_t Unused[3] = {};
  } Values;
  static_assert(sizeof(TValues) == 9 * sizeof(double) + 4 * sizeof(int32_t) + 16, "TValues has no padding");

  bool operator==(const TfrxTextHeightInputs& other) const {
    return std::memcmp(&Values, &other.Values, sizeof Values) == 0 && FontName == other.FontName;
  }
};

// At most kCapacity texts under one inputs record: a different record drops every height kept,
// and a full cache starts over. Entries keep their line buffers when dropped, so a memo whose
// texts rarely repeat (a running number) does not allocate for them again and again.
class TfrxTextHeightCache {
 public:
  static constexpr size_t kCapacity = 256;

  // The height kept for Text under Inputs; null when there is none (Keep then stores the one
  // computed for this same text, which must not change in between; without such a miss Keep
  // does nothing).
  const double* Find(const TfrxTextHeightInputs& Inputs, const TfrxWideStrings& Text);
  void Keep(double Height);
  size_t Count() const { return FCount; }

 private:
  struct TEntry {
    size_t Hash = 0;
    std::vector<UnicodeString> Lines;
    double Height = 0;
  };
  static constexpr size_t kSlots = kCapacity * 2;  // a power of two, half full at most

  void Drop();

  TfrxTextHeightInputs FInputs;
  bool FHasInputs = false;
  const TfrxWideStrings* FText = nullptr;  // the text the last Find missed, until Keep
  size_t FHash = 0;                        // its hash
  size_t FSlot = 0;                        // the free slot where Keep puts it
  std::vector<TEntry> FEntries;            // FCount of them in use
  size_t FCount = 0;
  std::vector<uint16_t> FSlots;  // entry index + 1 by hash, 0 for a free slot
};

}  // namespace vemora
