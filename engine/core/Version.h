#pragma once
// The game's version, as crash reports, the log's start line and the package name it.
// CMakeLists.txt reads it from here for project() and the package.

namespace engine {

inline constexpr const char* GameVersion = "0.1";

}  // namespace engine
