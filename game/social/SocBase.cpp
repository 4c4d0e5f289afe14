/*
 * Drives a player's session with the social service through a polling start-up task, the
 * completions that feed it, and the reports sent afterwards. Init asks for sign-in and then
 * watches the state those completions change. A successful sign-in leads to the achievement load,
 * and once that list is in, Init itself requests the scores. The optionals achievementCompleted
 * and userScore start empty, meaning not known yet, and reports and lookups check for that before
 * using them.
 */
#include "game/social/SocBase.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace whirlix {

// Starts with an empty list, not a null pointer, because Init, ScoresLoaded and LeaderboardsIds
// dereference it without a check.
SocBase::SocBase() : leaderboardIds(std::make_shared<const std::vector<std::string>>()) {}

engine::SocialPlatform& SocBase::SocialApi() const {
  return engine::Social::Active(Engine());
}

// ---- the start-up sequence -------------------------------------------------------------------

engine::Task SocBase::Init() {
  if (callbackOnStartup) callbackOnStartup();
  // A new sign-in starts afresh: an earlier failure must not cut this run short, so that a retry
  // that succeeds goes through the whole sequence.
  failedToAuthenticate = false;
  engine::Ref<SocBase> self(this);
  // The flag is cleared before this call, so the loop below would still see the failure of a
  // completion that ran at once.
  SocialApi().Authenticate([self](bool success) {
    if (SocBase* base = self.Get()) base->OnSignedIn(success);
  });

  // Wait for the achievement list, then for every board's player score.
  while (!failedToAuthenticate) {
    if (achievementCompleted) {
      RequestPlayerScores();
      while (!ScoresLoaded()) co_await engine::WaitForSeconds(CheckInterval);
      break;
    }
    co_await engine::WaitForSeconds(CheckInterval);
  }

  // True needs both the achievement list and a score entry for each board. A failed first sign-in
  // arrives here with both optionals empty and so reports false.
  if (callbackOnInitialized) callbackOnInitialized(achievementCompleted && ScoresLoaded());
  if (callbackOnLeaderboardUpdated && !failedToAuthenticate) {
    // A copy: a refresh may hand the component a new list while this walks the old one.
    LeaderboardIds boards = leaderboardIds;
    for (const std::string& id : *boards) UpdateLeaderboard(id);
  }
}

bool SocBase::ScoresLoaded() const {
  // Three ids need three entries, and a failed load adds none. With no boards configured, 0 equals
  // 0 as soon as RequestPlayerScores has created the map.
  return userScore && userScore->size() == leaderboardIds->size();
}

void SocBase::OnSignedIn(bool success) {
  engine::Log::Info(
      "", std::string("Social Platform Authentication: ") + (success ? "SUCCESS" : "FAILURE"));
  if (!success) {
    // Ends Init's wait at its next check; neither the authenticated listener nor the achievement
    // load runs.
    failedToAuthenticate = true;
    return;
  }
  if (callbackOnAuthenticated) callbackOnAuthenticated(true);
  LoadAchievements();
}

void SocBase::LoadAchievements() {
  engine::Ref<SocBase> self(this);
  SocialApi().LoadAchievements([self](std::vector<engine::Achievement> achievements) {
    SocBase* base = self.Get();
    if (!base) return;
    engine::Log::Info("", "Achievements count " + std::to_string(achievements.size()));
    std::map<std::string, bool> completed;
    for (const engine::Achievement& achievement : achievements) {
      completed.emplace(achievement.id, achievement.completed);
    }
    base->achievementCompleted = std::move(completed);
    // Reports made before the list arrived go out now, each by the usual rule.
    std::vector<std::string> queued = std::move(base->queuedAchievements);
    // A moved-from vector has unspecified contents, so it is emptied explicitly. The list was
    // stored before this, so the reports below are not queued again.
    base->queuedAchievements.clear();
    for (const std::string& id : queued) base->ReportAchievement(id);
  });
}

