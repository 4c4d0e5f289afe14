#include "game/profile/UserData.h"

namespace whirlix {

void UserData::Init(Global&) {}

}  // namespace whirlix
