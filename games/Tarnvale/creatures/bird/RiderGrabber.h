#pragma once

#include "componentsystem/ComponentClass.h"

namespace KorrinGames {

// The grabber of a bird that rides what it caught and bites it. So far only
// its presence counts: it gives the bird's state machine the state "biting".
class RiderGrabber : public KRN::Component {
    KRN_COMPONENT(RiderGrabber, KRN::Component, 0)
};

} // namespace KorrinGames
