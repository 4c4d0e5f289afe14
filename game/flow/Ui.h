#pragma once
// Ui: the HUD controller on "/Ui". It runs the flow of a run as the player sees it: the run's
// score (one ticket per checkpoint passed), a try counted when a run begins, and at the end of a
// run the best score, the reports to the social services, the results screen and the rate offer.
// It shows the coin balance, the sound and music labels and the player's name, fills the
// leaderboard panel, and owns the main menu's back key.
//
// The animation controller on the same object (controllers/Ui.json) moves every screen in and
// out; this class and the HUD's controls play its states and set its parameters by name.
//
// Index: start-up; a run (Reset, IncreaseScore, GameOver, HideResults, ShowMainMenu); labels;
// the leaderboard panel (HighScores, SetRank); the back key.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/animation/Animator.h"
#include "engine/core/Component.h"
#include "engine/math/Color.h"
#include "engine/render/TextMesh.h"
#include "game/social/Soc.h"

namespace whirlix {

class Global;
class UserData;

class Ui final : public engine::Component {
 public:
  // The player's own rows of the leaderboard panel: the engine's standard yellow.
  static constexpr engine::Color HighlightColor{1, 0.92156863f, 0.015686275f, 1};
  // World units between two rows of the panel; the first row sits at the list's origin.
  static constexpr float RowSpacing = 0.07f;
  // A row shows the first characters of a name, with nothing appended.
  static constexpr int RowNameLength = 12;

  // ---- start-up --------------------------------------------------------------------------
  // Keeps the root, finds the animation controller and writes the coin, sound and music labels.
  void Init(Global& global);
  // The back key on the main menu, and the run's fade-in.
  void Update() override;

  // Seconds of the fade from the HUD's ink into a new run ("Fade", a full-screen glyph drawn by
  // the HUD's camera over everything): the platform and the car snap to the start when a run
  // begins, and a cut behind the leaving menu would read as a glitch.
  static constexpr float FadeSeconds = 0.2f;
  // The fade's opacity now: 1 when a run has just begun, 0 once it is over.
  float FadeOpacity() const { return fadeLeft / FadeSeconds; }

  // ---- a run -----------------------------------------------------------------------------
  // A run begins: the HUD for a run, score 0, one try more.
  void Reset();
  // A scored checkpoint: one ticket more and a flash of the score; answers the new count.
  int IncreaseScore();
  // The car crashed during a run: best score, social reports, results screen.
  void GameOver();
  // The results leave, towards the main menu or a new run.
  void HideResults(bool showMainMenu);
  void ShowMainMenu();
  // Tickets of the current run; after a run ends, that run's count until the next one begins.
  int TicketsCount() const { return score; }
  int Score() const { return score; }
  // How many runs have ended since the HUD was made.
  int GamesOver() const { return gamesOver; }

  // ---- labels ----------------------------------------------------------------------------
  // The text of "Name"; the root shortens long names before writing them.
  const std::string& PlayerName() const;
  void SetPlayerName(std::string value);

  // ---- the leaderboard panel -------------------------------------------------------------
  // Rebuilds the rows under "Leaderboard/List" (the old ones go at the end of the frame).
  void SetHighScores(std::vector<Soc::LeaderboardEntry> rows);
  // The rows of the last update.
  const std::vector<Soc::LeaderboardEntry>& HighScores() const { return highScores; }
  // Fills the rank line; a rank of 0 (not ranked yet) shows the player in last place.
  void SetRank(int rank, std::uint64_t approximateCount);
  // The rank and count of the last SetRank (0 and 0 before the first).
  int Rank() const { return rank; }
  std::uint64_t RankOutOf() const { return rankOutOf; }

  // The animation controller of "/Ui".
  engine::Animator& Animator() const;

 private:
  // The visibility rule shared by Reset and GameOver.
  void PrepareUi(bool gameOver);
  void ExecuteSocialCheckups();
  void LeaveFromMainMenu();
  void ShowFade();
  engine::GameObject& Child(std::string_view path) const;
  engine::TextMesh& Text(std::string_view path) const;
  // A module of the root; the root and its modules are part of the scene's contract.
  template <class T>
  T& Module(T* module, std::string_view name) const;
  UserData& Profile() const;
  Soc& Social() const;

  int score = 0;
  int gamesOver = 0;
  // Seconds left of the fade.
  float fadeLeft = 0;
  engine::Ref<engine::Animator> animator;
  engine::Ref<Global> global;
  // The index of the controller's layer "Check Layer".
  int checkLayer = 0;
  std::vector<Soc::LeaderboardEntry> highScores;
  int rank = 0;
  std::uint64_t rankOutOf = 0;
};

}  // namespace whirlix
