/*
 * Checks that NegativeList wraps indices at both ends, for reads and writes alike, and keeps its
 * own copy of the source.
 */
#include "game/driving/NegativeList.h"

#include <gtest/gtest.h>

#include <climits>

namespace whirlix {
namespace {

TEST(NegativeList, WrapsEveryIndexIntoRange) {
  NegativeList<int> list(std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7});
  struct Case {
    int index, element;
  } cases[] = {{0, 0}, {7, 7}, {-1, 7}, {8, 0}, {17, 1}, {-9, 7}, {-16, 0}, {INT_MIN, 0}, {INT_MAX, 7}};
  // With eight elements, -9 becomes -9 + 16 = 7. INT_MIN is a multiple of eight and gives 0.
  for (auto [index, element] : cases) EXPECT_EQ(list[index], element) << "index " << index;
  list[-1] = 70;
  EXPECT_EQ(list[7], 70) << "writes go through the same rule";
}

TEST(NegativeList, CopiesItsSourceAndCannotIndexWhenEmpty) {
  std::vector<int> source{1, 2};
  NegativeList<int> list(source);
  source[0] = 9;
  EXPECT_EQ(list[0], 1);
  EXPECT_EQ(NegativeList<int>(3).Length(), 3);
  NegativeList<int> empty;
  EXPECT_THROW(empty[0], std::out_of_range);
}

}  // namespace
}  // namespace whirlix
