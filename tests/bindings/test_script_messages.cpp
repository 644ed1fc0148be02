#include <gtest/gtest.h>

#include <array>

#include "platform/rtl/Exception.h"
#include "report/Resources.h"
#include "script/fs_classes.h"
#include "script/fs_events.h"
#include "script/fs_iconst.h"
#include "script/fs_objects.h"
#include "script/fs_script.h"

using namespace vemora;

namespace {

// The engine's seventeen compile messages, in the order the string resources hand them over.
std::array<UnicodeString*, 17> EngineMessages() {
  return {&SLangNotFound,  &SInvalidLanguage, &SIdRedeclared,    &SUnknownType,   &SIncompatibleTypes,
          &SIdUndeclared,  &SClassRequired,   &SIndexRequired,   &SStringError,   &SClassError,
          &SArrayRequired, &SVarRequired,     &SNotEnoughParams, &STooManyParams, &SLeftCantAssigned,
          &SForError,      &SEventError};
}

// Points the string resources at the engine's messages for the test's duration and puts the
// English texts back afterwards.
class MessagesFromResources {
 public:
  MessagesFromResources() {
    for (size_t i = 0; i < Saved.size(); ++i) Saved[i] = *EngineMessages()[i];
    frxResources().SetOnUpdateFSResources([](const TfrxResources::TfrxScriptMessages& M) {
      for (size_t i = 0; i < M.size(); ++i) *EngineMessages()[i] = M[i];
    });
  }
  ~MessagesFromResources() {
    frxResources().SetOnUpdateFSResources(nullptr);
    for (size_t i = 0; i < Saved.size(); ++i) *EngineMessages()[i] = Saved[i];
  }

 private:
  std::array<UnicodeString, 17> Saved;
};

// A host object that is no persistent: registered by name, its event published by class name.
struct TClicker {
  std::function<void(TComponent*)> OnClick;
  void SetOnClick(std::function<void(TComponent*)> Value) { OnClick = std::move(Value); }
};

}  // namespace

TEST(ScriptMessages, EventHandlerThatIsAVariableGivesTheRussianText) {
  MessagesFromResources Russian;
  EXPECT_EQ(SEventError, u"Обработчик события должен быть процедурой");
  fsPublishEvent<TClicker, &TClicker::SetOnClick>(u"OnClick", u"TClicker");
  TfsScript S;
  S.AddRTTI();
  TfsClassVariable* C = S.AddClass(u"TClicker", u"TObject");
  C->AddEvent(u"OnClick", fsEventClass<TfsNotifyEvent>());
  TClicker Clicker;
  S.AddObject(u"Clicker", &Clicker, u"TClicker");
  S.SetText(u"var Counter: Integer; procedure Hit(Sender: TObject); begin Counter := Counter + 1; end;\r\n"
            u"begin Clicker.OnClick := 'Hit'; Clicker.OnClick := 'Counter'; end.");
  ASSERT_TRUE(S.Compile()) << UnicodeToUtf8(S.ErrorMsg());
  try {
    S.Execute();
    ADD_FAILURE() << "no error";
  } catch (const Exception& E) {
    EXPECT_EQ(UnicodeToUtf8(E.Message()), "Обработчик события должен быть процедурой");
  }
  // the first assignment took effect before the failing one
  ASSERT_TRUE(static_cast<bool>(Clicker.OnClick));
  Clicker.OnClick(nullptr);
  EXPECT_EQ(fsToInt(S.GetVariables(u"Counter")), 1);
  TfsObjectRegistry::Instance().Unregister(&Clicker);
}

TEST(ScriptMessages, CompileErrorsReadInRussian) {
  MessagesFromResources Russian;
  TfsScript S;
  S.AddRTTI();
  S.SetText(u"begin Nothing := 1; end.");
  ASSERT_FALSE(S.Compile());
  EXPECT_EQ(S.ErrorMsg().substr(0, SIdUndeclared.size()), SIdUndeclared);
  EXPECT_NE(SIdUndeclared, u"Undeclared identifier: ");
}
