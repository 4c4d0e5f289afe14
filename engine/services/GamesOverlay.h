#pragma once
// GamesOverlay: the games service's own screens (achievements, leaderboards) on a desktop,
// drawn over the game as HUD-like panels: a card with a title, lines of text in three columns
// and a close control. A tap on the close control or the back key (Escape) closes it.
//
// The overlay is one top-level object, "GamesOverlay", kept across scene loads and placed far
// below the game's world so that only its own camera (drawn after every other, over the whole
// screen) shows it. Its backdrop takes every tap while it is open, so nothing beneath is tapped,
// and it holds the input (Input::Hold) from its creation until it is removed, so the game hears
// no keys or touches either: a phone's game hears nothing while the service's activity is in
// front. Opening one while another is open replaces it.

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/math/Color.h"

namespace engine {

class GamesOverlay final : public Component {
 public:
  // One line: three columns (left aligned right, middle aligned left, right aligned right).
  struct Line {
    std::string left;
    std::string middle;
    std::string right;
    bool highlighted = false;
  };

  // The most lines a screen shows.
  static constexpr int MaxLines = 10;
  // Highlighted lines: the engine's standard yellow.
  static constexpr Color HighlightColor{1, 0.92156863f, 0.015686275f, 1};
  // Where the overlay's world lies, far from the game's.
  static constexpr float WorldY = -1000;
  static constexpr const char* ObjectName = "GamesOverlay";

  // Builds the screen (replacing one that is open) and answers it.
  static GamesOverlay& Open(engine::Engine& engine, std::string title, std::vector<Line> lines,
                            std::string emptyText);
  // The open screen, or null.
  static GamesOverlay* Find(engine::Engine& engine);

  void Awake() override;
  // The back key, as the input is really pressed.
  void Update() override;
  void OnDestroy() override;
  // Removes the screen at the end of the frame.
  void Close();

  const std::string& Title() const { return title; }
  const std::vector<Line>& Lines() const { return lines; }

 private:
  std::string title;
  std::vector<Line> lines;
  bool closing = false;
};

// The overlay's close control.
class GamesOverlayClose final : public Component {
 public:
  void OnTapReleased() override;
};

}  // namespace engine
