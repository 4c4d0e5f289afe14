#pragma once
// PopUpVideoAds: marks the results screen's video-advert pop-up
// ("/Ui/Results/BottomPopUp/PopUpVideoAds"). It has no behaviour: the HUD switches that object
// off and the results controls test its animation state; no video adverts are served.

#include "engine/core/Component.h"

namespace whirlix {

class PopUpVideoAds final : public engine::Component {};

}  // namespace whirlix
