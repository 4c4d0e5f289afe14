/*
 * Activates the games client and caches leaderboard data through a chain of completions.
 * UpdateLeaderboard records the board as in progress and starts a task; the client's score
 * completion leads to a profile lookup, whose completion fills leaderboards and playerData and
 * removes the record. The task itself only polls the record list, so a refresh has to end in
 * FinishUpdate before its listener call can come.
 */
#include "game/social/SocGPGS.h"

#include <algorithm>

#include "engine/core/Engine.h"

namespace whirlix {

// Only stores the call: Init runs it before Authenticate, so the client is activated before
// sign-in is asked for. The handler is kept inside this object, which is why it can hold a plain
// this.
SocGPGS::SocGPGS() {
  if (!callbackOnStartup) callbackOnStartup = [this] { ActivatePlayGames(); };
}

void SocGPGS::ActivatePlayGames() {
  engine::GamesClientConfiguration configuration =
      engine::GamesClientConfiguration::Builder().Build();
  engine::GamesClient& client = engine::GamesClient::Of(Engine());
  client.InitializeInstance(configuration);
  client.Activate();
}

// ---- the cache -------------------------------------------------------------------------------

bool SocGPGS::GetPlayerScore(const std::string& leaderboardId, std::int64_t& score) const {
  // The score the start-up sequence loaded comes first, even when a refresh has cached a
  // higher own row since.
  if (SocBase::GetPlayerScore(leaderboardId, score)) return true;
  // Used when start-up gave no score, for instance for a player who had none on this board then.
  auto own = playerData.find(leaderboardId);
  if (own == playerData.end()) return false;
  score = own->second.score;
  return true;
}

bool SocGPGS::GetPlayerRank(const std::string& leaderboardId, int& rank) const {
  auto own = playerData.find(leaderboardId);
  if (own == playerData.end()) return false;
  rank = own->second.rank;
  return true;
}

std::optional<Soc::Leaderboard> SocGPGS::GetLeaderboard(const std::string& leaderboardId) const {
  auto page = leaderboards.find(leaderboardId);
  if (page == leaderboards.end()) return std::nullopt;
  return page->second;
}

void SocGPGS::ShowLeaderboard(const std::string& leaderboardId) {
  engine::GamesClient::Of(Engine()).ShowLeaderboardUI(leaderboardId);
}

// ---- a refresh -------------------------------------------------------------------------------

void SocGPGS::UpdateLeaderboard(const std::string& leaderboardId) {
  // Recorded before the load starts: a load that finished at once would otherwise find nothing to
  // remove, and the entry added afterwards would keep the task waiting. Two refreshes of one board
  // add two entries.
  leaderboardUpdateInProgress.push_back(leaderboardId);
  StartCoroutine(PerformUpdate(leaderboardId));
}

// The id is taken by value because the task may outlive the caller's string across its waits.
engine::Task SocGPGS::PerformUpdate(std::string leaderboardId) {
  engine::Ref<SocGPGS> self(this);
  engine::GamesClient::Of(Engine()).LoadScores(
      leaderboardId, Start, RowCount, Collection, TimeSpan,
      [self, leaderboardId](const engine::LeaderboardScoreData& data) {
        if (SocGPGS* cache = self.Get()) cache->OnScoresLoaded(leaderboardId, data);
      });
  // Until every refresh of this board has finished, this one's included.
  while (std::find(leaderboardUpdateInProgress.begin(), leaderboardUpdateInProgress.end(),
                   leaderboardId) != leaderboardUpdateInProgress.end()) {
    // Two refreshes of a board started together that finish after 0.4 and 1.7 seconds leave one
    // entry at the first check, so both tasks call the listener at the second, once each.
    co_await engine::WaitForSeconds(CheckInterval);
  }
  if (callbackOnLeaderboardUpdated) callbackOnLeaderboardUpdated(leaderboardId);
}

void SocGPGS::OnScoresLoaded(const std::string& leaderboardId,
                             const engine::LeaderboardScoreData& data) {
  if (!data.valid) {
    // The cache keeps what it had.
    FinishUpdate(leaderboardId);
    return;
  }
  engine::Ref<SocGPGS> self(this);
  // data is a reference that may be gone when the profiles arrive, so the handler keeps its own
  // copy.
  SocialApi().LoadUsers(GetPlayersIds(data),
                        [self, leaderboardId, data](std::vector<engine::UserProfile> users) {
                          if (SocGPGS* cache = self.Get())
                            cache->OnProfilesLoaded(leaderboardId, data, users);
                        });
}

void SocGPGS::OnProfilesLoaded(const std::string& leaderboardId,
                               const engine::LeaderboardScoreData& data,
                               const std::vector<engine::UserProfile>& users) {
  std::string localUser = SocialApi().LocalUserId();
  std::vector<Soc::LeaderboardEntry> rows;
  for (const engine::Score& score : data.scores) {
    const engine::UserProfile* profile = FindUser(users, score.userId);
    // A player the service has no profile for shows their id.
    Soc::LeaderboardEntry row{score.userId, profile ? profile->userName : score.userId, score.value,
                              score.rank};
    rows.push_back(row);
    // When the player is not on the page, the own row of an earlier refresh stays.
    if (score.userId == localUser) playerData.insert_or_assign(leaderboardId, row);
  }
  leaderboards.insert_or_assign(leaderboardId,
                                Soc::Leaderboard(std::move(rows), data.approximateCount));
  FinishUpdate(leaderboardId);
}

void SocGPGS::FinishUpdate(const std::string& leaderboardId) {
  auto one = std::find(leaderboardUpdateInProgress.begin(), leaderboardUpdateInProgress.end(),
                       leaderboardId);
  // Removes one entry only, since another refresh of the same board may still be running.
  if (one != leaderboardUpdateInProgress.end()) leaderboardUpdateInProgress.erase(one);
}

std::vector<std::string> SocGPGS::GetPlayersIds(const engine::LeaderboardScoreData& data) {
  std::vector<std::string> ids;
  for (const engine::Score& score : data.scores) ids.push_back(score.userId);
  return ids;
}

// The result points into users, so it is valid only while that vector lives unchanged.
const engine::UserProfile* SocGPGS::FindUser(const std::vector<engine::UserProfile>& users,
                                             const std::string& userId) {
  for (const engine::UserProfile& user : users) {
    if (user.id == userId) return &user;
  }
  return nullptr;
}

}  // namespace whirlix
