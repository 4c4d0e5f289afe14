#include "engine/platform/Platform.h"

#include <array>
#include <cctype>

namespace engine {

bool IsOpenableAddress(std::string_view url) {
  // A control character could end the address early in a launcher, or start a second line.
  for (char c : url) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f) return false;
  }
  static constexpr std::array<std::string_view, 3> Schemes = {"http://", "https://", "mailto:"};
  for (std::string_view scheme : Schemes) {
    if (url.size() <= scheme.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < scheme.size() && same; ++i)
      same = std::tolower(static_cast<unsigned char>(url[i])) == scheme[i];
    if (same) return true;
  }
  return false;
}

}  // namespace engine
