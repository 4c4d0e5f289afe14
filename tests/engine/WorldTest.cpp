// The world tree: finding objects, keeping objects across scene loads, re-parenting, and
// Instantiate.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "EngineFixtures.h"
#include "engine/core/Transform.h"

namespace whirlix::enginetest {
namespace {

using engine::GameObject;
using engine::Quaternion;
using engine::Ref;
using engine::Transform;
using engine::Vector3;
using engine::World;
using Lines = std::vector<std::string>;

// The object reached from the top of the world by child indices ({1, 0}: the first child of the
// second top-level object); null for an empty list.
GameObject* ByIndex(const World& world, const std::vector<int>& indices) {
  // front() on an empty vector is undefined, so the empty list leaves here. It also gives the
  // expected value for queries that should find nothing: {} becomes null, which Describe turns
  // into "null".
  if (indices.empty()) return nullptr;
  Transform* at = world.TopLevelTransforms().at(static_cast<std::size_t>(indices.front()));
  // Each further index goes one level down. With {1, 1, 0} the walk starts at the second top-level
  // object, takes its second child, then that child's first child. Inactive objects count as
  // children here too.
  for (std::size_t i = 1; i < indices.size(); ++i) at = &at->GetChild(indices[i]);
  return &at->GameObject();
}

// The indices are added from the object upward, so {1, 1, 0} in the Find scene reads
// "/Shelf/Box/Item#0#1#1", while its namesake below the inactive Box reads
// "/Shelf/Box/Item#0#0#1". The path alone could not tell these two apart.
std::string Describe(const GameObject* object) {
  if (!object) return "null";
  std::string text = object->Path();
  // Objects of one path told apart by their place among their siblings.
  for (const Transform* t = &object->Transform(); t; t = t->Parent()) {
    text += "#" + std::to_string(t->SiblingIndex());
  }
  return text;
}

// Expected objects are given as child indices rather than names, because the scene repeats the
// names Box and Item on purpose. An empty list means that Find must answer null.
TEST(FindTest, FindAnswersTheFirstActiveMatchInDepthFirstOrder) {
  struct Case {
    const char* query;
    std::vector<int> expected;
    const char* why;
  };
  // Hidden (inactive) / Item / Leaf;  Shelf / Box (inactive) / Item;  Shelf / Box / Item;  Item
  const Case cases[] = {
      {"Item", {1, 1, 0}, "depth-first: below Shelf before the later top-level Item"},
      {"Box/Item", {1, 1, 0}, "a relative path from any depth, past the inactive Box"},
      {"Shelf/Box", {1, 1}, "the active one of two equal names"},
      {"/Shelf/Box/Item", {1, 1, 0}, "an absolute path tries every branch of equal names"},
      {"/Item", {2}, "an absolute path starts at the top"},
      {"/Box", {}, "Box is not at the top"},
      {"/Shelf/Item", {}, "Item is not a child of Shelf"},
      {"Shelf/Item", {}, "a relative path names direct children"},
      {"Hidden", {}, "inactive"},
      {"Hidden/Item", {}, "below an inactive object"},
      {"Leaf", {}, "below an inactive object"},
      {"Nothing", {}, "no such name"},
      {"", {}, "an empty name"},
  };
  Harness h("engine-world");
  h.engine.LoadSceneNow("Find");
  for (const Case& c : cases) {
    // Descriptions are compared instead of pointers so that a failing case prints which object was
    // found and which was expected. Two nulls compare equal as "null".
    EXPECT_EQ(Describe(h.World().Find(c.query)), Describe(ByIndex(h.World(), c.expected)))
        << "Find(\"" << c.query << "\"): " << c.why;
  }
}

// World::Find, tried in the test above, passes over inactive objects. The searches that start from
// a Transform, and FindPath, are expected to reach them.
TEST(FindTest, TagsAnswerActiveObjectsAndTransformFindWalksInactiveOnes) {
  Harness h("engine-world");
  h.engine.LoadSceneNow("Find");
  World& world = h.World();
  EXPECT_EQ(Describe(world.FindWithTag("Marker")), Describe(ByIndex(world, {1, 1, 0})));
  std::vector<GameObject*> tagged = world.FindGameObjectsWithTag("Marker");
  // The whole list is compared, so the order counts: the Item below Shelf comes before the later
  // top-level Item, as in a depth-first walk.
  EXPECT_EQ(tagged, (std::vector<GameObject*>{ByIndex(world, {1, 1, 0}), ByIndex(world, {2})}));
  // The answer is Shelf at {1}, not the inactive Hidden that stands before it at {0}.
  EXPECT_EQ(world.FindWithTag("Untagged"), ByIndex(world, {1}));

  Transform& hidden = ByIndex(world, {0})->Transform();
  // Checked with ASSERT because the next line dereferences the result of the same search.
  ASSERT_NE(hidden.Find("Item/Leaf"), nullptr);
  EXPECT_EQ(&hidden.Find("Item/Leaf")->GameObject(), ByIndex(world, {0, 0, 0}));
  EXPECT_EQ(hidden.Find("Leaf"), nullptr) << "Leaf is a grandchild";
  // Shelf has two children named Box. This search takes the inactive first one and so ends at {1,
  // 0, 0}, where World::Find with "Box/Item" ends at {1, 1, 0}.
  Transform* inactiveBoxItem = ByIndex(world, {1})->Transform().Find("Box/Item");
  ASSERT_NE(inactiveBoxItem, nullptr);
  EXPECT_EQ(&inactiveBoxItem->GameObject(), ByIndex(world, {1, 0, 0}));
  EXPECT_EQ(world.FindPath("/Hidden/Item/Leaf"), ByIndex(world, {0, 0, 0}));
}

TEST(FindTest, KeptObjectsSurviveSceneLoadsAndStayFound) {
  Harness h("engine-world");
  h.engine.LoadSceneNow("Keep");
  h.World().DontDestroyOnLoad(h.At("/Keeper/Pocket"));  // keeps its top-level object
  // One frame lets Start run on the scene's components, so that the later journal checks can show
  // that Keeper is not started a second time.
  h.RunFrames(1);
  // Refs are held across the load because a plain reference to Scenery would dangle once it is
  // destroyed, while a Ref can still be asked whether its object is gone.
  Ref<GameObject> keeper(&h.At("/Keeper"));
  Ref<GameObject> scenery(&h.At("/Scenery"));
  // Taking the journal also empties it. Calls whose result is dropped, like this one, throw away
  // the setup's entries so that the next check sees only what follows.
  TakeJournal();

  h.engine.LoadSceneNow("Find");
  // Keeper leaves no line here: it is neither destroyed nor woken by the load, though only its
  // child Pocket was passed to DontDestroyOnLoad.
  EXPECT_EQ(TakeJournal(), (Lines{"Scenery.OnDestroy"}));
  EXPECT_TRUE(scenery.IsGone());
  EXPECT_EQ(h.World().Find("Scenery"), nullptr);
  EXPECT_EQ(h.World().Find("/Keeper/Pocket"), &keeper->Transform().GetChild(0).GameObject());
  EXPECT_EQ(h.World().Find("Keeper"), keeper.Get());
  EXPECT_NE(h.World().Find("/Shelf/Box"), nullptr) << "the new scene is there too";

  // Kept, not reloaded: it goes on running without waking again, through a queued load too.
  h.engine.LoadScene("Find");
  // LoadScene only queues the load, unlike LoadSceneNow, so a frame has to run before the result
  // can be checked.
  h.RunFrames(1);
  EXPECT_EQ(TakeJournal(), (Lines{"Keeper.Update"}));
  EXPECT_EQ(h.World().Find("/Keeper"), keeper.Get());
}

// ---- re-parenting ------------------------------------------------------------------------

struct Placement {
  // All three values are relative to the parent, as Chain passes them to the SetLocal calls.
  // Angles are in degrees.
  Vector3 position;
  Vector3 euler;
  Vector3 scale;
};

// A chain of objects, each under the one before; answers the last (null for an empty chain).
Transform* Chain(World& world, const std::string& name, const std::vector<Placement>& chain) {
  // A null parent puts the first object at the top of the world. If the chain is empty the null is
  // returned as it is, and SetParent takes it to mean the top.
  Transform* parent = nullptr;
  for (std::size_t i = 0; i < chain.size(); ++i) {
    // The index keeps names apart within a chain: "Old" with two placements makes Old0 and, below
    // it, Old1.
    GameObject& object = world.CreateObject(name + std::to_string(i), parent);
    object.Transform().SetLocalPosition(chain[i].position);
    object.Transform().SetLocalEulerAngles(chain[i].euler);
    object.Transform().SetLocalScale(chain[i].scale);
    parent = &object.Transform();
  }
  return parent;
}

// The tolerance allows for rounding when a world placement is turned into local values under a new
// parent and multiplied back.
void ExpectNear(Vector3 actual, Vector3 expected, const char* what) {
  EXPECT_NEAR(actual.x, expected.x, 1e-4f) << what;
  EXPECT_NEAR(actual.y, expected.y, 1e-4f) << what;
  EXPECT_NEAR(actual.z, expected.z, 1e-4f) << what;
}

bool Lists(const std::vector<Transform*>& list, const Transform* item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

TEST(ReparentTest, SetParentKeepsTheWorldOrTheLocalPlacement) {
  struct Case {
    const char* name;
    std::vector<Placement> from;  // the parent chain before; empty: the top of the world
    std::vector<Placement> to;    // the parent chain after
  };
  const Placement turnedAndGrown{{1, 2, 3}, {0, 90, 0}, {2, 2, 2}};
  const Placement tiltedAndStretched{{-4, 0, 2}, {30, 45, 10}, {1, 2, 0.5f}};
  const Placement rolled{{5, 0, 0}, {0, 0, 45}, {3, 3, 3}};
  const Placement shrunk{{0, -1, 0}, {0, -90, 0}, {0.5f, 0.5f, 0.5f}};
  const Case cases[] = {
      {"from the top to a turned, scaled parent", {}, {turnedAndGrown}},
      {"from the top to a tilted parent of uneven scale", {}, {tiltedAndStretched}},
      {"from one parent to another", {rolled}, {shrunk}},
      {"to a child of a turned, scaled parent", {rolled}, {turnedAndGrown, tiltedAndStretched}},
      {"from a parent to the top", {turnedAndGrown, rolled}, {}},
  };
  const Placement own{{1, -2, 0.5f}, {10, 20, 30}, {1, 3, 2}};
  // The five cases run once with each flag value. Keeping the world placement must rewrite the
  // local values; keeping the local one must leave them alone and let the world placement change.
  for (bool worldPositionStays : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) +
                   (worldPositionStays ? ", keeping world" : ", keeping local"));
      // A fresh world for each run keeps objects of earlier cases out of the top-level list that
      // is searched below.
      World world;
      Transform* oldParent = Chain(world, "Old", c.from);
      Transform* newParent = Chain(world, "New", c.to);
      Transform& child = world.CreateObject("Child", oldParent).Transform();
      child.SetLocalPosition(own.position);
      child.SetLocalEulerAngles(own.euler);
      child.SetLocalScale(own.scale);
      // World values are read before the move, since afterwards they can no longer be worked out
      // from the old parent.
      const Vector3 position = child.Position();
      const Quaternion rotation = child.Rotation();
      const Vector3 scale = child.LossyScale();
      // Read back from the child rather than rebuilt from own.euler, so that it can be compared
      // exactly after the move.
      const Quaternion localRotation = child.LocalRotation();

      child.SetParent(newParent, worldPositionStays);

      EXPECT_EQ(child.Parent(), newParent);
      // The child must have joined the new list and left the old one. This needs from and to not
      // both be empty in a case, as both checks would then search the same top-level list and
      // contradict each other.
      EXPECT_TRUE(newParent ? Lists(newParent->Children(), &child)
                            : Lists(world.TopLevelTransforms(), &child));
      EXPECT_FALSE(oldParent ? Lists(oldParent->Children(), &child)
                             : Lists(world.TopLevelTransforms(), &child));
      if (worldPositionStays) {
        ExpectNear(child.Position(), position, "world position");
        EXPECT_LT(Quaternion::Angle(child.Rotation(), rotation), 0.05f) << "world rotation";
        ExpectNear(child.LossyScale(), scale, "world scale");
      } else {
        // Exact comparison is right here: with the local placement kept, no arithmetic should
        // touch these values.
        EXPECT_EQ(child.LocalPosition(), own.position);
        EXPECT_EQ(child.LocalRotation(), localRotation);
        EXPECT_EQ(child.LocalScale(), own.scale);
      }
    }
  }
}

