/*
 * Decides each tick whether a bird folds its wings, from the flight's target and line of sight,
 * and writes the answer to the pilot. Both partners are looked up once at creation; without
 * either, update does nothing.
 */
#include "Tarnvale/creatures/other/Drop.h"

#include "Tarnvale/bird/Pilot.h"
#include "Tarnvale/creatures/bird/FlyToPosition.h"
#include "core/Node.h"
#include "core/Notices.h"

#include <glm/geometric.hpp>

#include <cmath>
#include <numbers>

namespace KorrinGames {

KRN_REGISTER_COMPONENT(Drop)

void Drop::declareProperties(KRN::ComponentProperties<Drop>& p)
{
    p.field("maxDropAngle", &Drop::m_maxDropAngle, &Def::maxDropAngle);
}

bool Drop::folds(bool directSight, KRN::V2f toTarget, float maxDropAngle)
{
    if (!directSight)
        return false;
    const float length = glm::length(toTarget);
    // Written negated so that a NaN length is refused too; it also keeps zero out of the division.
    if (!(length > 5.0f))
        return false;
    // Angle from straight down: a target at (3, -10) gives about 17 degrees and folds at a limit
    // of 20, one at (5, -10) gives about 27 and does not.
    const float angle = std::acos(-toTarget.y / length) * 180.0f / std::numbers::pi_v<float>;
    return angle <= maxDropAngle; // a NaN angle compares false
}

void Drop::init(void* data, KRN::InitStage::Enum stage)
{
    KRN::Component::init(data, stage);
    if (stage != KRN::InitStage::Created)
        return;
    m_flight = static_cast<FlyToPosition*>(owner()->getComponentByType(FlyToPosition::_info.type));
    m_pilot = static_cast<Pilot*>(owner()->getComponentByType(Pilot::_info.type));
    if (!m_flight.get() || !m_pilot.get())
        KRN::Notices::notify(KRN::WarnLevel::Warning,
                             "needs a FlyToPosition and a Pilot on its node; the bird never drops", this);
}

void Drop::update(KRN::UpdateStage::Enum)
{
    const FlyToPosition* flight = m_flight.get();
    Pilot* pilot = m_pilot.get();
    if (!flight || !pilot || !owner())
        return;
    pilot->setIsFolding(folds(flight->directSight(), flight->target() - owner()->position(), m_maxDropAngle));
}

} // namespace KorrinGames
