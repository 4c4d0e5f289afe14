/*
 * Draws engine frames in a hidden GL context and reads them back as pixels. StartRenderer makes
 * the context, the engine and the renderer in that order, and must have succeeded before Frame,
 * which uses the last two unchecked.
 */
#include "support/RenderFixture.h"

#include <stdexcept>
#include <string>

#include "support/OffscreenGl.h"

namespace whirlix::testing {

void RenderFixture::StartRenderer(int size, std::vector<std::filesystem::path> assetRoots) {
  std::string error;
  context = OffscreenGl(size, size, error);
  // The skip returns from this function only, with `game` and `renderer` still null; TearDown
  // copes with that.
  if (!context) GTEST_SKIP() << "no GL context: " << error;
  engine::EngineSettings settings;
  settings.dataDir = dataDir.Path();
  settings.assetRoots = std::move(assetRoots);
  settings.screenWidth = size;
  settings.screenHeight = size;
  game = std::make_unique<engine::Engine>(std::move(settings));
  try {
    renderer = &static_cast<engine::GlRenderer&>(
        game->AddModule(std::make_unique<engine::GlRenderer>()));
  } catch (const std::runtime_error& failure) {
    GTEST_SKIP() << context->RendererName() << ": " << failure.what();
  }
  game->World().SetAmbientLight({0.3f, 0.3f, 0.3f, 1});
}

void RenderFixture::TearDown() {
  game.reset();  // the renderer frees its GL objects while the context lives
  context.reset();
}

engine::PixelImage RenderFixture::Frame() {
  game->RunFrame();
  return renderer->ReadPixels();
}

}  // namespace whirlix::testing
