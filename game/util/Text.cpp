/*
 * Copies the leading grapheme clusters of a text into an owned string.
 */
#include "game/util/Text.h"

#include "engine/render/Graphemes.h"

namespace whirlix {

std::string FirstCharacters(std::string_view text, int length) {
  return std::string(engine::FirstGraphemes(text, length));
}

}  // namespace whirlix
