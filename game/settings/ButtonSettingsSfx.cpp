/*
 * Flips the effect switch on a tap, then carries the audio manager's resulting state into the
 * profile, the save and the label, in that order.
 */
#include "game/settings/ButtonSettingsSfx.h"

#include <stdexcept>

#include "engine/core/World.h"
#include "engine/render/TextMesh.h"
#include "game/app/Global.h"
#include "game/audio/AudioMgr.h"
#include "game/flow/Screens.h"
#include "game/profile/UserData.h"
#include "game/util/SceneLookup.h"

namespace whirlix {

void ButtonSettingsSfx::OnTapReleased() {
  // A tap while another screen is shown changes nothing.
  if (!IsShown(*this, Screen::Settings)) return;
  Global& global = RequireAt<Global>(World(), "/Global", "ButtonSettingsSfx");
  AudioMgr& audio = global.RequireAudioMgr();
  audio.SetEnableSound(!audio.EnableSound());
  UserData& profile = *global.UserData();
  // Read back from the audio manager, so the profile follows what it applied.
  profile.SetSfx(audio.EnableSound());
  // Stored at once: a game closed or killed on the settings page keeps the switch.
  profile.SaveAll();
  GameObject().RequireComponent<engine::TextMesh>().SetText(std::string("SfX ") +
                                                            (profile.Sfx() ? "oN" : "off"));
}

}  // namespace whirlix
