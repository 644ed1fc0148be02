#pragma once
// The cell styles of an export grid as cell formats of the workbook: one XF per combination of
// grid style, fill on or off and reading direction, with its font, number format, alignment,
// rotation, indent, borders and fill. The workbook removes duplicates across sheets.

#include <cstdint>
#include <vector>

#include "platform/components/Font.h"
#include "report/HTMLTags.h"

namespace vemora {

class TBiffWorkbook;
class TfrxIEMStyle;
class TfrxFrameLine;
struct TBiffLine;

class TfrxBiffStyles {
 public:
  TfrxBiffStyles(int StylesCount, TBiffWorkbook* Workbook, int TSW);

  // The XF index for a cell of this style; made on the first request.
  int AddStyle(int StyleIndex, const TfrxIEMStyle* Style, bool Background, bool RTL);
  // The remembered XF index or -1; raises "StyleIndex is out of bounds".
  int GetStyle(int StyleIndex, bool Background, bool RTL) const;
  // A FONT record from a report font; the workbook's font index.
  int CreateFont(const TFont* Font, TSubStyle SubStyle);

  // The number format index for a display format (built-in or registered).
  int FormatIndex(const UnicodeString& FormatStr, int Kind);

 private:
  int Slot(int StyleIndex, bool Background, bool RTL) const;
  void Border(const TfrxFrameLine* Line, TBiffLine& Out);

  std::vector<int> FXFi;
  TBiffWorkbook* FWorkbook;
  int FTSW;
};

}  // namespace vemora
