#pragma once
// ServerData: the root's empty module, carried by the child "ServerData" of "Global". It has
// no fields and no operations; it holds the place for server-side data.

#include "engine/core/Component.h"

namespace whirlix {

class ServerData final : public engine::Component {};

}  // namespace whirlix
