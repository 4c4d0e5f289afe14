// Inputs the fuzz targets (fuzz/, docs/fuzzing.md) found faults with, fed to the same functions:
// each must now be refused the documented way.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "engine/animation/AnimatorController.h"
#include "engine/assets/AssetError.h"
#include "engine/assets/SceneLoader.h"

namespace whirlix::enginetest {
namespace {

struct BadAsset {
  const char* what;
  std::string_view text;
  // The AssetError's whole message.
  std::string message;
};

// JSON that does not read: each is an AssetError naming the file, never another exception.
const BadAsset BadJson[] = {
    // A number beyond a double's range threw nlohmann's out_of_range past ParseAssetJson.
    {"number overflow", "90000E0000000000003921325288402806958      2 [\n    {op         {\"nr",
     "F.json: number overflow parsing '90000E0000000000003921325288402806958'"},
    {"number overflow in an object", R"({"objects": [], "x": 1e999})",
     "F.json: number overflow parsing '1e999'"},
};

TEST(FuzzRegressionTest, AssetJsonThatDoesNotReadIsAnAssetError) {
  for (const BadAsset& bad : BadJson) {
    SCOPED_TRACE(bad.what);
    try {
      (void)engine::ParseAssetJson(bad.text, "F.json");
      ADD_FAILURE() << "no error";
    } catch (const engine::AssetError& error) {
      EXPECT_EQ(error.what(), bad.message);
    }
  }
}

TEST(FuzzRegressionTest, AControllerThatDoesNotReadIsAnAssetError) {
  for (const BadAsset& bad : BadJson) {
    SCOPED_TRACE(bad.what);
    EXPECT_THROW((void)engine::ParseAnimatorController(bad.text, "F.json"), engine::AssetError);
  }
}

}  // namespace
}  // namespace whirlix::enginetest
