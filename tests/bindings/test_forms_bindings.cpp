// Forms and controls built by scripts: the constants of the form layer, a modal form driven
// from the message loop whose result and edit text reach a report, control and form events
// running script procedures, and the colour, font and print dialogs answered through the hook.

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "BindingScript.h"
#include "BuilderHarness.h"
#include "platform/forms/Application.h"
#include "platform/forms/CommonDialogs.h"
#include "platform/forms/ControlEvents.h"
#include "platform/forms/ExtCtrls.h"
#include "platform/forms/Form.h"
#include "platform/forms/StdCtrls.h"
#include "script/fs_value.h"

using namespace vemora;
using namespace vemora::test;

namespace {

std::string Str(const Variant& V) { return UnicodeToUtf8(fsToStr(V)); }

// Runs Action from the message loop as soon as a form is shown modally, once.
class WhenModal {
 public:
  // Create it before the call that shows the form, because ShowModal doesn't return until the form
  // closes, and keep it alive until then. The application is initialized first so that the timer
  // has a message loop to run in.
  explicit WhenModal(std::function<void(TForm&)> Action) : FAction(std::move(Action)) {
    Application().Initialize();
    FTimer = std::make_unique<TTimer>(nullptr);
    FTimer->SetInterval(1);
    // The handler holds this, so the object must stay where it is for as long as the timer lives.
    FTimer->OnTimer = [this](TComponent*) {
      TForm* F = Application().ActiveForm();
      // No form is up yet: the timer stays enabled and looks again at the next tick.
      if (!F) return;
      // Stopped before the action runs, since the action may itself process messages and would
      // otherwise be started a second time.
      FTimer->SetEnabled(false);
      FAction(*F);
    };
  }

