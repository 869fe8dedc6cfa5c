/*
 * Answers whether an object may be taken back by testing its conditions in turn and refusing at
 * the first that fails. Nothing is kept between calls: grab flag, speed, sleep and brain state are
 * read from the node each time, so the answer may change from one call to the next.
 */
#include "Tarnvale/gameplay/LostObject.h"

#include "components/ai/Brain.h"
#include "components/box2d/Box2dBody.h"
#include "core/Node.h"

#include <box2d/b2_body.h>

#include <algorithm>

namespace KorrinGames {

void LostObject::declareProperties(KRN::ComponentProperties<LostObject>& p)
{
    p.field("sleepNeeded", &LostObject::m_sleepNeeded, &Def::sleepNeeded);
    p.field("statesNeeded", &LostObject::m_statesNeeded, &Def::statesNeeded);
    p.field("minSpeed", &LostObject::m_minSpeed, &Def::minSpeed, "step=0.1 min=-1 max=1000");
    p.field("mustNotBeGrabbed", &LostObject::m_mustNotBeGrabbed, &Def::mustNotBeGrabbed);
}

bool LostObject::readyToReturn() const
{
    const KRN::Node* node = owner();
    if (!node)
        return false;
    if (m_mustNotBeGrabbed) {
        bool grabbed = false;
        node->getPropertyValue("Grabable", "isGrabbed", &grabbed);
        if (grabbed)
            return false;
    }
    const auto* body = node->getComponent<KRN::Box2dBody>();
    // The limit itself still passes: with minSpeed 2 a speed of 2 is ready, 2.1 is not; minSpeed 0
    // asks for a standstill.
    if (body && m_minSpeed >= 0.0f && body->velocityLength() > m_minSpeed)
        return false;
    if (body && m_sleepNeeded && body->body() && body->body()->IsAwake())
        return false;
    if (!m_statesNeeded.empty()) {
        if (const auto* brain = node->getComponent<KRN::Brain>()) {
            const KRN::Symbol state = brain->currentStateName();
            if (std::find(m_statesNeeded.begin(), m_statesNeeded.end(), state) == m_statesNeeded.end())
                return false;
        }
    }
    return true;
}

KRN_REGISTER_COMPONENT(LostObject)

} // namespace KorrinGames