TEST(ReparentTest, AParentInsideTheObjectIsRefusedAndChangesNothing) {
  World world;
  GameObject& a = world.CreateObject("A");
  GameObject& b = world.CreateObject("B", &a.Transform());
  GameObject& c = world.CreateObject("C", &b.Transform());
  // A position other than zero makes it visible if a refused move recomputes the local placement
  // before throwing.
  b.Transform().SetLocalPosition({1, 2, 3});
  struct Case {
    GameObject* moved;
    GameObject* under;
  };
  // The pairs cover a grandchild, a direct child at two depths, and the object itself as the new
  // parent.
  const Case cases[] = {{&a, &c}, {&a, &b}, {&b, &c}, {&b, &b}};
  for (const Case& cycle : cases) {
    for (bool worldPositionStays : {true, false}) {
      EXPECT_THROW(
          cycle.moved->Transform().SetParent(&cycle.under->Transform(), worldPositionStays),
          std::logic_error)
          << cycle.moved->Name() << " under " << cycle.under->Name();
    }
  }
  // All eight attempts ran on the same tree, so these checks cover what any of them might have
  // left behind. Both directions are checked, the child lists and the parent link, because a
  // half-done move could change just one.
  EXPECT_EQ(world.TopLevelTransforms(), (std::vector<Transform*>{&a.Transform()}));
  EXPECT_EQ(a.Transform().Children(), (std::vector<Transform*>{&b.Transform()}));
  EXPECT_EQ(b.Transform().Children(), (std::vector<Transform*>{&c.Transform()}));
  EXPECT_EQ(b.Transform().Parent(), &a.Transform());
  EXPECT_EQ(b.Transform().LocalPosition(), (Vector3{1, 2, 3}));
  EXPECT_EQ(world.Find("/A/B/C"), &c);
}

