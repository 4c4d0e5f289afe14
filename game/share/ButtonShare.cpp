/*
 * Reads the store address in Awake and, on a tap, has ShareRenderTexture write the picture before
 * Utils passes the file on.
 */
#include "game/share/ButtonShare.h"

#include <exception>

#include "engine/core/Config.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "game/app/Global.h"
#include "game/share/ShareRenderTexture.h"
#include "game/util/SceneLookup.h"
#include "game/util/Utils.h"

namespace whirlix {

void ButtonShare::Awake() { storeUri = Engine().Config().GetString("share.StoreUri"); }

void ButtonShare::OnTapReleased() {
  try {
    // Comes first because the share call needs the path of a finished file.
    std::string path = RequireAt<ShareRenderTexture>(World(), "/Share", "ButtonShare").Share();
    Utils* utils = RequireAt<Global>(World(), "/Global", "ButtonShare").Utils();
    // Thrown into the catch below, so a missing module is logged like the other failures; the
    // picture has already been written by then.
    if (!utils) throw std::logic_error("the root has no Utils module");
    utils->ShareImage("Whirlix", storeUri, path, "png");
  } catch (const std::exception& failure) {
    engine::Log::Error("share", std::string("the share did not happen: ") + failure.what());
  }
}

}  // namespace whirlix
