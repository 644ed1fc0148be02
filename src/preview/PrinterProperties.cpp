/*
 * Shows a printer's own papers, trays and duplex modes with the current driver settings selected,
 * and turns the selection back into driver settings. The constructor fills the lists and records,
 * next to them, the code behind each tray and duplex item; Result maps the chosen positions back
 * through those records. Result starts from a copy of the settings passed in, so fields the dialog
 * does not show keep their values. The registered callback writes to the caller's settings only
 * after OK.
 */
#include "preview/PrinterProperties.h"

#include <cstdlib>

#include "report/Resources.h"

namespace vemora {

namespace {

TLabel* MakeLabel(TWinControl* parent, int left, int top, const UnicodeString& caption) {
  auto* l = new TLabel(parent);
  l->SetLeft(left);
  l->SetTop(top);
  l->SetCaption(caption);
  return l;
}

// Vertical duplex is bound on the long edge, horizontal on the short edge. Any other code is shown
// as single-sided.
UnicodeString DuplexName(int16_t code) {
  switch (code) {
    case DMDUP_VERTICAL: return u"Двусторонняя, переплёт по длинному краю";
    case DMDUP_HORIZONTAL: return u"Двусторонняя, переплёт по короткому краю";
    default: return u"Односторонняя";
  }
}

}  // namespace

TfrxPrinterPropertiesForm::TfrxPrinterPropertiesForm(TPrinterDevice& Device, const TDevMode& Mode)
    : TForm(nullptr), FOptions(Device.Options()), FMode(Mode) {
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetClientWidth(377);
  SetClientHeight(261);
  SetFont(u"Tahoma", 8);
  SetCaption(u"Свойства принтера " + Device.Name());

  PaperGB = Place(new TGroupBox(this), 4, 4, 369, 77);
  PaperGB->SetCaption(u"Бумага");
  SizeL = MakeLabel(PaperGB, 8, 22, u"Размер:");
  SizeCB = Place(new TComboBox(PaperGB), 112, 18, 249, 21);
  SourceL = MakeLabel(PaperGB, 8, 50, u"Подача бумаги:");
  SourceCB = Place(new TComboBox(PaperGB), 112, 46, 249, 21);

  OrientationGB = Place(new TGroupBox(this), 4, 86, 369, 65);
  OrientationGB->SetCaption(frxResTextById(404));
  PortraitRB = Place(new TRadioButton(OrientationGB), 8, 20, 200, 17);
  PortraitRB->SetCaption(frxResTextById(410));
  LandscapeRB = Place(new TRadioButton(OrientationGB), 8, 40, 200, 17);
  LandscapeRB->SetCaption(frxResTextById(411));

  DuplexGB = Place(new TGroupBox(this), 4, 156, 369, 65);
  DuplexGB->SetCaption(u"Двусторонняя печать");
  DuplexCB = Place(new TComboBox(DuplexGB), 8, 24, 353, 21);

  OkB = Place(new TButton(this), 218, 230, 75, 25);
  OkB->SetCaption(frxResTextById(1));
  OkB->SetDefault(true);
  OkB->SetModalResult(mrOk);
  CancelB = Place(new TButton(this), 298, 230, 75, 25);
  CancelB->SetCaption(frxResTextById(2));
  CancelB->SetCancel(true);
  CancelB->SetModalResult(mrCancel);

  // Papers: the one in the settings, else the printer's default.
  int paper = -1;
  // SizeCB gets one item per entry of FOptions.Media, in the same order, which is what lets Result
  // use the item index directly. The first match wins, and the loop goes on only to add the
  // remaining names.
  for (size_t i = 0; i < FOptions.Media.size(); ++i) {
    const TPrinterMedia& m = FOptions.Media[i];
    SizeCB->Items().Add(m.Name);
    if (paper >= 0) continue;
    // A coded paper is compared by its code alone, a custom one by its exact width and length.
    if (Mode.PaperSize != DMPAPER_USER && m.Code == Mode.PaperSize) paper = static_cast<int>(i);
    else if (Mode.PaperSize == DMPAPER_USER && m.Width == Mode.PaperWidth && m.Length == Mode.PaperLength)
      paper = static_cast<int>(i);
  }
  // A code the printer's list of sizes does not carry (the queue's own papers are numbered from
  // 257 on, and one size may go by several names), or a custom size a little off the listed one
  // (drivers give sizes in points), is the paper of its size within half a millimetre: that item
  // stands for the settings' paper, which OK keeps while the item stays chosen.
  int16_t width = Mode.PaperWidth, length = Mode.PaperLength;
  // For a coded paper the printer is asked for the dimensions, which replace those taken from
  // Mode. If it cannot give them there is nothing to compare, and the search by size is skipped.
  const bool sized = Mode.PaperSize == DMPAPER_USER ? width > 0 && length > 0
                                                   : Device.PaperDimensions(Mode.PaperSize, width, length);
  if (paper < 0 && sized)
    for (size_t i = 0; i < FOptions.Media.size() && paper < 0; ++i) {
      const TPrinterMedia& m = FOptions.Media[i];
      // Sizes are in tenths of a millimetre, so 5 is the half millimetre. Settings of 2100 x 2970
      // match a listed 2098 x 2969 (off by 2 and 1), but not 2094 x 2970 (off by 6). FModePaper is
      // set only here; after an exact match it stays -1.
      if (std::abs(m.Width - width) <= 5 && std::abs(m.Length - length) <= 5) paper = FModePaper = static_cast<int>(i);
    }
  // With no match at all the printer's default paper is selected, and OK then stores that one.
  SizeCB->SetItemIndex(paper >= 0 ? paper : FOptions.DefaultMedia);

  // Trays: the automatic choice first, then every tray the printer has.
  FTrayCodes.push_back(DMBIN_AUTO);
  SourceCB->Items().Add(frxResources().Get(u"prDefault"));
  for (const TPrinterTray& t : FOptions.Trays) {
    // The automatic tray is already item 0. Names and codes are added in pairs, so position i in
    // SourceCB always belongs to FTrayCodes[i].
    if (t.Code == DMBIN_AUTO) continue;
    FTrayCodes.push_back(t.Code);
    SourceCB->Items().Add(t.Name);
  }
  // A tray the printer does not list falls back to item 0, the automatic choice.
  int tray = 0;
  for (size_t i = 0; i < FTrayCodes.size(); ++i)
    if (FTrayCodes[i] == Mode.DefaultSource) tray = static_cast<int>(i);
  SourceCB->SetItemIndex(tray);
  SourceCB->SetEnabled(FTrayCodes.size() > 1);

  (Mode.Orientation == 2 ? LandscapeRB : PortraitRB)->SetChecked(true);

  // A printer that reports no duplex modes gets the single-sided one, so the list is not empty
  // and, having one entry, is disabled below.
  FDuplexCodes = FOptions.Duplex.empty() ? std::vector<int16_t>{DMDUP_SIMPLEX} : FOptions.Duplex;
  int duplex = 0;
  for (size_t i = 0; i < FDuplexCodes.size(); ++i) {
    DuplexCB->Items().Add(DuplexName(FDuplexCodes[i]));
    if (FDuplexCodes[i] == Mode.Duplex) duplex = static_cast<int>(i);
  }
  DuplexCB->SetItemIndex(duplex);
  DuplexCB->SetEnabled(FDuplexCodes.size() > 1);
}

// Builds the new settings from the copy taken at construction; each list index is checked against
// its range before use, because an empty selection gives -1.
TDevMode TfrxPrinterPropertiesForm::Result() const {
  TDevMode m = FMode;
  m.Fields |= DM_ORIENTATION | DM_DEFAULTSOURCE | DM_DUPLEX;
  const int paper = SizeCB->ItemIndex();
  // The item was found by size, not by code, so the original paper code and dimensions are kept.
  // If the settings had code 300 and the matching item has code 9, the result still says 300 as
  // long as that item stays chosen.
  if (paper >= 0 && paper == FModePaper) {
    m.Fields |= DM_PAPERSIZE;
  } else if (paper >= 0 && paper < static_cast<int>(FOptions.Media.size())) {
    const TPrinterMedia& media = FOptions.Media[static_cast<size_t>(paper)];
    m.Fields |= DM_PAPERSIZE;
    m.PaperSize = media.Code;
    // Only a custom paper carries its own dimensions. For a coded one they are set to 0 and the
    // code alone names the size.
    m.PaperWidth = media.Code == DMPAPER_USER ? media.Width : 0;
    m.PaperLength = media.Code == DMPAPER_USER ? media.Length : 0;
    if (media.Code == DMPAPER_USER) m.Fields |= DM_PAPERWIDTH | DM_PAPERLENGTH;
  }
  // 2 is landscape and 1 portrait, the same values the constructor tests.
  m.Orientation = LandscapeRB->Checked() ? 2 : 1;
  const int tray = SourceCB->ItemIndex();
  m.DefaultSource = tray >= 0 && tray < static_cast<int>(FTrayCodes.size()) ? FTrayCodes[static_cast<size_t>(tray)]
                                                                            : int16_t{DMBIN_AUTO};
  const int duplex = DuplexCB->ItemIndex();
  m.Duplex = duplex >= 0 && duplex < static_cast<int>(FDuplexCodes.size())
                 ? FDuplexCodes[static_cast<size_t>(duplex)]
                 : int16_t{DMDUP_SIMPLEX};
  return m;
}

void frxRegisterPrinterPropertiesDialog() {
  // Returns 1 when the settings were changed and 0 when the dialog was left without OK, in which
  // case Mode is untouched.
  SetPrinterPropertiesDialog([](TPrinterDevice& Device, TDevMode& Mode) {
    TfrxPrinterPropertiesForm form(Device, Mode);
    if (form.ShowModal() != mrOk) return 0;
    Mode = form.Result();
    return 1;
  });
}

}  // namespace vemora