 private:
  // Declared before the timer and so destroyed after it: a tick can't find the action already
  // gone.
  std::function<void(TForm&)> FAction;
  std::unique_ptr<TTimer> FTimer;
};

// Searches by owner, not by parent, so the scripts must pass the form to Create for their controls
// to be found. Returns the first component that is a T or derives from it, or null if there is
// none.
template <class T>
T* FindOwned(TComponent& Owner) {
  for (int i = 0; i < Owner.ComponentCount(); ++i)
    if (auto* C = dynamic_cast<T*>(Owner.Components(i))) return C;
  return nullptr;
}

TEST(FormsBindings, ConstantsOfTheFormLayer) {
  struct Row {
    const char* Name;
    int Value;
  };
  // Values scripts may rely on as numbers. Set members are bits, such as ssCtrl = 4 and ssDouble =
  // 64; enumerations count from zero, such as bsDialog = 3; cursors are negative. crSize and
  // crSizeAll are two names for the same -22.
  const Row Rows[] = {{"crSize", -22},       {"crSizeAll", -22},     {"crNone", -1},         {"crHandPoint", -21},
                      {"mrOk", 1},           {"mrAll", 12},          {"mrYesToAll", 14},     {"VK_RETURN", 13},
                      {"VK_F1", 112},        {"VK_F12", 123},        {"VK_SCROLL", 145},     {"VK_NUMPAD9", 105},
                      {"VK_RBUTTON", 2},     {"bsDialog", 3},        {"bsSizeToolWin", 5},   {"taCenter", 2},
                      {"ssCtrl", 4},         {"ssDouble", 64},       {"akBottom", 8},        {"alClient", 5},
                      {"poDesktopCenter", 5}, {"caFree", 2},         {"csDropDownList", 2},  {"wsMaximized", 2},
                      {"fsStayOnTop", 3},    {"biHelp", 8},          {"lbOwnerDrawVariable", 2}, {"mbMiddle", 2},
                      {"ssBoth", 3},         {"cbGrayed", 2},        {"tlBottom", 2},        {"ecLowerCase", 2},
                      {"bvSpace", 3}};
  std::string Vars, Body;
  int i = 0;
  // Gives each constant a variable of its own in one script: v0 := crSize, v1 := crSizeAll and so
  // on. A single unknown name therefore fails the compilation of the whole table.
  for (const Row& R : Rows) {
    const std::string V = "v" + std::to_string(i++);
    Vars += (Vars.empty() ? "" : ", ") + V;
    Body += "  " + V + " := " + R.Name + ";\r\n";
  }
  BindingScript B;
  ASSERT_TRUE(B.Run("var " + Vars + ": Integer;\r\nbegin\r\n" + Body + "end."));
  // Counts from zero again, so that the names v0, v1 and so on meet the rows in the order they
  // were generated.
  i = 0;
  for (const Row& R : Rows)
    EXPECT_EQ(fsToInt(B.Get(Utf8ToUnicode("v" + std::to_string(i++)).c_str())), R.Value) << R.Name;
  // no key has the left button's code
  for (const char* Name : {"VK_LBUTTON"}) {
    BindingScript N;
    // Compiled directly instead of through Run, because here the failure to compile is the
    // expected result.
    N.S.SetText(Utf8ToUnicode(std::string("var v: Integer; begin v := ") + Name + "; end."));
    EXPECT_FALSE(N.S.Compile()) << Name;
  }
}

TEST(FormsBindings, ClassesAndTheirAncestors) {
  BindingScript B;
  // Each pair names a class and its immediate ancestor, so a class registered under a more distant
  // one fails even though it would inherit from the right family.
  const std::pair<const char16_t*, const char16_t*> Rows[] = {
      {u"TControl", u"TComponent"},          {u"TWinControl", u"TControl"},         {u"TCustomControl", u"TWinControl"},
      {u"TGraphicControl", u"TControl"},     {u"TGroupBox", u"TWinControl"},        {u"TLabel", u"TControl"},
      {u"TEdit", u"TWinControl"},            {u"TMemo", u"TWinControl"},            {u"TCustomComboBox", u"TWinControl"},
      {u"TComboBox", u"TCustomComboBox"},    {u"TButton", u"TWinControl"},          {u"TCheckBox", u"TWinControl"},
      {u"TRadioButton", u"TWinControl"},     {u"TCustomListBox", u"TWinControl"},   {u"TListBox", u"TCustomListBox"},
      {u"TControlScrollBar", u"TPersistent"}, {u"TScrollingWinControl", u"TWinControl"},
      {u"TScrollBox", u"TScrollingWinControl"}, {u"TCustomForm", u"TScrollingWinControl"},
      {u"TForm", u"TCustomForm"},            {u"TDataModule", u"TComponent"},       {u"TApplication", u"TComponent"}};
  for (const auto& [Name, Ancestor] : Rows) {
    TfsClassVariable* C = B.S.FindClass(Name);
    // An assertion and not an expectation, because the next line dereferences the class.
    ASSERT_NE(C, nullptr) << UnicodeToUtf8(Name);
    EXPECT_EQ(C->Ancestor(), Ancestor) << UnicodeToUtf8(Name);
  }
}

// The acceptance case: a form with an edit, a combo box and a button; the button's handler sets
// the form's ModalResult, which ends ShowModal with 1; what was typed reaches a report memo.
TEST(FormsBindings, AModalFormOfAScriptFeedsTheReport) {
  fsInstallBindingModules();
  // Plays the user while ShowModal blocks inside Prepare. The order matters: the click ends the
  // dialog, so the text and the selection have to be in place before it.
  WhenModal Driver([](TForm& F) {
    ASSERT_NE(FindOwned<TEdit>(F), nullptr);
    FindOwned<TEdit>(F)->SetText(u"Иванов");
    // Chooses as a user would, which runs OnChange. The script's own ItemIndex := 0 comes before
    // it assigns OnChange, so this is the single change counted.
    FindOwned<TComboBox>(F)->SelectItem(1);
    FindOwned<TButton>(F)->Click();
  });
  BuilderHarness h("CREATE TABLE T (N INTEGER);");
  // Events are assigned as strings holding procedure names. The memo is filled after ShowModal
  // returns and before F.Free, because the edit and the combo box belong to the form and go with
  // it.
  const std::string script =
      "var F: TForm; E: TEdit; CB: TComboBox; B: TButton; R: Integer; changes: Integer;\r\n"
      "procedure OkClick(Sender: TObject);\r\n"
      "begin F.ModalResult := mrOk; end;\r\n"
      "procedure ComboChange(Sender: TObject);\r\n"
      "begin changes := changes + 1; end;\r\n"
      "begin\r\n"
      "  F := TForm.Create(nil); F.Caption := 'Параметры'; F.Width := 320; F.Height := 140;\r\n"
      "  F.BorderStyle := bsDialog; F.Position := poScreenCenter;\r\n"
      "  E := TEdit.Create(F); E.Parent := F; E.SetBounds(8, 8, 200, 21);\r\n"
      "  CB := TComboBox.Create(F); CB.Parent := F; CB.Style := csDropDownList; CB.SetBounds(8, 40, 200, 21);\r\n"
      "  CB.Items.Add('Лотки'); CB.Items.Add('Крепёж'); CB.ItemIndex := 0; CB.OnChange := 'ComboChange';\r\n"
      "  B := TButton.Create(F); B.Parent := F; B.Caption := 'OK'; B.SetBounds(8, 80, 75, 25);\r\n"
      "  B.OnClick := 'OkClick';\r\n"
      "  R := F.ShowModal;\r\n"
      "  mName.Text := E.Text + ' ' + CB.Text + ' ' + IntToStr(R) + ' ' + IntToStr(CB.ItemIndex) + ' ' +\r\n"
      "    IntToStr(changes);\r\n"
      "  F.Free;\r\n"
      "end.";
  // The memo starts empty, so what is found in it afterwards was written by the script.
  const std::string bands = BandXml("TfrxReportTitle", "ReportTitle1", 0, 40, "", MemoXml("mName", 0, 0, 400, 20, ""));
  ASSERT_TRUE(h.Load(ReportXml({}, bands, "ScriptText.Text=\"" + XmlEscape(script) + "\""))) << h.Errors();
  ASSERT_TRUE(h.Prepare()) << h.Errors();
  // In order: the typed name, item 1 of the combo box, the result mrOk = 1, the item index 1 and
  // one change.
  EXPECT_EQ(h.Texts("mName"), std::vector<std::string>{"Иванов Крепёж 1 1 1"});
}

TEST(FormsBindings, ControlAndFormEventsRunScriptProcedures) {
  // CanClose is asked > 1. The first Close makes asked 1 and is refused; the second makes it 2 and
  // goes through. Both calls come from one action because the timer fires it just once.
  WhenModal Driver([](TForm& F) {
    F.Close();  // refused once by OnCloseQuery
    F.Close();
  });
  BindingScript B;
  // CanResize doubles the height it is offered, so SetBounds with 20 gives 40. After the modal run
  // the handler is set to nil, and a height of 30 then stays 30. Those two heights show that a
  // handler can be both attached and detached from a script.
  ASSERT_TRUE(B.Run(
      "var F: TForm; E: TEdit; L: TListBox; log: String; asked, r, h, h2, selCount, idx: Integer; sel1, sel0: Boolean;\r\n"
      "procedure CanResize(Sender: TObject; var NewWidth, NewHeight: Integer; var Resize: Boolean);\r\n"
      "begin NewHeight := NewHeight * 2; log := log + 'resize '; end;\r\n"
      "procedure CloseQuery(Sender: TObject; var CanClose: Boolean);\r\n"
      "begin asked := asked + 1; CanClose := asked > 1; log := log + 'query '; end;\r\n"
      "procedure FormClose(Sender: TObject; var Action: TCloseAction);\r\n"
      "begin log := log + 'close '; end;\r\n"
      "procedure FormShow(Sender: TObject); begin log := log + 'show '; end;\r\n"
      "procedure FormHide(Sender: TObject); begin log := log + 'hide '; end;\r\n"
      "begin\r\n"
      "  F := TForm.Create(Application); F.OnCloseQuery := 'CloseQuery'; F.OnClose := 'FormClose';\r\n"
      "  F.OnShow := 'FormShow'; F.OnHide := 'FormHide';\r\n"
      "  E := TEdit.Create(F); E.Parent := F; E.OnCanResize := 'CanResize'; E.SetBounds(0, 0, 100, 20);\r\n"
      "  h := E.Height;\r\n"
      "  L := TListBox.Create(F); L.Parent := F; L.MultiSelect := True; L.Items.Add('a'); L.Items.Add('b');\r\n"
      "  L.Items.Add('c'); L.Selected[1] := True; L.Selected[2] := True; sel1 := L.Selected[1]; sel0 := L.Selected[0];\r\n"
      "  L.SelCount := 7; selCount := L.SelCount; L.ItemIndex := 2; idx := L.ItemIndex;\r\n"
      "  r := F.ShowModal;\r\n"
      "  E.OnCanResize := nil; E.Height := 30; h2 := E.Height;\r\n"
      "  F.Free;\r\n"
      "end."));
  // The order is the contract: a refused close leaves only 'query', while an accepted one runs
  // OnCloseQuery, OnClose and OnHide in turn. 'resize' appears once because the second change of
  // height comes after the handler was removed.
  EXPECT_EQ(Str(B.Get(u"log")), "resize show query query close hide ");
  EXPECT_EQ(fsToInt(B.Get(u"h")), 40);
  EXPECT_EQ(fsToInt(B.Get(u"h2")), 30);
  EXPECT_EQ(fsToInt(B.Get(u"r")), 2);  // closed without a result: mrCancel
  EXPECT_TRUE(fsToBool(B.Get(u"sel1")));
  EXPECT_FALSE(fsToBool(B.Get(u"sel0")));
  // Assigning 7 to SelCount is accepted but changes nothing: the count is still that of the two
  // selected rows.
  EXPECT_EQ(fsToInt(B.Get(u"selCount")), 2);
  EXPECT_EQ(fsToInt(B.Get(u"idx")), 2);
}

// A form freed while its edit has the focus: the edit is freed first, and its widget, deleted
// after it, reports losing the focus to nobody (run under the sanitizers this was a call into
// the freed edit). No exit handler runs for a control that is being freed.
TEST(FormsBindings, FreeingAFormWhoseEditHasTheFocus) {
  BindingScript B;
  // E2 is created ahead of E, so E isn't the form's first control and gets the focus through
  // SetFocus. ProcessMessages before and after lets pending focus events arrive, so E really has
  // the focus when F.Free runs.
  ASSERT_TRUE(B.Run(
      "var F: TForm; E, E2: TEdit; entered, exited: Integer;\r\n"
      "procedure EditEnter(Sender: TObject); begin entered := entered + 1; end;\r\n"
      "procedure EditExit(Sender: TObject); begin exited := exited + 1; end;\r\n"
      "begin\r\n"
      "  F := TForm.Create(nil); F.SetBounds(0, 0, 200, 100);\r\n"
      "  E2 := TEdit.Create(F); E2.Parent := F;\r\n"
      "  E := TEdit.Create(F); E.Parent := F; E.SetBounds(0, 30, 100, 20);\r\n"
      "  E.OnEnter := 'EditEnter'; E.OnExit := 'EditExit';\r\n"
      "  F.Show; Application.ProcessMessages; E.SetFocus; Application.ProcessMessages;\r\n"
      "  F.Free;\r\n"
      "end."));
  // The script never sets the counters, so the 1 also depends on script integers starting at zero.
  EXPECT_EQ(fsToInt(B.Get(u"entered")), 1);
  EXPECT_EQ(fsToInt(B.Get(u"exited")), 0);
}

// Each row: statements on a form F with the control C, and the expression whose text is expected.
TEST(FormsBindings, PropertiesOfTheControlsAsScriptsSetAndReadThem) {
  // The strings are pasted into a script in which C is the control under test, F its form, and D
  // and E a spare edit and button for rows about neighbours. Result must be a string expression,
  // so numbers go through IntToStr and Booleans through BoolToStr, which gives -1 for True and 0
  // for False.
  struct Row {
    const char* Class;
    const char* Statements;
    const char* Result;
    const char* Expected;
  };
  // Some values are worked out. Three memo lines of 1, 1 and 6 characters with two line breaks of
  // 2 make 12. Aligned to the bottom of a 200 high client area, a list 40 high starts at 160. When
  // the group box grows by 40 and 30, D widens from 100 to 140 and E moves from 150, 60 to 190,
  // 90. Giving E tab order 0 pushes C to 1 and D to 2, and a tab order of 9 among two controls
  // ends as 1.
  const Row Rows[] = {
      {"TLabel", "C.Caption := 'Имя:'; C.SetBounds(5, 6, 70, 13);",
       "C.Caption + ' ' + IntToStr(C.Left) + ' ' + IntToStr(C.Top) + ' ' + IntToStr(C.Width)", "Имя: 5 6 70"},
      {"TEdit", "C.Text := 'abc'; C.MaxLength := 5; C.ReadOnly := True; C.Hint := 'подсказка';",
       "C.Text + ' ' + IntToStr(C.MaxLength) + ' ' + BoolToStr(C.ReadOnly) + ' ' + C.Hint", "abc 5 -1 подсказка"},
      {"TMemo", "C.Text := 'a' + #13#10 + 'b'; C.WordWrap := False; C.ScrollBars := ssBoth;",
       "IntToStr(Length(C.Text)) + ' ' + BoolToStr(C.WordWrap) + ' ' + IntToStr(C.ScrollBars)", "4 0 3"},
      {"TMemo", "C.Lines.Add('первая'); C.Lines.Add('вторая'); C.Lines[0] := 'x'; C.Lines.Insert(1, 'y');",
       "IntToStr(C.Lines.Count) + ' ' + C.Lines.CommaText + ' ' + IntToStr(Length(C.Text))", "3 x,y,вторая 12"},
      {"TCheckBox", "C.Caption := 'Итоги'; C.Checked := True;", "C.Caption + ' ' + BoolToStr(C.Checked)",
       "Итоги -1"},
      {"TRadioButton", "C.Checked := True;", "BoolToStr(C.Checked)", "-1"},
      {"TButton", "C.Default := True; C.Cancel := True; C.ModalResult := mrCancel; C.Enabled := False;",
       "BoolToStr(C.Default) + ' ' + BoolToStr(C.Cancel) + ' ' + IntToStr(C.ModalResult) + ' ' + BoolToStr(C.Enabled)",
       "-1 -1 2 0"},
      {"TComboBox", "C.Items.Text := 'a' + #13#10 + 'b' + #13#10 + 'c'; C.DropDownCount := 5; C.ItemIndex := 2;",
       "C.Text + ' ' + IntToStr(C.DropDownCount) + ' ' + IntToStr(C.Style) + ' ' + IntToStr(C.Items.Count)",
       "c 5 0 3"},
      {"TListBox", "C.Items.Add('x'); C.Items.Add('y'); C.ItemIndex := 1;",
       "IntToStr(C.ItemIndex) + ' ' + IntToStr(C.Items.Count) + ' ' + BoolToStr(C.MultiSelect)", "1 2 0"},
      {"TGroupBox", "C.Caption := 'Группа'; C.Visible := False;", "C.Caption + ' ' + BoolToStr(C.Visible)",
       "Группа 0"},
      {"TScrollBox", "C.SetBounds(0, 0, 50, 50);", "IntToStr(C.Width) + ' ' + C.ClassName", "50 TScrollBox"},
      // The font is an object of the control: each change reaches the widget, which reads back.
      {"TEdit", "C.Font.Name := 'Arial'; C.Font.Size := 14; C.Font.Style := fsBold + fsItalic; C.Font.Color := clRed;",
       "C.Font.Name + ' ' + IntToStr(C.Font.Size) + ' ' + IntToStr(C.Font.Style) + ' ' + IntToStr(C.Font.Color) + "
       "' ' + BoolToStr(C.ParentFont)",
       "Arial 14 3 255 0"},
      {"TLabel", "F.Font.Name := 'Courier New'; F.Font.Size := 12; F.Font.Style := fsUnderline;",
       "C.Font.Name + ' ' + IntToStr(C.Font.Size) + ' ' + IntToStr(C.Font.Style) + ' ' + BoolToStr(C.ParentFont)",
       "Courier New 12 4 -1"},
      {"TButton", "F.Font.Size := 9; C.Font.Size := 20; C.ParentFont := True;",
       "IntToStr(C.Font.Size) + ' ' + BoolToStr(C.ParentFont)", "9 -1"},
      {"TCheckBox", "D := TEdit.Create(F); D.Parent := F; D.Font.Assign(C.Font); D.Font.Size := 11; C.Font := D.Font;",
       "IntToStr(C.Font.Size) + ' ' + IntToStr(D.Font.Size)", "11 11"},
      {"TEdit", "C.Font.Size := 10;", "IntToStr(C.Font.Size) + ' ' + IntToStr(C.Color) + ' ' + IntToStr(F.Color)",
       "10 -16777211 -16777201"},
      {"TMemo", "C.Color := clYellow; C.Cursor := crHandPoint;", "IntToStr(C.Color) + ' ' + IntToStr(C.Cursor)",
       "65535 -21"},
      {"TGroupBox", "C.Cursor := crSize; C.Color := clBtnShadow;", "IntToStr(C.Cursor) + ' ' + IntToStr(C.Color)",
       "-22 -16777200"},
      {"TListBox", "F.ClientWidth := 300; F.ClientHeight := 200; C.Height := 40; C.Align := alBottom;",
       "IntToStr(C.Align) + ' ' + IntToStr(C.Left) + ' ' + IntToStr(C.Top) + ' ' + IntToStr(C.Width)",
       "2 0 160 300"},
      {"TComboBox", "F.ClientWidth := 300; C.Align := alTop; C.Align := alNone; C.Left := 7;",
       "IntToStr(C.Align) + ' ' + IntToStr(C.Left) + ' ' + IntToStr(C.Anchors)", "0 7 3"},
      // Anchored to both sides the control widens with its parent; to the right only it moves.
      {"TGroupBox",
       "F.Show; C.SetBounds(0, 0, 200, 100); D := TEdit.Create(C); D.Parent := C; D.SetBounds(10, 10, 100, 20);\r\n"
       "  D.Anchors := akLeft + akTop + akRight; E := TButton.Create(C); E.Parent := C; E.SetBounds(150, 60, 40, 30);\r\n"
       "  E.Anchors := akRight + akBottom; C.SetBounds(0, 0, 240, 130); F.Hide;",
       "IntToStr(D.Anchors) + ' ' + IntToStr(D.Left) + ' ' + IntToStr(D.Width) + ' ' + IntToStr(E.Left) + ' ' + "
       "IntToStr(E.Top) + ' ' + IntToStr(E.Width)",
       "7 10 140 190 90 40"},
      {"TButton", "D := TEdit.Create(F); D.Parent := F; E := TButton.Create(F); E.Parent := F; E.TabOrder := 0; C.TabStop := False;",
       "IntToStr(C.TabOrder) + ' ' + IntToStr(D.TabOrder) + ' ' + IntToStr(E.TabOrder) + ' ' + BoolToStr(C.TabStop)",
       "1 2 0 0"},
      {"TListBox", "D := TEdit.Create(F); D.Parent := F; C.TabOrder := 9;", "IntToStr(C.TabOrder) + ' ' + IntToStr(D.TabOrder)",
       "1 0"},
      {"TLabel", "C.WordWrap := True; C.Alignment := taCenter; F.FormStyle := fsStayOnTop;",
       "BoolToStr(C.WordWrap) + ' ' + IntToStr(C.Alignment) + ' ' + IntToStr(F.FormStyle)", "-1 2 3"},
      {"TEdit", "C.Hint := 'подсказка'; C.ShowHint := False; C.Hint := 'другая';",
       "C.Hint + ' ' + BoolToStr(C.ShowHint)", "другая 0"},
      {"TEdit", "C.CharCase := ecUpperCase; C.Text := 'Итог'; C.PasswordChar := '*';",
       "C.Text + ' ' + IntToStr(C.CharCase) + ' ' + C.PasswordChar", "ИТОГ 1 *"},
      {"TCheckBox", "C.State := cbGrayed; C.AllowGrayed := True; C.Alignment := taLeftJustify;",
       "IntToStr(C.State) + ' ' + BoolToStr(C.Checked) + ' ' + BoolToStr(C.AllowGrayed) + ' ' + IntToStr(C.Alignment)",
       "2 0 -1 0"},
      {"TListBox", "C.Items.Add('b'); C.Items.Add('a'); C.Sorted := True; C.Items.Add('c'); C.Style := lbOwnerDrawFixed;",
       "C.Items.CommaText + ' ' + BoolToStr(C.Sorted) + ' ' + IntToStr(C.Style)", "a,b,c -1 1"},
      {"TComboBox", "C.Sorted := True; C.Items.Add('y'); C.Items.Add('x');", "C.Items.CommaText + ' ' + BoolToStr(C.Sorted)",
       "x,y -1"},
      {"TLabel", "C.Layout := tlCenter;", "IntToStr(C.Layout)", "1"},
      {"TMemo", "C.Alignment := taRightJustify;", "IntToStr(C.Alignment)", "1"},
      {"TButton", "F.BorderIcons := biSystemMenu + biHelp;", "IntToStr(F.BorderIcons)", "9"},
  };
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.Class);
    // A fresh script for each row, so no variable or form of one row can affect the next.
    BindingScript B;
    // D and E are declared for each row, used or not, so that one frame fits the whole table. Both
    // s and p are read before F.Free, because the form owns the control and frees it.
    ASSERT_TRUE(B.Run(std::string("var F: TForm; D: TEdit; E: TButton; C: ") + R.Class + "; s: String; p: Boolean;\r\n" +
                      "begin F := TForm.Create(nil); C := " + R.Class + ".Create(F); C.Parent := F;\r\n  " +
                      R.Statements + "\r\n  s := " + R.Result + "; p := C.Parent = F; F.Free; end."));
    // Colours keep red in the low byte, so clRed reads 255 and clYellow 65535. System colours are
    // negative: clBtnShadow is -16777216 + 16 = -16777200. Font styles add up as bits, so bold
    // with italic is 3 and underline alone 4. Setting a control's own font turns ParentFont off,
    // and turning it on again brings the form's font back, as in the row where 20 returns to 9.
    EXPECT_EQ(Str(B.Get(u"s")), R.Expected);
    EXPECT_TRUE(fsToBool(B.Get(u"p")));
  }
}