void SocBase::RequestPlayerScores() {
  // Replaces the results of an earlier run with an empty map, so that ScoresLoaded counts from
  // zero.
  userScore.emplace();
  engine::SocialPlatform& api = SocialApi();
  std::string localUser = api.LocalUserId();
  engine::Ref<SocBase> self(this);
  for (const std::string& id : *leaderboardIds) {
    std::shared_ptr<engine::SocialLeaderboard> board = api.CreateLeaderboard();
    board->SetId(id);
    board->SetUserFilter({localUser});
    board->LoadScores([self, board](bool success) {
      SocBase* base = self.Get();
      if (!base || !success || !base->userScore) return;
      base->userScore->emplace(board->Id(), board);
    });
  }
}

// ---- reports ---------------------------------------------------------------------------------

void SocBase::ReportAchievement(const std::string& achievementId) {
  if (!IsAuthenticated()) return;
  if (!achievementCompleted) {
    queuedAchievements.push_back(achievementId);
    return;
  }
  // An id the list lacked is entered as false and sent; a known id keeps its value. The entry
  // turns true only when the service confirms, so a failed report can be sent again.
  auto entry = achievementCompleted->try_emplace(achievementId, false).first;
  if (entry->second) return;
  engine::Ref<SocBase> self(this);
  SocialApi().ReportProgress(achievementId, 100.0, [self, achievementId](bool success) {
    engine::Log::Info("", "Reporting Achievement: " + achievementId + " (" +
                              (success ? "SUCCESS" : "FAILED") + ")");
    SocBase* base = self.Get();
    if (success && base && base->achievementCompleted) {
      (*base->achievementCompleted)[achievementId] = true;
    }
  });
}

void SocBase::ReportScore(const std::string& leaderboardId, std::int64_t score) {
  if (!IsAuthenticated()) return;
  std::int64_t known = 0;
  bool has = GetPlayerScore(leaderboardId, known);
  // With 500 known, 500 is dropped and 501 goes out; with no known score even 0 is sent.
  // GetPlayerScore is virtual, so a score cached by a subclass counts here too.
  if (has && known >= score) return;
  engine::Ref<SocBase> self(this);
  SocialApi().ReportScore(score, leaderboardId, [self, leaderboardId](bool) {
    // The board is refreshed whatever the outcome.
    if (SocBase* base = self.Get()) base->UpdateLeaderboard(leaderboardId);
  });
}

// ---- the local user and the screens ----------------------------------------------------------

std::string SocBase::PlayerName() const {
  return SocialApi().LocalUserName();
}

bool SocBase::IsAuthenticated() const {
  return SocialApi().Authenticated();
}

void SocBase::ShowAchievements() {
  if (IsAuthenticated()) SocialApi().ShowAchievementsUI();
}

void SocBase::ShowLeaderboards() {
  if (IsAuthenticated()) SocialApi().ShowLeaderboardUI();
}

// ---- overridable -----------------------------------------------------------------------------

bool SocBase::GetPlayerScore(const std::string& leaderboardId, std::int64_t& score) const {
  if (!userScore) return false;
  auto found = userScore->find(leaderboardId);
  // A board can be loaded and still hold no score of the player; score is then left untouched.
  if (found == userScore->end() || !found->second->LocalUserScore()) return false;
  score = found->second->LocalUserScore()->value;
  return true;
}

bool SocBase::GetPlayerRank(const std::string&, int&) const {
  return false;
}

std::optional<Soc::Leaderboard> SocBase::GetLeaderboard(const std::string&) const {
  return std::nullopt;
}

void SocBase::UpdateLeaderboard(const std::string&) {}

void SocBase::ShowLeaderboard(const std::string&) {}

std::optional<bool> SocBase::AchievementCompleted(const std::string& achievementId) const {
  if (!achievementCompleted) return std::nullopt;
  auto found = achievementCompleted->find(achievementId);
  if (found == achievementCompleted->end()) return std::nullopt;
  return found->second;
}

}  // namespace whirlix
