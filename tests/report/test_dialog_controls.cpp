// Dialog pages and dialog controls: templates in and out, the window's sizes, modal display
// driven through the platform controls, and control events running script handlers.

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "ReportFixtures.h"
#include "platform/forms/Application.h"
#include "platform/forms/ControlEvents.h"
#include "platform/forms/ControlProperties.h"
#include "platform/forms/ExtCtrls.h"
#include "platform/forms/Form.h"
#include "platform/forms/StdCtrls.h"
#include "platform/forms/MoreControls.h"
#include "platform/rtl/Streams.h"
#include "report/Resources.h"
#include "report/frxBands.h"
#include "report/frxDialogComponent.h"
#include "report/frxDialogControls.h"
#include "report/frxDialogForm.h"
#include "report/frxMemoView.h"
#include "report/frxPages.h"
#include "report/frxPicture.h"
#include "report/frxRegistries.h"
#include "report/frxReport.h"
#include "report/frxReportScript.h"
#include "script/fs_script.h"
#include "script/fs_value.h"

namespace vemora {
namespace {

using test::FirstDifference;
using test::LoadReportBytes;
using test::ReadFileText;
using test::SaveReportBytes;

std::string FixturePath() { return std::string(VEMORA_TEST_DATA) + "/dialogs/dialog_page.xml"; }

// Runs Action from the message loop once the window's modal loop is running.
void WhenShown(TfrxDialogPage& page, std::function<void()> action) {
  // The timer is made with the page's window as its owner, so the handler does not have to delete
  // it. It must be set up before ShowModal, which does not return until the window closes.
  auto* timer = new TTimer(page.DialogForm());
  timer->SetInterval(1);
  timer->OnTimer = [timer, action](TComponent*) {
    // Switched off first, because an action that pumps messages could otherwise let the timer fire
    // again and run the action twice.
    timer->SetEnabled(false);
    action();
  };
}

// A report with one dialog page: a label, an edit, a combo box, a check box, OK and Cancel.
void BuildDialogReport(TfrxReport& report) {
  // The result is compared byte for byte with the fixture file, so a changed value, name or object
  // here needs the same change in dialog_page.xml.
  report.CheckDataPage();
  // Fixed dates, so that the saved bytes can equal those stored in the fixture.
  report.ReportOptions()->FCreateDate = 46373.1568775;
  report.ReportOptions()->FLastChange = 46373.1568775;
  auto* page = new TfrxDialogPage(&report);
  page->SetName(u"DialogPage1");
  page->SetCaption(u"Параметры отчёта");
  page->SetLeft(200);
  page->SetTop(150);
  page->SetClientWidth(300);
  page->SetClientHeight(160);
  page->SetBorderStyle(bsDialog);
  // An event property holds the name of a script procedure. Nothing runs until a script with that
  // procedure has been prepared.
  page->SetOnShow(u"DialogShow");

  auto* label = new TfrxLabelControl(page);
  label->SetName(u"Label1");
  label->SetCaption(u"Заказчик:");
  label->SetBounds(12, 16, 60, 13);

  auto* edit = new TfrxEditControl(page);
  edit->SetName(u"Edit1");
  edit->SetBounds(80, 12, 200, 21);
  edit->SetText(u"ООО \"Ромашка\"");
  edit->SetOnChange(u"Edit1Change");

  auto* combo = new TfrxComboBoxControl(page);
  combo->SetName(u"ComboBox1");
  combo->SetBounds(80, 44, 200, 21);
  combo->SetStyle(csDropDownList);
  // The items go in before the index, since index 2 means the third line, "Всё".
  combo->SetItemsText(u"Лотки\r\nКрепёж\r\nВсё\r\n");
  combo->SetItemIndex(2);

  auto* check = new TfrxCheckBoxControl(page);
  check->SetName(u"CheckBox1");
  check->SetCaption(u"С итогами");
  check->SetBounds(80, 76, 150, 17);
  check->SetChecked(true);

  auto* ok = new TfrxButtonControl(page);
  ok->SetName(u"Button1");
  // Set after the name, because naming a button whose caption equals its old name also changes the
  // caption; this order leaves "OK" rather than "Button1".
  ok->SetCaption(u"OK");
  ok->SetBounds(124, 120, 75, 25);
  ok->SetDefault(true);
  // The modal result is what ends ShowModal when the button is clicked, and the value ShowModal
  // then returns.
  ok->SetModalResult(mrOk);
  ok->SetOnClick(u"Button1Click");

  auto* cancel = new TfrxButtonControl(page);
  cancel->SetName(u"Button2");
  cancel->SetCaption(u"Отмена");
  cancel->SetBounds(206, 120, 75, 25);
  cancel->SetCancel(true);
  cancel->SetModalResult(mrCancel);
}

// Gives null both when no object has the name and when the object is of another class, so a wrong
// type shows up as a missing object.
template <class T>
T* Find(TfrxReport& report, const char16_t* name) {
  return dynamic_cast<T*>(report.FindObject(name));
}

// The dialog page need not be the first page, as a data page can stand before it. Gives null when
// the report has no dialog page.
TfrxDialogPage* FirstDialogPage(TfrxReport& report) {
  for (int i = 0; i < report.PagesCount(); ++i)
    if (auto* p = dynamic_cast<TfrxDialogPage*>(report.Pages(i))) return p;
  return nullptr;
}

// Gives the report a PascalScript and prepares it, as a report run does before it shows the
// dialog pages. The script's global text Log collects what the handlers write to it.
class ScriptedEvents {
 public:
  // The report must already hold its objects, because the scripts refer to them by name, as in
  // Edit1.Text. Without a script engine the constructor stops early and Compiled stays false, so
  // tests check Compiled before they go on.
  ScriptedEvents(TfrxReport& report, const char* source) : FReport(report) {
    FScript = frxFsScriptOf(report.Script());
    if (FScript == nullptr) return;
    // Host classes of the dialog objects, so that handlers can reach their properties.
    FScript->AddClass(TfrxComponent::StaticClassInfo(), u"TComponent");
    // Each class is added with the name of its base, so the chain is built from the base downwards
    // before the concrete controls are added.
    FScript->AddClass(TfrxReportComponent::StaticClassInfo(), u"TfrxComponent");
    FScript->AddClass(TfrxDialogControl::StaticClassInfo(), u"TfrxReportComponent");
    for (const TClassInfo* c : {&TfrxEditControl::StaticClassInfo(), &TfrxCheckBoxControl::StaticClassInfo(),
                                &TfrxComboBoxControl::StaticClassInfo(), &TfrxButtonControl::StaticClassInfo(),
                                &TfrxLabelControl::StaticClassInfo()})
      FScript->AddClass(*c, u"TfrxDialogControl");
    report.SetScriptLanguage(u"PascalScript");
    report.SetScriptTextText(Utf8ToUnicode(source));
    // Comes last: the classes, the language and the source must be in place when the script is
    // compiled.
    FCompiled = report.PrepareScript();
  }
  bool Compiled() const { return FCompiled; }
  UnicodeString Error() const { return FReport.Errors()->Text(); }
  // Valid after a successful compile of a script that declares a global Log, since it reads that
  // variable from the engine.
  std::string Log() const { return UnicodeToUtf8(fsToStr(FScript->GetVariables(u"Log"))); }

