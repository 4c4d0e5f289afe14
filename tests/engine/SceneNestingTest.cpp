// How deep a scene file may nest: past the caps a file is an AssetError like any bad file,
// never a stack overflow, whether the depth is in the JSON or in the objects.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "EngineFixtures.h"
#include "engine/assets/AssetError.h"
#include "engine/assets/SceneLoader.h"

namespace whirlix::enginetest {
namespace {

using nlohmann::json;

// `levels` objects named "a", each the only child of the one above.
std::string NestedObjectsText(int levels) {
  std::string text = R"({"objects": [)";
  for (int i = 0; i < levels; ++i) text += R"({"name": "a", "children": [)";
  for (int i = 0; i < levels; ++i) text += "]}";
  return text + "]}";
}

// The same as a document built in code (no parser and so no parse cap on the way), each level
// added in place.
json NestedObjects(int levels) {
  json document = {{"objects", json::array()}};
  json* list = &document["objects"];
  for (int i = 0; i < levels; ++i) {
    list->push_back({{"name", "a"}, {"children", json::array()}});
    list = &list->back()["children"];
  }
  return document;
}

std::string ErrorOf(const std::function<void()>& body) {
  try {
    body();
  } catch (const engine::AssetError& error) {
    return error.what();
  }
  return "";
}

TEST(SceneNesting, JsonDeeperThanTheCapIsAnAssetErrorWithItsPlace) {
  const int cap = engine::MaxAssetJsonDepth;
  struct Case {
    const char* name;
    std::string text;
    std::string error;  // empty: it parses
  };
  const Case cases[] = {
      {"arrays at the cap", std::string(cap, '[') + std::string(cap, ']'), ""},
      {"arrays one past the cap", std::string(cap + 1, '[') + std::string(cap + 1, ']'),
       "F.json:1:" + std::to_string(cap + 1) + ": arrays and objects nest deeper than " +
           std::to_string(cap) + " levels"},
      {"brackets inside a string do not count",
       R"({"name": ")" + std::string(10000, '[') + R"(\" {"})", ""},
      {"on a later line", "{\"a\":\n" + std::string(cap, '['),
       "F.json:2:" + std::to_string(cap) + ": arrays and objects nest deeper than"},
      {"the 13,400 levels that overflowed the stack", NestedObjectsText(13400),
       "F.json:1:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error = ErrorOf([&] { (void)engine::ParseAssetJson(c.text, "F.json"); });
    if (c.error.empty()) {
      EXPECT_EQ(error, "");
    } else {
      EXPECT_TRUE(error.starts_with(c.error)) << error;
      EXPECT_NE(error.find("nest deeper than"), std::string::npos) << error;
    }
  }
}

TEST(SceneNesting, ObjectsDeeperThanTheCapAreRefusedAndLeaveNothing) {
  Harness h("engine-scenes");
  auto count = [&] {
    int objects = 0;
    h.World().ForEachObject([&](engine::GameObject&) { ++objects; });
    return objects;
  };
  const int before = count();
  const int cap = engine::MaxObjectDepth;
  struct Case {
    int levels;
    bool builds;
  };
  for (Case c : {Case{cap, true}, Case{cap + 1, false}, Case{13400, false}}) {
    SCOPED_TRACE(c.levels);
    json document = NestedObjects(c.levels);
    std::string error = ErrorOf([&] {
      engine::BuildScene(document, "scenes/Deep.json", h.World(), h.engine.Resources(),
                         h.engine.Layers());
    });
    if (c.builds) {
      EXPECT_EQ(error, "");
      EXPECT_EQ(count(), before + cap);
      h.World().UnloadSceneObjects();
    } else {
      EXPECT_TRUE(error.starts_with("scenes/Deep.json: object \"/a/a/")) << error.substr(0, 200);
      EXPECT_TRUE(error.ends_with("\"children\": objects nest deeper than " +
                                  std::to_string(cap) + " levels"))
          << error.substr(error.size() > 200 ? error.size() - 200 : 0);
      EXPECT_EQ(count(), before);
    }
  }
}

}  // namespace
}  // namespace whirlix::enginetest
