/*
 * Runs the game's small helpers over tables of inputs and expected answers: looping curves,
 * ordinal endings, clock text, searches by name through a tree of transforms and rotation about a
 * point. The curve and suffix tests call a Utils component living in a world of its own, while the
 * clock, search and rotation helpers are static calls. Where Utils and GameHelper both offer a
 * helper, several tests put the same inputs to both, so a change to one class alone shows up.
 */
#include "game/util/Utils.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "engine/core/World.h"
#include "game/util/GameHelper.h"

namespace whirlix {
namespace {

// A Utils module, woken as the game wakes it.
struct UtilsFixture {
  // Declared before the reference below because members are initialised in order and the component
  // is created inside this world.
  engine::World world;
  Utils& utils = world.CreateObject("Utils").AddComponent<Utils>();
};

// The argument counts turns, not radians, and the curves are not true sines: between quarter turns
// they follow 3t² - 2t³. At 0.0625 turns t is 0.25, so Sin gives 0.1875 - 0.03125 = 0.15625, and
// 0.125 turns gives 0.5 where a sine gives 0.707. Whole turns drop out on both sides of zero:
// -1.75 reads as 0.25.
TEST(Utils, SinAndCosFollowTheLoopingCurves) {
  UtilsFixture fixture;
  struct Case {
    float turns, sin, cos;
  } cases[] = {
      {0, 0, 1},         {0.25f, 1, 0},      {0.5f, 0, -1},         {0.75f, -1, 0},
      {1, 0, 1},         {0.125f, 0.5f, 0.5f}, {0.375f, 0.5f, -0.5f}, {0.0625f, 0.15625f, 0.84375f},
      {1.25f, 1, 0},     {-0.25f, -1, 0},    {-1.75f, 1, 0},        {3.5f, 0, -1},
  };
  for (auto [turns, sin, cos] : cases) {
    EXPECT_NEAR(fixture.utils.Sin(turns), sin, 1e-6f) << "Sin(" << turns << ")";
    EXPECT_NEAR(fixture.utils.Cos(turns), cos, 1e-6f) << "Cos(" << turns << ")";
  }
}

// The last two digits decide before the last one: 111 ends in 11 and takes "th", while 101 ends in
// 01 and takes "st". The sign plays no part, so -1 is "st" and -12 is "th".
TEST(Utils, OrdinalSuffixes) {
  UtilsFixture fixture;
  struct Case {
    int num;
    const char* suffix;
  } cases[] = {{1, "st"},   {2, "nd"},   {3, "rd"},   {4, "th"},   {0, "th"},
               {11, "th"},  {12, "th"},  {13, "th"},  {21, "st"},  {22, "nd"},
               {23, "rd"},  {101, "st"}, {111, "th"}, {112, "th"}, {113, "th"},
               {-1, "st"},  {-12, "th"}, {1002, "nd"}};
  for (auto [num, suffix] : cases) EXPECT_EQ(fixture.utils.GetOrdinalSuffix(num), suffix) << num;
}

// The rows fit rounding to whole milliseconds first, then cutting to hundredths: 59.9996 s becomes
// 60000 ms and carries into the minute, while 9.999 s stays 9999 ms and shows .99. Hours are
// dropped, so 3725.5 s, which is 1 h 2 min 5.5 s, reads 02:05.50.
TEST(Utils, TimeToStringOnBothClasses) {
  struct Case {
    float seconds;
    const char* text;
  } cases[] = {
      {0, "00:00.00"},      {75.5f, "01:15.50"},   {3725.5f, "02:05.50"}, {9.999f, "00:09.99"},
      {59.9996f, "01:00.00"}, {0.005f, "00:00.00"}, {0.0049f, "00:00.00"}, {0.01f, "00:00.01"},
  };
  for (auto [seconds, text] : cases) {
    EXPECT_EQ(Utils::TimeToString(seconds), text) << seconds;
    EXPECT_EQ(GameHelper::TimeToString(seconds), text) << seconds;
  }
}

// Times no clock shows: not a number, the infinities, and floats far past any hour count.
TEST(Utils, TimeToStringOfOddTimes) {
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    float seconds;
    const char* text;
  } cases[] = {
      {std::numeric_limits<float>::quiet_NaN(), "--:--.--"},
      {inf, "--:--.--"},
      {-inf, "--:--.--"},
      {3600, "00:00.00"},
      {-3725.5f, "-02:05.50"},
      {1099511627776.0f, "36:16.00"},  // 2^40 s: 2176 s past a whole hour
      {-1099511627776.0f, "-36:16.00"},
  };
  for (auto [seconds, text] : cases) EXPECT_EQ(Utils::TimeToString(seconds), text) << seconds;
  // The largest floats still give a time within the hour.
  for (float seconds : {std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(),
                        1e30f, 9.3e15f}) {
    // 9.3e15 s is about 9.3e18 ms, just past the largest signed 64-bit integer (about 9.22e18), so
    // this row catches a plain conversion to milliseconds that the smaller times would let
    // through.
    std::string text = Utils::TimeToString(seconds);
    // Drops the minus sign, so that the positions below are the same for both signs.
    if (seconds < 0) text.erase(0, 1);
    // Stops here on any other length, since the lines below read fixed positions.
    ASSERT_EQ(text.size(), 8u) << seconds;
    // Comparing as text works because both sides have two characters: "59" sorts before "60".
    EXPECT_LT(text.substr(0, 2), "60") << seconds;
    EXPECT_LT(text.substr(3, 2), "60") << seconds;
    EXPECT_EQ(text[2], ':');
    EXPECT_EQ(text[5], '.');
  }
}

// A (B (C), D), with a second "C" below D and an "A" below C.
struct SearchTree {
  engine::World world;
  // Each object hangs on one declared above it, so the order of these members matters. B is made
  // before D, and the searches from A rely on B's branch being visited first.
  engine::GameObject& a = world.CreateObject("A");
  engine::GameObject& b = world.CreateObject("B", &a.Transform());
  engine::GameObject& c = world.CreateObject("C", &b.Transform());
  engine::GameObject& d = world.CreateObject("D", &a.Transform());
  engine::GameObject& c2 = world.CreateObject("C", &d.Transform());
};

TEST(Utils, FindTransformTestsChildrenBeforeTheirDescendantsAndTheNodeLast) {
  SearchTree tree;
  tree.b.SetActive(false);  // search ignores the active flag
  using Find = engine::Transform* (*)(engine::Transform&, std::string_view);
  // Both classes must keep this exact signature, since one pointer type carries either function
  // through the same checks.
  for (Find find : {Find(&Utils::FindTransform), Find(&GameHelper::FindTransform)}) {
    EXPECT_EQ(find(tree.a.Transform(), "C"), &tree.c.Transform());
    EXPECT_EQ(find(tree.a.Transform(), "D"), &tree.d.Transform());
    EXPECT_EQ(find(tree.a.Transform(), "A"), &tree.a.Transform());
    EXPECT_EQ(find(tree.a.Transform(), "c"), nullptr) << "names compare exactly";
    // A search stays within the subtree it starts from: from D it finds D's own C, never the one
    // below B.
    EXPECT_EQ(find(tree.d.Transform(), "C"), &tree.c2.Transform());
  }
  // A descendant of the same name wins over the node itself.
  engine::GameObject& deepA = tree.world.CreateObject("A", &tree.c.Transform());
  EXPECT_EQ(Utils::FindTransform(tree.a.Transform(), "A"), &deepA.Transform());
}

// The list is in depth-first order with the starting node first, the reverse of FindTransform,
// which tries that node last. No match gives an empty optional, not an empty list.
TEST(Utils, FindTransformsListsDepthFirstOrNone) {
  SearchTree tree;
  EXPECT_FALSE(Utils::FindTransforms(tree.a.Transform(), "Z").has_value());
  EXPECT_FALSE(GameHelper::FindTransforms(tree.a.Transform(), "Z").has_value());
  // Renaming B's child gives two objects named A and leaves the one below D as the only C.
  tree.c.SetName("A");
  auto found = GameHelper::FindTransforms(tree.a.Transform(), "A");
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(*found, (std::vector<engine::Transform*>{&tree.a.Transform(), &tree.c.Transform()}));
  auto both = Utils::FindTransforms(tree.a.Transform(), "C");
  ASSERT_TRUE(both.has_value());
  EXPECT_EQ(*both, (std::vector<engine::Transform*>{&tree.c2.Transform()}));
}

// The point's offset from the pivot is turned, then the pivot is added back. In the first row
// (2,0,1) - (1,0,1) = (1,0,0); a quarter turn about the y axis makes it (0,0,-1), and adding the
// pivot gives (1,0,0). A point on its pivot stays put at any angle.
TEST(GameHelper, RotateAroundPivot) {
  struct Case {
    engine::Vector3 point, pivot;
    engine::Quaternion angle;
    engine::Vector3 expected;
  } cases[] = {
      {{2, 0, 1}, {1, 0, 1}, {0, 0.7071068f, 0, 0.7071068f}, {1, 0, 0}},
      {{0, 0, 1}, {0, 0, 0}, engine::Quaternion::AngleAxis(90, engine::Vector3::Up()), {1, 0, 0}},
      {{3, 4, 5}, {3, 4, 5}, engine::Quaternion::AngleAxis(33, {1, 2, 3}), {3, 4, 5}},
      {{1, 2, 3}, {0, 2, 0}, engine::Quaternion::Identity(), {1, 2, 3}},
  };
  for (const auto& c : cases) {
    engine::Vector3 got = GameHelper::RotateAroundPivot(c.point, c.pivot, c.angle);
    // Compared by distance because the turned components carry float rounding.
    EXPECT_LT(engine::Vector3::Distance(got, c.expected), 1e-5f) << got << " vs " << c.expected;
  }
}

}  // namespace
}  // namespace whirlix
