/*
 * Puts a JavaValue's kind into words for FromJava's error messages.
 */
#include "engine/platform/JavaBridge.h"

namespace engine {

std::string_view JavaKindName(const JavaValue& value) {
  // Case numbers are positions in JavaValue's alternative list, so reordering it means renumbering
  // here.
  switch (value.index()) {
    case 0:
      return "none";
    case 1:
      return "a boolean";
    case 2:
      return "an int";
    case 3:
      return "text";
    default:
      return "an object";
  }
}

}  // namespace engine
