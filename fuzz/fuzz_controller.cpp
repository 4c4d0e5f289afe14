// The animator controller loader on any text: a controller, or an AssetError naming the file.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/animation/AnimatorController.h"
#include "engine/assets/AssetError.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    engine::AnimatorController controller =
        engine::ParseAnimatorController(text, "controllers/Fuzz.json");
    (void)controller;
  } catch (const engine::AssetError&) {
  }
  return 0;
}
