// The asset folders of the build tree, for the programs that run from it (the game in build/,
// the tests, the tools). Kept in a file of its own so that the installed program, which
// defines BuildAssetFolders itself, links without it (see Resources.h).

#include "engine/assets/Resources.h"

namespace engine {

std::vector<std::filesystem::path> BuildAssetFolders() {
#if defined(__EMSCRIPTEN__)
  return {};  // the browser's assets are packed into /assets
#else
  return {WHIRLIX_BUILD_ASSETS, WHIRLIX_SOURCE_ASSETS};
#endif
}

}  // namespace engine