 private:
  // Held by reference, so the report has to outlive this object; the tests declare the report
  // first.
  TfrxReport& FReport;
  TfsScript* FScript = nullptr;
  bool FCompiled = false;
};

// ---- templates ----------------------------------------------------------------------------------

TEST(DialogControls, TemplateWithADialogPageReadsAndWritesBackTheSameBytes) {
  const std::string fixture = ReadFileText(FixturePath());
  // An empty fixture would make the comparisons below meaningless, so the test stops here.
  ASSERT_FALSE(fixture.empty());
  TfrxReport report;
  LoadReportBytes(report, fixture);
  EXPECT_EQ(report.Errors()->Count(), 0) << UnicodeToUtf8(report.Errors()->Text());
  const std::string saved = SaveReportBytes(report);
  // FirstDifference gives an empty text when both sides are equal, and otherwise its text appears
  // in the failure message.
  EXPECT_EQ(FirstDifference(saved, fixture), "");

  // The values reached the objects and their platform controls.
  auto* edit = Find<TfrxEditControl>(report, u"Edit1");
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(UnicodeToUtf8(edit->Text()), "ООО \"Ромашка\"");
  // The value lives in two places, the report object and the platform control it wraps, and
  // loading must fill both.
  EXPECT_EQ(UnicodeToUtf8(edit->Edit()->Text()), "ООО \"Ромашка\"");
  auto* combo = Find<TfrxComboBoxControl>(report, u"ComboBox1");
  ASSERT_NE(combo, nullptr);
  EXPECT_EQ(combo->ComboBox()->Items().Count(), 3);
  EXPECT_EQ(combo->ItemIndex(), 2);
  // The text follows from the stored index: item 2 of the three is "Всё".
  EXPECT_EQ(UnicodeToUtf8(combo->Text()), "Всё");
  EXPECT_TRUE(Find<TfrxCheckBoxControl>(report, u"CheckBox1")->CheckBox()->Checked());
  auto* ok = Find<TfrxButtonControl>(report, u"Button1");
  EXPECT_EQ(ok->ModalResult(), mrOk);
  EXPECT_EQ(UnicodeToUtf8(ok->OnClick()), "Button1Click");
  TfrxDialogPage* page = FirstDialogPage(report);
  ASSERT_NE(page, nullptr);
  // A control placed directly on the page sits directly in the page's window.
  EXPECT_EQ(edit->Control()->Parent(), page->DialogForm());
  EXPECT_EQ(edit->Control()->Left(), 80);
  EXPECT_EQ(edit->Control()->Width(), 200);
  EXPECT_EQ(UnicodeToUtf8(page->DialogForm()->Caption()), "Параметры отчёта");
}

// Saves a report built in code without loading anything first, so a failure here points at the
// builder or the writer and not at the reader.
TEST(DialogControls, ABuiltReportWritesTheFixture) {
  TfrxReport report;
  BuildDialogReport(report);
  EXPECT_EQ(FirstDifference(SaveReportBytes(report), ReadFileText(FixturePath())), "");
}

TEST(DialogControls, EveryControlClassTravelsThroughATemplate) {
  frxRegisterDialogClasses();
  TfrxReport report;
  report.CheckDataPage();
  auto* page = new TfrxDialogPage(&report);
  page->SetName(u"DialogPage1");
  auto* group = new TfrxGroupBoxControl(page);
  group->SetName(u"GroupBox1");
  auto* panel = new TfrxPanelControl(page);
  panel->SetName(u"Panel1");
  panel->SetBevelOuter(1);
  // The memo goes into the group box and the radio button into the panel, so the round trip also
  // covers controls nested in other controls.
  auto* memo = new TfrxMemoControl(group);
  memo->SetName(u"Memo1");
  memo->SetText(u"one\r\ntwo");
  memo->SetScrollBars(3);
  auto* radio = new TfrxRadioButtonControl(panel);
  radio->SetName(u"RadioButton1");
  radio->SetChecked(true);
  auto* list = new TfrxListBoxControl(page);
  list->SetName(u"ListBox1");
  list->SetItemsText(u"a\r\nb\r\n");
  list->SetItemIndex(1);
  auto* date = new TfrxDateEditControl(page);
  date->SetName(u"DateEdit1");
  date->SetDate(45000);
  auto* bevel = new TfrxBevelControl(page);
  bevel->SetName(u"Bevel1");
  bevel->SetShape(2);
  bevel->SetStyle(1);
  auto* label = new TfrxLabelControl(page);
  label->SetName(u"Label1");
  label->SetColor(0x00FF00);
  label->SetEnabled(false);
  label->SetHint(u"short|long hint");
  label->SetShowHint(true);
  // Touching the font gives the label a font of its own, which is why ParentFont is expected to be
  // false in the loaded copy.
  label->Font()->SetName(u"Arial");
  label->Font()->SetSize(12);
  auto* image = new TfrxImageControl(page);
  image->SetName(u"Image1");
  // A 6 by 4 picture taken from the bevel serves as PNG data, so the test needs no image file. The
  // width of 6 is checked again after loading.
  const std::vector<uint8_t> png = ControlPicture(*bevel->Control(), 6, 4, 0x0000FF);
  image->Picture()->SetGraphic(gkPNG, std::string(png.begin(), png.end()));
  image->SetCenter(true);
  EXPECT_FALSE(image->Image()->Empty());
  const std::string bytes = SaveReportBytes(report);

  TfrxReport copy;
  LoadReportBytes(copy, bytes);
  EXPECT_EQ(copy.Errors()->Count(), 0) << UnicodeToUtf8(copy.Errors()->Text());
  // Saving the copy again reveals a property that is written but not read back. One that is not
  // written at all would go unnoticed here, which the separate checks below cover.
  EXPECT_EQ(FirstDifference(SaveReportBytes(copy), bytes), "");
  auto* memo2 = Find<TfrxMemoControl>(copy, u"Memo1");
  ASSERT_NE(memo2, nullptr);
  EXPECT_EQ(UnicodeToUtf8(memo2->Text()), "one\r\ntwo");
  EXPECT_EQ(memo2->Parent()->Name(), u"GroupBox1");
  // The nesting has to be restored twice: between the report objects and between their platform
  // controls.
  EXPECT_EQ(memo2->Control()->Parent(), Find<TfrxGroupBoxControl>(copy, u"GroupBox1")->Control());
  EXPECT_TRUE(Find<TfrxRadioButtonControl>(copy, u"RadioButton1")->Checked());
  EXPECT_EQ(Find<TfrxListBoxControl>(copy, u"ListBox1")->ItemIndex(), 1);
  EXPECT_EQ(Find<TfrxDateEditControl>(copy, u"DateEdit1")->Date(), 45000);
  // Dates are day counts from 30.12.1899, so 45000 is 15 March 2023, shown here as day, month and
  // year.
  EXPECT_EQ(UnicodeToUtf8(Find<TfrxDateEditControl>(copy, u"DateEdit1")->DateEdit()->Text()), "15.03.2023");
  auto* label2 = Find<TfrxLabelControl>(copy, u"Label1");
  EXPECT_EQ(label2->Color(), 0x00FF00);
  EXPECT_FALSE(label2->Enabled());
  EXPECT_EQ(label2->Hint(), u"short|long hint");
  EXPECT_FALSE(label2->ParentFont());
  EXPECT_EQ(label2->Font()->Size(), 12);
  EXPECT_EQ(Find<TfrxBevelControl>(copy, u"Bevel1")->Shape(), 2);
  auto* image2 = Find<TfrxImageControl>(copy, u"Image1");
  ASSERT_NE(image2, nullptr);
  EXPECT_EQ(image2->Picture()->Width(), 6);
  EXPECT_FALSE(image2->Image()->Empty());
  EXPECT_TRUE(image2->Center());
}

TEST(DialogControls, ClassesAreRegisteredForTemplatesAndAsDialogObjects) {
  frxRegisterDialogClasses();
  for (const char16_t* name : {u"TfrxLabelControl", u"TfrxEditControl", u"TfrxMemoControl", u"TfrxButtonControl",
                               u"TfrxCheckBoxControl", u"TfrxRadioButtonControl", u"TfrxListBoxControl",
                               u"TfrxComboBoxControl", u"TfrxDateEditControl", u"TfrxGroupBoxControl",
                               u"TfrxPanelControl", u"TfrxBevelControl", u"TfrxImageControl", u"TfrxDialogControl",
                               u"TfrxDialogComponent"}) {
    EXPECT_NE(GetClass(name), nullptr) << UnicodeToUtf8(name);
  }
  int dialogEntries = 0;
  for (int i = 0; i < frxObjectRegistry().Count(); ++i) {
    const TfrxObjectItem& item = frxObjectRegistry().GetObjectItem(i);
    // Registry entries may have no class, so the pointer is tested before the class is asked for
    // its ancestry.
    if (item.ClassRef && item.ClassRef->InheritsFrom(&TfrxDialogControl::StaticClassInfo())) {
      ++dialogEntries;
      // Category is a bit set; comparing for equality also rules out that a control is offered in
      // a further category.
      EXPECT_EQ(item.Category, 1 << ctDialog);
    }
  }
  // Thirteen is the number of concrete controls in the list above, without the two base classes.
  // The lower bound leaves room for more controls to be registered.
  EXPECT_GE(dialogEntries, 13);
}

// ---- sizes --------------------------------------------------------------------------------------

TEST(DialogPage, AbsolutePositionsStopAtTheDialogPage) {
  TfrxReport report;
  BuildDialogReport(report);
  auto* page = dynamic_cast<TfrxDialogPage*>(report.FindObject(u"DialogPage1"));
  ASSERT_NE(page, nullptr);
  auto* panel = new TfrxPanelControl(page);
  // The page stands at 200, 150, yet the panel's absolute place stays 7, 9. The label inside adds
  // its own offset: 7 + 2.5 = 9.5 and 9 + 3.25 = 12.25.
  panel->SetBounds(7, 9, 100, 50);
  auto* label = new TfrxLabelControl(panel);
  label->SetBounds(2.5, 3.25, 20, 10);
  // The page's own place on the screen is not part of its controls' positions.
  EXPECT_EQ(panel->AbsLeft(), 7);
  EXPECT_EQ(panel->AbsTop(), 9);
  EXPECT_EQ(label->AbsLeft(), 9.5);
  EXPECT_EQ(label->AbsTop(), 12.25);
  // On a report page the page's position counts.
  auto* reportPage = new TfrxReportPage(&report);
  reportPage->SetLeft(75.5);
  reportPage->SetTop(37.75);
  auto* band = new TfrxMasterData(reportPage);
  band->SetTop(20);
  auto* memo = new TfrxMemoView(band);
  memo->SetBounds(4, 5, 10, 10);
  // The band's own Left is read rather than assumed to be zero, while the page's 75.5 is part of
  // the sum.
  EXPECT_EQ(memo->AbsLeft(), 75.5 + band->Left() + 4);
  EXPECT_EQ(memo->AbsTop(), 37.75 + 20 + 5);
}

TEST(DialogPage, ClientSizeWinsOverTheOuterSizeInEitherOrder) {
  const std::string fixture = ReadFileText(FixturePath());
  // The fixture stores Width="316" before ClientWidth="300"; the same with the order swapped,
  // and with an outer size that disagrees.
  struct Case {
    const char* name;
    std::string from, to;
  };
  const Case cases[] = {
      {"as written", "", ""},
      {"client size first", "Width=\"316\" ClientWidth=\"300\"", "ClientWidth=\"300\" Width=\"316\""},
      {"outer size too large", "Width=\"316\" ClientWidth=\"300\"", "Width=\"500\" ClientWidth=\"300\""},
      {"outer size too large, client first", "Width=\"316\" ClientWidth=\"300\"",
       "ClientWidth=\"300\" Width=\"500\""},
  };
  for (const Case& c : cases) {
    std::string text = fixture;
    if (!c.from.empty()) {
      // Stops the test if the fixture no longer contains the text to replace; otherwise the case
      // would silently repeat the unchanged one.
      const size_t at = text.find(c.from);
      ASSERT_NE(at, std::string::npos) << c.name;
      text.replace(at, c.from.size(), c.to);
    }
    TfrxReport report;
    LoadReportBytes(report, text);
    TfrxDialogPage* page = FirstDialogPage(report);
    ASSERT_NE(page, nullptr);
    // The frame takes 16 pixels, so an outer width of 500 would give a client width of 484 if it
    // won. All four cases must give 300.
    EXPECT_EQ(page->DialogForm()->ClientWidth(), 300) << c.name;
    EXPECT_EQ(page->ClientWidth(), 300) << c.name;
    EXPECT_EQ(page->DialogForm()->ClientHeight(), 160) << c.name;
  }
}

TEST(DialogPage, InThreadSafeModeTheWindowIsBuiltWithoutItsStoredForm) {
  TfrxReport report;
  // Set before the page is created, because the page's constructor already builds the window and
  // picks the mode from the report.
  report.EngineOptions()->SetEnableThreadSafe(true);
  auto* page = new TfrxDialogPage(&report);
  EXPECT_TRUE(page->DialogForm()->ThreadSafe());
  EXPECT_EQ(page->DialogForm()->Caption(), u"");
  EXPECT_EQ(page->Tag(), 0);
  TfrxReport plain;
  auto* page2 = new TfrxDialogPage(&plain);
  EXPECT_FALSE(page2->DialogForm()->ThreadSafe());
  // The caption of one space comes from the stored form, so it tells whether that form was read;
  // in thread-safe mode the caption is empty.
  EXPECT_EQ(page2->DialogForm()->Caption(), u" ");
}

TEST(DialogPage, OuterAndClientSizesOutsideTemplates) {
  TfrxReport report;
  auto* page = new TfrxDialogPage(&report);
  // The window of a new page is the stored form's: client area 115 x 59.
  EXPECT_EQ(page->DialogForm()->ClientWidth(), 115);
  EXPECT_EQ(page->DialogForm()->ClientHeight(), 59);
  // The window gets whole pixels: 316.4 becomes 316, less a 16 pixel frame gives 300. The page
  // itself keeps the unrounded 316.4.
  page->SetWidth(316.4);
  EXPECT_EQ(page->ClientWidth(), 300);
  EXPECT_DOUBLE_EQ(page->Width(), 316.4);
  page->SetClientHeight(200);
  // Setting the client height moves the outer one along: 200 plus 39 for frame and title is 239.
  EXPECT_EQ(page->Height(), 239);
  EXPECT_EQ(page->DialogForm()->ClientHeight(), 200);
  page->SetLeft(40.6);
  EXPECT_EQ(page->DialogForm()->Left(), 41);
  EXPECT_EQ(UnicodeToUtf8(page->GetDescription()), UnicodeToUtf8(frxResources().Get(u"obDlgPage")));
}

// ---- modal display --------------------------------------------------------------------------------

TEST(DialogPage, ValuesEnteredInTheWindowReachTheReportObjects) {
  TfrxReport report;
  LoadReportBytes(report, ReadFileText(FixturePath()));
  TfrxDialogPage* page = FirstDialogPage(report);
  ASSERT_NE(page, nullptr);
  auto* edit = Find<TfrxEditControl>(report, u"Edit1");
  auto* combo = Find<TfrxComboBoxControl>(report, u"ComboBox1");
  auto* check = Find<TfrxCheckBoxControl>(report, u"CheckBox1");
  auto* ok = Find<TfrxButtonControl>(report, u"Button1");
  bool wasShown = false;
  WhenShown(*page, [&] {
    // Recorded inside the action, because the window is hidden again by the time ShowModal
    // returns.
    wasShown = page->DialogForm()->Showing();
    edit->Edit()->SetText(u"ЗАО Вектор");
    combo->ComboBox()->SelectItem(0);
    // The fixture stores the box as checked, so one click leaves it unchecked.
    check->CheckBox()->Click();
    // Must be the last step: its modal result ends the loop, and without it ShowModal would not
    // return.
    ok->Button()->Click();
  });
  EXPECT_EQ(page->ShowModal(), mrOk);
  EXPECT_TRUE(wasShown);
  EXPECT_EQ(page->ModalResult(), mrOk);
  EXPECT_EQ(UnicodeToUtf8(edit->Text()), "ЗАО Вектор");
  EXPECT_EQ(combo->ItemIndex(), 0);
  EXPECT_EQ(UnicodeToUtf8(combo->Text()), "Лотки");
  EXPECT_FALSE(check->Checked());
  // Read by name, as expressions of the report will.
  const TPropInfo* text = report.FindObject(u"Edit1")->ClassInfo().FindProp(u"Text");
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(UnicodeToUtf8(text->GetStr(report.FindObject(u"Edit1"))), "ЗАО Вектор");
  EXPECT_TRUE(page->DialogForm()->FormStyle() == fsStayOnTop);
  EXPECT_FALSE(page->DialogForm()->Showing());
}

TEST(DialogPage, ValuesEnteredReachTheReportsExpressions) {
  TfrxReport report;
  LoadReportBytes(report, ReadFileText(FixturePath()));
  // An empty program is enough to make Calc work on the objects. The fixture's event names have no
  // procedures in it, and the dialog must still open and close normally.
  ScriptedEvents script(report, "begin end.");
  ASSERT_TRUE(script.Compiled()) << UnicodeToUtf8(script.Error());
  TfrxDialogPage* page = FirstDialogPage(report);
  WhenShown(*page, [&] {
    Find<TfrxEditControl>(report, u"Edit1")->Edit()->SetText(u"Склад №2");
    Find<TfrxComboBoxControl>(report, u"ComboBox1")->ComboBox()->SelectItem(1);
    Find<TfrxButtonControl>(report, u"Button1")->Button()->Click();
  });
  ASSERT_EQ(page->ShowModal(), mrOk);
  // The script was prepared before the text was entered, so this shows that expressions read the
  // live property and not a value saved at preparation.
  EXPECT_EQ(UnicodeToUtf8(VarToStr(report.Calc(u"Edit1.Text"))), "Склад №2");
  EXPECT_EQ(UnicodeToUtf8(VarToStr(report.Calc(u"ComboBox1.Text + '!'"))), "Крепёж!");
  // Both sides are turned into text the same way, so the check does not depend on how a true value
  // is spelled.
  EXPECT_EQ(VarToStr(report.Calc(u"CheckBox1.Checked")), VarToStr(Variant(true)));
}

TEST(DialogPage, CancelGivesTheCancelResult) {
  TfrxReport report;
  LoadReportBytes(report, ReadFileText(FixturePath()));
  TfrxDialogPage* page = FirstDialogPage(report);
  auto* cancel = Find<TfrxButtonControl>(report, u"Button2");
  WhenShown(*page, [&] { cancel->Button()->Click(); });
  EXPECT_EQ(page->ShowModal(), mrCancel);
}

TEST(DialogPage, CloseQueryHandlerDecidesWhetherTheWindowCloses) {
  TfrxReport report;
  LoadReportBytes(report, ReadFileText(FixturePath()));
  TfrxDialogPage* page = FirstDialogPage(report);
  page->SetOnCloseQuery(u"DialogCloseQuery");
  // Allow starts as False, so the first query is refused. The handler then sets it to True, and
  // later queries are accepted.
  ScriptedEvents script(report,
                        "var Allow: Boolean; Log: String;\r\n"
                        "procedure DialogCloseQuery(Sender: TfrxComponent; var CanClose: Boolean);\r\n"
                        "begin CanClose := Allow; Allow := True; Log := Log + 'q'; end;\r\n"
                        "begin end.");
  ASSERT_TRUE(script.Compiled()) << UnicodeToUtf8(script.Error());
  bool openAfterFirstClose = false;
  WhenShown(*page, [&] {
    page->DialogForm()->Close();  // refused: the handler sets CanClose to False
    // A refused close must leave the window open and also leave no modal result behind, or the
    // loop would end anyway.
    openAfterFirstClose = page->DialogForm()->Showing() && page->ModalResult() == mrNone;
    page->DialogForm()->Close();  // allowed now
  });
  EXPECT_EQ(page->ShowModal(), mrCancel);
  EXPECT_TRUE(openAfterFirstClose);
  // Refused, allowed, and asked once more as the modal display ends.
  EXPECT_GE(script.Log().size(), 2u);
}

TEST(DialogPage, WithoutACloseQueryHandlerTheWindowCloses) {
  TfrxReport report;
  LoadReportBytes(report, ReadFileText(FixturePath()));
  TfrxDialogPage* page = FirstDialogPage(report);
  // The fixture names no close query handler. Closing the window without a button counts as
  // cancelling, hence mrCancel.
  WhenShown(*page, [&] { page->DialogForm()->Close(); });
  EXPECT_EQ(page->ShowModal(), mrCancel);
}

TEST(DialogPage, AWindowWithoutAPageCannotBeClosed) {
  TfrxDialogForm form(nullptr);
  // Starts as true, so the false found afterwards must come from the form's own handler, called
  // here directly without showing a window.
  bool canClose = true;
  form.OnCloseQuery(&form, canClose);
  EXPECT_FALSE(canClose);
  EXPECT_EQ(UnicodeToUtf8(form.Caption()), " ");
}

TEST(DialogPage, AMovedWindowGivesThePageItsPlace) {
  TfrxReport report;
  LoadReportBytes(report, ReadFileText(FixturePath()));
  TfrxDialogPage* page = FirstDialogPage(report);
  // The form and page values start out different, -1 and -2, so the comparisons fail if the action
  // did not run.
  int formLeft = -1, formTop = -1;
  double pageLeft = -2, pageTop = -2;
  WhenShown(*page, [&] {
    page->DialogForm()->SetLeft(33);
    page->DialogForm()->SetTop(44);
    // The page learns of the move through window messages, so these are processed before its
    // position is read.
    ProcessMessages();
    formLeft = page->DialogForm()->Left();
    formTop = page->DialogForm()->Top();
    pageLeft = page->Left();
    pageTop = page->Top();
    Find<TfrxButtonControl>(report, u"Button1")->Button()->Click();
  });
  page->ShowModal();
  // Where the window system put it (a frame may shift it from the place asked for).
  EXPECT_EQ(pageLeft, formLeft);
  EXPECT_EQ(pageTop, formTop);
  EXPECT_NEAR(pageLeft, 33, 8);
  EXPECT_NEAR(pageTop, 44, 8);
}

// ---- events -----------------------------------------------------------------------------------

TEST(DialogControls, AControlEventNamedInTheTemplateRunsItsScriptHandler) {
  TfrxReport report;
  LoadReportBytes(report, ReadFileText(FixturePath()));
  TfrxDialogPage* page = FirstDialogPage(report);
  ScriptedEvents script(report,
                        "var Log: String;\r\n"
                        "procedure Button1Click(Sender: TfrxComponent);\r\n"
                        "begin\r\n"
                        "  Log := Log + 'click ';\r\n"
                        "  Edit1.Text := Edit1.Text + ' / ' + TfrxComponent(Sender).Name;\r\n"
                        "  CheckBox1.Checked := False;\r\n"
                        "end;\r\n"
                        "procedure DialogShow(Sender: TfrxComponent);\r\n"
                        "begin Log := Log + 'show '; Edit1.Text := 'shown'; end;\r\n"
                        "procedure Edit1Change(Sender: TfrxComponent);\r\n"
                        "begin Log := Log + 'change '; end;\r\n"
                        "begin end.");
  ASSERT_TRUE(script.Compiled()) << UnicodeToUtf8(script.Error());
  // Showing the window runs DialogShow first, which puts "shown" into the edit. The click then
  // appends " / " and the sender's name, which gives "shown / Button1".
  WhenShown(*page, [&] { Find<TfrxButtonControl>(report, u"Button1")->Button()->Click(); });
  EXPECT_EQ(page->ShowModal(), mrOk);
  auto* edit = Find<TfrxEditControl>(report, u"Edit1");
  EXPECT_EQ(UnicodeToUtf8(edit->Text()), "shown / Button1");
  EXPECT_FALSE(Find<TfrxCheckBoxControl>(report, u"CheckBox1")->Checked());
  // The click handler's own change of the text runs the edit's change handler.
  EXPECT_EQ(script.Log(), "show change click change ");
}

TEST(DialogControls, KeyHandlersHandBackWhatTheScriptSets) {
  TfrxReport report;
  LoadReportBytes(report, ReadFileText(FixturePath()));
  auto* edit = Find<TfrxEditControl>(report, u"Edit1");
  edit->SetOnKeyDown(u"KeyDown");
  edit->SetOnKeyPress(u"KeyPress");
  ScriptedEvents script(report,
                        "procedure KeyDown(Sender: TfrxComponent; var Key: Word; Shift: Integer);\r\n"
                        "begin if Shift = 5 then Key := 0 else Key := Key + 1; end;\r\n"
                        "procedure KeyPress(Sender: TfrxComponent; var Key: String);\r\n"
                        "begin if Key = 'a' then Key := '' else if Key = 'b' then Key := 'xyz'; end;\r\n"
                        "begin end.");
  ASSERT_TRUE(script.Compiled()) << UnicodeToUtf8(script.Error());
  struct Row {
    uint16_t key;
    TShiftState shift;
    uint16_t expected;
  };
  // Shift and Ctrl together arrive in the script as 5, which makes the handler clear the key. The
  // other rows take the second branch and add one: 65 becomes 66, and Return, 13, becomes 14.
  for (const Row& r : {Row{65, ssShift | ssCtrl, 0}, Row{65, 0, 66}, Row{VK_RETURN, ssAlt, 14}}) {
    uint16_t key = r.key;
    edit->DoOnKeyDown(edit->Control(), key, r.shift);
    EXPECT_EQ(key, r.expected);
  }
  struct CharRow {
    char16_t ch, expected;
  };
  // The script sees a string but the control takes one character: an empty string becomes the null
  // character, which drops the key, "xyz" is cut to its first character, and an untouched key
  // passes through.
  for (const CharRow& r : {CharRow{u'a', u'\0'}, CharRow{u'b', u'x'}, CharRow{u'c', u'c'}}) {
    char16_t ch = r.ch;
    edit->DoOnKeyPress(edit->Control(), ch);
    EXPECT_EQ(ch, r.expected);
  }
}

// A handler name alone must do no harm: with no report there is no script to look in, so the click
// passes quietly and the key code keeps its value.
TEST(DialogControls, EventsWithoutAReportRunNothing) {
  TfrxButtonControl button(nullptr);
  button.SetOnClick(u"Click");
  button.Button()->Click();
  uint16_t key = 65;
  button.SetOnKeyDown(u"KeyDown");
  button.DoOnKeyDown(button.Control(), key, 0);
  EXPECT_EQ(key, 65);
}

// ---- names and parents ---------------------------------------------------------------------------

TEST(DialogControls, ACaptionFollowsARenameWhileItEqualsTheOldName) {
  TfrxReport report;
  auto* page = new TfrxDialogPage(&report);
  auto* button = new TfrxButtonControl(page);
  // The new button has an empty name and an empty caption, which count as equal, so the first
  // naming fills the caption too.
  button->SetName(u"Button1");
  EXPECT_EQ(button->Caption(), u"Button1");
  button->SetName(u"OkButton");
  EXPECT_EQ(button->Caption(), u"OkButton");
  button->SetCaption(u"OK");
  button->SetName(u"Button7");
  EXPECT_EQ(button->Caption(), u"OK");
  // An edit does not show its name.
  auto* edit = new TfrxEditControl(page);
  edit->SetName(u"Edit1");
  EXPECT_EQ(edit->Text(), u"");
  // The base name is the class name without its Tfrx prefix and Control suffix.
  EXPECT_EQ(button->BaseName(), u"Button");
  EXPECT_EQ(edit->BaseName(), u"Edit");
}

TEST(DialogControls, MovingAWrapperMovesItsControl) {
  TfrxReport report;
  auto* page = new TfrxDialogPage(&report);
  auto* group = new TfrxGroupBoxControl(page);
  auto* panel = new TfrxPanelControl(page);
  auto* edit = new TfrxEditControl(page);
  EXPECT_EQ(edit->Control()->Parent(), page->DialogForm());
  edit->SetParent(group);
  EXPECT_EQ(edit->Control()->Parent(), group->Control());
  edit->SetParent(panel);
  EXPECT_EQ(edit->Control()->Parent(), panel->Control());
  edit->SetParent(nullptr);
  // A detached wrapper's control is moved to a shared hidden form instead of being left without a
  // parent, and it returns to the window once the wrapper has a page again.
  EXPECT_EQ(edit->Control()->Parent(), frxHiddenParentForm());
  edit->SetParent(page);
  EXPECT_EQ(edit->Control()->Parent(), page->DialogForm());
  EXPECT_TRUE(page->HasControls());
}

TEST(DialogControls, BoundsAndVisibilityReachTheControlRounded) {
  TfrxEditControl edit(nullptr);
  edit.SetBounds(10.4, 20.6, 100.5, 21.5);
  EXPECT_EQ(edit.Control()->Left(), 10);
  EXPECT_EQ(edit.Control()->Top(), 21);
  // Rounding happens on the way to the control: 10.4 gives 10, 20.6 gives 21, and 21.5 gives 22 as
  // the nearest even number. The wrapper still reports 10.4.
  EXPECT_EQ(edit.Control()->Width(), 100);  // halves to even
  EXPECT_EQ(edit.Control()->Height(), 22);
  EXPECT_DOUBLE_EQ(edit.Left(), 10.4);
  edit.SetVisible(false);
  EXPECT_FALSE(edit.Control()->Visible());
  edit.SetTabStop(false);
  EXPECT_FALSE(edit.TabStop());
  TfrxLabelControl label(nullptr);
  label.SetTabStop(false);
  EXPECT_TRUE(label.TabStop());  // a control that takes no focus
}

TEST(DialogComponent, IsKeptOutOfPreparedPagesAndWritesItsPlaceRounded) {
  TfrxReport report;
  report.CheckDataPage();
  auto* component = new TfrxDialogComponent(report.Pages(0));
  component->SetName(u"Component1");
  component->SetLeft(10.6);
  component->SetTop(3.2);
  // The preview flag is absent from the style bits, which is what keeps the component out of
  // prepared pages.
  EXPECT_EQ(component->frComponentStyle() & csPreviewVisible, 0);
  EXPECT_EQ(component->Width(), 28);
  const std::string bytes = SaveReportBytes(report);
  TfrxReport copy;
  LoadReportBytes(copy, bytes);
  auto* again = Find<TfrxDialogComponent>(copy, u"Component1");
  ASSERT_NE(again, nullptr);
  // The fractions are lost in the template: 10.6 is read back as 11 and 3.2 as 3.
  EXPECT_EQ(again->Left(), 11);
  EXPECT_EQ(again->Top(), 3);
}

// ---- pictures ------------------------------------------------------------------------------------

TEST(DialogPage, ScreenshotOfASampleDialogPage) {
  TfrxReport report;
  LoadReportBytes(report, ReadFileText(FixturePath()));
  TfrxDialogPage* page = FirstDialogPage(report);
  const std::string file = testing::TempDir() + "dialog-page.png";
  bool saved = false;
  WhenShown(*page, [&] {
    // Lets pending paint messages run, so that the window has drawn its controls before the
    // picture is taken.
    ProcessMessages();
    saved = page->DialogForm()->SaveScreenshot(Utf8ToUnicode(file));
    // Closes the dialog whether or not the picture was saved; the result is checked after the
    // modal loop has ended.
    Find<TfrxButtonControl>(report, u"Button1")->Button()->Click();
  });
  page->ShowModal();
  EXPECT_TRUE(saved);
}

}  // namespace
}  // namespace vemora
