#pragma once
// Memo text as PDF text: the memo's lines are broken by the same layout the preview uses, and
// each display line becomes one text object showing glyph numbers of a composite font; clip,
// shadow, background, frame, rotation, ruled lines, underline and strike-out are vector
// operators around it. Bold and italic are simulated for the fonts that have one face for all
// styles.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/components/Font.h"
#include "platform/rtl/UnicodeString.h"

namespace vemora {

class TfrxCustomMemoView;
class TfrxPDFFont;

// The number texts of page content (those of AppendNumber) for the values written last: a row's
// top and a column's left recur from view to view.
class TfrxPDFNumberCache {
 public:
  void Append(std::string& out, double value);

 private:
  static constexpr int kBits = 10;
  struct TEntry {
    uint64_t Bits = 0;
    uint8_t Length = 0;  // 0: empty
    char Text[23];
  };
  TEntry FEntries[1 << kBits];
};

// Memo texts already laid out and shaped: their display lines with the paragraph flags, the line
// height, and the glyph strings of one PDF font. Report texts repeat from row to row (captions,
// units, names, recurring values), and a memo whose text, font, box and layout settings match an
// earlier one is written from here without laying it out or shaping it again. Bounded: it keeps
// the texts used most recently. It refers to PDF fonts, so it is emptied whenever they are freed.
class TfrxPDFTextCache {
 public:
  TfrxPDFTextCache();
  ~TfrxPDFTextCache();
  TfrxPDFTextCache(const TfrxPDFTextCache&) = delete;
  TfrxPDFTextCache& operator=(const TfrxPDFTextCache&) = delete;
  void Clear();

  struct TImpl;
  TImpl& Impl() { return *FImpl; }

 private:
  std::unique_ptr<TImpl> FImpl;
};

// What the text writer needs of the document writer.
class TfrxPDFTextTarget {
 public:
  virtual ~TfrxPDFTextTarget() = default;
  // Appends to the page content.
  virtual void WriteContent(std::string_view bytes) = 0;
  // The red, green and blue values of a colour ("0.50 0.25 1.00").
  virtual std::string ColorText(int32_t color) = 0;
  // Appends the strokes of the frame of the view being written to Out.
  virtual void WriteFrame(std::string& Out) = 0;
  // The page's PDF font for a report font, found or added in the document and page lists.
  virtual TfrxPDFFont* PageFont(const TFont& font) = 0;
  // Page geometry in points: height, left and top content offsets.
  virtual double PageHeight() = 0;
  virtual double MarginLeft() = 0;
  virtual double MarginTop() = 0;
  // The document's cache of laid-out texts; none by default (every memo is laid out).
  virtual TfrxPDFTextCache* TextCache() { return nullptr; }

  // Where the writer gathers one memo's operators before they go to WriteContent: kept from
  // memo to memo, so that its room is made once.
  std::string Buffer;
  TfrxPDFNumberCache Numbers;
};

// Writes the memo (background, frame and text). Takes the text-layout lock, then the PDF
// export lock, for the whole memo.
void WriteMemoText(TfrxCustomMemoView& memo, TfrxPDFTextTarget& target);

// Number text of page content: fixed-point, two decimals, "." as separator.
void AppendNumber(std::string& out, double value);
std::string NumberText(double value);

}  // namespace vemora
