#pragma once

#include "components/ai/Behaviour.h"

namespace KRN {

class WorldView;

// A behaviour that acts on the current intruder of its node's world view.
// Derived behaviours override update and register their own stages.
class IntruderBehaviour : public Behaviour {
    KRN_COMPONENT(IntruderBehaviour, Behaviour, 0)
public:
    // Created: the world view as well.
    void init(void* data, InitStage::Enum stage) override;

    // The world view's intruder; null without one, or without a world view.
    virtual Node* intruder() const;
    virtual void update(UpdateStage::Enum) {}

    WorldView* worldView() const;

private:
    PoolHandle m_worldView;
};

} // namespace KRN
