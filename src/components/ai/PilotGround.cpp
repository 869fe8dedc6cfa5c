/*
 * Publishes the walking pilot's flags as properties, the jump and walk flags writable but unsaved
 * and the movement flags derived from the direction, and clears both writable flags at the
 * Allocated stage.
 */
#include "components/ai/PilotGround.h"

namespace KRN {

KRN_REGISTER_COMPONENT(PilotGround)

void PilotGround::declareProperties(ComponentProperties<PilotGround>& p)
{
    p.field("isJumping", &PilotGround::isJumping, &Def::isJumping).unsaved();
    p.field("isWalking", &PilotGround::isWalking, &Def::isWalking).unsaved();
    p.ro("isMoving", &PilotGround::isMoving);
    p.ro("isMovingLeft", &PilotGround::isMovingLeft);
    p.ro("isMovingRight", &PilotGround::isMovingRight);
}

void PilotGround::init(void* data, InitStage::Enum stage)
{
    PilotBase::init(data, stage);
    if (stage == InitStage::Allocated)
        isJumping = isWalking = false;
}

} // namespace KRN
