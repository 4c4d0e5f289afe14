// A full purse on the track: a coin picked up by a player whose count is already the largest int
// leaves the count there, in the profile and on the HUD, instead of wrapping round.

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "engine/render/TextMesh.h"
#include "game/profile/UserData.h"
#include "support/DrivingScene.h"

namespace whirlix {
namespace {

TEST(FullPurse, ACoinPickedUpAtTheTopKeepsTheCountThere) {
  constexpr int Top = std::numeric_limits<int>::max();
  struct Case {
    int coins, after;
  } cases[] = {{Top - 1, Top}, {Top, Top}};
  for (auto [coins, after] : cases) {
    DrivingScene scene;
    scene.BeginRun();
    UserData& profile = *scene.Root().UserData();
    profile.SetCoins(coins);
    engine::GameObject& coin = scene.game.Get("/Base/Platform/Coins/Coin");
    scene.PlaceAtNose(coin);
    for (int frame = 0; frame < 10 && coin.ActiveSelf(); ++frame) scene.game.RunFrames(1);
    ASSERT_FALSE(coin.ActiveSelf()) << "the car picks up the coin at its nose";
    EXPECT_EQ(profile.Coins(), after) << "from " << coins;
    EXPECT_EQ(scene.game.Get("/Ui/Coins/Count").RequireComponent<engine::TextMesh>().Text(),
              std::to_string(after))
        << "from " << coins;
  }
}

}  // namespace
}  // namespace whirlix
