#include "game/settings/ButtonSettingsMusic.h"

#include <stdexcept>

#include "engine/core/World.h"
#include "engine/render/TextMesh.h"
#include "game/app/Global.h"
#include "game/audio/AudioMgr.h"
#include "game/profile/UserData.h"

namespace whirlix {

void ButtonSettingsMusic::OnTapReleased() {
  engine::GameObject* root = World().Find("/Global");
  if (!root) throw std::logic_error("ButtonSettingsMusic: the scene has no object \"/Global\"");
  Global& global = root->RequireComponent<Global>();
  AudioMgr& audio = global.RequireAudioMgr();
  audio.SetEnableMusic(!audio.EnableMusic());
  UserData& profile = *global.UserData();
  profile.SetMusic(audio.EnableMusic());
  GameObject().RequireComponent<engine::TextMesh>().SetText(std::string("mUSIC ") +
                                                            (profile.Music() ? "oN" : "off"));
}

}  // namespace whirlix
