#pragma once
// The game's version, as crash reports and the log's start line name it. Keep it in step with
// project(... VERSION ...) in CMakeLists.txt.

namespace engine {

inline constexpr const char* GameVersion = "0.1";

}  // namespace engine
