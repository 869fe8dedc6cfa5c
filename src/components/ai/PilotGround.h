#pragma once

#include "components/ai/PilotBase.h"

namespace KRN {

// The pilot of walking creatures: the jump and walk flags beside the
// direction, and which way the creature walks. Only the horizontal part of
// the direction counts; a NaN makes all three movement flags false.
class PilotGround : public PilotBase {
    KRN_COMPONENT(PilotGround, PilotBase, 0)
public:
    struct Def : PilotBase::Def {
        bool isJumping = false; // neither is written to scene files
        bool isWalking = false;
    };
    static void declareProperties(ComponentProperties<PilotGround>& p);

    void init(void* data, InitStage::Enum stage) override;

    bool isMoving() const { return isMovingLeft() || isMovingRight(); }
    bool isMovingLeft() const { return enabled() && direction().x < 0.0f; }
    bool isMovingRight() const { return enabled() && direction().x > 0.0f; }

    bool isJumping = false;
    bool isWalking = false;
    // The launch velocity of a planned leap (world units per second); not a property.
    V2f jumpVector{0.0f, 0.0f};
};

} // namespace KRN
