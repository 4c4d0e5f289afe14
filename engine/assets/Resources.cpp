/*
 * Looks up asset files by trying each root folder in order, and builds object templates from them
 * on first request. A template name missing from the cache is turned into a path, read, parsed and
 * handed to BuildTemplate, which may ask the same Resources for further templates before it
 * returns. The cache, the storage world and the stack of names in progress are therefore shared by
 * nested calls. Template pointers refer to objects that the storage world holds.
 */
#include "engine/assets/Resources.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

#include "engine/assets/SceneLoader.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/storage/FileOps.h"

namespace engine {

Resources::Resources(std::vector<std::filesystem::path> roots, const Layers& layers)
    : roots(std::move(roots)),
      layers(layers),
      templates(std::make_unique<World>(nullptr, World::Kind::Storage)) {}

// Defined here because the header only declares World, and unique_ptr needs the complete type to
// delete it.
Resources::~Resources() = default;

std::vector<std::filesystem::path> Resources::DefaultRoots() {
  std::vector<std::filesystem::path> found;
  // A variable that is set but empty counts as unset.
  if (const char* custom = std::getenv("WHIRLIX_ASSETS"); custom && *custom) found.emplace_back(custom);
#if defined(__EMSCRIPTEN__)
  // In the browser every asset, the source's and the generated ones, is packed into one folder
  // of the program's file system (scripts/build-web).
  found.emplace_back("/assets");
#else
  // An installed game (PREFIX/bin/whirlix) has its assets in PREFIX/share/whirlix, wherever it
  // was installed and whatever folder it is started from; the build's folders come after.
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error) {
    // /opt/whirlix/bin/whirlix gives /opt/whirlix/share/whirlix.
    const std::filesystem::path installed = program.parent_path().parent_path() / "share" / "whirlix";
    if (std::filesystem::is_directory(installed / "scenes", error)) found.push_back(installed);
  }
  for (std::filesystem::path& folder : BuildAssetFolders()) found.push_back(std::move(folder));
#endif
  return found;
}

std::optional<std::filesystem::path> Resources::Resolve(std::string_view assetPath) const {
  for (const auto& root : roots) {
    std::filesystem::path candidate = root / assetPath;
    // The error_code overload keeps an unreadable root from throwing; the search goes on to the
    // next one.
    std::error_code error;
    if (std::filesystem::is_regular_file(candidate, error)) return candidate;
  }
  return std::nullopt;
}

std::string Resources::ReadText(std::string_view assetPath) const {
  auto file = Resolve(assetPath);
  if (!file) throw AssetError(std::string(assetPath) + ": no such asset");
  FileRead read = ReadRegularFile(*file, MaxAssetTextBytes);
  if (!read.Ok()) throw AssetError(std::string(assetPath) + ": " + read.reason);
  return std::move(read.bytes);
}

std::vector<std::string> Resources::List(std::string_view folder, std::string_view extension) const {
  std::set<std::string> names;
  for (const auto& root : roots) {
    std::error_code error;
    // A root without this folder yields an empty iteration, not an exception.
    for (const auto& entry : std::filesystem::directory_iterator(root / folder, error)) {
      if (entry.is_regular_file() && entry.path().extension() == extension) {
        names.insert(entry.path().stem().string());
      }
    }
  }
  return {names.begin(), names.end()};
}

const GameObject& Resources::LoadTemplate(std::string_view name) {
  if (auto found = loaded.find(name); found != loaded.end()) return *found->second;
  // If A contains B and B contains A, the stack is A, B when A is asked for again. References
  // between templates count too, as they are resolved before BuildTemplate returns.
  if (std::find(loading.begin(), loading.end(), name) != loading.end()) {
    throw AssetError("templates/" + std::string(name) + ".json: the template contains itself");
  }
  std::string file = "templates/" + std::string(name) + ".json";
  loading.emplace_back(name);
  try {
    nlohmann::json document = ParseAssetJson(ReadText(file), file);
    GameObject& root = BuildTemplate(document, file, *templates, *this, layers);
    loading.pop_back();
    // Stored only on success, so a name that failed is read again on the next call.
    loaded.emplace(std::string(name), &root);
    return root;
  } catch (...) {
    loading.pop_back();
    throw;
  }
}

const GameObject* Resources::TryLoadTemplate(std::string_view name) {
  try {
    return &LoadTemplate(name);
  } catch (const AssetError& error) {
    Log::Error("assets", error.what());
    return nullptr;
  }
}

}  // namespace engine
