/*
 * Turns JSON text or a file into a document or an error text. ReadJsonFile passes the bytes it
 * read to ParseJsonText, which checks size, then nesting, and only then parses. The nesting check
 * is a single pass that counts open brackets outside strings.
 */
#include "engine/core/JsonRead.h"

#include <cstring>

#include "engine/storage/FileOps.h"

namespace engine {

std::optional<JsonPlace> FirstPlaceDeeperThan(std::string_view text, int maxDepth) {
  int depth = 0;
  bool inString = false, escaped = false;
  JsonPlace place;
  for (char c : text) {
    ++place.column;
    if (c == '\n') {
      ++place.line;
      place.column = 0;
    }
    if (inString) {
      if (escaped) {
        // The character after a backslash is passed over, so an escaped quote does not end the
        // string.
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        inString = false;
      }
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > maxDepth) return place;
    } else if ((c == ']' || c == '}') && depth > 0) {
      // Depth stops at zero, so stray closers cannot offset brackets opened later.
      --depth;
    }
  }
  return std::nullopt;
}

std::string JsonDepthError(std::string_view text, int maxDepth) {
  std::optional<JsonPlace> deep = FirstPlaceDeeperThan(text, maxDepth);
  if (!deep) return {};
  return "line " + std::to_string(deep->line) + ": arrays and objects nest deeper than " +
         std::to_string(maxDepth) + " levels";
}

template <class Json>
JsonParse<Json> ParseJsonText(std::string_view text, JsonLimits limits) {
  JsonParse<Json> result;
  if (text.size() > limits.maxBytes) {
    result.error = "is larger than " + DescribeSize(limits.maxBytes);
    return result;
  }
  if (result.error = JsonDepthError(text, limits.maxDepth); !result.error.empty()) return result;
  try {
    result.document = Json::parse(text);
  } catch (const std::exception& error) {
    // "[json.exception.parse_error.101] parse error at line 1, column 2: ..." -> from "parse".
    std::string reason = error.what();
    // A message without "] " is kept whole; the 2 skips the bracket and the space.
    if (std::size_t bracket = reason.find("] "); bracket != std::string::npos)
      reason = reason.substr(bracket + 2);
    result.error = "not valid JSON: " + reason;
  }
  return result;
}

template <class Json>
JsonParse<Json> ReadJsonFile(const std::filesystem::path& file, JsonLimits limits) {
  FileRead read = ReadRegularFile(file, limits.maxBytes);
  if (!read.Ok()) {
    JsonParse<Json> result;
    result.error = read.reason;
    return result;
  }
  return ParseJsonText<Json>(read.bytes, limits);
}

// The template bodies are visible only here, so callers can link just these Json types; another
// type needs its own instantiations.
template JsonParse<nlohmann::json> ParseJsonText(std::string_view, JsonLimits);
template JsonParse<nlohmann::ordered_json> ParseJsonText(std::string_view, JsonLimits);
template JsonParse<nlohmann::json> ReadJsonFile(const std::filesystem::path&, JsonLimits);
template JsonParse<nlohmann::ordered_json> ReadJsonFile(const std::filesystem::path&, JsonLimits);

}  // namespace engine