// ---- Instantiate -------------------------------------------------------------------------

// Whether the object and every ancestor have their own flag set, walked up the chain: what the
// cached ActiveInHierarchy must answer.
bool WalkedActive(const GameObject& object) {
  // Uses only ActiveSelf and never the cached answer, so a stale cache cannot hide itself. A leaf
  // whose own flag is set still gives false if the middle object above it is off.
  for (const Transform* t = &object.Transform(); t; t = t->Parent()) {
    if (!t->GameObject().ActiveSelf()) return false;
  }
  return true;
}

TEST(ActiveInHierarchyTest, TheCachedAnswerFollowsFlagsParentsCopiesAndRemovals) {
  Harness h("engine-world");
  World& world = h.World();
  // top / middle / leaf, and a second branch: other / under.
  GameObject& top = world.CreateObject("Top");
  GameObject& middle = world.CreateObject("Middle", &top.Transform());
  GameObject& leaf = world.CreateObject("Leaf", &middle.Transform());
  GameObject& other = world.CreateObject("Other");
  GameObject& under = world.CreateObject("Under", &other.Transform());
  // Held as Refs because the last step destroys an object while the list still names it. The list
  // also grows when a copy is made.
  std::vector<Ref<GameObject>> all = {&top, &middle, &leaf, &other, &under};
  struct Step {
    const char* what;
    std::function<void()> change;
  };
  // The steps are one sequence on one tree: each starts from the state the one before left, so
  // moving or removing a step changes what the later ones test.
  const std::vector<Step> steps = {
      {"the top deactivated", [&] { top.SetActive(false); }},
      {"the middle deactivated below an inactive top", [&] { middle.SetActive(false); }},
      {"the top active again, the middle still not", [&] { top.SetActive(true); }},
      {"the leaf moved out from under the inactive middle",
       [&] { leaf.Transform().SetParent(&other.Transform()); }},
      {"the other branch deactivated", [&] { other.SetActive(false); }},
      {"the leaf moved to the top of the world", [&] { leaf.Transform().SetParent(nullptr); }},
      {"the whole other branch moved under the inactive middle",
       [&] { other.Transform().SetParent(&middle.Transform()); other.SetActive(true); }},
      {"the middle active again", [&] { middle.SetActive(true); }},
      {"a copy of the top with its middle inactive", [&] {
         // By now Other hangs below Middle and Leaf is at the top, so the copied tree is Top /
         // Middle / Other / Under. The loops add the copies of Top, Middle and Other to the
         // checked objects.
         middle.SetActive(false);
         GameObject& copy = world.Instantiate(top);
         all.emplace_back(&copy);
         for (const Transform* child : copy.Transform().Children()) {
           all.emplace_back(&child->GameObject());
           for (const Transform* grandchild : child->Children()) {
             all.emplace_back(&grandchild->GameObject());
           }
         }
       }},
      {"the middle destroyed at once", [&] { world.DestroyImmediate(middle); }},
  };
  for (const Step& step : steps) {
    // The change runs before the loop over all begins. The copying step appends to that vector,
    // which would invalidate the iterators of a running loop.
    step.change();
    for (const Ref<GameObject>& ref : all) {
      // A Ref to a destroyed object answers null and is skipped, as for Middle after the last
      // step. The objects that remain are checked after each step, not only those the step
      // touched.
      if (const GameObject* object = ref.Get()) {
        EXPECT_EQ(object->ActiveInHierarchy(), WalkedActive(*object))
            << object->Path() << " after " << step.what;
      }
    }
  }
}

