/*
 * Each released tap passes the current url to the application.
 */
#include "game/settings/ButtonLink.h"

#include "engine/core/Engine.h"

namespace whirlix {

void ButtonLink::OnTapReleased() {
  Engine().Application().OpenURL(url);
}

}  // namespace whirlix
