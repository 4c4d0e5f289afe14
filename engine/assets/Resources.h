#pragma once
// Resources: the game's asset files, found by their path below an asset folder
// ("templates/Prefabs/Car.json"), and the object templates loaded from them.
//
// Asset folders are searched in order: $WHIRLIX_ASSETS when set, then the assets the build
// generated (sounds and the like), then the assets of the source tree.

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
