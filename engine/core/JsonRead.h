#pragma once
// The one way the game reads JSON from outside (a seed file, window.json, a configuration file, a
// --set value): with a size cap and a nesting cap, and an answer instead of an exception.
//   JsonLimits     the caps
//   ParseJsonText  text -> a document, or why not
//   ReadJsonFile   a file -> a document, or why not (through ReadRegularFile: no FIFO, no device)
//
// Why the nesting cap: a document nested tens of thousands of levels deep ("[[[[...") is parsed,
// copied, compared and destroyed by code that recurses once per level; on a thread with a small
// stack (the games worker) that overflows it. No file the game reads needs more than a few levels.

#include <nlohmann/json.hpp>

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

struct JsonLimits {
  std::size_t maxBytes = 16 * 1024 * 1024;
  int maxDepth = 64;  // arrays and objects, one inside the other
};

template <class Json>
struct JsonParse {
  std::optional<Json> document;  // set when the text was read and parsed
  std::string error;             // else why, without the file's name: "not valid JSON: ..."

  bool Ok() const { return document.has_value(); }
};

// Where the text's arrays and objects first nest deeper than `maxDepth` (line and column from
// 1), found by a scan that parses nothing, so a deep text never reaches a recursive parser.
// Strings are skipped, so a '[' inside one does not count. Linear, no recursion.
struct JsonPlace {
  std::size_t line = 1, column = 0;
};
std::optional<JsonPlace> FirstPlaceDeeperThan(std::string_view text, int maxDepth);
// The same as an error message ("line N: ..."), or empty.
std::string JsonDepthError(std::string_view text, int maxDepth);

template <class Json = nlohmann::json>
JsonParse<Json> ParseJsonText(std::string_view text, JsonLimits limits = {});

template <class Json = nlohmann::json>
JsonParse<Json> ReadJsonFile(const std::filesystem::path& file, JsonLimits limits = {});

extern template JsonParse<nlohmann::json> ParseJsonText(std::string_view, JsonLimits);
extern template JsonParse<nlohmann::ordered_json> ParseJsonText(std::string_view, JsonLimits);
extern template JsonParse<nlohmann::json> ReadJsonFile(const std::filesystem::path&, JsonLimits);
extern template JsonParse<nlohmann::ordered_json> ReadJsonFile(const std::filesystem::path&,
                                                               JsonLimits);

}  // namespace engine
