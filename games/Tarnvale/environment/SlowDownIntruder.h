#pragma once

#include "componentsystem/ComponentClass.h"
#include "math/Types.h"

#include <vector>

namespace KRN {
class Box2dBody;
}

namespace KorrinGames {

// Thick air, mud or foliage: every body inside the area of the Trigger on
// the node that moves faster than "maxSpeed" is braked each tick by a force
// against its motion, (speed - "maxSpeed") times "dampFactor", times
// "birdDampingMultiplier" for a node with a Pilot; not scaled by mass.
// Intruders are kept by handle in the order they entered (not deduplicated);
// one destroyed inside, or without a body of its own, is skipped.
class SlowDownIntruder : public KRN::Component {
    KRN_COMPONENT(SlowDownIntruder, KRN::Component, KRN::UpdateStage::TickControl)
public:
    struct Def : KRN::Component::Def {
        float maxSpeed = 10.0f;
        float dampFactor = 10.0f;
        float birdDampingMultiplier = 1.5f;
    };

    static void declareProperties(KRN::ComponentProperties<SlowDownIntruder>& p);
    // SceneLoaded: "onEnter" and "onExit" heard.
    void init(void* data, KRN::InitStage::Enum stage) override;
    void deInit() override;
    void onEnter(void* node);
    void onLeave(void* node);
    // Brakes one body; returns the force applied ((0, 0) for none).
    KRN::V2f slowDownBody(KRN::Box2dBody* body);
    void update(KRN::UpdateStage::Enum stage);

    const std::vector<KRN::PoolHandle>& intruderNodes() const { return m_intruders; }

private:
    float m_maxSpeed = 10.0f;
    float m_dampFactor = 10.0f;
    float m_birdDampingMultiplier = 1.5f;
    std::vector<KRN::PoolHandle> m_intruders;
};

} // namespace KorrinGames