TEST(FormsBindings, ComboBoxDropsDownAndClosesUpWithItsEvents) {
  Application().Initialize();
  BindingScript B;
  // The form is shown before the list drops down. Each state is read right after the assignment
  // that causes it, and no messages are processed in between, so the property and its event must
  // take effect at once.
  ASSERT_TRUE(B.Run("var F: TForm; C: TComboBox; log: String; isDown, isUp: Boolean;\r\n"
                    "procedure Down(Sender: TObject); begin log := log + 'down '; end;\r\n"
                    "procedure Up(Sender: TObject); begin log := log + 'up '; end;\r\n"
                    "begin F := TForm.Create(nil); C := TComboBox.Create(F); C.Parent := F; C.Items.Add('a');\r\n"
                    "  C.OnDropDown := 'Down'; C.OnCloseUp := 'Up'; F.Show;\r\n"
                    "  C.DroppedDown := True; isDown := C.DroppedDown; C.DroppedDown := False; isUp := C.DroppedDown;\r\n"
                    "  F.Free; end."));
  // One entry for each event: freeing the form afterwards must not report a second closing.
  EXPECT_EQ(Str(B.Get(u"log")), "down up ");
  EXPECT_TRUE(fsToBool(B.Get(u"isDown")));
  EXPECT_FALSE(fsToBool(B.Get(u"isUp")));
}

