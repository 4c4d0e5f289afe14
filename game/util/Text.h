#pragma once
// Text helpers for names typed by players: cutting on characters as the player sees them
// (grapheme clusters: a letter with its accents, a flag, a joined emoji), never inside one.

#include <string>
#include <string_view>

namespace whirlix {

// The first `length` characters of `text`, or all of it when it has no more.
std::string FirstCharacters(std::string_view text, int length);

}  // namespace whirlix
