#pragma once

#include "components/flow/UniqueObjectContainer.h"

namespace KorrinGames {

// The sliver altar's container: a unique-object container without behaviour
// of its own, placed on the root node of the level. Displays read its
// "numStoredObjects" and "capacity" (the base's, by the parent class name);
// the progress hint looks for containers that are not yet full.
class SliverContainer : public KRN::UniqueObjectContainer {
    KRN_COMPONENT(SliverContainer, KRN::UniqueObjectContainer, 0)
public:
    struct Def : KRN::UniqueObjectContainer::Def {};
};

} // namespace KorrinGames
