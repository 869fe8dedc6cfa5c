#pragma once

#include "componentsystem/ComponentClass.h"
#include "componentsystem/ComponentRef.h"
#include "math/Types.h"

namespace KorrinGames {

class FlyToPosition;
class Pilot;

// Makes an AI bird dive onto what it flies to: every tick it folds the
// wings while the flight's target is in direct sight, more than 5 units
// away and within "maxDropAngle" degrees of straight below, and unfolds
// them otherwise. It writes the pilot's "isFolding" every tick, so while it
// is on it decides the flag alone.
class Drop : public KRN::Component {
    KRN_COMPONENT(Drop, KRN::Component, KRN::UpdateStage::TickPostPhysics)
public:
    struct Def : KRN::Component::Def {
        float maxDropAngle = 20.0f; // degrees from straight down
    };
    static void declareProperties(KRN::ComponentProperties<Drop>& p);

    // The fold decision for a target at toTarget from the bird.
    static bool folds(bool directSight, KRN::V2f toTarget, float maxDropAngle);

    void init(void* data, KRN::InitStage::Enum stage) override;
    void update(KRN::UpdateStage::Enum stage);

private:
    float m_maxDropAngle = 20.0f;
    KRN::ComponentRef<FlyToPosition> m_flight;
    KRN::ComponentRef<Pilot> m_pilot;
};

} // namespace KorrinGames
