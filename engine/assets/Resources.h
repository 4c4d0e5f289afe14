#pragma once
// Resources: the game's asset files, found by their path below an asset folder
// ("templates/Prefabs/Car.json"), and the object templates loaded from them.
//
// Asset folders are searched in order: $WHIRLIX_ASSETS when set, the installed folder of an
// installed program, then the assets the build generated (sounds and the like) and the assets of
// the source tree. The program that is installed (the package's) knows no build folders.

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Layers.h"

namespace engine {

class GameObject;
class World;

// The build's own asset folders, its generated assets then the source tree's; engine/assets/
// BuildAssetFolders.cpp names them. The installed program defines this function itself
// (packaging/InstalledAssetFolders.cpp, answering none), so the linker never takes that file
// from the engine's library and no path of the machine it was built on is in the program.
std::vector<std::filesystem::path> BuildAssetFolders();

class Resources {
 public:
  explicit Resources(std::vector<std::filesystem::path> roots, const Layers& layers);
  ~Resources();
  // The folders of a normal run, as described above.
  static std::vector<std::filesystem::path> DefaultRoots();

  const std::vector<std::filesystem::path>& Roots() const { return roots; }
  // The file of that asset path in the first folder that has it.
  std::optional<std::filesystem::path> Resolve(std::string_view assetPath) const;
  // The file's bytes; throws AssetError when no folder has it.
  std::string ReadText(std::string_view assetPath) const;
  // The names (without extension) of the files with `extension` in a folder of every root,
  // sorted, first root winning on a name.
  std::vector<std::string> List(std::string_view folder, std::string_view extension) const;

  // A template by its name ("Prefabs/Car", the file templates/Prefabs/Car.json), loaded once.
  // Its objects are data: they never run. Throws AssetError for a missing or bad file.
  const GameObject& LoadTemplate(std::string_view name);
  // Like LoadTemplate, but answers null (and logs why) instead of throwing.
  const GameObject* TryLoadTemplate(std::string_view name);

 private:
  std::vector<std::filesystem::path> roots;
  const Layers& layers;
  std::unique_ptr<World> templates;
  std::map<std::string, GameObject*, std::less<>> loaded;
  // Names being loaded now, to refuse a template that contains itself.
  std::vector<std::string> loading;
};

}  // namespace engine
