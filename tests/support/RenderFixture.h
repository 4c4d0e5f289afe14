#pragma once
// Test support: a fixture that draws with the real GL renderer into a hidden square window on
// SDL's offscreen driver (no display server), for tests that check pixels.
//
//   class MyTest : public testing::RenderFixture {
//     void SetUp() override { StartRenderer(64, {testing::TestData("engine-world")}); }
//   };
// StartRenderer skips the test, saying why, when the machine has no GL 3.3 context.

#include <filesystem>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/render/gl/GlContext.h"
#include "engine/render/gl/GlRenderer.h"
#include "support/TestEngine.h"

namespace whirlix::testing {

class RenderFixture : public ::testing::Test {
 protected:
  // An engine with a `size` x `size` screen over those asset folders, the renderer added, and
  // an ambient light of 0.3.
  void StartRenderer(int size, std::vector<std::filesystem::path> assetRoots);
  void TearDown() override;
  // Runs one frame and answers what it drew.
  engine::PixelImage Frame();

  TempDir dataDir;
  std::unique_ptr<engine::GlContext> context;
  std::unique_ptr<engine::Engine> game;
  engine::GlRenderer* renderer = nullptr;
};

}  // namespace whirlix::testing
