/*
 * Exposes the four steering flags as properties and resets them at allocation. Folding and
 * flapping go through their setters, so a property write that changes isFlapping sends the flap
 * event too.
 */
#include "Tarnvale/bird/Pilot.h"

namespace KorrinGames {

KRN_REGISTER_COMPONENT(Pilot)

void Pilot::declareProperties(KRN::ComponentProperties<Pilot>& p)
{
    p.field("betterCorners", &Pilot::betterCorners, &Def::betterCorners);
    p.accessor("isFolding", &Pilot::isFolding, &Pilot::setIsFolding, &Def::isFolding).unsaved();
    p.accessor("isFlapping", &Pilot::isFlapping, &Pilot::setIsFlapping, &Def::isFlapping).unsaved();
    p.field("isDashing", &Pilot::isDashing, &Def::isDashing).unsaved();
}

void Pilot::init(void* data, KRN::InitStage::Enum stage)
{
    KRN::PilotBase::init(data, stage);
    if (stage == KRN::InitStage::Allocated) {
        // Written directly, not through setIsFlapping, so the reset sends no "flapStopped".
        betterCorners = isDashing = false;
        m_isFolding = m_isFlapping = false;
    }
}

void Pilot::setIsFlapping(bool on)
{
    if (on == m_isFlapping)
        return;
    sendOwnEvent(on ? "flapStarted" : "flapStopped");
    m_isFlapping = on;
}

} // namespace KorrinGames
