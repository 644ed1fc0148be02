// The common file dialogs and the three questions scripts ask the user: MessageDlg, InputBox and
// InputQuery. The questions go through the platform's hooks, so a run without a user is answered
// instead of waiting.

#include "platform/forms/Dialogs.h"
#include "platform/forms/MessageDialogs.h"
#include "script/bindings/fs_bindings.h"
#include "script/bindings/fs_bindings_p.h"

namespace vemora {

namespace {

using V = Variant;

// Lets a setter assign and still hand back a Variant in one expression through the comma operator,
// as in "assign, Done()".
V Done() { return V(0); }

// Turns the script's object handle into the platform dialog. Casting Info.Object is valid because
// the registered class name has just been matched against the two file dialog classes; a handle of
// another class raises EConvertError before the cast.
TOpenDialog* Dialog(TfsCall& C) {
  const TfsObjectInfo Info = TfsObjectRegistry::Instance().Info(fsHandle(C.Instance));
  if (Info.ClassName != u"TOpenDialog" && Info.ClassName != u"TSaveDialog")
    throw EConvertError(u"Invalid class typecast: TOpenDialog expected, " + Info.ClassName + u" given");
  return static_cast<TOpenDialog*>(Info.Object);
}

template <class T>
void* MakeDialog() {
  // The cast to TOpenDialog* comes before the pointer becomes void*, because DeleteDialog casts
  // the void* back to exactly that type. Passing a plain T* through void* would rely on both types
  // sharing one address.
  return static_cast<TOpenDialog*>(new T(nullptr));
}
void DeleteDialog(void* P) { delete static_cast<TOpenDialog*>(P); }

// Script bit of TOpenOptions -> the platform's option, for the options the platform has.
struct TOptionBit {
  // The bit number is the position of the option's name in the TOpenOptions list registered below,
  // counted from 0.
  uint32_t Script;
  uint32_t Platform;
};
// Must stay in step with the order of names in TOpenOptions: ofFileMustExist is the tenth name
// there, hence bit 9. An option without a row here is accepted from a script but has no effect on
// the dialog.
const TOptionBit kOpenOptions[] = {{1u << 1, ofOverwritePrompt}, {1u << 2, ofHideReadOnly}, {1u << 3, ofNoChangeDir},
                                   {1u << 6, ofAllowMultiSelect}, {1u << 8, ofPathMustExist},
                                   {1u << 9, ofFileMustExist}};

// Both dialog classes register this same list. The getters and setters find their object through
// Dialog, which accepts either class.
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
               // The set is rebuilt from the platform's flags through the table, so it holds just
               // the bits that have a row.
               int32_t Bits = 0;
               for (const TOptionBit& B : kOpenOptions)
                 if (Dialog(C)->Options & B.Platform) Bits |= static_cast<int32_t>(B.Script);
               return V(Bits);
             },
             [](TfsCall& C) {
               // Writing replaces the whole option set. For example, [ofReadOnly, ofFileMustExist]
               // arrives as 1 + 512 = 513; bit 0 has no row, so ofFileMustExist alone is set and
               // the property reads back as 512.
               const uint32_t Bits = static_cast<uint32_t>(fsToInt(C.Written()));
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
    // The order of names fixes the number a script sees for each of them, and the flag true marks
    // a type whose values combine as bits. Inserting a name in the middle would shift the bits
    // that kOpenOptions and the button mask of MessageDlg rely on.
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
    // TCommonDialog has no create and delete functions of its own; the two file dialogs supply
    // theirs. Execute is declared on the base class, yet it too goes through Dialog and so works
    // on the file dialogs alone.
    AddClasses({
        {u"TCommonDialog", u"TComponent", nullptr,
         // The dialog belongs to the script, which frees it; an owner is not needed to keep it.
         {fsCtor(u"constructor Create(AOwner: TComponent)", fsConstructed),
          fsMethod(u"function Execute: Boolean", [](TfsCall& C) { return V(Dialog(C)->Execute()); })}},
        {u"TOpenDialog", u"TCommonDialog", nullptr, FileDialogMembers(), MakeDialog<TOpenDialog>, DeleteDialog},
        {u"TSaveDialog", u"TCommonDialog", nullptr, FileDialogMembers(), MakeDialog<TSaveDialog>, DeleteDialog},
    });
    // The mask 0x7FF keeps bits 0 to 10, one for each of the eleven names in TMsgDlgButtons.
    // [mbYes, mbNo] arrives as 1 + 2 = 3 and passes unchanged, while higher bits are cleared.
    AddFunction(u"function MessageDlg(Msg: string; DlgType: TMsgDlgType; Buttons: TMsgDlgButtons; HelpCtx: Longint): Integer",
                [](TfsCall& C) {
                  return V(MessageDlg(C.Str(0), static_cast<TMsgDlgType>(C.Int(1)),
                                      static_cast<uint32_t>(C.Int(2)) & 0x7FF, C.Int(3)));
                },
                u"ctOther");
    AddFunction(u"function InputBox(ACaption, APrompt, ADefault: string): string",
                [](TfsCall& C) { return V(InputBox(C.Str(0), C.Str(1), C.Str(2))); }, u"ctOther");
    AddFunction(u"function InputQuery(ACaption, APrompt: string; var Value: string): Boolean",
                [](TfsCall& C) {
                  // InputQuery edits a local copy that starts with the variable's current text. It
                  // is written back whatever the answer was, so the script's variable ends with
                  // whatever InputQuery left in Value, and the Boolean tells the script how the
                  // question ended.
                  UnicodeString Value = C.Str(2);
                  const bool Ok = InputQuery(C.Str(0), C.Str(1), Value);
                  C.SetVar(2, V(Value));
                  return V(Ok);
                },
                u"ctOther");
  }
};

}  // namespace

// Each call allocates a new module bound to AScript; nothing here keeps a pointer to it.
TfsRTTIModule* fsNewDialogsModule(TfsScript* AScript) { return new TfsDialogsModule(AScript); }

}  // namespace vemora
