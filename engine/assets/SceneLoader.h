#pragma once
// Scene and template files: JSON documents of objects, read into a World.
//
// A scene file (assets/scenes/<Name>.json) is {"objects": [OBJECT, ...]}; a template file
// (assets/templates/<Name>.json) is one OBJECT. docs/scene-format.md describes the format:
//
//   OBJECT = {"name": "Platform", "tag": "Platform", "layer": "Default", "active": true,
//             "position": [x, y, z], "rotation": [x, y, z] (Euler degrees), "scale": [x, y, z],
//             "components": [{"type": "PlatformRotation", "speed": 50}, ...],
//             "children": [OBJECT, ...]}
//   or {"template": "Prefabs/Car", ...} to place a copy of a template, with any of the keys
//   above overriding or adding to it.
//
// A component's members are its public fields. References to objects are paths: "/A/B" from
// the top of the world (in a template, from the template's root), "a/b" below the component's
// own object, "." the object itself, {"template": "Prefabs/X"} a template, or null.
//
// Everything is checked: a bad file throws AssetError naming the file, the place and the
// reason, and what was built of it is removed again. Nothing of a file wakes before all of it
// is built and every reference is set.
//
// Nesting is bounded, so that a hostile or broken file cannot overflow the stack of the
// recursive readers: JSON at most MaxAssetJsonDepth arrays and objects deep, objects at most
// MaxObjectDepth levels below the top of their world (template copies counted).

#include <cstddef>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/assets/AssetError.h"

namespace engine {

class GameObject;
class Layers;
class Resources;
class World;

// The game's assets nest JSON 13 deep and objects 6 deep; these leave ample room.
inline constexpr int MaxAssetJsonDepth = 256;
inline constexpr int MaxObjectDepth = 64;
// The longest asset text file (scene, template, controller, configuration) that is read; the
// largest the game ships is about 30 KiB.
inline constexpr std::size_t MaxAssetTextBytes = 8 * 1024 * 1024;

// Parses JSON text; a syntax error throws AssetError "FILE:LINE:COLUMN: reason", as does an
// array or object that opens deeper than MaxAssetJsonDepth (checked before parsing).
nlohmann::json ParseAssetJson(std::string_view text, std::string_view file);

// Builds a scene document into `world`; answers its top-level objects.
std::vector<GameObject*> BuildScene(const nlohmann::json& document, std::string_view file,
                                    World& world, Resources& resources, const Layers& layers);

// Builds a template document into `storage` (a storage world); answers its root.
GameObject& BuildTemplate(const nlohmann::json& document, std::string_view file, World& storage,
                          Resources& resources, const Layers& layers);

}  // namespace engine
