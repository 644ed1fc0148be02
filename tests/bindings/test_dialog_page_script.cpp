// A template's dialog page runs before the report is built: the script's handlers read and set
// its controls, and what they leave reaches the report.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "BuilderHarness.h"
#include "platform/forms/Application.h"
#include "platform/forms/ExtCtrls.h"
#include "platform/forms/Form.h"
#include "platform/forms/StdCtrls.h"
#include "report/frxDialogControls.h"
#include "report/frxReport.h"
#include "bindings/fs_bindings.h"

using namespace vemora;
using namespace vemora::test;

namespace {

// The handlers are tied to the page by name through OnShow and OnClick. The combo box starts with
// two items, parted by an escaped line break, and the first one selected.
const char* kDialogPage =
    "<TfrxDialogPage Name=\"DialogPage1\" BorderStyle=\"bsDialog\" Caption=\"Параметры\" ClientHeight=\"120\" "
    "ClientWidth=\"300\" OnShow=\"DialogShow\">\n"
    "<TfrxEditControl Name=\"Edit1\" Left=\"8\" Top=\"8\" Width=\"200\" Height=\"21\" Text=\"Заказчик\"/>\n"
    "<TfrxComboBoxControl Name=\"ComboBox1\" Left=\"8\" Top=\"40\" Width=\"200\" Height=\"21\" "
    "Items.Text=\"Лотки&#13;&#10;Крепёж\" Style=\"csDropDownList\" ItemIndex=\"0\"/>\n"
    "<TfrxCheckBoxControl Name=\"CheckBox1\" Left=\"8\" Top=\"70\" Width=\"150\" Height=\"17\" Caption=\"Итоги\"/>\n"
    "<TfrxButtonControl Name=\"Button1\" Left=\"8\" Top=\"90\" Width=\"75\" Height=\"25\" Caption=\"OK\" "
    "ModalResult=\"1\" OnClick=\"Button1Click\"/>\n"
    "</TfrxDialogPage>\n";

TEST(DialogPageScript, HandlersReadAndSetTheControlsBeforeTheReportIsBuilt) {
  fsInstallBindingModules();
  BuilderHarness h("CREATE TABLE T (N INTEGER);");
  // The main block is empty, so the memo's text can come only from Button1Click. DialogShow must
  // have run before it: Items[2] exists only after 'Опоры' is added.
  const std::string script =
      "procedure DialogShow(Sender: TfrxComponent);\r\n"
      "begin Edit1.Text := Edit1.Text + ' ООО'; ComboBox1.Items.Add('Опоры'); ComboBox1.ItemIndex := 1;\r\n"
      "  CheckBox1.Checked := True; end;\r\n"
      "procedure Button1Click(Sender: TfrxComponent);\r\n"
      "var s: String;\r\n"
      "begin\r\n"
      "  s := Edit1.Text + ' | ' + ComboBox1.Text;\r\n"
      "  if CheckBox1.Checked then s := s + ' | итоги';\r\n"
      "  s := s + ' | ' + IntToStr(ComboBox1.Items.Count) + ' ' + ComboBox1.Items[2];\r\n"
      "  mName.Text := s;\r\n"
      "end;\r\n"
      "begin end.";
  const std::string bands = BandXml("TfrxReportTitle", "ReportTitle1", 0, 40, "", MemoXml("mName", 0, 0, 400, 20, ""));
  std::string xml = ReportXml({}, bands, "ScriptText.Text=\"" + XmlEscape(script) + "\"");
  // The page goes in ahead of the first report page. The tag has to be found, since inserting at
  // npos throws.
  xml.insert(xml.find("<TfrxReportPage"), kDialogPage);
  ASSERT_TRUE(h.Load(xml)) << h.Errors();

  // the user presses OK once the dialog is up
  Application().Initialize();
  // Prepare doesn't return while the dialog is up, so the click has to come from the message loop.
  // The timer is set before Prepare and keeps ticking until a form is active.
  TTimer timer(nullptr);
  timer.SetInterval(1);
  bool clicked = false;
  timer.OnTimer = [&](TComponent*) {
    if (!Application().ActiveForm()) return;
    // Stopped before the click, so that a later tick can't press the button again.
    timer.SetEnabled(false);
    auto* ok = dynamic_cast<TfrxButtonControl*>(h.Report().FindObject(u"Button1"));
    ASSERT_NE(ok, nullptr);
    // The report's button object only wraps the real one. Clicking the real one runs the script's
    // handler, and its ModalResult of 1 ends the dialog.
    dynamic_cast<TButton*>(ok->Control())->Click();
    clicked = true;
  };
  ASSERT_TRUE(h.Prepare()) << h.Errors();
  EXPECT_TRUE(clicked);
  // ' ООО' was appended on show, index 1 picks 'Крепёж', the box was ticked, and two items plus
  // one make 3.
  EXPECT_EQ(h.Texts("mName"), std::vector<std::string>{"Заказчик ООО | Крепёж | итоги | 3 Опоры"});
}

}  // namespace
