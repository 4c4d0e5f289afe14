// The desktop's device bridge beyond sharing: its own device id kept in the data folder, never a
// television, platform 1, and the back key on the first screen quits.

#include "engine/platform/DesktopDevice.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "support/TestEngine.h"

namespace whirlix::enginetest {
namespace {

namespace fs = std::filesystem;

// Each call builds a separate engine, so two calls on one folder stand for two runs of the game
// that share nothing but the files there. An empty path means no data folder.
std::unique_ptr<engine::Engine> EngineIn(const fs::path& dataDir) {
  engine::EngineSettings settings;
  settings.dataDir = dataDir;
  settings.assetRoots = {testing::TestData("engine-world")};
  return std::make_unique<engine::Engine>(std::move(settings));
}

// Binary mode keeps the bytes as they are, so the newline after an id can be compared. A file that
// cannot be opened reads as "".
std::string Read(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Uppercase digits do not count: "0123456789ABCDEF" has the right length but fails here.
bool IsId(const std::string& id) {
  return id.size() == 16 && id.find_first_not_of("0123456789abcdef") == std::string::npos;
}

TEST(DesktopDevice, TheDeviceIdIsMadeOnceAndKeptInTheDataFolder) {
  testing::TempDir data, other;
  // The temporary engine is gone when this statement ends, so the later engine can only learn the
  // id from the folder.
  std::optional<std::string> id = engine::DeviceBridge::Of(*EngineIn(data.Path())).UniqueDeviceId();
  ASSERT_TRUE(id.has_value());
  EXPECT_TRUE(IsId(*id)) << *id;
  EXPECT_EQ(Read(data.Path() / "device-id"), *id + "\n");
  // A later run on the same folder has the same id; another folder has its own.
  auto again = EngineIn(data.Path());
  EXPECT_EQ(engine::DeviceBridge::Of(*again).UniqueDeviceId(), id);
  // Asked twice on one engine: the first answer has to come from the file, and the second must not
  // differ from it.
  EXPECT_EQ(engine::DeviceBridge::Of(*again).UniqueDeviceId(), id);
  std::optional<std::string> elsewhere =
      engine::DeviceBridge::Of(*EngineIn(other.Path())).UniqueDeviceId();
  ASSERT_TRUE(elsewhere.has_value());
  EXPECT_NE(*elsewhere, *id);
  EXPECT_FALSE(fs::exists(data.Path() / "device-id.tmp"));
}

TEST(DesktopDevice, AFileThatHoldsNoIdIsKeptAsideAndReplaced) {
  // Nothing at all, plain text, 16 digits in the wrong case, and 15 digits, one short.
  for (const char* held : {"", "not an id at all", "0123456789ABCDEF", "0123456789abcde"}) {
    testing::TempDir data;
    // One kept aside before, within the same second: it stays as it was.
    { std::ofstream(data.Path() / "device-id") << "earlier"; }
    // This run moves "earlier" aside and writes a fresh id, which the next stream truncates and
    // replaces with the held text. Each stream sits in its own braces so that it is closed before
    // an engine reads the file.
    engine::DeviceBridge::Of(*EngineIn(data.Path())).UniqueDeviceId();
    { std::ofstream(data.Path() / "device-id") << held; }
    // Drops the warning about "earlier", so that the count below covers the second replacement
    // alone.
    engine::Log::Clear();
    std::optional<std::string> id =
        engine::DeviceBridge::Of(*EngineIn(data.Path())).UniqueDeviceId();
    ASSERT_TRUE(id.has_value()) << held;
    EXPECT_TRUE(IsId(*id)) << held;
    EXPECT_EQ(Read(data.Path() / "device-id"), *id + "\n");
    int aside = 0, asideHeld = 0;
    for (const auto& entry : fs::directory_iterator(data.Path())) {
      if (entry.path().filename().string().starts_with("device-id.corrupt-")) {
        std::string kept = Read(entry.path());
        ++aside;
        EXPECT_TRUE(kept == held || kept == "earlier") << kept;
        if (kept == held) ++asideHeld;
      }
    }
    // Two files prove that the second one took a free name instead of overwriting the first.
    EXPECT_EQ(aside, 2) << held;
    EXPECT_EQ(asideHeld, 1) << held;
    int warnings = 0;
    for (const std::string& line : engine::Log::Recent()) {
      if (line.find("does not hold a device id") != std::string::npos) ++warnings;
    }
    EXPECT_EQ(warnings, 1) << held;
  }
}

TEST(DesktopDevice, WithoutADataFolderThereIsNoId) {
  engine::Log::Clear();
  auto game = EngineIn({});
  EXPECT_EQ(engine::DeviceBridge::Of(*game).UniqueDeviceId(), std::nullopt);
  // Stops the test here if nothing was logged, since back() on an empty list is undefined.
  ASSERT_FALSE(engine::Log::Recent().empty());
  EXPECT_NE(engine::Log::Recent().back().find("[device] no data folder"), std::string::npos);
}

TEST(DesktopDevice, IsNoTelevisionIsPlatformOneAndQuitsOnTheBackKey) {
  testing::TempDir data;
  auto game = EngineIn(data.Path());
  engine::DeviceBridge& device = engine::DeviceBridge::Of(*game);
  EXPECT_NE(dynamic_cast<engine::DesktopDevice*>(&device), nullptr) << "the default on Linux";
  EXPECT_FALSE(device.IsTelevision());
  EXPECT_EQ(device.PlatformId(), 1);
  EXPECT_FALSE(game->QuitRequested());
  device.ReturnToSystem();
  EXPECT_TRUE(game->QuitRequested());
}

}  // namespace
}  // namespace whirlix::enginetest
