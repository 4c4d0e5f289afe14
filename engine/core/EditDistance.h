#pragma once
// How far apart two words are, for "did you mean ...?" suggestions in error messages.

#include <cstddef>
#include <string_view>

namespace engine {

enum class LetterCase { Matters, Ignored };

// The number of single-letter insertions, deletions and substitutions that turn `a` into `b`
// (Levenshtein distance), comparing ASCII letters with or without regard to case.
std::size_t EditDistance(std::string_view a, std::string_view b,
                         LetterCase letterCase = LetterCase::Matters);

}  // namespace engine
