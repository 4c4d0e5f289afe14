#pragma once
// Test support: a real OpenGL context with no display, on SDL's offscreen video driver, for
// tests that draw and check pixels.
//
//   std::string why;
//   auto context = testing::OffscreenGl(64, 64, why);
//   if (!context) GTEST_SKIP() << why;

#include <memory>
#include <string>

#include "engine/render/gl/GlContext.h"

namespace whirlix::testing {

// A hidden window of that size with its 3.3 core context current; null with the reason in
// `why` when the machine has none.
std::unique_ptr<engine::GlContext> OffscreenGl(int width, int height, std::string& why);

}  // namespace whirlix::testing
