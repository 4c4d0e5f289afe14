/*
 * Taps each link button in one shared scene and compares the address passed to the platform, and
 * the newest log line, with those expected for it.
 */
#include "game/settings/ButtonLink.h"

#include <gtest/gtest.h>

#include "SettingsScene.h"
#include "engine/core/Log.h"

namespace whirlix {
namespace {

using testing::SettingsScene;

TEST(ButtonLink, EachButtonOpensItsOwnAddress) {
  struct Case {
    const char* path;
    const char* url;
  } cases[] = {
      {"/Ui/Menu/Website", "https://www.example.com/whirlix"},
      {"/Ui/Menu/MoreGames", "https://www.example.org/games?from=whirlix"},
  };
  SettingsScene scene;
  for (auto [path, url] : cases) {
    SCOPED_TRACE(path);
    // Both rows use one scene, so the address from the row before has to go first.
    scene.platform->opened.clear();
    scene.Get<ButtonLink>(path).OnTapReleased();
    EXPECT_EQ(scene.platform->opened, std::vector<std::string>{url});
    EXPECT_EQ(engine::Log::Recent(1),
              std::vector<std::string>{std::string("[app] open URL: ") + url});
  }
}

}  // namespace
}  // namespace whirlix
