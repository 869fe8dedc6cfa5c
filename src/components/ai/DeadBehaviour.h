#pragma once

#include "components/ai/NavigateBehaviour.h"

namespace KRN {

// Stops the creature where it stands when its state is entered: a route to
// its own position, which runs out within a few steps and switches the
// pilot off.
class DeadBehaviour : public NavigateBehaviour {
    KRN_COMPONENT(DeadBehaviour, NavigateBehaviour, 0)
public:
    void onEnterState(void* payload) override;
};

} // namespace KRN
