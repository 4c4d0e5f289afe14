/*
 * Ties the game scene together: one root object collects its modules, starts them in order and
 * stays alive across scene loads. Awake only gathers references, and Start uses them, so a missing
 * module shows up in Start as an exception that names it. Start initialises the profile first,
 * then the HUD, the garage with its car, the social services and the sound. From then on the
 * social callbacks drive the HUD, and they look the Ui up anew each time rather than keeping a
 * pointer to it.
 */
#include "game/app/Global.h"

#include "engine/core/Engine.h"
#include "game/ads/Ads.h"
#include "game/app/ServerData.h"
#include "game/audio/AudioMgr.h"
#include "game/driving/Player.h"
#include "game/flow/Ui.h"
#include "game/garage/Garage.h"
#include "game/profile/UserData.h"
#include "game/social/Soc.h"
#include "game/util/Text.h"
#include "game/util/Utils.h"

namespace whirlix {

bool Global::created = false;

namespace {

// The object "/Ui" and its Ui; the game scene always has both.
Ui& FindUi(engine::World& world) {
  engine::GameObject* object = world.Find("/Ui");
  if (!object) throw std::logic_error("the game scene has no object \"/Ui\"");
  return object->RequireComponent<Ui>();
}

// A module the start-up cannot do without; its absence is a fault of the scene.
template <class T>
T& Required(const engine::Ref<T>& module, const engine::GameObject& root, const char* name) {
  if (T* found = module.Get()) return *found;
  throw std::logic_error("object \"" + root.Path() + "\" has no module \"" + name + "\"");
}

}  // namespace

// FirstCharacters answers a beginning of `name`, so comparing sizes in bytes is enough to see
// whether anything was cut, even with multi-byte characters. With length 12, "ABCDEFGHIJKLMNOP"
// becomes "ABCDEFGHIJKL...", 15 characters, and "ABCDEFGHIJKL" stays whole.
std::string ShortenedName(std::string_view name, int length) {
  std::string shown = FirstCharacters(name, length);
  return shown.size() < name.size() ? shown + "..." : shown;
}

void Global::Awake() {
  if (created) {
    // A later copy of the root takes no part: the first one keeps running.
    World().Destroy(GameObject());
    return;
  }
  World().DontDestroyOnLoad(GameObject());
  created = true;
  // These two are taken from the root's own children only; a top-level object of the same name
  // does not replace them, as it does for the three modules below. A missing child leaves the
  // reference empty.
  if (engine::Transform* child = Transform().Find("AudioMgr")) audioMgr = &child->GameObject();
  if (engine::Transform* child = Transform().Find("ServerData")) serverData = &child->GameObject();
  userData = GetModule<whirlix::UserData>("UserData");
  social = GetModule<Soc>("Social");
  utils = GetModule<whirlix::Utils>("Utils");
}

// Null when neither object exists, or when the chosen one has no T; Start decides whether that is
// an error.
template <class T>
T* Global::GetModule(std::string_view name) {
  engine::GameObject* topLevel = World().Find("/" + std::string(name));
  // The child is looked up before anything moves. After the move, the same search could find the
  // new object and destroy it.
  engine::Transform* child = Transform().Find(name);
  if (topLevel) {
    if (child) World().DestroyImmediate(child->GameObject());
    topLevel->Transform().SetParent(&Transform(), true);
    return topLevel->GetComponent<T>();
  }
  return child ? child->GameObject().GetComponent<T>() : nullptr;
}

void Global::Start() {
  engine::World& world = World();
  // The profile goes first because later steps reach it through this object; AudioMgr::Init, for
  // one, reads its sound switches.
  Required(userData, GameObject(), "UserData").Init(*this);
  Required(social, GameObject(), "Social");
  FindUi(world).Init(*this);
  engine::GameObject* garageObject = world.FindWithTag("Garage");
  if (!garageObject) throw std::logic_error("the game scene has no object tagged \"Garage\"");
  Garage& garage = garageObject->RequireComponent<Garage>();
  garage.Init(*this);
  player = &garage.GetNewCar();
  InitSocial();
  whirlix::AudioMgr& audio = RequireAudioMgr();
  audio.Init(*this);
  // Music and the engine loop come after Init, which makes the sources that they play on.
  audio.PlayMusic("Music");
  audio.PlaySoundLooped("Engine");
  world.SetAmbientLight(engine::Color::White() * 0.3f);
  Ads& ads = Ads::Instance(Engine());
  ads.ShowBottomBanner();
  ads.CacheInterstitial();
}

void Global::InitSocial() {
  // The handlers and the board list are set before Init, so that an answer arriving at once is not
  // lost. They capture `this`, which relies on the root surviving scene loads.
  social->OnAuthenticated([this](bool success) { OnSocialAuthenticated(success); });
  social->OnInitialized([this](bool success) { OnSocialInitialized(success); });
  social->OnLeaderboardUpdated([this](const std::string& id) { OnLeaderboardUpdated(id); });
  social->SetLeaderboardsIds({social->LeaderboardInfamousDrivers()});
  social->Init();
}

whirlix::AudioMgr* Global::AudioMgr() const {
  engine::GameObject* holder = audioMgr.Get();
  return holder ? holder->GetComponent<whirlix::AudioMgr>() : nullptr;
}

whirlix::AudioMgr& Global::RequireAudioMgr() const {
  whirlix::AudioMgr* audio = AudioMgr();
  if (!audio) {
    throw std::logic_error("object \"" + GameObject().Path() +
                           "\" has no child \"AudioMgr\" with an AudioMgr component");
  }
  return *audio;
}

whirlix::ServerData* Global::ServerData() const {
  engine::GameObject* holder = serverData.Get();
  return holder ? holder->GetComponent<whirlix::ServerData>() : nullptr;
}

void Global::SetPlayer(whirlix::Player* value) { player = value; }

void Global::LoadLevel(const std::string& levelName) {
  // The AudioMgr sits under the surviving root, so a looped effect would otherwise play on into
  // the next scene. The music is not stopped by this.
  RequireAudioMgr().StopAllSounds();
  Engine().LoadScene(levelName);
}

void Global::OnSocialAuthenticated(bool success) {
  // A failed sign-in leaves the shown name alone; the anonymous name is set only by
  // OnSocialInitialized, when it reports failure.
  if (!success) return;
  FindUi(World()).SetPlayerName(ShortenedName(social->PlayerName(), NameLength));
}

void Global::OnSocialInitialized(bool success) {
  if (success) return;
  FindUi(World()).SetPlayerName(std::string(AnonymousName));
}

void Global::OnLeaderboardUpdated(const std::string& leaderboardId) {
  const std::string& boardId = social->LeaderboardInfamousDrivers();
  if (leaderboardId != boardId) return;
  Ui& ui = FindUi(World());
  std::optional<Soc::Leaderboard> board = social->GetLeaderboard(boardId);
  if (board) ui.SetHighScores(board->Data());
  int rank = 0;
  // The rank is shown only with a board at hand, since the board supplies the count beside it.
  // `rank` is used only when GetPlayerRank answers true.
  if (social->GetPlayerRank(boardId, rank) && board) ui.SetRank(rank, board->ApproximateCount());
}

}  // namespace whirlix
