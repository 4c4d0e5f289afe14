#include "game/settings/ButtonSettingsSfx.h"

#include <stdexcept>

#include "engine/core/World.h"
#include "engine/render/TextMesh.h"
#include "game/app/Global.h"
#include "game/audio/AudioMgr.h"
#include "game/profile/UserData.h"

namespace whirlix {

void ButtonSettingsSfx::OnTapReleased() {
  engine::GameObject* root = World().Find("/Global");
  if (!root) throw std::logic_error("ButtonSettingsSfx: the scene has no object \"/Global\"");
  Global& global = root->RequireComponent<Global>();
  AudioMgr& audio = global.RequireAudioMgr();
  audio.SetEnableSound(!audio.EnableSound());
  UserData& profile = *global.UserData();
  profile.SetSfx(audio.EnableSound());
  GameObject().RequireComponent<engine::TextMesh>().SetText(std::string("SfX ") +
                                                            (profile.Sfx() ? "oN" : "off"));
}

}  // namespace whirlix
