// Message and input dialogs from scripts, answered through the platform's hooks, and the file
// dialogs.

#include <gtest/gtest.h>

#include <cstdlib>

#include <string>

#include "BindingScript.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/MessageDialogs.h"
#include "script/fs_value.h"

using namespace vemora;
using namespace vemora::test;

namespace {

std::string Str(const Variant& V) { return UnicodeToUtf8(fsToStr(V)); }

// Clears all three hooks whichever of them a test set, also when an ASSERT leaves the test early.
// The hooks are set through free functions and their lambdas capture the test's locals by
// reference, so one left behind would write to dead variables when a later test opens a dialog.
struct Hooks {
  ~Hooks() {
    SetMessageDlgHook(nullptr);
    SetInputQueryHook(nullptr);
    SetFileDialogHook(nullptr);
  }
};

TEST(DialogBindings, MessageDlgAnswersWithTheModalResultOfTheButton) {
  Hooks H;
  std::string Seen;
  uint32_t SeenButtons = 0;
  int Answer = mrYes;
  // What the hook returns becomes the script's result of MessageDlg. Answer is captured by
  // reference, so the loop below changes the reply without setting the hook again.
  SetMessageDlgHook([&](const UnicodeString& Msg, TMsgDlgType Type, uint32_t Buttons) {
    Seen = UnicodeToUtf8(Msg) + "/" + std::to_string(Type);
    SeenButtons = Buttons;
    return Answer;
  });
  for (int Expected : {6, 7}) {
    Answer = Expected;
    BindingScript B;
    ASSERT_TRUE(B.Run("var r: Integer; begin r := MessageDlg('Удалить?', mtConfirmation, mbYes + mbNo, 0); end."));
    EXPECT_EQ(fsToInt(B.Get(u"r")), Expected);
  }
  // Both runs pass the same arguments, so the last call stands for either. mtConfirmation arrives
  // as 3, and mbYes + mbNo as the mask 3.
  EXPECT_EQ(Seen, "Удалить?/3");
  EXPECT_EQ(SeenButtons, 3u);
}

TEST(DialogBindings, InputQueryReturnsTheAnswerAndTrue) {
  Hooks H;
  std::string Asked;
  // Value works in both directions: it comes in with the script's text and carries the answer
  // back. A refusal leaves it alone, so s becomes the answer while t keeps 'no'.
  SetInputQueryHook([&](const UnicodeString& Caption, const UnicodeString& Prompt, UnicodeString& Value) {
    Asked = UnicodeToUtf8(Caption + u"|" + Prompt + u"|" + Value);
    if (Value == u"no") return false;
    Value = u"Ответ";
    return true;
  });
  BindingScript B;
  // InputBox has no Boolean to report a refusal with, so it gives back its default: b1 is the
  // answer, b2 stays 'no'.
  ASSERT_TRUE(B.Run("var s, t, b1, b2: String; ok, ok2: Boolean;\r\n"
                    "begin s := 'старое'; ok := InputQuery('Заголовок', 'Имя:', s);\r\n"
                    "  t := 'no'; ok2 := InputQuery('a', 'b', t); b1 := InputBox('c', 'd', 'x');\r\n"
                    "  b2 := InputBox('c', 'd', 'no'); end."));
  EXPECT_TRUE(fsToBool(B.Get(u"ok")));
  EXPECT_EQ(Str(B.Get(u"s")), "Ответ");
  EXPECT_FALSE(fsToBool(B.Get(u"ok2")));
  EXPECT_EQ(Str(B.Get(u"t")), "no");
  EXPECT_EQ(Str(B.Get(u"b1")), "Ответ");
  EXPECT_EQ(Str(B.Get(u"b2")), "no");
  // Each call overwrites Asked, so this is the last InputBox, which shows that it uses the same
  // hook as InputQuery and passes its default as the value.
  EXPECT_EQ(Asked, "c|d|no");
}

TEST(DialogBindings, WithoutAHookAndAScreenTheDialogsAnswerAtOnce) {
  const char* Platform = std::getenv("QT_QPA_PLATFORM");
  // With a real screen the dialogs would wait for a user. The null test comes first because a
  // std::string can't be built from a null pointer.
  if (!Platform || std::string(Platform) != "offscreen") GTEST_SKIP() << "runs on the offscreen platform";
  BindingScript B;
  ASSERT_TRUE(B.Run("var r, r2: Integer; s, fo, fs: String; ok, okOpen, okSave: Boolean; OD: TOpenDialog; SD: TSaveDialog;\r\n"
                    "begin r := MessageDlg('?', mtConfirmation, mbNo + mbCancel, 0); r2 := MessageDlg('!', mtError, 0, 0);\r\n"
                    "  s := 'x'; ok := InputQuery('a', 'b', s);\r\n"
                    "  OD := TOpenDialog.Create(nil); OD.FileName := 'a.za3'; okOpen := OD.Execute; fo := OD.FileName; OD.Free;\r\n"
                    "  SD := TSaveDialog.Create(nil); SD.FileName := 'b.pdf'; okSave := SD.Execute; fs := SD.FileName; SD.Free;\r\n"
                    "end."));
  // Of No and Cancel the answer is No, 7. A dialog given no buttons at all answers 1, as OK would.
  EXPECT_EQ(fsToInt(B.Get(u"r")), 7);
  EXPECT_EQ(fsToInt(B.Get(u"r2")), 1);
  EXPECT_FALSE(fsToBool(B.Get(u"ok")));
  EXPECT_EQ(Str(B.Get(u"s")), "x");
  // The file dialogs cancel: nothing chosen, the names left as they were.
  EXPECT_FALSE(fsToBool(B.Get(u"okOpen")));
  EXPECT_FALSE(fsToBool(B.Get(u"okSave")));
  EXPECT_EQ(Str(B.Get(u"fo")), "a.za3");
  EXPECT_EQ(Str(B.Get(u"fs")), "b.pdf");
}

TEST(DialogBindings, ConstantsOfTheDialogs) {
  BindingScript B;
  ASSERT_TRUE(B.Run("var a, b, c, d, e, f: Integer;\r\n"
                    "begin a := ofEnableSizing; b := mbHelp; c := mtCustom; d := fdApplyButton; e := poDisablePrintToFile;\r\n"
                    "  f := prPageNums; end."));
  // Members of a set are single bits that scripts join with +, such as 1024 for mbHelp, while a
  // choice from a list is a plain position, such as 4 for mtCustom.
  EXPECT_EQ(fsToInt(B.Get(u"a")), 524288);
  EXPECT_EQ(fsToInt(B.Get(u"b")), 1024);
  EXPECT_EQ(fsToInt(B.Get(u"c")), 4);
  EXPECT_EQ(fsToInt(B.Get(u"d")), 32768);
  EXPECT_EQ(fsToInt(B.Get(u"e")), 32);
  EXPECT_EQ(fsToInt(B.Get(u"f")), 2);
}

TEST(DialogBindings, FileDialogsMadeByScripts) {
  Hooks H;
  std::string Title;
  uint32_t Options = 0;
  bool Save = false;
  SetFileDialogHook([&](TOpenDialog& D) {
    Title = UnicodeToUtf8(D.Title);
    Options = D.Options;
    // The hook takes save dialogs through the open dialog's type, so only a cast tells the two
    // apart.
    Save = dynamic_cast<TSaveDialog*>(&D) != nullptr;
    D.FileName = u"/tmp/выбор.txt";
    return true;
  });
  BindingScript B;
  ASSERT_TRUE(B.Run("var D: TSaveDialog; ok: Boolean; fn: String; o: Integer;\r\n"
                    "begin D := TSaveDialog.Create(nil); D.Title := 'Сохранить'; D.Options := ofOverwritePrompt + ofReadOnly;\r\n"
                    "  ok := D.Execute; fn := D.FileName; o := D.Options; D.Free; end."));
  EXPECT_TRUE(fsToBool(B.Get(u"ok")));
  EXPECT_EQ(Str(B.Get(u"fn")), "/tmp/выбор.txt");
  EXPECT_EQ(Title, "Сохранить");
  // The script also adds ofReadOnly, yet both the hook and the script reading Options back see 2,
  // which is ofOverwritePrompt alone.
  EXPECT_EQ(Options, static_cast<uint32_t>(ofOverwritePrompt));
  EXPECT_EQ(fsToInt(B.Get(u"o")), 2);
  EXPECT_TRUE(Save);
}

}  // namespace
