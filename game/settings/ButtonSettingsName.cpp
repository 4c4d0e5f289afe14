#include "game/settings/ButtonSettingsName.h"

#include <stdexcept>
#include <string>
#include <string_view>

#include "engine/core/Engine.h"
#include "engine/render/TextMesh.h"
#include "game/app/Global.h"
#include "game/flow/Screens.h"
#include "game/profile/UserData.h"
#include "game/util/SceneLookup.h"
#include "game/util/Text.h"

namespace whirlix {
namespace {

constexpr std::string_view NoNickName = "Anonymous";

}  // namespace

void ButtonSettingsName::Start() {
  global = &RequireObject(World(), "/Global", "ButtonSettingsName").RequireComponent<Global>();
  nick = &RequireObject(World(), "/Ui/Name", "ButtonSettingsName")
              .RequireComponent<engine::TextMesh>();
}

bool ButtonSettingsName::OpensKeyboardOnTap() const {
  // The label shows on the main menu and the settings page; while they leave it does nothing.
  Screen shown = ShownScreen(*this);
  return shown == Screen::MainMenu || shown == Screen::Settings;
}

void ButtonSettingsName::OnTapReleased() {
  if (!OpensKeyboardOnTap()) return;
  const std::string& name = global->UserData()->NickName();
  Engine().Input().OpenKeyboard(name.empty() ? std::string(NoNickName) : name);
  keyboard = true;
  shownBefore = nick->Text();
  preview.clear();
}

void ButtonSettingsName::Update() {
  if (!keyboard) return;
  engine::Input& input = Engine().Input();
  // The keyboard finishes on Return (the enter key): it closes and reports done in that frame.
  if (input.KeyboardDone()) {
    UserData& profile = *global->UserData();
    profile.SetNickName(input.KeyboardText());
    profile.SaveAll();  // at once: a game closed after the edit keeps the name
    RequireObject(World(), "/Ui/Name", "ButtonSettingsName")
        .RequireComponent<engine::TextMesh>()
        .SetText(profile.IsNickNameGiven() ? profile.NickName() : std::string(NoNickName));
    keyboard = false;
  } else if (input.KeyboardOpen()) {
    // Someone else wrote the label while the player types (a sign-in that answered): that is
    // what a cancelled edit goes back to.
    if (nick->Text() != preview) shownBefore = nick->Text();
    preview = FirstCharacters(input.KeyboardText(), NickNameLength);
    nick->SetText(preview);
  } else {
    // Cancelled (Escape, or the keyboard closed without finishing): nothing was stored, so the
    // label shows again what it showed before the edit.
    if (nick->Text() == preview) nick->SetText(shownBefore);
    keyboard = false;
  }
}

}  // namespace whirlix