TEST(FormsBindings, MouseAndClickEventsOfAnyControlReachTheScript) {
  BindingScript B;
  // The script leaves its form alive on purpose, so that the test can reach the controls and fire
  // their events after Run has returned.
  ASSERT_TRUE(B.Run("var F: TForm; L: TLabel; log: String;\r\n"
                    "procedure Click(Sender: TObject); begin log := log + 'click '; end;\r\n"
                    "procedure Down(Sender: TObject; Button: TMouseButton; Shift: Integer; X, Y: Integer);\r\n"
                    "begin log := log + IntToStr(Button) + ' ' + IntToStr(Shift) + ' ' + IntToStr(X) + ' '; end;\r\n"
                    "begin F := TForm.Create(nil); L := TLabel.Create(F); L.Parent := F;\r\n"
                    "  L.OnClick := 'Click'; L.OnMouseDown := 'Down'; end."));
  // A script variable holds an object as an integer handle. The registry turns it back into a
  // pointer, and the cast confirms that it is a form.
  auto* F = dynamic_cast<TForm*>(TfsObjectRegistry::Instance().GetPersistent(fsToInt64(B.Get(u"F"))));
  ASSERT_NE(F, nullptr);
  TLabel* L = FindOwned<TLabel>(*F);
  ASSERT_NE(L, nullptr);
  // Calls the event as the control would. ssCtrl with ssLeft makes 4 + 8 = 12 and the left button
  // is 0, hence '0 12 7'; Y is passed as well but the handler doesn't log it.
  L->Events().OnMouseDown(L, mbLeft, ssCtrl | ssLeft, 7, 3);
  L->Events().OnClick(L);
  EXPECT_EQ(Str(B.Get(u"log")), "0 12 7 click ");
  // The form was created with nil as owner, so the test has to free it, and the label goes with
  // it. This happens while B still exists, since the handlers run in its script.
  delete F;
}

