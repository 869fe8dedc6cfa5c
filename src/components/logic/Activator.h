#pragma once

#include "componentsystem/ComponentClass.h"
#include "memory/ObjectPool.h"

#include <vector>

namespace KRN {

// Switches chosen components of its node on and off, or, with none chosen,
// the whole node; a node that stands for a collectible already taken is
// never switched on.
//
// What is here is setAllActive and the list of chosen components (held by
// handle); choosing them from data and the activation events come with the
// rest of the activation logic.
class Activator : public Component {
    KRN_COMPONENT(Activator, Component, 0)
public:
    void setAllActive(bool active);

    // The components to switch, in order; the Activator itself is skipped.
    void setTargets(const std::vector<Component*>& targets);

private:
    std::vector<PoolHandle> m_targets;
};

} // namespace KRN
