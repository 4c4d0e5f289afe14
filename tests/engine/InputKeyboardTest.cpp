// The on-screen keyboard of Input: typed text replaces its whole text, and every way of ending
// it (the Return and Escape keys, or a platform's own finish and cancel) closes it with the
// text kept and reports no key, so that ending it is never also the back key.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/input/Input.h"

namespace whirlix {
namespace {

using engine::Input;
using engine::KeyCode;

TEST(InputKeyboard, TypedTextReplacesTheWholeText) {
  Input input;
  input.TypeText("ignored");
  EXPECT_EQ(input.KeyboardText(), "") << "nothing while closed";
  input.OpenKeyboard("Anonymous");
  input.TypeText("Zo\xC3\xAB");
  EXPECT_EQ(input.KeyboardText(), "Zo\xC3\xAB");
  input.TypeText("");
  EXPECT_EQ(input.KeyboardText(), "");
}

TEST(InputKeyboard, EveryWayOfEndingItClosesItAndReportsNoKey) {
  struct Case {
    const char* what;
    std::function<void(Input&)> end;
    bool done;
  } cases[] = {
      {"Return", [](Input& i) { i.SetKey(KeyCode::Return, true); }, true},
      {"Escape", [](Input& i) { i.SetKey(KeyCode::Escape, true); }, false},
      {"FinishKeyboard", [](Input& i) { i.FinishKeyboard(); }, true},
      {"CancelKeyboard", [](Input& i) { i.CancelKeyboard(); }, false},
  };
  for (const Case& c : cases) {
    Input input;
    input.OpenKeyboard("Ab");
    input.TypeText("Abc");
    c.end(input);
    EXPECT_FALSE(input.KeyboardOpen()) << c.what;
    EXPECT_EQ(input.KeyboardDone(), c.done) << c.what;
    EXPECT_EQ(input.KeyboardCanceled(), !c.done) << c.what;
    EXPECT_EQ(input.KeyboardText(), "Abc") << c.what << ": the text stays readable";
    EXPECT_FALSE(input.AnyKey()) << c.what;
    EXPECT_FALSE(input.GetKeyDown(KeyCode::Escape)) << c.what << " is not the back key";
    input.BeginFrame();
    EXPECT_FALSE(input.KeyboardDone() || input.KeyboardCanceled()) << c.what << ": one frame";
  }
}

TEST(InputKeyboard, FinishAndCancelDoNothingWhileClosed) {
  Input input;
  input.FinishKeyboard();
  input.CancelKeyboard();
  EXPECT_FALSE(input.KeyboardDone());
  EXPECT_FALSE(input.KeyboardCanceled());
  EXPECT_FALSE(input.GetKeyDown(KeyCode::Escape));
  input.SetKey(KeyCode::Escape, true);
  EXPECT_TRUE(input.GetKeyDown(KeyCode::Escape)) << "with no keyboard Escape is a key";
}

}  // namespace
}  // namespace whirlix