TEST(FormsBindings, KeyPressHandlerReplacesTheCharacterTyped) {
  BindingScript B;
  ASSERT_TRUE(B.Run(
      "var F: TForm; E: TEdit;\r\n"
      "procedure KeyPress(Sender: TObject; var Key: Char); begin if Key = 'x' then Key := 'A'; end;\r\n"
      "begin F := TForm.Create(nil); E := TEdit.Create(F); E.Parent := F; E.OnKeyPress := 'KeyPress'; end."));
  auto* F = dynamic_cast<TForm*>(TfsObjectRegistry::Instance().GetPersistent(fsToInt64(B.Get(u"F"))));
  ASSERT_NE(F, nullptr);
  TEdit* E = FindOwned<TEdit>(*F);
  ASSERT_NE(E, nullptr);
  char16_t Key = u'x';
  // Checks that assigning the name 'KeyPress' really attached a handler before the test calls it.
  ASSERT_TRUE(static_cast<bool>(E->Events().OnKeyPress));
  // Key goes by reference through the script's var parameter, so the handler's assignment must
  // come back into this variable.
  E->Events().OnKeyPress(E, Key);
  EXPECT_EQ(Key, u'A');
  // A key the handler doesn't touch must come back unchanged, not cleared or left at the earlier
  // 'A'.
  Key = u'y';
  E->Events().OnKeyPress(E, Key);
  EXPECT_EQ(Key, u'y');
  delete F;
}

