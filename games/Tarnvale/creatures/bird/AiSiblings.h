#pragma once

#include "memory/ObjectPool.h"

#include <initializer_list>

namespace KRN {
class Component;
}

namespace KorrinGames {

class CreatureBrain;

// A component of the AI birds that works with others on its node and
// cannot do without them.
struct RequiredSibling {
    KRN::PoolHandle handle; // the sibling found, or the null handle
    const char* className;
};

// Deactivates c when a sibling is missing; true when all are there. The
// node's layout is the level's to get right: nothing is reported.
bool requireSiblings(KRN::Component* c, std::initializer_list<RequiredSibling> siblings);

// Adds to the brain a transition from "alarm" to "accomplished" while c's
// bool property of that name is true, and one back while it is false.
void coupleToAccomplishment(CreatureBrain* brain, KRN::Component* c, const char* propertyName);

} // namespace KorrinGames
