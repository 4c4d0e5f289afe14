/*
 * Init stores the root and takes a snapshot of the component's enabled flag.
 */
#include "game/ads/Advertising.h"

#include "game/app/Global.h"

namespace whirlix {

void Advertising::Init(Global& root) {
  global = &root;
  // The qualified call is needed: a plain Enabled() would return isEnabled itself.
  isEnabled = engine::Component::Enabled();
}

}  // namespace whirlix
