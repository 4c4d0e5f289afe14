#pragma once
// Text between the game (UTF-8) and Java (UTF-16 strings). JNI's own "UTF" calls use Java's
// modified UTF-8, which writes characters outside the Basic Multilingual Plane (emoji) as two
// three-byte halves, so the bridge converts through UTF-16 itself. Bytes that are not UTF-8, and
// unpaired UTF-16 surrogates, become U+FFFD.

#include <jni.h>

#include <string>
#include <string_view>

namespace engine {

std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);

// A new local java.lang.String; throws JavaError when the VM cannot make it.
jstring NewJavaString(JNIEnv& env, std::string_view utf8);
// The string's text; "" for null.
std::string ReadJavaString(JNIEnv& env, jstring text);

}  // namespace engine
