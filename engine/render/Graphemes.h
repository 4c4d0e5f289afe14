#pragma once
// Where user-perceived characters (grapheme clusters) begin and end in UTF-8 text, and which
// code points take no room on screen. Texts are cut only between clusters, so a cut never
// splits an accented letter from its accent, a flag's two letters or a joined emoji sequence.
//
// The rules are those of Unicode's extended grapheme clusters for what a name or a label holds:
// CR LF stays together; a control is a cluster of its own; combining marks, variation
// selectors, emoji modifiers, tags and joiners extend the cluster before them; a zero width
// joiner joins the next pictograph; regional indicators pair up; Hangul vowel and final jamo
// join the syllable before them.

#include <cstddef>
#include <string_view>

namespace engine {

// The byte just past the cluster that starts at byte `at` of `text` (at < text.size()).
std::size_t NextGraphemeEnd(std::string_view text, std::size_t at);

// Clusters in `text`.
int CountGraphemes(std::string_view text);

// The leading bytes of `text` that hold its first `count` clusters (all of it when it has no
// more).
std::string_view FirstGraphemes(std::string_view text, int count);

// A code point that extends the cluster before it (combining marks, variation selectors, emoji
// modifiers, tags, joiners).
bool IsGraphemeExtend(char32_t codePoint);

// A code point drawn as nothing and taking no room: controls, joiners, direction marks and
// overrides, variation selectors, tags, the byte order mark and other format characters.
bool IsInvisible(char32_t codePoint);

}  // namespace engine
