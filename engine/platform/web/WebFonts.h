#pragma once
// The large fallback fonts (CJK, emoji: megabytes each) that every player would otherwise
// download with the game: the site keeps them beside it, in fonts/, and they are fetched only
// once a text needs a character that the packed fonts lack.

#include <filesystem>
#include <functional>

namespace engine::web {

// Fetches each of the site's fallback fonts and writes it at its installed path (where the
// renderer looks for its fallbacks); `arrived` is called with that path, between frames, as
// each one is written. A font that cannot be fetched is logged on the console and left out.
void FetchFallbackFonts(std::function<void(const std::filesystem::path&)> arrived);

}  // namespace engine::web
