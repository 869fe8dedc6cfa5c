#pragma once

#include "componentsystem/ComponentClass.h"

namespace KRN {

// A development aid: once the level has loaded it checks that the node
// "dynamicMusic" carries a CapacitorBipole, and switches itself off when
// not. The capacitor class comes with the event-routing components and is
// looked up by name, so until it is registered the check always fails.
class DebugMusic : public Component {
    KRN_COMPONENT(DebugMusic, Component, 0)
public:
    struct Def : Component::Def {};

    void init(void* data, InitStage::Enum stage) override;
};

} // namespace KRN
