#pragma once
// AdsIad: a placeholder provider that overrides nothing. It is never put into the rotation.

#include "game/ads/AdsBase.h"

namespace whirlix {

class AdsIad final : public AdsBase {};

}  // namespace whirlix
