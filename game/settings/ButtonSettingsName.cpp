#include "game/settings/ButtonSettingsName.h"

#include <stdexcept>
#include <string>
#include <string_view>

#include "engine/core/Engine.h"
#include "engine/render/TextMesh.h"
#include "game/app/Global.h"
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

void ButtonSettingsName::OnTapReleased() {
  const std::string& name = global->UserData()->NickName();
  Engine().Input().OpenKeyboard(name.empty() ? std::string(NoNickName) : name);
  keyboard = true;
}

void ButtonSettingsName::Update() {
  if (!keyboard) return;
  engine::Input& input = Engine().Input();
  // The keyboard finishes on Return (the enter key): it closes and reports done in that frame.
  if (input.KeyboardDone()) {
    UserData& profile = *global->UserData();
    profile.SetNickName(input.KeyboardText());
    RequireObject(World(), "/Ui/Name", "ButtonSettingsName")
        .RequireComponent<engine::TextMesh>()
        .SetText(profile.IsNickNameGiven() ? profile.NickName() : std::string(NoNickName));
    keyboard = false;
  } else if (input.KeyboardOpen()) {
    nick->SetText(FirstCharacters(input.KeyboardText(), NickNameLength));
  }
}

}  // namespace whirlix