TEST(InstantiateTest, ACopyOfATemplateIsDeepAndPointsIntoItself) {
  Harness h("engine-world");
  h.engine.LoadSceneNow("Keep");
  // Drops what loading the scene wrote, so that an empty journal after LoadTemplate speaks for the
  // templates alone.
  TakeJournal();
  const GameObject& crate = h.engine.Resources().LoadTemplate("Crate");
  const GameObject& spare = h.engine.Resources().LoadTemplate("Spare");
  EXPECT_TRUE(TakeJournal().empty()) << "template objects never wake";

  GameObject& copy = h.World().Instantiate(crate);
  // Awake at once, with every field and reference of the copy already set; Stowed is inactive.
  EXPECT_EQ(TakeJournal(),
            (Lines{"Crate.Awake find=null target=/Crate(Clone)/Lid/Hinge", "Lid.Awake"}));

  EXPECT_EQ(copy.Name(), "Crate(Clone)");
  EXPECT_EQ(copy.Tag(), "Loot");
  EXPECT_FALSE(copy.IsTemplate());
  EXPECT_EQ(copy.Transform().Parent(), nullptr);
  EXPECT_EQ(copy.Transform().LocalPosition(), crate.Transform().LocalPosition());
  EXPECT_EQ(copy.Transform().LocalRotation(), crate.Transform().LocalRotation());
  EXPECT_EQ(copy.Transform().LocalScale(), crate.Transform().LocalScale());
  ASSERT_EQ(copy.Transform().ChildCount(), 2);
  GameObject& lid = copy.Transform().GetChild(0).GameObject();
  GameObject& stowed = copy.Transform().GetChild(1).GameObject();
  EXPECT_EQ(lid.Name(), "Lid");
  EXPECT_EQ(lid.Transform().LocalPosition(), (Vector3{0, 1, 0}));
  ASSERT_EQ(lid.Transform().ChildCount(), 1);
  GameObject& hinge = lid.Transform().GetChild(0).GameObject();
  EXPECT_EQ(stowed.Name(), "Stowed");
  EXPECT_FALSE(stowed.ActiveSelf());
  // The copy of an inactive object must not wake, which is also why Stowed has no line in the
  // journal above.
  EXPECT_FALSE(stowed.RequireComponent<TestRecorder>().Awoken());

  const TestLinks& links = copy.RequireComponent<TestLinks>();
  EXPECT_EQ(links.label, "Crate");
  EXPECT_FLOAT_EQ(links.speed, 2.5f);
  EXPECT_EQ(links.count, 3);
  EXPECT_TRUE(links.flag);
  EXPECT_EQ(links.offset, (Vector3{1, 2, 3}));
  EXPECT_EQ(links.words, (std::vector<std::string>{"red", "wood"}));
  // Addresses are compared, not names: the template has a Hinge of its own, and a reference left
  // pointing there would look the same by name.
  EXPECT_EQ(links.target.Get(), &hinge);
  EXPECT_EQ(links.recorder.Get(), &lid.RequireComponent<TestRecorder>());
  ASSERT_EQ(links.targets.size(), 3u);
  EXPECT_EQ(links.targets[0].Get(), &lid);
  // A reference to the copied object itself must also turn to the copy, not only references to
  // objects below it.
  EXPECT_EQ(links.targets[1].Get(), &copy);
  EXPECT_EQ(links.targets[2].Get(), &spare) << "another template is outside: kept";
  ASSERT_EQ(links.waypoints.size(), 2u);
  EXPECT_EQ(links.waypoints[0].position, (Vector3{1, 2, 3}));
  EXPECT_FLOAT_EQ(links.waypoints[0].wait, 0.5f);
  EXPECT_EQ(links.waypoints[0].marker.Get(), &lid);
  EXPECT_EQ(links.waypoints[1].position, (Vector3{4, 5, 6}));
  EXPECT_EQ(links.waypoints[1].marker.Get(), nullptr);

  // The template is untouched and still points into itself.
  const TestLinks& original = crate.RequireComponent<TestLinks>();
  const Transform* templateHinge = crate.Transform().Find("Lid/Hinge");
  ASSERT_NE(templateHinge, nullptr);
  EXPECT_EQ(original.target.Get(), &templateHinge->GameObject());
  EXPECT_TRUE(original.target->IsTemplate());

  h.RunFrames(1);
  // Keeper and Scenery have not run a frame yet, so their Start lines appear beside Lid's. All
  // Starts come before the first Update, and the scene's objects before the later copy.
  EXPECT_EQ(TakeJournal(), (Lines{"Keeper.Start", "Scenery.Start", "Lid.Start", "Keeper.Update",
                                  "Scenery.Update", "Lid.Update"}))
      << "only the copy's components run";
}

