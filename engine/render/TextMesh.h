#pragma once
// TextMesh: a line (or lines) of text drawn in the world, as the HUD's labels are. The text
// and its colour are what the game changes; the renderer builds the glyphs from a font atlas.

#include <string>

#include "engine/core/Component.h"
#include "engine/math/Color.h"

namespace engine {

class TextMesh final : public Component {
 public:
  // The faces: the display face draws lowercase letters as small capitals (the game's own
  // texts, "mUSIC oN"); the text face draws every letter as it is (names players typed).
  static constexpr const char* DisplayFace = "Display";
  static constexpr const char* TextFace = "Text";

  const std::string& Text() const { return text; }
  void SetText(std::string value) { text = std::move(value); }
  Color GetColor() const { return color; }
  void SetColor(Color value) { color = value; }

  void Fields(FieldVisitor& visitor) override {
    visitor.Field("text", text);
    visitor.Field("color", color);
    visitor.Field("characterSize", characterSize);
    visitor.Field("anchor", anchor);
    visitor.Field("face", face);
    visitor.Field("width", width);
    visitor.Field("minScale", minScale);
    visitor.Field("singleLine", singleLine);
  }

  std::string text;
  Color color = Color::White();
  // World units per line of text.
  float characterSize = 0.1f;
  // Where the object's origin sits on the text: "UpperLeft", "MiddleCenter", ...
  std::string anchor = "MiddleCenter";
  // "Display" or "Text" (above); any other name is the display face.
  std::string face = DisplayFace;
  // The box's width in the object's local units, 0 for none. A wider text shrinks, down to
  // minScale of its characterSize, and then each line too wide ends in an ellipsis.
  float width = 0;
  float minScale = 0.6f;
  // Line breaks in the text read as spaces.
  bool singleLine = false;
};

}  // namespace engine
