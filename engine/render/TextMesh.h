#pragma once
// TextMesh: a line (or lines) of text drawn in the world, as the HUD's labels are. The text
// and its colour are what the game changes; the renderer builds the glyphs from a font atlas.

#include <string>

#include "engine/core/Component.h"
#include "engine/math/Color.h"

namespace engine {

class TextMesh final : public Component {
 public:
  const std::string& Text() const { return text; }
  void SetText(std::string value) { text = std::move(value); }
  Color GetColor() const { return color; }
  void SetColor(Color value) { color = value; }

  void Fields(FieldVisitor& visitor) override {
    visitor.Field("text", text);
    visitor.Field("color", color);
    visitor.Field("characterSize", characterSize);
    visitor.Field("anchor", anchor);
  }

  std::string text;
  Color color = Color::White();
  // World units per line of text.
  float characterSize = 0.1f;
  // Where the object's origin sits on the text: "UpperLeft", "MiddleCenter", ...
  std::string anchor = "MiddleCenter";
};

}  // namespace engine
