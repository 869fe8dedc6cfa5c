/*
 * Finds body, brain and pilot on the node once the scene is loaded, then turns the gap between
 * wanted and actual velocity into a force each tick. If one of the three is missing, init warns
 * and every update returns early.
 */
#include "Tarnvale/creatures/other/FreeFlyingMovement.h"

#include "components/ai/Brain.h"
#include "components/ai/PilotBase.h"
#include "components/box2d/Box2dBody.h"
#include "core/Node.h"
#include "core/Notices.h"

#include <cstring>

namespace KorrinGames {

KRN_REGISTER_COMPONENT(FreeFlyingMovement)

namespace {

template <class T>
T* exactComponentForFlight(const KRN::Node* node)
{
    // The lookup goes by T's own type id, which is what makes the static_cast valid.
    return static_cast<T*>(node->getComponentByType(T::_info.type));
}

} // namespace

void FreeFlyingMovement::init(void* data, KRN::InitStage::Enum stage)
{
    KRN::Component::init(data, stage);
    if (stage != KRN::InitStage::SceneLoaded)
        return;
    m_body = exactComponentForFlight<KRN::Box2dBody>(owner());
    m_brain = exactComponentForFlight<KRN::Brain>(owner());
    m_pilot = exactComponentForFlight<KRN::PilotBase>(owner());
    if (!m_body.get() || !m_brain.get() || !m_pilot.get())
        KRN::Notices::notify(KRN::WarnLevel::Warning,
                             "needs a Box2dBody, a Brain and a PilotBase (exactly those classes) on its node; "
                             "the creature does not fly",
                             this);
}

void FreeFlyingMovement::update(KRN::UpdateStage::Enum)
{
    KRN::Box2dBody* body = m_body.get();
    const KRN::Brain* brain = m_brain.get();
    const KRN::PilotBase* pilot = m_pilot.get();
    if (!body || !brain || !pilot)
        return;
    const char* state = brain->currentStateName().c_str();
    // A null state name counts as neither of the two, so the creature still flies.
    if (state && (!std::strcmp(state, "stunned") || !std::strcmp(state, "dead")))
        return;
    if (!pilot->enabled())
        return;
    // If the pilot asks for (3, 0) and the body moves at (1, 0), the force is (2, 0); at (3, 0) it
    // is zero, and at (5, 0) it is (-2, 0) and brakes.
    body->applyForceAtCenter(pilot->direction() - body->velocity(), false);
}

} // namespace KorrinGames