TEST(InstantiateTest, ACopyOfALiveObjectKeepsReferencesThatPointOutsideIt) {
  Harness h("engine-world");
  h.engine.LoadSceneNow("Copy");
  GameObject& outside = h.At("/Outside");
  GameObject& original = h.At("/Original");
  // Disabled to show that the copy takes over the enabled flag as well as the fields. Awake still
  // runs on a disabled component, as the Links.Awake line further down shows.
  original.RequireComponent<TestLinks>().SetEnabled(false);
  original.RequireComponent<TestLinks>().speed = 7;  // changed at run time: the copy has it
  TakeJournal();

  GameObject& copy = h.World().Instantiate(original, &outside.Transform());
  EXPECT_EQ(copy.Path(), "/Outside/Original(Clone)");
  GameObject& inner = copy.Transform().GetChild(0).GameObject();
  const TestLinks& links = copy.RequireComponent<TestLinks>();
  EXPECT_FALSE(links.Enabled());
  EXPECT_FLOAT_EQ(links.speed, 7);
  // The target lies outside the copied tree and stays as it is, while the recorder on Inner lies
  // within it and is turned to the copy's Inner. The targets list mixes both kinds.
  EXPECT_EQ(links.target.Get(), &outside);
  EXPECT_EQ(links.recorder.Get(), &inner.RequireComponent<TestRecorder>());
  ASSERT_EQ(links.targets.size(), 3u);
  EXPECT_EQ(links.targets[0].Get(), &inner);
  EXPECT_EQ(links.targets[1].Get(), &outside);
  EXPECT_EQ(links.targets[2].Get(), &copy);
  ASSERT_EQ(links.waypoints.size(), 2u);
  EXPECT_EQ(links.waypoints[0].marker.Get(), &outside);
  EXPECT_EQ(links.waypoints[1].marker.Get(), &inner);
  // Placed before it wakes.
  TakeJournal();
  // Set on the original so that the next copy inherits it and writes its position from Awake. The
  // line then shows (7, 8, 9) only if the placement came before waking.
  original.RequireComponent<TestLinks>().reportPosition = true;
  GameObject& placed =
      h.World().Instantiate(original, {7, 8, 9}, Quaternion::Euler(0, 90, 0), &outside.Transform());
  EXPECT_EQ(TakeJournal(),
            (Lines{"Links.Awake find=null target=/Outside at=(7, 8, 9)", "Inner.Awake"}));
  EXPECT_EQ(placed.Transform().Parent(), &outside.Transform());
  // The rotation passed in is compared with the world rotation of the copy, although it has a
  // parent.
  EXPECT_LT(Quaternion::Angle(placed.Transform().Rotation(), Quaternion::Euler(0, 90, 0)), 0.01f);

  // The original is unchanged.
  EXPECT_EQ(original.RequireComponent<TestLinks>().recorder.Get(),
            &h.Get<TestRecorder>("/Original/Inner"));
}

