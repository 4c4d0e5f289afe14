// The installed program's BuildAssetFolders: none. Linked into whirlix_installed in place of
// engine/assets/BuildAssetFolders.cpp, so that the program a package ships finds its assets in
// its installed folder (PREFIX/share/whirlix) or $WHIRLIX_ASSETS only, and carries no path of
// the machine it was built on.

#include "engine/assets/Resources.h"

namespace engine {

std::vector<std::filesystem::path> BuildAssetFolders() { return {}; }

}  // namespace engine
