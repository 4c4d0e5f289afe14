#pragma once
// SocGameCenter: the implementation of SocBase for the other phone platform's games service. It
// adds nothing to the base, and nothing creates it: the facade always creates SocGPGS.

#include "game/social/SocBase.h"

namespace whirlix {

class SocGameCenter final : public SocBase {};

}  // namespace whirlix
