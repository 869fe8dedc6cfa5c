#pragma once

#include "componentsystem/ComponentClass.h"

namespace KorrinGames {

// A marker class for level data: a node may carry it, and it does nothing.
class BallLightning : public KRN::Component {
    KRN_COMPONENT(BallLightning, KRN::Component, 0)
};

} // namespace KorrinGames
