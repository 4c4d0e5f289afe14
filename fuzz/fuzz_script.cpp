// The headless script parser on any text: it answers commands or the first bad line, nothing else.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/platform/headless/Script.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  engine::ParsedScript script = engine::ParseScript(text);
  if (!script.Ok() && !script.commands.empty()) __builtin_trap();
  return 0;
}
