// whirlix_icongen: draws the game's icon, the spinning platform seen from above with the car
// on its road, at the sizes desktops and the web page ask for, into <out>/icons/whirlix-<N>.png,
// and the maskable icons of the installed web game, <out>/icons/whirlix-maskable-<N>.png.
//
//   whirlix_icongen OUTPUT_ASSET_DIR

#include <stb/stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

struct Rgba {
  unsigned char r, g, b, a;
};

constexpr int Sizes[] = {16, 24, 32, 48, 64, 128, 192, 256, 512};
// An Android home screen cuts a maskable icon to its own shape (a circle, a squircle, a rounded
// square): only a centred circle of 80 % of the width is sure to show. Those icons are the navy
// all over, the platform shrunk to fit inside that circle.
constexpr int MaskableSizes[] = {192, 512};
constexpr float MaskableScale = 0.76f;  // the car's outer corner at 0.62, the kerb at 0.745 < 0.8
constexpr Rgba Navy = {0x17, 0x21, 0x3D, 0xFF};
constexpr int Supersample = 4;  // samples per pixel along each axis, for smooth edges

// The colour at a point of the icon, in units of the icon's half size (-1..1, y down), or a
// transparent pixel outside it.
Rgba Sample(float x, float y) {
  const float r = std::hypot(x, y);
  // The car: a red box on the road at the bottom, its windscreen dark.
  if (std::fabs(x) < 0.17f && y > 0.56f && y < 0.80f) {
    if (std::fabs(x) < 0.12f && y > 0.60f && y < 0.66f) return {0x22, 0x30, 0x4A, 0xFF};
    return {0xD9, 0x38, 0x3A, 0xFF};
  }
  if (r > 0.98f) return {0, 0, 0, 0};
  if (r > 0.90f) return {0xD9, 0x38, 0x3A, 0xFF};  // the kerb
  if (r > 0.84f) return {0xF4, 0xF4, 0xF4, 0xFF};  // the outer line
  if (r > 0.50f) {                                  // the road, with a dashed lane line
    const float angle = std::atan2(y, x);
    const bool dash = std::fabs(r - 0.67f) < 0.02f && std::fmod(angle + 7.0f, 0.5f) < 0.25f;
    return dash ? Rgba{0xE9, 0xE4, 0xD4, 0xFF} : Rgba{0x34, 0x3B, 0x4A, 0xFF};
  }
  if (r > 0.46f) return {0xF4, 0xF4, 0xF4, 0xFF};  // the inner line
  if (r > 0.16f) return {0x3F, 0x8F, 0x5C, 0xFF};  // the infield
  return {0xF2, 0xC2, 0x30, 0xFF};                   // the hub
}

// The maskable icon's colour: the platform over the navy, which fills the square.
Rgba SampleMaskable(float x, float y) {
  const Rgba c = Sample(x / MaskableScale, y / MaskableScale);
  return c.a == 0 ? Navy : c;
}

std::vector<unsigned char> Draw(int size, Rgba (*sample)(float, float)) {
  std::vector<unsigned char> pixels(static_cast<std::size_t>(size) * size * 4);
  for (int py = 0; py < size; ++py) {
    for (int px = 0; px < size; ++px) {
      float sum[4] = {0, 0, 0, 0};
      for (int sy = 0; sy < Supersample; ++sy) {
        for (int sx = 0; sx < Supersample; ++sx) {
          const float x = ((px + (sx + 0.5f) / Supersample) / size) * 2 - 1;
          const float y = ((py + (sy + 0.5f) / Supersample) / size) * 2 - 1;
          const Rgba c = sample(x, y);
          const float a = c.a / 255.0f;
          sum[0] += c.r * a;
          sum[1] += c.g * a;
          sum[2] += c.b * a;
          sum[3] += a;
        }
      }
      unsigned char* out = &pixels[(static_cast<std::size_t>(py) * size + px) * 4];
      const float coverage = sum[3] / (Supersample * Supersample);
      for (int i = 0; i < 3; ++i) {
        out[i] = sum[3] > 0 ? static_cast<unsigned char>(std::clamp(sum[i] / sum[3], 0.0f, 255.0f)) : 0;
      }
      out[3] = static_cast<unsigned char>(std::lround(coverage * 255));
    }
  }
  return pixels;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: whirlix_icongen OUTPUT_ASSET_DIR\n");
    return 2;
  }
  const std::filesystem::path folder = std::filesystem::path(argv[1]) / "icons";
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  auto write = [&folder](const std::string& name, int size, Rgba (*sample)(float, float)) {
    const std::vector<unsigned char> pixels = Draw(size, sample);
    const std::string file = (folder / (name + std::to_string(size) + ".png")).string();
    if (stbi_write_png(file.c_str(), size, size, 4, pixels.data(), size * 4)) return true;
    std::fprintf(stderr, "whirlix_icongen: cannot write %s\n", file.c_str());
    return false;
  };
  for (int size : Sizes) {
    if (!write("whirlix-", size, Sample)) return 1;
  }
  for (int size : MaskableSizes) {
    if (!write("whirlix-maskable-", size, SampleMaskable)) return 1;
  }
  return 0;
}
