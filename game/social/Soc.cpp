/*
 * Forwards the game's social calls to one SocGPGS component, which the first Init adds to the same
 * object. Listeners and leaderboards are held here and passed on at each Init. Scores reported
 * while signed out wait in a map that Update empties once someone is signed in.
 */
#include "game/social/Soc.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "game/social/SocGPGS.h"

namespace whirlix {

Soc::Soc() = default;

Soc::~Soc() = default;

void Soc::Awake() {
  ids = GPGSIds::FromConfig(Engine().Config());
}

SocBase* Soc::Implementation() const {
  return social.Get();
}

void Soc::Init() {
  ++initCalls;
  if (!social) {
    // Its own set-up runs as it is added: an empty leaderboard list and its own start-up
    // listener, which activates the games service.
    social = &GameObject().AddComponent<SocGPGS>();
  }
  SocBase& implementation = *social;
  // Skipped while unset: the implementation dereferences its list, so a null must not replace it.
  if (leaderboards) implementation.SetLeaderboardsIds(leaderboards);
  // A listener the facade does not hold leaves the implementation's own in place.
  if (callbackOnStartup) implementation.OnStartup(callbackOnStartup);
  if (callbackOnAuthenticated) implementation.OnAuthenticated(callbackOnAuthenticated);
  if (callbackOnInitialized) implementation.OnInitialized(callbackOnInitialized);
  if (callbackOnLeaderboardUpdated)
    implementation.OnLeaderboardUpdated(callbackOnLeaderboardUpdated);
  // Started last, so the sequence finds the listeners and leaderboards already in place.
  StartCoroutine(implementation.Init());
}

void Soc::ReportAchievement(const std::string& achievementId) {
  // Recorded even when signed out, but unlike a score it is not kept for a later sign-in.
  reportedAchievements.push_back(achievementId);
  if (IsAuthenticated()) social->ReportAchievement(achievementId);
}

void Soc::ReportScore(const std::string& leaderboardId, std::int64_t score) {
  reportedScores.emplace_back(leaderboardId, score);
  if (IsAuthenticated()) {
    social->ReportScore(leaderboardId, score);
    return;
  }
  // One entry per board, holding the maximum: 12, then 30, then 20 leaves 30 waiting.
  auto [entry, added] = waitingScores.try_emplace(leaderboardId, score);
  if (!added) entry->second = std::max(entry->second, score);
}

void Soc::Update() {
  if (waitingScores.empty() || !IsAuthenticated()) return;
  // Emptied before sending, so each kept score is handed over once; the clear is there because a
  // moved-from map's contents are unspecified.
  std::map<std::string, std::int64_t> kept = std::move(waitingScores);
  waitingScores.clear();
  for (const auto& [leaderboardId, score] : kept) {
    engine::Log::Info("social", "reporting a score kept while signed out: " + std::to_string(score) + " on " +
                                    leaderboardId);
    social->ReportScore(leaderboardId, score);
  }
}

bool Soc::GetPlayerScore(const std::string& leaderboardId, std::int64_t& score) const {
  return social && social->GetPlayerScore(leaderboardId, score);
}

bool Soc::GetPlayerRank(const std::string& leaderboardId, int& rank) const {
  return social && social->GetPlayerRank(leaderboardId, rank);
}

std::optional<Soc::Leaderboard> Soc::GetLeaderboard(const std::string& leaderboardId) const {
  if (!social) return std::nullopt;
  return social->GetLeaderboard(leaderboardId);
}

void Soc::ShowAchievements() {
  if (social) social->ShowAchievements();
}

void Soc::ShowLeaderboard(const std::string& leaderboardId) {
  if (social) social->ShowLeaderboard(leaderboardId);
}

std::string Soc::PlayerName() const {
  return social ? social->PlayerName() : std::string();
}

// True implies that social is set, which lets the reporting methods and Update dereference it
// unchecked.
bool Soc::IsAuthenticated() const {
  return social && social->IsAuthenticated();
}

std::vector<std::string> Soc::LeaderboardsIds() const {
  return leaderboards ? *leaderboards : std::vector<std::string>();
}

void Soc::SetLeaderboardsIds(const std::vector<std::string>& value) {
  // A new list each time: the implementation shares the old one and keeps it until the next Init.
  leaderboards = std::make_shared<const std::vector<std::string>>(value);
}

}  // namespace whirlix
