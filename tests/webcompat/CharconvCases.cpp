// Prints what std::to_chars and std::from_chars make of floats: a table of chosen cases and
// 100 000 random bit patterns. Built natively (libstdc++) and for the browser (Emscripten's
// libc++ with cmake/web-include/charconv); check-charconv compares the two outputs line by line.

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string_view>

namespace {

// Writes the value in each format without a precision, which gives the shortest text that reads
// back as the same float, then reads it again in that format.
void PrintWritten(float value) {
  // Fixed format needs the most room: 1e-45 takes 47 characters, "0." and 45 decimals.
  char text[64];
  for (auto format :
       {std::chars_format::general, std::chars_format::scientific, std::chars_format::fixed}) {
    auto [end, error] = std::to_chars(text, text + sizeof text, value, format);
    if (error != std::errc()) {
      std::printf("to_chars failed\n");
      continue;
    }
    float back = 0;
    auto read = std::from_chars(text, end, back, format);
    // Comparing bytes tells -0.0 from 0.0, which == would not; the pointer check makes sure that
    // the whole text was read.
    std::printf("%.*s %s\n", static_cast<int>(end - text), text,
                read.ec == std::errc() && read.ptr == end && std::memcmp(&back, &value, 4) == 0
                    ? "round-trips"
                    : "DOES NOT ROUND-TRIP");
  }
}

void PrintRead(std::string_view text) {
  // from_chars leaves the value alone when nothing matches, so "abc" prints as invalid, 0
  // characters, -7.
  float value = -7;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  const char* outcome = error == std::errc()                      ? "ok"
                        : error == std::errc::invalid_argument    ? "invalid"
                        : error == std::errc::result_out_of_range ? "out of range"
                                                                  : "other error";
  // Nine significant digits are enough to tell any two floats apart.
  std::printf("\"%.*s\": %s, %d characters, %.9g\n", static_cast<int>(text.size()), text.data(),
              outcome, static_cast<int>(end - text.data()), static_cast<double>(value));
}

}  // namespace

int main() {
  // Includes both zeros, 2^24, and the smallest subnormal, smallest normal and largest floats.
  for (float value :
       {0.0f, -0.0f, 1.0f, 100.0f, 1e6f, 123456.0f, 1234567.0f, 0.0001f, 0.00001f, 0.1f, 1.5f,
        3.14159265f, 16777216.0f, 1e-45f, 1.17549435e-38f, 3.40282347e38f, -2.5e-7f}) {
    PrintWritten(value);
  }
  // from_chars takes no leading plus sign or space, and stops at the first character that does not
  // fit: "1.5x" gives 1.5 after 3 characters.
  for (std::string_view text :
       {"1",     "-1.25",     ".5",   "5.",    "1e3",          "1E-3",        "1e",
        "1e+",   "1.5x",      "abc",  "+1",    " 1",           "-",           ".",
        "inf",   "-Infinity", "INF",  "nan",   "1e40",         "-1e40",       "1e-50",
        "1e-40", "12.e3",     "0x10", "00012", "3.4028235e38", "3.4028236e38"}) {
    PrintRead(text);
  }
  // The standard fixes mt19937's sequence for a given seed, so both builds test the same bit
  // patterns.
  std::mt19937 random(20240611);
  for (int i = 0; i < 100000; ++i) {
    const std::uint32_t bits = random();
    float value;
    std::memcpy(&value, &bits, sizeof value);
    // Skips infinities and NaNs, the 1 pattern in 256 whose exponent bits are all set.
    if (std::isfinite(value)) PrintWritten(value);
  }
  return 0;
}
