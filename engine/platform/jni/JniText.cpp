/*
 * Converts text between UTF-8 and UTF-16 by way of single code points, and uses that to make and
 * read Java strings. Each decoder loop takes one code point from its input, or the replacement
 * character where the input is malformed, and passes it to the encoder of the other form. Bad text
 * therefore never fails a conversion; only the Java VM's own failures are thrown, as JavaError.
 */
#include "engine/platform/jni/JniText.h"

#include "engine/platform/JavaBridge.h"

namespace engine {
namespace {

constexpr char32_t Replacement = 0xFFFD;

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

void AppendUtf16(std::u16string& out, char32_t c) {
  if (c < 0x10000) {
    out += static_cast<char16_t>(c);
  } else {
    // Example: U+1F600 leaves 0xF600, whose upper bits 0x3D and lower ten bits 0x200 give the pair
    // D83D DE00.
    c -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (c >> 10));
    out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
  }
}

}  // namespace

std::u16string Utf8ToUtf16(std::string_view utf8) {
  std::u16string out;
  // Enough for any input: no byte yields more than one UTF-16 unit, and a four-byte sequence
  // yields two.
  out.reserve(utf8.size());
  std::size_t i = 0;
  while (i < utf8.size()) {
    auto lead = static_cast<unsigned char>(utf8[i]);
    int length = lead < 0x80           ? 1
                 : (lead >> 5) == 0x6  ? 2
                 : (lead >> 4) == 0xE  ? 3
                 : (lead >> 3) == 0x1E ? 4
                                       : 0;
    char32_t c = length == 1   ? lead
                 : length == 2 ? (lead & 0x1F)
                 : length == 3 ? (lead & 0x0F)
                               : (lead & 0x07);
    // The length test comes first, so a sequence cut off by the end of the text is rejected before
    // its missing bytes are read.
    bool valid = length > 0 && i + length <= utf8.size();
    for (int k = 1; valid && k < length; ++k) {
      auto next = static_cast<unsigned char>(utf8[i + k]);
      valid = (next & 0xC0) == 0x80;
      c = (c << 6) | (next & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not UTF-8 either.
    static constexpr char32_t Smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    valid = valid && c >= Smallest[length] && c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF);
    if (!valid) {
      AppendUtf16(out, Replacement);
      // Skipping one byte keeps a good character that follows a broken sequence: E2 82 41 becomes
      // two replacements, then "A".
      ++i;  // resynchronise on the next byte
      continue;
    }
    AppendUtf16(out, c);
    i += static_cast<std::size_t>(length);
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view utf16) {
  std::string out;
  out.reserve(utf16.size());
  for (std::size_t i = 0; i < utf16.size(); ++i) {
    char32_t c = utf16[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
        utf16[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
      // The low half is already used; without this step it would be read again as an unpaired
      // surrogate.
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = Replacement;
    }
    AppendUtf8(out, c);
  }
  return out;
}

jstring NewJavaString(JNIEnv& env, std::string_view utf8) {
  std::u16string utf16 = Utf8ToUtf16(utf8);
  static_assert(sizeof(jchar) == sizeof(char16_t));
  jstring text =
      env.NewString(reinterpret_cast<const jchar*>(utf16.data()), static_cast<jsize>(utf16.size()));
  if (!text || env.ExceptionCheck()) {
    // A Java exception left pending would upset the next JNI calls, so it is cleared before the
    // C++ one is thrown.
    env.ExceptionClear();
    throw JavaError("the Java VM cannot make a string of " + std::to_string(utf8.size()) +
                    " bytes");
  }
  return text;
}

std::string ReadJavaString(JNIEnv& env, jstring text) {
  if (!text) return {};
  jsize length = env.GetStringLength(text);
  // The length counts UTF-16 units, not characters. The region call copies into this buffer, so
  // nothing has to be released afterwards.
  std::u16string utf16(static_cast<std::size_t>(length), u'\0');
  env.GetStringRegion(text, 0, length, reinterpret_cast<jchar*>(utf16.data()));
  if (env.ExceptionCheck()) {
    env.ExceptionClear();
    throw JavaError("a Java string could not be read");
  }
  return Utf16ToUtf8(utf16);
}

}  // namespace engine
