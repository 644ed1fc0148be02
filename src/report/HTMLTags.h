#pragma once
// Inline style tags of memo texts (<b>, <i>, <u>, <strike>, <sub>, <sup>, <nowrap>,
// <font color=...>): removed from a text, with one style record kept per remaining character,
// grouped by display line. The text layout switches fonts by these records; the office exports
// turn them into formatted runs.

#include <cstdint>
#include <vector>

#include "platform/components/Font.h"
#include "platform/rtl/UnicodeString.h"

namespace vemora {

class TCanvas;

enum TSubStyle : uint8_t { ssNormal = 0, ssSubscript = 1, ssSuperscript = 2 };

// The style in force at one character.
class TfrxHTMLTag {
 public:
  int32_t Position = 0;  // 1-based source position before tag removal
  int32_t Size = 0;      // points
  int32_t AddY = 0;      // 1 inside a subscript
  TFontStyles Style = 0;
  int32_t Color = 0;
  bool Default = true;   // no font change needed here; False marks a style change
  bool Small = false;    // Size differs from the default size
  bool DontWRAP = false;
  TSubStyle SubType = ssNormal;

  // Every field but DontWRAP.
  void Assign(const TfrxHTMLTag& tag);
};

// The records of one display line.
class TfrxHTMLTags {
 public:
  void Clear() { FItems.clear(); FStart = 0; }
  TfrxHTMLTag* GetItems(int index) { return &FItems[FStart + static_cast<size_t>(index)]; }
  const TfrxHTMLTag* GetItems(int index) const { return &FItems[FStart + static_cast<size_t>(index)]; }
  TfrxHTMLTag* operator[](int index) { return GetItems(index); }
  int Count() const { return static_cast<int>(FItems.size() - FStart); }
  void Add(const TfrxHTMLTag& tag) { FItems.push_back(tag); }

 private:
  friend class TfrxHTMLTagsList;
  // Records before FStart were split off to the line before; splitting a long line this way
  // copies each record once.
  std::vector<TfrxHTMLTag> FItems;
  size_t FStart = 0;
};

class TfrxHTMLTagsList {
 public:
  TfrxHTMLTagsList();
  ~TfrxHTMLTagsList();
  TfrxHTMLTagsList(const TfrxHTMLTagsList&) = delete;
  TfrxHTMLTagsList& operator=(const TfrxHTMLTagsList&) = delete;

  bool AllowTags() const { return FAllowTags; }
  void SetAllowTags(bool v) { FAllowTags = v; }
  int32_t Position() const { return FPosition; }
  void SetPosition(int32_t v) { FPosition = v; }

  // Frees every tag line.
  void Clear();
  // Starts a new text: current and default colour, size and style; no shift, no no-wrap,
  // ssNormal, position 1, no tag lines.
  void SetDefaults(int32_t DefColor, int32_t DefSize, TFontStyles DefStyle);
  // Removes the tags from s and appends one record per remaining character to the last tag
  // line. A text of tags only becomes one blank with one record; an empty text stays empty.
  // A "#" colour whose digits are not hexadecimal raises EConvertError.
  void ExpandHTMLTags(UnicodeString& s);
  int Count() const { return FCount; }
  TfrxHTMLTags* GetItems(int index) { return &FItems[static_cast<size_t>(index)]; }
  TfrxHTMLTags* operator[](int index) { return GetItems(index); }

  // Used by the text layout.
  // Appends an empty tag line when there is at least one.
  void StartLine();
  // Moves the records of the last line from index n on to a new line; with addHyphen the old
  // line gets a copy of its last record for the hyphen, without it the new line's first record,
  // unless it is a style change, is overwritten by a copy of the old line's last record.
  void SplitLastLine(int n, bool addHyphen);
  TfrxHTMLTag& AppendTag();
  // The record before the last one (across the line start), or null.
  TfrxHTMLTag* PreviousTag();
  // Per-character widths of text (display line lineIndex) on canvas, each with spacing added,
  // in cumulative form when asked; returns the total. widths must hold one entry per character
  // (per byte in the 8-bit mode). Records are read, not consumed.
  int32_t FillCharWidths(int32_t* widths, UnicodeStringView text, TCanvas& canvas, int lineIndex, int32_t spacing,
                         bool cumulative, bool useDefaultCharset);

 private:
  void AddCharTag();
  TfrxHTMLTags& NewLine();

  bool FAllowTags = true;
  int32_t FAddY = 0;
  int32_t FColor = 0;
  int32_t FDefColor = 0;
  int32_t FDefSize = 0;
  TFontStyles FDefStyle = 0;
  // Tag lines: the first FCount are in use; the rest keep their storage for reuse.
  std::vector<TfrxHTMLTags> FItems;
  int FCount = 0;
  int32_t FPosition = 1;
  int32_t FSize = 0;
  TFontStyles FStyle = 0;
  bool FDontWRAP = false;
  std::vector<int32_t> FTempArray;  // partial extents of the line being measured
  TSubStyle FSubStyle = ssNormal;
};

// The measuring capacity of one line (characters, or bytes in the 8-bit mode).
constexpr int kfrxMaxLineUnits = 32768;

}  // namespace vemora
