#pragma once
// Test support: counts the heap allocations (operator new) the calling thread makes while a
// piece of code runs. The test programs replace operator new for this; allocations on other
// threads (a driver's, a library's) are not counted.
//
//   EXPECT_EQ(testing::AllocationsOf([&] { game.RunFrames(60); }), 0);

#include <functional>

namespace whirlix::testing {

long AllocationsOf(const std::function<void()>& run);

}  // namespace whirlix::testing
