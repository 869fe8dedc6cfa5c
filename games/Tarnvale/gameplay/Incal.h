#pragma once

#include "componentsystem/ComponentClass.h"

namespace KorrinGames {

// A marker without data or behaviour: an active incal is one of the targets
// the player character's call indicator points to, alongside shards and
// slivers.
class Incal : public KRN::Component {
    KRN_COMPONENT(Incal, KRN::Component, 0)
};

} // namespace KorrinGames
