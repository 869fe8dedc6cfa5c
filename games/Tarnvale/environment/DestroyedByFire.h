#pragma once

#include "componentsystem/ComponentClass.h"

namespace KorrinGames {

// Removes its node when the Burnable on it goes out, burned down or put
// out: "onExtinction" queues the node for the next node-manager update (a
// root node only; a child is left alone). Queued, not destroyed at once:
// the Burnable and the event that calls here are still running.
class DestroyedByFire : public KRN::Component {
    KRN_COMPONENT(DestroyedByFire, KRN::Component, 0)
public:
    // Created: listens to the node's "onExtinction".
    void init(void* data, KRN::InitStage::Enum stage) override;
    void burned(void* burnable);
};

} // namespace KorrinGames
