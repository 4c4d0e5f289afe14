#pragma once
// ButtonSettingsName: the nickname control, on the name label "/Ui/Name". A tap opens the
// on-screen keyboard with the current nickname; while the player types, the label shows the
// first NickNameLength characters of the text; when the player finishes, the text becomes the
// profile's nickname (which keeps as many characters) and the label shows it ("Anonymous" for an empty one). A keyboard the
// player cancels stores nothing, and the label shows again what it showed before the edit.
// The label is tappable on the main menu and the settings page, only while one of them is shown.

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "game/profile/UserData.h"

namespace engine {
class TextMesh;
}

namespace whirlix {

class Global;

class ButtonSettingsName final : public engine::Component {
 public:
  // The most characters the label shows while the player types: as many as a nickname keeps.
  static constexpr int NickNameLength = UserData::NickNameLength;

  void Start() override;
  void Update() override;
  // Public so that another control of the scene can open the keyboard too.
  void OnTapReleased() override;
  // While the main menu or the settings page is shown.
  bool OpensKeyboardOnTap() const override;

 private:
  // A keyboard was opened by the last tap and is still open.
  bool keyboard = false;
  // What the label showed before the edit, and the preview last written on it.
  std::string shownBefore;
  std::string preview;
  // The text mesh of "/Ui/Name".
  engine::Ref<engine::TextMesh> nick;
  engine::Ref<Global> global;
};

}  // namespace whirlix
