/*
 * Turns the pilot's direction into a body velocity on each update, except while the editor is
 * active.
 */
#include "Tarnvale/debug/StandInCreatureMover.h"

#include "components/ai/PilotBase.h"
#include "components/box2d/Box2dBody.h"
#include "core/EditMode.h"
#include "core/Node.h"

namespace KorrinGames {

KRN_REGISTER_COMPONENT(StandInCreatureMover)

void StandInCreatureMover::declareProperties(KRN::ComponentProperties<StandInCreatureMover>& p)
{
    p.field("speed", &StandInCreatureMover::m_speed, &Def::speed, "min=0 max=50 ");
}

void StandInCreatureMover::update(KRN::UpdateStage::Enum)
{
    if (Singleton<KRN::EditMode>::instance()->editorActive())
        return;
    const KRN::PilotBase* pilot = owner()->getComponent<KRN::PilotBase>();
    // Without a pilot the velocity is set to zero, so the body does not keep drifting at its last
    // speed. A node without a body is left alone.
    if (KRN::Box2dBody* body = owner()->getComponent<KRN::Box2dBody>())
        body->setVelocity(pilot ? pilot->direction() * m_speed : KRN::V2f(0.0f, 0.0f));
}

} // namespace KorrinGames
