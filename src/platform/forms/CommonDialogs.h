#pragma once
// The colour, font, print and printer-setup dialogs. Each runs modally over the active form and
// says whether the user confirmed it. A hook answers them instead when one is set (a run
// without a user); without a hook and without a screen they are cancelled at once.

#include <cstdint>
#include <functional>

#include "platform/components/Font.h"
#include "platform/forms/Dialogs.h"

namespace vemora {

// Option bits, in the platform's order.
enum TColorDialogOption : uint32_t {
  cdFullOpen = 1u << 0, cdPreventFullOpen = 1u << 1, cdShowHelp = 1u << 2, cdSolidColor = 1u << 3,
  cdAnyColor = 1u << 4,
};
enum TFontDialogOption : uint32_t {
  fdAnsiOnly = 1u << 0, fdTrueTypeOnly = 1u << 1, fdEffects = 1u << 2, fdFixedPitchOnly = 1u << 3,
  fdForceFontExist = 1u << 4, fdNoFaceSel = 1u << 5, fdNoOEMFonts = 1u << 6, fdNoSimulations = 1u << 7,
  fdNoSizeSel = 1u << 8, fdNoStyleSel = 1u << 9, fdNoVectorFonts = 1u << 10, fdShowHelp = 1u << 11,
  fdWysiwyg = 1u << 12, fdLimitSize = 1u << 13, fdScalableOnly = 1u << 14, fdApplyButton = 1u << 15,
};
enum TFontDialogDevice { fdScreen, fdPrinter, fdBoth };
enum TPrintRange { prAllPages, prSelection, prPageNums };
enum TPrintDialogOption : uint32_t {
  poPrintToFile = 1u << 0, poPageNums = 1u << 1, poSelection = 1u << 2, poWarning = 1u << 3, poHelp = 1u << 4,
  poDisablePrintToFile = 1u << 5,
};

class TColorDialog : public TCommonDialog {
 public:
  using TCommonDialog::TCommonDialog;
  // 0x00BBGGRR.
  uint32_t Color = 0;
  uint32_t Options = 0;
  bool Execute() override;
};

class TFontDialog : public TCommonDialog {
 public:
  using TCommonDialog::TCommonDialog;
  // The font shown first and, when the user confirmed, the one chosen.
  TFont& Font() { return FFont; }
  uint32_t Options = fdEffects;
  TFontDialogDevice Device = fdScreen;
  // With fdLimitSize: the sizes offered, in points (0: no limit).
  int MinFontSize = 0;
  int MaxFontSize = 0;
  bool Execute() override;

 private:
  TFont FFont;
};

class TPrintDialog : public TCommonDialog {
 public:
  using TCommonDialog::TCommonDialog;
  int Copies = 0;
  bool Collate = false;
  int FromPage = 0;
  int ToPage = 0;
  int MinPage = 0;
  int MaxPage = 0;
  TPrintRange PrintRange = prAllPages;
  bool PrintToFile = false;
  uint32_t Options = 0;
  bool Execute() override;
};

class TPrinterSetupDialog : public TCommonDialog {
 public:
  using TCommonDialog::TCommonDialog;
  bool Execute() override;
};

// Answers the colour, font, print and printer-setup dialogs for the user: the hook may change
// the dialog's fields and returns what Execute returns. An empty hook shows the dialogs again.
using TCommonDialogHook = std::function<bool(TCommonDialog&)>;
void SetCommonDialogHook(TCommonDialogHook hook);

}  // namespace vemora
