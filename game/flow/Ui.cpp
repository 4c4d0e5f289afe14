#include "game/flow/Ui.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "engine/core/Engine.h"
#include "engine/platform/DeviceBridge.h"
#include "game/app/Global.h"
#include "game/util/SceneLookup.h"
#include "game/profile/UserData.h"
#include "game/util/Utils.h"
#include "game/util/Text.h"

namespace whirlix {
namespace {

constexpr std::string_view CheckLayerName = "Check Layer";

std::string OnOff(bool on) {
  return on ? "oN" : "off";
}


int LayerIndex(engine::Animator& animator, std::string_view name) {
  animator.LayerCount();  // binds the controller
  const engine::AnimatorController* controller = animator.Controller();
  if (controller) {
    for (std::size_t i = 0; i < controller->layers.size(); ++i) {
      if (controller->layers[i].name == name) return static_cast<int>(i);
    }
  }
  throw std::logic_error("the animation controller of \"" + animator.GameObject().Path() +
                         "\" has no layer \"" + std::string(name) + "\"");
}

}  // namespace

// ---- start-up --------------------------------------------------------------------------------

void Ui::Init(Global& root) {
  global = &root;
  animator = &GameObject().RequireComponent<engine::Animator>();
  checkLayer = LayerIndex(*animator, CheckLayerName);
  const UserData& profile = Profile();
  Text("Coins/Count").SetText(std::to_string(profile.Coins()));
  // The odd capitals are the texts' own.
  Text("Settings/Page1/Sfx").SetText("SfX " + OnOff(profile.Sfx()));
  Text("Settings/Page1/Music").SetText("mUSIC " + OnOff(profile.Music()));
}

engine::Animator& Ui::Animator() const {
  engine::Animator* found = animator.Get();
  if (!found) {
    throw std::logic_error("Ui on \"" + GameObject().Path() + "\": used before Init");
  }
  return *found;
}

// ---- a run -----------------------------------------------------------------------------------

void Ui::PrepareUi(bool gameOver) {
  Child("Score").SetActive(!gameOver);
  Child("Results/Share").SetActive(score != 0);
  // The tutorial shows in the first four runs; later runs leave its object as it is.
  if (Profile().Tries() <= 3) Child("Tutorial").SetActive(!gameOver);
  Child("Results/BottomPopUp/PopUpVideoAds").SetActive(false);
  Child("Results/BottomPopUp/PopUpRate").SetActive(false);
}

void Ui::Reset() {
  // Before the score is cleared and the try counted: the share control follows the last run's
  // score and the tutorial the tries recorded before this run.
  PrepareUi(false);
  score = 0;
  Text("Score").SetText("0");
  Profile().IncreaseTries();
  // The run starts from the start line, wherever the car and the platform were: fade in.
  fadeLeft = FadeSeconds;
  ShowFade();
}

void Ui::ShowFade() {
  engine::GameObject& fade = Child("Fade");
  fade.SetActive(fadeLeft > 0);
  engine::TextMesh& ink = fade.RequireComponent<engine::TextMesh>();
  engine::Color color = ink.GetColor();
  // Eased out: most of the picture is back within the first half of the fade.
  const float opacity = FadeOpacity();
  color.a = opacity * opacity;
  ink.SetColor(color);
}

int Ui::IncreaseScore() {
  // Held at the largest int, as the profile's counters are, so the best score cannot wrap.
  if (score < std::numeric_limits<int>::max()) ++score;
  Text("Score").SetText(std::to_string(score));
  Animator().Play("Checkpoint", checkLayer);
  return score;
}

void Ui::GameOver() {
  ++gamesOver;
  PrepareUi(true);
  UserData& profile = Profile();
  if (profile.BestScore() < score) profile.SetBestScore(score);
  // Stored at once, not only on pause or quit: a game killed on the results screen keeps its
  // best score and tries, and loses at most the run in progress. The disk work runs on the
  // store's writer, so the results screen does not wait for the fsyncs.
  profile.SaveInBackground();
  ExecuteSocialCheckups();
  Text("Results/Score/Num").SetText(std::to_string(score));
  Text("Results/Best/Num").SetText(std::to_string(profile.BestScore()));
  engine::Animator& screens = Animator();
  bool offerRate = profile.ShouldRateBeDisplayed();
  if (offerRate) Child("Results/BottomPopUp/PopUpRate").SetActive(true);
  screens.SetBool("Show Bottom PopUp", offerRate);
  screens.SetBool("Show Radar Photo", score != 0);
  screens.Play("Show Results");
}

void Ui::ExecuteSocialCheckups() {
  Soc& social = Social();
  social.ReportScore(social.LeaderboardInfamousDrivers(), static_cast<std::int64_t>(score));
  // Each threshold on its own, so that a high score reports every lower achievement too.
  if (score >= 100) social.ReportAchievement(social.Achievement100Tickets());
  if (score >= 50) social.ReportAchievement(social.Achievement50Tickets());
  if (score >= 25) social.ReportAchievement(social.Achievement25Tickets());
  if (score >= 10) social.ReportAchievement(social.Achievement10Tickets());
}

void Ui::HideResults(bool showMainMenu) {
  engine::Animator& screens = Animator();
  screens.SetBool("Show Main Menu", showMainMenu);
  // A restart asks before Reset counts its try.
  screens.SetBool("Show Tutorial", !showMainMenu && Profile().ShowTutorial());
  screens.Play("Hide Results");
  Child("Score").SetActive(false);
}

void Ui::ShowMainMenu() {
  Animator().Play("Show Main Menu");
}

// ---- labels ----------------------------------------------------------------------------------

const std::string& Ui::PlayerName() const {
  return Text("Name").Text();
}

void Ui::SetPlayerName(std::string value) {
  Text("Name").SetText(std::move(value));
}

// ---- the leaderboard panel -------------------------------------------------------------------

void Ui::SetHighScores(std::vector<Soc::LeaderboardEntry> rows) {
  highScores = std::move(rows);
  const engine::GameObject& entry = Engine().Resources().LoadTemplate("Prefabs/LeaderboardEntry");
  engine::GameObject& list = Child("Leaderboard/List");
  std::vector<engine::Transform*> old = list.Transform().Children();
  for (engine::Transform* row : old) World().Destroy(row->GameObject());
  Soc& social = Social();
  for (std::size_t i = 0; i < highScores.size(); ++i) {
    const Soc::LeaderboardEntry& row = highScores[i];
    engine::GameObject& made = World().Instantiate(entry, &list.Transform());
    made.Transform().SetLocalPosition({0, -RowSpacing * static_cast<float>(i), 0});
    engine::TextMesh& no = RequireChild(made, "No").RequireComponent<engine::TextMesh>();
    engine::TextMesh& name = RequireChild(made, "Name").RequireComponent<engine::TextMesh>();
    engine::TextMesh& points =
        RequireChild(made, "Score").RequireComponent<engine::TextMesh>();
    no.SetText(std::to_string(row.rank) + ".");
    name.SetText(FirstCharacters(row.name, RowNameLength));
    points.SetText(std::to_string(row.score));
    int playerRank = 0;
    if (social.GetPlayerRank(social.LeaderboardInfamousDrivers(), playerRank) &&
        playerRank == row.rank) {
      for (engine::TextMesh* text : {&no, &name, &points}) text->SetColor(HighlightColor);
    }
    made.SetActive(true);
  }
}

void Ui::SetRank(int value, std::uint64_t approximateCount) {
  rank = value;
  rankOutOf = approximateCount;
  Child("Rank/Loading").SetActive(false);
  const Utils& utils = Module(global ? global->Utils() : nullptr, "Utils");
  // The count taken as a 32-bit number, as the service's own rank is.
  auto count = static_cast<std::int32_t>(approximateCount);
  // Not ranked yet: the player is shown in last place.
  int shown = value != 0 ? value : count;
  Text("Rank/Value").SetText(std::to_string(shown) + utils.GetOrdinalSuffix(shown));
  Text("Rank/Count")
      .SetText("of " + std::to_string(approximateCount) + utils.GetOrdinalSuffix(count));
}

// ---- the back key ----------------------------------------------------------------------------

void Ui::Update() {
  if (fadeLeft > 0) {
    fadeLeft = std::max(fadeLeft - Engine().Time().DeltaTime(), 0.0f);
    ShowFade();
  }
  // Android's back button arrives as the Escape key. The other screens' controls handle it
  // themselves; here it acts on the main menu only.
  if (!Engine().Input().GetKeyDown(engine::KeyCode::Escape)) return;
  if (Animator().CurrentStateName() != "Show Main Menu") return;
  LeaveFromMainMenu();
}

void Ui::LeaveFromMainMenu() {
  // On Android the game goes to the background and keeps its state (moveTaskToBack(true) on the
  // current activity, through the Java bridge); on every other platform it quits.
  engine::DeviceBridge::Of(Engine()).ReturnToSystem();
}

// ---- lookups ---------------------------------------------------------------------------------

engine::GameObject& Ui::Child(std::string_view path) const {
  return RequireChild(GameObject(), path);
}

engine::TextMesh& Ui::Text(std::string_view path) const {
  return Child(path).RequireComponent<engine::TextMesh>();
}

template <class T>
T& Ui::Module(T* module, std::string_view name) const {
  if (!global) throw std::logic_error("Ui on \"" + GameObject().Path() + "\": used before Init");
  if (!module) throw std::logic_error("the root has no module \"" + std::string(name) + "\"");
  return *module;
}

UserData& Ui::Profile() const {
  return Module(global ? global->UserData() : nullptr, "UserData");
}

Soc& Ui::Social() const {
  return Module(global ? global->Social() : nullptr, "Social");
}

}  // namespace whirlix
