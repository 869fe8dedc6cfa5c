#pragma once

#include "componentsystem/ComponentClass.h"

namespace KorrinGames {

// Marks its node as a shard, an object the player carries to a pedestal.
// So far without behaviour: the progress hint looks for the active ones.
class Shard : public KRN::Component {
    KRN_COMPONENT(Shard, KRN::Component, 0)
};

} // namespace KorrinGames
