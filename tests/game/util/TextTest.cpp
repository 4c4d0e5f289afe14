// Names cut on characters as the player sees them: never between a letter and its accent, inside
// a flag or a joined emoji, or inside a UTF-8 sequence.

#include <string>

#include <gtest/gtest.h>

#include "game/util/Text.h"

namespace whirlix {
namespace {

TEST(Text, FirstCharactersCutsBetweenWholeCharacters) {
  const std::string family =
      "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7";
  const std::string flag = "\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7";
  struct Case {
    std::string text;
    int length;
    std::string first;
  } cases[] = {
      {"Anonymous", 4, "Anon"},
      {"Bob", 12, "Bob"},
      {"", 3, ""},
      {"Ze\xCC\x81lie", 2, "Ze\xCC\x81"},       // e with a combining acute stays whole
      {"\xC3\xA9t\xC3\xA9", 1, "\xC3\xA9"},       // é
      {family + "Mia", 1, family},                 // a family is one character
      {family + "Mia", 2, family + "M"},
      {flag + flag, 1, flag},
      {"\xE4\xB8\xAD\xE6\x96\x87", 1, "\xE4\xB8\xAD"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FirstCharacters(c.text, c.length), c.first) << c.text << " to " << c.length;
  }
}

}  // namespace
}  // namespace whirlix