TEST(FormsBindings, ApplicationObjectAndFormCanvas) {
  BindingScript B;
  // exe is read before ExeName is assigned, so it holds the program's own name; the assignment
  // itself merely has to be accepted. TextWidth is asked of a form not yet shown, so its canvas
  // must be able to measure text outside painting.
  ASSERT_TRUE(B.Run("var exe: String; w: Integer; F: TForm; painted: Integer;\r\n"
                    "procedure Paint(Sender: TObject);\r\n"
                    "begin painted := painted + 1; F.Canvas.Brush.Color := clRed; F.Canvas.Rectangle(0, 0, 10, 10); end;\r\n"
                    "begin Application.ProcessMessages; exe := Application.ExeName; Application.ExeName := 'x';\r\n"
                    "  F := TForm.Create(Application); F.Width := 50; F.Height := 40; F.OnPaint := 'Paint';\r\n"
                    "  w := F.Canvas.TextWidth('ab'); with TButton.Create(F) do begin Parent := F; Caption := 'OK'; SetBounds(12, 12, 30, 20); end; end."));
  EXPECT_NE(Str(B.Get(u"exe")).find("test_script_bindings"), std::string::npos) << Str(B.Get(u"exe"));
  EXPECT_GT(fsToInt(B.Get(u"w")), 0);
  // drawing the window runs OnPaint, whose drawing on the canvas shows under the controls
  auto* F = dynamic_cast<TForm*>(TfsObjectRegistry::Instance().GetPersistent(fsToInt64(B.Get(u"F"))));
  ASSERT_NE(F, nullptr);
  const std::string File = ::testing::TempDir() + "form_paint.png";
  // Taking the picture makes the form draw itself, which runs the script's Paint after the main
  // block has ended. B must therefore outlive this call.
  ASSERT_TRUE(F->SaveScreenshot(Utf8ToUnicode(File)));
  // A lower bound, because the number of times a window is painted isn't fixed.
  EXPECT_GE(fsToInt(B.Get(u"painted")), 1);
  delete F;
  std::remove(File.c_str());
}

