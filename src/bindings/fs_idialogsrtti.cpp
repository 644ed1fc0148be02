// The common file dialogs and the three questions scripts ask the user: MessageDlg, InputBox and
// InputQuery. The questions go through the platform's hooks, so a run without a user is answered
// instead of waiting.

#include "platform/forms/CommonDialogs.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/MessageDialogs.h"
#include "bindings/fs_bindings.h"
#include "bindings/fs_bindings_p.h"

namespace vemora {

namespace {

using V = Variant;

// Exposes the platform's dialogs and its three question functions to scripts. A module registers
// enums, classes and functions when it is constructed; after that, each property read, write or
// Execute turns the call's instance handle into a dialog pointer through the object registry and
// works directly on the platform object. The dialogs hold the state, so nothing is cached here
// between calls. Script sets and enums travel as integers, and only the file dialogs' options are
// translated bit by bit. Property setters end with Done, which supplies the zero Variant they
// return.
V Done() { return V(0); }

// Every dialog a script makes is kept as a TCommonDialog pointer under its class name.
template <size_t N>
TCommonDialog* DialogOf(TfsCall& C, const char16_t* const (&Names)[N], const char* Expected) {
  // The lookup goes by the registered class name, compared exactly, with no walk up the class
  // hierarchy. An entry marked Persistent is refused even if its name matches, because the cast
  // below holds only for pointers that MakeDialog produced.
  const TfsObjectInfo Info = TfsObjectRegistry::Instance().Info(fsHandle(C.Instance));
  if (!Info.Persistent)
    for (const char16_t* Name : Names)
      if (Info.ClassName == Name) return static_cast<TCommonDialog*>(Info.Object);
  // Reached for a persistent entry or a name outside the list, so callers never get a null back.
  // Using a colour dialog where a file dialog is needed gives "Invalid class typecast: TOpenDialog
  // expected, TColorDialog given".
  throw EConvertError(Utf8ToUnicode(std::string("Invalid class typecast: ") + Expected + " expected, ") +
                      Info.ClassName + u" given");
}

// Names accepted by Execute. A new dialog class has to be added here as well as to AddClasses,
// otherwise it can be created but Execute throws the typecast error.
const char16_t* const kCommonDialogs[] = {u"TOpenDialog",  u"TSaveDialog",  u"TColorDialog",
                                          u"TFontDialog",  u"TPrintDialog", u"TPrinterSetupDialog"};
// Both names lead to a cast to TOpenDialog, which relies on the platform's TSaveDialog deriving
// from it.
const char16_t* const kFileDialogs[] = {u"TOpenDialog", u"TSaveDialog"};
const char16_t* const kColorDialogs[] = {u"TColorDialog"};
const char16_t* const kFontDialogs[] = {u"TFontDialog"};
const char16_t* const kPrintDialogs[] = {u"TPrintDialog"};

TCommonDialog* Common(TfsCall& C) { return DialogOf(C, kCommonDialogs, "TCommonDialog"); }
TOpenDialog* Dialog(TfsCall& C) { return static_cast<TOpenDialog*>(DialogOf(C, kFileDialogs, "TOpenDialog")); }
TColorDialog* ColorDialog(TfsCall& C) {
  return static_cast<TColorDialog*>(DialogOf(C, kColorDialogs, "TColorDialog"));
}
TFontDialog* FontDialog(TfsCall& C) { return static_cast<TFontDialog*>(DialogOf(C, kFontDialogs, "TFontDialog")); }
TPrintDialog* PrintDialog(TfsCall& C) {
  return static_cast<TPrintDialog*>(DialogOf(C, kPrintDialogs, "TPrintDialog"));
}

template <class T>
void* MakeDialog() {
  // The cast to TCommonDialog comes before the conversion to void*, because DialogOf and
  // DeleteDialog cast the void* back to exactly that type. Returning the T pointer directly would
  // break them if the base did not sit at the same address. The null owner leaves deletion to
  // DeleteDialog.
  return static_cast<TCommonDialog*>(new T(nullptr));
}
// Deletes through the base type, so TCommonDialog needs a virtual destructor for the derived part
// to be destroyed.
void DeleteDialog(void* P) { delete static_cast<TCommonDialog*>(P); }

// An integer field of a dialog as a read-write property.
template <class D, D* (*Get)(TfsCall&), auto Field>
TfsMember IntField(const char16_t* Name, const char16_t* Type = u"Integer") {
  // Get and Field are template arguments, so the lambdas capture nothing and find the dialog
  // afresh on each call. Reading casts to int32_t, which lets enum and unsigned fields share this
  // one template.
  return fsProp(
      Name, Type, [](TfsCall& C) { return V(static_cast<int32_t>(Get(C)->*Field)); },
      [](TfsCall& C) {
        using F = std::remove_reference_t<decltype(Get(C)->*Field)>;
        // Get(C)->*Field is an lvalue, so decltype yields a reference; F is the bare type that the
        // script's integer is cast to. The comma stores the value first and then returns Done().
        return Get(C)->*Field = static_cast<F>(fsToInt(C.Written())), Done();
      });
}
template <class D, D* (*Get)(TfsCall&), auto Field>
TfsMember BoolField(const char16_t* Name) {
  return fsProp(
      Name, u"Boolean", [](TfsCall& C) { return V(static_cast<bool>(Get(C)->*Field)); },
      [](TfsCall& C) { return Get(C)->*Field = fsToBool(C.Written()), Done(); });
}

// The colour, font and print dialogs' own settings (published properties on the platform).
std::vector<TfsMember> ColorDialogMembers() {
  // Options goes through unmapped, so the order of names in the TColorDialogOptions enum decides
  // which platform bit a script sets. The same holds for the font and print dialogs' Options.
  return {IntField<TColorDialog, ColorDialog, &TColorDialog::Color>(u"Color", u"TColor"),
          IntField<TColorDialog, ColorDialog, &TColorDialog::Options>(u"Options", u"TColorDialogOptions")};
}
std::vector<TfsMember> FontDialogMembers() {
  // Font has no setter. A script gets the dialog's own font object, handed over together with the
  // dialog's handle, and changes it in place.
  return {fsProp(u"Font", u"TFont",
                 [](TfsCall& C) { return fsObjectResult(&FontDialog(C)->Font(), fsHandle(C.Instance)); }),
          IntField<TFontDialog, FontDialog, &TFontDialog::Options>(u"Options", u"TFontDialogOptions"),
          IntField<TFontDialog, FontDialog, &TFontDialog::Device>(u"Device", u"TFontDialogDevice"),
          IntField<TFontDialog, FontDialog, &TFontDialog::MinFontSize>(u"MinFontSize"),
          IntField<TFontDialog, FontDialog, &TFontDialog::MaxFontSize>(u"MaxFontSize")};
}
std::vector<TfsMember> PrintDialogMembers() {
  return {IntField<TPrintDialog, PrintDialog, &TPrintDialog::Copies>(u"Copies"),
          BoolField<TPrintDialog, PrintDialog, &TPrintDialog::Collate>(u"Collate"),
          IntField<TPrintDialog, PrintDialog, &TPrintDialog::FromPage>(u"FromPage"),
          IntField<TPrintDialog, PrintDialog, &TPrintDialog::ToPage>(u"ToPage"),
          IntField<TPrintDialog, PrintDialog, &TPrintDialog::MinPage>(u"MinPage"),
          IntField<TPrintDialog, PrintDialog, &TPrintDialog::MaxPage>(u"MaxPage"),
          IntField<TPrintDialog, PrintDialog, &TPrintDialog::PrintRange>(u"PrintRange", u"TPrintRange"),
          BoolField<TPrintDialog, PrintDialog, &TPrintDialog::PrintToFile>(u"PrintToFile"),
          IntField<TPrintDialog, PrintDialog, &TPrintDialog::Options>(u"Options", u"TPrintDialogOptions")};
}

// Script bit of TOpenOptions -> the platform's option, for the options the platform has.
struct TOptionBit {
  uint32_t Script;
  uint32_t Platform;
};
// Each Script bit is the position of the name in the TOpenOptions enum registered below:
// ofOverwritePrompt is second, hence 1 << 1, and ofFileMustExist tenth, hence 1 << 9. Reordering
// that enum means changing this table too.
const TOptionBit kOpenOptions[] = {{1u << 1, ofOverwritePrompt}, {1u << 2, ofHideReadOnly}, {1u << 3, ofNoChangeDir},
                                   {1u << 6, ofAllowMultiSelect}, {1u << 8, ofPathMustExist},
                                   {1u << 9, ofFileMustExist}};

std::vector<TfsMember> FileDialogMembers() {
  return {
      fsProp(u"FileName", u"String", [](TfsCall& C) { return V(Dialog(C)->FileName); },
             [](TfsCall& C) { return Dialog(C)->FileName = fsToStr(C.Written()), Done(); }),
      fsProp(u"Filter", u"String", [](TfsCall& C) { return V(Dialog(C)->Filter); },
             [](TfsCall& C) { return Dialog(C)->Filter = fsToStr(C.Written()), Done(); }),
      fsProp(u"FilterIndex", u"Integer", [](TfsCall& C) { return V(Dialog(C)->FilterIndex); },
             [](TfsCall& C) { return Dialog(C)->FilterIndex = fsToInt(C.Written()), Done(); }),
      fsProp(u"DefaultExt", u"String", [](TfsCall& C) { return V(Dialog(C)->DefaultExt); },
             [](TfsCall& C) { return Dialog(C)->DefaultExt = fsToStr(C.Written()), Done(); }),
      fsProp(u"InitialDir", u"String", [](TfsCall& C) { return V(Dialog(C)->InitialDir); },
             [](TfsCall& C) { return Dialog(C)->InitialDir = fsToStr(C.Written()), Done(); }),
      fsProp(u"Title", u"String", [](TfsCall& C) { return V(Dialog(C)->Title); },
             [](TfsCall& C) { return Dialog(C)->Title = fsToStr(C.Written()), Done(); }),
      fsProp(u"Options", u"TOpenOptions",
             [](TfsCall& C) {
               // Platform options without a row in the table are left out of what the script
               // reads.
               int32_t Bits = 0;
               for (const TOptionBit& B : kOpenOptions)
                 if (Dialog(C)->Options & B.Platform) Bits |= static_cast<int32_t>(B.Script);
               return V(Bits);
             },
             [](TfsCall& C) {
               const uint32_t Bits = static_cast<uint32_t>(fsToInt(C.Written()));
               // Starts from zero, so a write replaces the whole set. [ofOverwritePrompt,
               // ofFileMustExist] arrives as 2 + 512 = 514 and sets those two platform flags.
               // [ofReadOnly, ofOverwritePrompt] arrives as 3, but bit 0 has no row, so only
               // ofOverwritePrompt is stored.
               uint32_t Options = 0;
               for (const TOptionBit& B : kOpenOptions)
                 if (Bits & B.Script) Options |= B.Platform;
               return Dialog(C)->Options = Options, Done();
             }),
  };
}

class TfsDialogsModule : public TfsBindingModule {
 public:
  explicit TfsDialogsModule(TfsScript* AScript) : TfsBindingModule(AScript) {
    // The entries ending in true are the types used as sets, one bit per name in the order listed;
    // the others are plain ordinals, such as 1 for fdPrinter. Names must therefore keep their
    // places, even those the platform has no option for.
    AddEnums({{u"TOpenOptions",
               u"ofReadOnly, ofOverwritePrompt, ofHideReadOnly, ofNoChangeDir, ofShowHelp, ofNoValidate, "
               u"ofAllowMultiSelect, ofExtensionDifferent, ofPathMustExist, ofFileMustExist, ofCreatePrompt, "
               u"ofShareAware, ofNoReadOnlyReturn, ofNoTestFileCreate, ofNoNetworkButton, ofNoLongNames, "
               u"ofOldStyleDialog, ofNoDereferenceLinks, ofEnableIncludeNotify, ofEnableSizing",
               true},
              {u"TFileEditStyle", u"fsEdit, fsComboBox"},
              {u"TColorDialogOptions", u"cdFullOpen, cdPreventFullOpen, cdShowHelp, cdSolidColor, cdAnyColor", true},
              {u"TFontDialogOptions",
               u"fdAnsiOnly, fdTrueTypeOnly, fdEffects, fdFixedPitchOnly, fdForceFontExist, fdNoFaceSel, "
               u"fdNoOEMFonts, fdNoSimulations, fdNoSizeSel, fdNoStyleSel, fdNoVectorFonts, fdShowHelp, fdWysiwyg, "
               u"fdLimitSize, fdScalableOnly, fdApplyButton",
               true},
              {u"TFontDialogDevice", u"fdScreen, fdPrinter, fdBoth"},
              {u"TPrintRange", u"prAllPages, prSelection, prPageNums"},
              {u"TPrintDialogOptions", u"poPrintToFile, poPageNums, poSelection, poWarning, poHelp, poDisablePrintToFile",
               true},
              {u"TMsgDlgType", u"mtWarning, mtError, mtInformation, mtConfirmation, mtCustom"},
              {u"TMsgDlgButtons", u"mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll, mbNoToAll, "
                                  u"mbYesToAll, mbHelp",
               true}});
    // TCommonDialog is registered without a make or delete function and carries the constructor
    // and Execute for the rest. TSaveDialog descends from it rather than from TOpenDialog, so it
    // is given its own set of the file members.
    AddClasses({
        {u"TCommonDialog", u"TComponent", nullptr,
         // The dialog belongs to the script, which frees it; an owner is not needed to keep it.
         {fsCtor(u"constructor Create(AOwner: TComponent)", fsConstructed),
          fsMethod(u"function Execute: Boolean", [](TfsCall& C) { return V(Common(C)->Execute()); })}},
        {u"TOpenDialog", u"TCommonDialog", nullptr, FileDialogMembers(), MakeDialog<TOpenDialog>, DeleteDialog},
        {u"TSaveDialog", u"TCommonDialog", nullptr, FileDialogMembers(), MakeDialog<TSaveDialog>, DeleteDialog},
        {u"TColorDialog", u"TCommonDialog", nullptr, ColorDialogMembers(), MakeDialog<TColorDialog>, DeleteDialog},
        {u"TFontDialog", u"TCommonDialog", nullptr, FontDialogMembers(), MakeDialog<TFontDialog>, DeleteDialog},
        {u"TPrintDialog", u"TCommonDialog", nullptr, PrintDialogMembers(), MakeDialog<TPrintDialog>, DeleteDialog},
        {u"TPrinterSetupDialog", u"TCommonDialog", nullptr, {}, MakeDialog<TPrinterSetupDialog>, DeleteDialog},
    });
    AddFunction(u"function MessageDlg(Msg: string; DlgType: TMsgDlgType; Buttons: TMsgDlgButtons; HelpCtx: Longint): Integer",
                [](TfsCall& C) {
                  // The mask keeps the eleven bits that TMsgDlgButtons defines, mbYes at bit 0 to
                  // mbHelp at bit 10. [mbYes, mbNo] arrives as 3 and passes unchanged, while
                  // higher bits are dropped.
                  return V(MessageDlg(C.Str(0), static_cast<TMsgDlgType>(C.Int(1)),
                                      static_cast<uint32_t>(C.Int(2)) & 0x7FF, C.Int(3)));
                },
                u"ctOther");
    AddFunction(u"function InputBox(ACaption, APrompt, ADefault: string): string",
                [](TfsCall& C) { return V(InputBox(C.Str(0), C.Str(1), C.Str(2))); }, u"ctOther");
    AddFunction(u"function InputQuery(ACaption, APrompt: string; var Value: string): Boolean",
                [](TfsCall& C) {
                  // InputQuery changes its last argument in place, so it works on a local copy of
                  // the script's value.
                  UnicodeString Value = C.Str(2);
                  const bool Ok = InputQuery(C.Str(0), C.Str(1), Value);
                  // Index 2 is the var parameter Value. It is written back whatever the answer
                  // was, so after False the script variable holds what InputQuery left in the
                  // copy.
                  C.SetVar(2, V(Value));
                  return V(Ok);
                },
                u"ctOther");
  }
};

}  // namespace

// The one function here visible outside the unnamed namespace. It hands the caller a newly
// allocated module whose constructor has already registered everything.
TfsRTTIModule* fsNewDialogsModule(TfsScript* AScript) { return new TfsDialogsModule(AScript); }

}  // namespace vemora
