/*
 * A tap on the settings page flips the audio manager's music switch, copies the result into the
 * profile, saves it and rewrites the label.
 */
#include "game/settings/ButtonSettingsMusic.h"

#include <stdexcept>

#include "engine/core/World.h"
#include "engine/render/TextMesh.h"
#include "game/app/Global.h"
#include "game/audio/AudioMgr.h"
#include "game/flow/Screens.h"
#include "game/profile/UserData.h"
#include "game/util/SceneLookup.h"

namespace whirlix {

void ButtonSettingsMusic::OnTapReleased() {
  if (!IsShown(*this, Screen::Settings)) return;
  Global& global = RequireAt<Global>(World(), "/Global", "ButtonSettingsMusic");
  AudioMgr& audio = global.RequireAudioMgr();
  audio.SetEnableMusic(!audio.EnableMusic());
  UserData& profile = *global.UserData();
  // Takes the state the audio manager now reports, so a profile that disagreed before the tap
  // falls in line.
  profile.SetMusic(audio.EnableMusic());
  // Stored at once: a game closed or killed on the settings page keeps the switch.
  profile.SaveAll();
  // Music on gives "mUSIC oN", off gives "mUSIC off".
  GameObject().RequireComponent<engine::TextMesh>().SetText(std::string("mUSIC ") +
                                                            (profile.Music() ? "oN" : "off"));
}

}  // namespace whirlix
