#include "support/OffscreenGl.h"

#include <malloc.h>

#include <cstdlib>

namespace whirlix::testing {

std::unique_ptr<engine::GlContext> OffscreenGl(int width, int height, std::string& why) {
  // llvmpipe runs far slower with glibc's default heap trimming.
  mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  return engine::GlContext::CreateHidden(width, height, why);
}

}  // namespace whirlix::testing
