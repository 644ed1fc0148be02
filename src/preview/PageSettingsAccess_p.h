#pragma once
// The page settings dialog run on a page reached through accessors. The dialog's unit and the
// report's page unit cannot meet in one translation unit (the printer layer and the report's
// options each declare their own enumerations), so the preview hands the page over this way.

#include <cstdint>
#include <functional>

#include "platform/rtl/UnicodeString.h"

namespace vemora {

struct TfrxPageSettingsAccess {
  // 0 portrait, 1 landscape.
  std::function<int()> Orientation;
  std::function<void(int)> SetOrientation;
  std::function<double()> PaperWidth, PaperHeight, LeftMargin, RightMargin, TopMargin, BottomMargin;
  std::function<void(double)> SetPaperWidth, SetPaperHeight, SetLeftMargin, SetRightMargin, SetTopMargin,
      SetBottomMargin;
  std::function<int32_t()> PaperSize;
  std::function<void(int32_t)> SetPaperSize;
  std::function<void()> AlignChildren;
};

// Shows the dialog modally on the page; true when it closed with OK, with NeedRebuild telling
// whether the settings go to every page. IniFile empty: the dialog's own settings path.
bool frxRunPageSettingsDialog(const TfrxPageSettingsAccess& Page, const UnicodeString& IniFile, bool& NeedRebuild);

}  // namespace vemora
