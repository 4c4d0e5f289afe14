/*
 * Builds a JSON snapshot that sets the social layer's cached data beside what the leaderboard
 * panel displays. Each source may be absent: without a Soc, a cached page or the panel's list
 * object, the matching members keep neutral values.
 */
#include "game/social/SocialDump.h"

#include "engine/core/World.h"
#include "engine/render/TextMesh.h"
#include "game/flow/Ui.h"
#include "game/social/Soc.h"
#include "game/social/SocBase.h"

namespace whirlix {
namespace {

using Json = nlohmann::ordered_json;

// The rows under "/Ui/Leaderboard/List" that stay after this frame, in order.
Json PanelRows(engine::World& world) {
  // An explicit array, so that a missing list gives [] rather than null.
  Json panel = Json::array();
  engine::GameObject* list = world.FindPath("/Ui/Leaderboard/List");
  if (!list) return panel;
  for (engine::Transform* child : list->Transform().Children()) {
    engine::GameObject& row = child->GameObject();
    if (row.DestroyRequested()) continue;
    Json entry = Json::object();
    // Stays true only if all three parts have a text in the highlight colour; a missing part gives
    // an empty string and clears it.
    bool yellow = true;
    const std::pair<const char*, const char*> parts[] = {
        {"No", "no"}, {"Name", "name"}, {"Score", "score"}};
    for (auto [part, key] : parts) {
      engine::Transform* found = row.Transform().Find(part);
      auto* text = found ? found->GameObject().GetComponent<engine::TextMesh>() : nullptr;
      entry[key] = text ? text->Text() : "";
      yellow = yellow && text && text->GetColor() == Ui::HighlightColor;
    }
    entry["highlighted"] = yellow;
    panel.push_back(std::move(entry));
  }
  return panel;
}

}  // namespace

Json SocialDump(engine::World& world, const Soc* social) {
  Json rows = Json::array();
  // Stays 0 unless GetPlayerRank below writes a rank.
  int rank = 0;
  // Null until the achievement list has loaded. After that, an object holds only those of the ids
  // below whose state is known, so a missing id is not the same as false.
  Json achievements = nullptr;
  if (social) {
    const std::string& board = social->LeaderboardInfamousDrivers();
    if (auto page = social->GetLeaderboard(board)) {
      for (const auto& row : page->Data()) {
        rows.push_back({{"rank", row.rank}, {"name", row.name}, {"score", row.score}});
      }
    }
    social->GetPlayerRank(board, rank);
    const SocBase* implementation = social->Implementation();
    if (implementation && implementation->AchievementsLoaded()) {
      achievements = Json::object();
      const GPGSIds& ids = social->Ids();
      for (const std::string* id :
           {&ids.achievement_get_10_tickets, &ids.achievement_get_25_tickets,
            &ids.achievement_get_50_tickets, &ids.achievement_get_100_tickets,
            &ids.achievement_unlock_all_cars}) {
        if (auto completed = implementation->AchievementCompleted(*id))
          achievements[*id] = *completed;
      }
    }
  }
  // Pairs that each begin with a string make this braced list a JSON object, not an array.
  return {{"authenticated", social && social->IsAuthenticated()},
          {"playerName", social ? social->PlayerName() : ""},
          {"rank", rank},
          {"rows", rows},
          {"achievements", achievements},
          {"panel", PanelRows(world)}};
}

}  // namespace whirlix
