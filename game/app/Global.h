#pragma once
// Global: the root object of the game scene ("Global" at its top level) and the registry of the
// game's modules. It survives scene loads, refuses a second copy of itself, finds its modules
// among its children, runs the start-up sequence once, and turns the social notifications
// into HUD updates.
//
// Every other component reaches the profile, the audio manager, the social facade, the
// utilities and the current car through it.

#include <string>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"

namespace whirlix {

class AudioMgr;
class Player;
class ServerData;
class Soc;
class UserData;
class Utils;

class Global final : public engine::Component {
 public:
  // The names the social handlers show: the first NameLength characters of a long name
  // followed by "...", and the name shown when the social services could not start.
  static constexpr int NameLength = 12;
  static constexpr std::string_view AnonymousName = "ANoNYMoUS";

  // Set by the first root that registers, for the whole process; never cleared (except by
  // tests, which run many games in one process).
  static bool Created() { return created; }
  static void ForgetCreatedForTests() { created = false; }

  void Awake() override;
  void Start() override;

  // The AudioMgr of the child "AudioMgr", or null when there is no such child.
  whirlix::AudioMgr* AudioMgr() const;
  // The same, for callers that cannot go on without it: a missing AudioMgr is a fault of the
  // scene and throws a message saying so.
  whirlix::AudioMgr& RequireAudioMgr() const;
  whirlix::ServerData* ServerData() const;
  whirlix::Soc* Social() const { return social.Get(); }
  whirlix::UserData* UserData() const { return userData.Get(); }
  whirlix::Utils* Utils() const { return utils.Get(); }
  whirlix::Player* Player() const { return player.Get(); }
  void SetPlayer(whirlix::Player* value);

  // Stops every sound, then loads the scene named `levelName`.
  void LoadLevel(const std::string& levelName);

 private:
  // A module: a top-level object of that name replaces the root's own child of the same name
  // (the child is destroyed at once) and is moved under the root; otherwise the child's.
  template <class T>
  T* GetModule(std::string_view name);
  void InitSocial();
  void OnSocialAuthenticated(bool success);
  void OnSocialInitialized(bool success);
  void OnLeaderboardUpdated(const std::string& leaderboardId);

  static bool created;

  engine::Ref<engine::GameObject> audioMgr;
  engine::Ref<engine::GameObject> serverData;
  engine::Ref<whirlix::UserData> userData;
  engine::Ref<Soc> social;
  engine::Ref<whirlix::Utils> utils;
  engine::Ref<whirlix::Player> player;
};

// The first `length` characters (UTF-8 code points) of `name`, followed by "..." when it had
// more; a name of at most `length` characters is answered whole.
std::string ShortenedName(std::string_view name, int length);

}  // namespace whirlix