// Installs one hook for its lifetime and clears it on leaving the test, even through a failed
// ASSERT. The hook below writes to the test's vector, so it must not stay installed for later
// tests.
struct DialogHook {
  explicit DialogHook(TCommonDialogHook H) { SetCommonDialogHook(std::move(H)); }
  ~DialogHook() { SetCommonDialogHook(nullptr); }
};

TEST(FormsBindings, ColourFontAndPrintDialogsAnsweredThroughTheHook) {
  std::vector<std::string> Seen;
  // One hook serves all the common dialogs and tells them apart by their type. Its result is what
  // Execute returns: true accepts the values written here, false cancels.
  DialogHook H([&](TCommonDialog& D) {
    if (auto* C = dynamic_cast<TColorDialog*>(&D)) {
      Seen.push_back("colour " + std::to_string(C->Color));
      // Red, as the low byte holds it, so the script reads 255. The clBlue it sent arrives as
      // 0xFF0000, or 16711680.
      C->Color = 0x0000FF;
      return true;
    }
    if (auto* F = dynamic_cast<TFontDialog*>(&D)) {
      Seen.push_back("font " + UnicodeToUtf8(F->Font().Name()));
      F->Font().SetName(u"Times New Roman");
      F->Font().SetSize(14);
      // The style is a mask, while fsBold on this side is a bit position, hence the shift; the
      // script reads the same style back as 1.
      F->Font().SetStyle(1u << fsBold);
      return true;
    }
    if (auto* P = dynamic_cast<TPrintDialog*>(&D)) {
      // MaxPage and Options show that what the script set reaches the hook before the dialog is
      // answered; poPageNums + poSelection arrives as 6.
      Seen.push_back("print " + std::to_string(P->MaxPage) + " " + std::to_string(P->Options));
      P->Copies = 3;
      P->PrintRange = prPageNums;
      P->FromPage = 2;
      P->ToPage = 4;
      return true;
    }
    // Reached by the printer setup dialog, which is none of the three types above. It is refused,
    // so ok4 must be False.
    Seen.push_back("setup");
    return false;
  });
  BindingScript B;
  // Each dialog's results are copied into variables before its Free, since they live in the dialog
  // object.
  ASSERT_TRUE(B.Run(
      "var C: TColorDialog; F: TFontDialog; P: TPrintDialog; S: TPrinterSetupDialog;\r\n"
      "  ok1, ok2, ok3, ok4: Boolean; color, size, style, copies, range, fromP, toP: Integer; name: String;\r\n"
      "begin C := TColorDialog.Create(nil); C.Color := clBlue; ok1 := C.Execute; color := C.Color; C.Free;\r\n"
      "  F := TFontDialog.Create(nil); F.Font.Name := 'Arial'; ok2 := F.Execute; name := F.Font.Name;\r\n"
      "  size := F.Font.Size; style := F.Font.Style; F.Free;\r\n"
      "  P := TPrintDialog.Create(nil); P.MaxPage := 9; P.Options := poPageNums + poSelection; ok3 := P.Execute;\r\n"
      "  copies := P.Copies; range := P.PrintRange; fromP := P.FromPage; toP := P.ToPage; P.Free;\r\n"
      "  S := TPrinterSetupDialog.Create(nil); ok4 := S.Execute; S.Free; end."));
  // Comparing the whole list also proves that each Execute called the hook exactly once and in the
  // script's order.
  EXPECT_EQ(Seen, (std::vector<std::string>{"colour 16711680", "font Arial", "print 9 6", "setup"}));
  EXPECT_TRUE(fsToBool(B.Get(u"ok1")));
  EXPECT_EQ(fsToInt(B.Get(u"color")), 255);
  EXPECT_TRUE(fsToBool(B.Get(u"ok2")));
  EXPECT_EQ(Str(B.Get(u"name")), "Times New Roman");
  EXPECT_EQ(fsToInt(B.Get(u"size")), 14);
  EXPECT_EQ(fsToInt(B.Get(u"style")), 1);
  EXPECT_TRUE(fsToBool(B.Get(u"ok3")));
  EXPECT_EQ(fsToInt(B.Get(u"copies")), 3);
  EXPECT_EQ(fsToInt(B.Get(u"range")), 2);
  EXPECT_EQ(fsToInt(B.Get(u"fromP")), 2);
  EXPECT_EQ(fsToInt(B.Get(u"toP")), 4);
  EXPECT_FALSE(fsToBool(B.Get(u"ok4")));
}

TEST(FormsBindings, WithoutAHookAndAScreenTheCommonDialogsAreCancelled) {
  Application().Initialize();
  const char* Platform = std::getenv("QT_QPA_PLATFORM");
  // On another platform these dialogs would open and wait for a user, so the test is skipped
  // there. It also needs the hook to be empty, which DialogHook's destructor leaves behind.
  if (!Platform || std::string(Platform) != "offscreen") GTEST_SKIP() << "runs on the offscreen platform";
  BindingScript B;
  ASSERT_TRUE(B.Run("var a, b, c: Boolean; C1: TColorDialog; F: TFontDialog; P: TPrintDialog;\r\n"
                    "begin C1 := TColorDialog.Create(nil); a := C1.Execute; F := TFontDialog.Create(nil);\r\n"
                    "  b := F.Execute; P := TPrintDialog.Create(nil); c := P.Execute; C1.Free; F.Free; P.Free; end."));
  // With nobody to answer, Execute must return False at once; a dialog that waited would hang the
  // run here.
  EXPECT_FALSE(fsToBool(B.Get(u"a")));
  EXPECT_FALSE(fsToBool(B.Get(u"b")));
  EXPECT_FALSE(fsToBool(B.Get(u"c")));
}

}  // namespace
