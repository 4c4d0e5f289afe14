#include "game/util/Text.h"

namespace whirlix {
namespace {

// A byte that continues a multi-byte UTF-8 sequence.
bool IsContinuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

}  // namespace

std::string FirstCharacters(std::string_view text, int length) {
  int characters = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (IsContinuation(text[i])) continue;
    if (characters == length) return std::string(text.substr(0, i));
    ++characters;
  }
  return std::string(text);
}

}  // namespace whirlix
