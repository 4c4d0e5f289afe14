/*
 * Fills the edit distance table row by row in a single vector, so memory grows only with the
 * length of b.
 */
#include "engine/core/EditDistance.h"

#include <algorithm>
#include <vector>

namespace engine {

std::size_t EditDistance(std::string_view a, std::string_view b, LetterCase letterCase) {
  auto fold = [&](char c) {
    return letterCase == LetterCase::Ignored && c >= 'A' && c <= 'Z'
               ? static_cast<char>(c - 'A' + 'a')
               : c;
  };
  // One row of the distance table at a time.
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      // Saves the previous row's value before it is overwritten; the next column needs it as its
      // diagonal. For "ab" and "b" the row goes 0 1, 1 1, 2 1, giving 1.
      std::size_t above = row[j];
      std::size_t substitution = diagonal + (fold(a[i - 1]) != fold(b[j - 1]) ? 1 : 0);
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, substitution});
      diagonal = above;
    }
  }
  return row[b.size()];
}

}  // namespace engine
