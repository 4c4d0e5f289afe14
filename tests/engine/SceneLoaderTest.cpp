// Scene files: what a good one builds, and how a bad one is refused without leaving anything
// of itself behind.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EngineFixtures.h"
#include "engine/assets/AssetError.h"

namespace whirlix::enginetest {
namespace {

using engine::GameObject;
using Lines = std::vector<std::string>;

// The paths come in the order ForEachObject visits the objects. Callers compare the whole list, so
// an extra, absent or reordered object fails the check as much as a wrong name does.
std::vector<std::string> ObjectPaths(const engine::World& world) {
  std::vector<std::string> paths;
  world.ForEachObject([&](GameObject& object) { paths.push_back(object.Path()); });
  return paths;
}

TEST(SceneLoaderTest, ABadSceneThrowsAnAssetErrorAndLeavesNothingOfItself) {
  struct Case {
    const char* scene;
    // The message starts with this (all of it, when `whole`).
    std::string message;
    // False where the tail of the message is left open, such as the column and wording after
    // "scenes/BadSyntaxComma.json:4:" or the rest of the field list after "speed, ". Then only the
    // start is compared.
    bool whole;
    // A file that does not parse is refused before the current scene is unloaded.
    bool keepsCurrentScene;
  };
  // The syntax errors and the absent file fail before anything is unloaded. The other rows fail
  // while the scene is being built, when the old one is already gone. Their messages narrow down
  // from the file to the object, the component and the field: in BadRecordField, "waypoints"[1] is
  // the second record and "wait" the field inside it.
  const Case cases[] = {
      {"BadSyntaxComma", "scenes/BadSyntaxComma.json:4:", false, true},
      {"BadSyntaxTrailing", "scenes/BadSyntaxTrailing.json:5:3: ", false, true},
      {"BadSyntaxString", "scenes/BadSyntaxString.json:4:", false, true},
      {"BadUnknownType",
       "scenes/BadUnknownType.json: object \"/Holder/Inner\": component 1: unknown component type "
       "\"TestNope\"",
       true, false},
      {"BadFieldType",
       "scenes/BadFieldType.json: object \"/Car/Body\": TestLinks: field \"speed\": expected a "
       "number, got \"fast\"",
       true, false},
      {"BadRecordField",
       "scenes/BadRecordField.json: object \"/Route\": TestLinks: field \"waypoints\"[1]: field "
       "\"wait\": expected a number, got \"long\"",
       true, false},
      {"BadMissingPath",
       "scenes/BadMissingPath.json: object \"/Holder\": TestLinks: field \"target\": no object at "
       "\"/Nowhere\"",
       true, false},
      {"BadMissingChild",
       "scenes/BadMissingChild.json: object \"/Holder\": TestLinks: field \"targets[1]\": no "
       "object at \"Kid/Ghost\"",
       true, false},
      {"BadUnknownField",
       "scenes/BadUnknownField.json: object \"/Holder\": TestLinks: unknown field \"sped\" "
       "(fields: label, find, speed, ",
       false, false},
      {"BadObjectKey",
       "scenes/BadObjectKey.json: object \"/Shelf\": unknown key \"colour\" in \"Box\"", false,
       false},
      {"BadLayer", "scenes/BadLayer.json: object \"/Pond\": \"layer\": unknown layer \"Water\"",
       true, false},
      {"BadTemplate",
       "scenes/BadTemplate.json: object \"/Holder\": template \"Nope\": templates/Nope.json: no "
       "such asset",
       true, false},
      {"BadComponentRef",
       "scenes/BadComponentRef.json: object \"/Holder\": TestLinks: field \"recorder\": object "
       "\"/Plain\" has no TestRecorder component",
       true, false},
      {"BadTemplateOverride",
       "scenes/BadTemplateOverride.json: object \"/Holder/Placed\": \"layer\": unknown layer "
       "\"Water\"",
       true, false},
      {"BadInTemplate",
       "scenes/BadInTemplate.json: template \"Broken\": templates/Broken.json: object "
       "\"/Broken/Part\": TestLinks: field \"count\": expected a whole number, got 2.5",
       true, false},
      {"Missing", "scenes/Missing.json: no such asset", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scene);
    // A new harness for each case keeps the kept object and the loaded scene of one row out of the
    // next.
    Harness h("engine-scenes");
    h.engine.LoadSceneNow("Base");
    // Base then has one object that must survive a scene change, /Keeper, and one that must go
    // with its scene, /Old.
    h.World().DontDestroyOnLoad(h.At("/Keeper"));
    // This frame takes the Base objects past their start-up, so the frame run after the failed
    // load adds just their Update lines.
    h.RunFrames(1);
    // The result is dropped on purpose: taking the journal empties it, and the start-up lines
    // would otherwise show up in the comparisons below.
    TakeJournal();

    try {
      h.engine.LoadSceneNow(c.scene);
      // ADD_FAILURE records the failure without leaving the test, so the checks on what is left in
      // the world still run.
      ADD_FAILURE() << "no error";
    } catch (const engine::AssetError& error) {
      std::string message = error.what();
      if (c.whole) {
        EXPECT_EQ(message, c.message);
      } else {
        EXPECT_TRUE(message.starts_with(c.message)) << message;
      }
    }
    // Nothing of the bad file woke or is left; the kept object stays.
    if (c.keepsCurrentScene) {
      // An empty journal means that /Old was not destroyed and that nothing new woke.
      EXPECT_TRUE(TakeJournal().empty());
      EXPECT_EQ(ObjectPaths(h.World()), (Lines{"/Keeper", "/Old"}));
    } else {
      // One line exactly: the old scene's object was destroyed once, and objects built before the
      // error logged neither an Awake nor an OnDestroy.
      EXPECT_EQ(TakeJournal(), (Lines{"Old.OnDestroy"}));
      EXPECT_EQ(ObjectPaths(h.World()), (Lines{"/Keeper"}));
    }
    h.RunFrames(1);
    // Another frame would expose a leftover that is still registered for updates even though the
    // world no longer lists it.
    EXPECT_EQ(TakeJournal(), c.keepsCurrentScene ? (Lines{"Keeper.Update", "Old.Update"})
                                                 : (Lines{"Keeper.Update"}));

    // The engine goes on: a good scene loads and wakes as usual.
    h.engine.LoadSceneNow("Good");
    EXPECT_EQ(ObjectPaths(h.World()), (Lines{"/Keeper", "/Fine"}));
    h.RunFrames(1);
    Lines expected{"Fine.Awake", "Fine.Start", "Keeper.Update", "Fine.Update"};
    // Where the refused file left Base in place, /Old lives until this load, so its OnDestroy
    // comes before Fine.Awake. In the other rows that line was already taken from the journal
    // above.
    if (c.keepsCurrentScene) expected.insert(expected.begin(), "Old.OnDestroy");
    EXPECT_EQ(TakeJournal(), expected);
  }
}

TEST(SceneLoaderTest, ReferencesResolveRelativeAbsoluteSelfAndTemplate) {
  Harness h("engine-scenes");
  h.engine.LoadSceneNow("Refs");
  // Loaded before the journal is read, so the list below also shows that loading a template wakes
  // nothing: the one Crate.Awake has a target inside /Placed, the copy.
  const GameObject& crate = h.engine.Resources().LoadTemplate("Crate");
  // Awake in file order, with every reference set, including ones to later objects.
  EXPECT_EQ(TakeJournal(), (Lines{"Hub.Awake find=null target=/Hub/Spoke/Tip",
                                  "Crate.Awake find=null target=/Placed/Lid", "Lid.Awake",
                                  "Extra.Awake find=null target=/Placed/Lid", "Rim.Awake"}));

  GameObject& hub = h.At("/Hub");
  const TestLinks& links = hub.RequireComponent<TestLinks>();
  // The references are compared by address, so an object that merely has the same name or path
  // elsewhere does not pass.
  EXPECT_EQ(links.target.Get(), &h.At("/Hub/Spoke/Tip")) << "relative";
  EXPECT_EQ(links.recorder.Get(), &h.Get<TestRecorder>("/Rim")) << "absolute, to a component";
  // An assertion, because the indexing below would run past the end of a shorter list. The null
  // entry counts as well: it keeps its slot, so the entries after it do not shift.
  ASSERT_EQ(links.targets.size(), 5u);
  EXPECT_EQ(links.targets[0].Get(), &hub) << "\".\"";
  EXPECT_EQ(links.targets[1].Get(), &h.At("/Rim"));
  EXPECT_EQ(links.targets[2].Get(), &crate) << "a template";
  EXPECT_FALSE(links.targets[3]) << "null";
  EXPECT_EQ(links.targets[4].Get(), &h.At("/Attic/Trunk")) << "an inactive object";
  ASSERT_EQ(links.waypoints.size(), 2u);
  EXPECT_EQ(links.waypoints[0].marker.Get(), &h.At("/Hub/Spoke"));
  EXPECT_EQ(links.waypoints[1].marker.Get(), &hub);

  // A placed template: renamed and moved by the scene, its own references point into the copy,
  // and the scene's added component resolves from the copy too.
  GameObject& placed = h.At("/Placed");
  EXPECT_EQ(placed.Transform().Position(), (engine::Vector3{5, 0, 0}));
  std::vector<TestLinks*> placedLinks = placed.GetComponents<TestLinks>();
  // The order matters below: the template's own component comes first, and the one added by the
  // scene follows it.
  ASSERT_EQ(placedLinks.size(), 2u);
  EXPECT_EQ(placedLinks[0]->target.Get(), &h.At("/Placed/Lid"));
  EXPECT_EQ(placedLinks[1]->target.Get(), &h.At("/Placed/Lid"));
  // The expected object is reached through the template's own first child. The copy's lid is a
  // different object, so a placement that redirected the template's reference into the copy would
  // fail here.
  EXPECT_EQ(crate.RequireComponent<TestLinks>().target.Get(),
            &crate.Transform().GetChild(0).GameObject())
      << "the template keeps pointing into itself";
}

}  // namespace
}  // namespace whirlix::enginetest
