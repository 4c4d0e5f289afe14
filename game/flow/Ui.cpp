#include "game/flow/Ui.h"

namespace whirlix {

void Ui::Init(Global&) {}

void Ui::SetRank(int value, std::uint64_t approximateCount) {
  rank = value;
  rankOutOf = approximateCount;
}

}  // namespace whirlix
