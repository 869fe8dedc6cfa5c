#pragma once

#include "componentsystem/ComponentClass.h"
#include "componentsystem/ComponentRef.h"

namespace KRN {
class Trigger;
}

namespace KorrinGames {

// Marks a bush or hole where the fox hides shards: what lies inside the
// Trigger on the same node counts as hidden there. A hole whose node has no
// Trigger of exactly that class counts nothing.
class FoxHole : public KRN::Component {
    KRN_COMPONENT(FoxHole, KRN::Component, KRN::UpdateStage::TickLogic)
public:
    // SceneLoaded: takes the node's trigger.
    void init(void* data, KRN::InitStage::Enum stage) override;
    void update(KRN::UpdateStage::Enum) {}

    KRN::Trigger* trigger() const;
    // The nodes inside the trigger; 0 without one.
    int numberInside() const;

private:
    KRN::ComponentRef<KRN::Trigger> m_trigger;
};

} // namespace KorrinGames
