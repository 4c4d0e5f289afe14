#pragma once
// Text helpers for names typed by players: cutting on characters (UTF-8 code points), never
// inside one.

#include <string>
#include <string_view>

namespace whirlix {

// The first `length` characters of `text`, or all of it when it has no more.
std::string FirstCharacters(std::string_view text, int length);

}  // namespace whirlix