// A component class the registry does not know: a copy of an object holding one cannot be made.
class Unregistered : public engine::Component {};

// Uses a bare World, without scene or harness, and opens the batch itself, so the copy fails
// inside a batch that it did not begin.
TEST(InstantiateTest, AFailedCopyInsideABatchLeavesTheBatchOpenAndItsObjectsWaking) {
  World world;
  GameObject& original = world.CreateObject("Original");
  original.Attach(std::make_unique<Unregistered>());
  TakeJournal();
  using Copy = std::function<void()>;
  // Both forms of Instantiate are tried, since each has to leave the surrounding batch open when
  // it throws.
  const std::pair<const char*, Copy> copies[] = {
      {"in place", [&] { world.Instantiate(original); }},
      {"placed", [&] { world.Instantiate(original, {1, 2, 3}, Quaternion::Identity(), nullptr); }},
  };
  for (const auto& [how, copy] : copies) {
    world.BeginBatch();
    // One object is made before the failure and one after it. The first shows that waiting objects
    // are not lost, the second that creation still waits for the batch to close.
    AddRecorder(world.CreateObject("Before"), "Before");
    EXPECT_THROW(copy(), std::logic_error) << how;
    AddRecorder(world.CreateObject("After"), "After");
    EXPECT_EQ(TakeJournal(), Lines{}) << how << ": nothing wakes while the batch is open";
    // The real error above is the only one: the batch the copy was made in still closes.
    EXPECT_NO_THROW(world.EndBatch()) << how;
    // Both wake in the order they were made. In the second round the objects of the first round
    // are still in the world but already awake, so again only two lines appear.
    EXPECT_EQ(TakeJournal(), (Lines{"Before.Awake", "After.Awake"})) << how;
    EXPECT_EQ(world.Find("Original(Clone)"), nullptr) << how << ": the failed copy is gone";
  }
}

}  // namespace
}  // namespace whirlix::enginetest
