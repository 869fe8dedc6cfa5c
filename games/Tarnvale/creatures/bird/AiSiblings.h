#pragma once

#include "memory/ObjectPool.h"

#include <initializer_list>

namespace KRN {
class Component;
}

namespace KorrinGames {

// A component of the AI birds that works with others on its node and
// cannot do without them.
struct RequiredSibling {
    KRN::PoolHandle handle; // the sibling found, or the null handle
    const char* className;
};

// Reports every missing sibling once as a warning about c and deactivates c
// when one is missing; true when all are there.
bool requireSiblings(KRN::Component* c, std::initializer_list<RequiredSibling> siblings);

} // namespace KorrinGames
