/*
 * Turns post-solve contacts of the node's body into a single event per update. The handler filters
 * a contact by strength, time and node name, stores the accepted impact in the m_last fields and
 * raises m_pending; update then sends the event and lowers the flag. Handler and update share only
 * these fields, so subscribers read the impact from the component they receive. The body handle
 * has to be resolved at Created before the listener can be connected.
 */
#include "components/box2d/OnCollision.h"

#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dContact.h"
#include "components/box2d/Box2dFixture.h"
#include "components/box2d/Box2dManager.h"
#include "components/box2d/CollisionSupport.h"
#include "components/box2d/ControllerSupport.h"
#include "core/EventManager.h"
#include "core/GameClock.h"
#include "core/PropertyTypes.h"

#include <box2d/b2_contact.h>
#include <box2d/b2_world_callbacks.h>

#include <algorithm>

namespace KRN {

KRN_REGISTER_COMPONENT(OnCollision)

void OnCollision::declareProperties(ComponentProperties<OnCollision>& p)
{
    using Names = const std::vector<FixedSymbol>&;
    using NodeNames = const std::vector<Symbol>&;
    p.field("minInterval", &OnCollision::m_minInterval, &Def::minInterval);
    p.field("threshold", &OnCollision::m_threshold, &Def::threshold);
    p.field("massIndependent", &OnCollision::m_massIndependent, &Def::massIndependent);
    p.field("event", &OnCollision::m_event, &Def::event);
    p.accessor<PropertyType::FixedSymbolArray>("category", &OnCollision::category,
                                               static_cast<void (OnCollision::*)(Names)>(&OnCollision::setCategory),
                                               &Def::category);
    p.accessor<PropertyType::SymbolArray>("nodes", &OnCollision::nodes,
                                          static_cast<void (OnCollision::*)(NodeNames)>(&OnCollision::setNodes),
                                          &Def::nodes);
    p.ro("lastImpactStrength", &OnCollision::lastImpactStrength, " readonly=true ");
}

void OnCollision::init(void* data, InitStage::Enum stage)
{
    Super::init(data, stage);
    // Clears only the run-time state; the declared properties are left as they are.
    if (stage == InitStage::Allocated) {
        m_lastImpactStrength = m_lastTime = 0.0f;
        m_lastPoint = V2f(0.0f, 0.0f);
        m_lastOtherBody = {};
        m_lastOtherFixture = m_lastOwnFixture = {};
        m_pending = m_listening = false;
        m_body = PoolHandle();
    } else if (stage == InitStage::Created) {
        m_body = Controllers::bodyOf(owner());
        if (Box2dBody* b = Controllers::body(m_body))
            b->setUsePostSolveEvent(true);
        // Needs m_body from above, because setActive connects nothing without a body. Calls made
        // before the Created stage return early there, so this call makes the first connection.
        setActive(true);
    }
}

void OnCollision::setActive(bool on)
{
    Super::setActive(on);
    // The comparison with m_listening makes repeated calls with the same value do nothing, so
    // connecting and disconnecting stay paired.
    if (initStage() < InitStage::Created || !Controllers::body(m_body) || on == m_listening)
        return;
    m_listening = on;
    Collisions::listen<OnCollision, &OnCollision::onPostSolveCollision>(this, owner(), "onPostSolveCollision", on);
}

std::vector<FixedSymbol> OnCollision::category() const
{
    std::vector<FixedSymbol> names;
    Box2dManager::collisionCategories(&names, m_category);
    return names;
}

// Only the bits are stored; category() rebuilds the names from them.
void OnCollision::setCategory(const std::vector<FixedSymbol>& names) { m_category = Box2dManager::collisionCategory(names); }

Box2dBody* OnCollision::lastOtherBody() const { return m_lastOtherBody; }

Box2dFixture* OnCollision::lastOtherFixture() const { return m_lastOtherFixture; }

Box2dFixture* OnCollision::lastOwnFixture() const { return m_lastOwnFixture; }

// Nothing is stored until all the tests have passed, so a rejected contact neither overwrites the
// last impact nor restarts the interval.
void OnCollision::onPostSolveCollision(void* payload)
{
    const Box2dContact* r = static_cast<const Box2dContact*>(payload);
    if (!active() || !r || !r->impulse || r->impulse->count <= 0)
        return;
    float j = r->impulse->normalImpulses[0];
    if (m_massIndependent) {
        // A static or kinematic body has mass 0: its raw impulse counts.
        const Box2dBody* own = Controllers::body(m_body);
        const float mass = own ? own->mass() : 0.0f;
        // With the default threshold of 0.2, an impulse of 0.6 on a mass of 4 gives 0.15 and is
        // rejected, while the same raw impulse would pass.
        if (mass > 0.0f)
            j /= mass;
    }
    if (j < m_threshold)
        return;
    const float t = the<GameClock>()->currentTime();
    // The comparison is strict: after an impact at 2.0 with an interval of 0.5, one at 2.5 is
    // rejected and one at 2.6 accepted. A second contact at the same clock time is rejected even
    // with an interval of 0, so the first one is kept.
    if (!(t - m_lastTime > m_minInterval))
        return;
    if (!m_nodes.empty()) {
        // The name is that of the node owning the other fixture. With a name list set, a contact
        // that has no such node is rejected.
        const Node* other = r->otherFixture ? r->otherFixture->owner() : nullptr;
        if (!other || std::find(m_nodes.begin(), m_nodes.end(), other->name()) == m_nodes.end())
            return;
    }
    m_lastImpactStrength = j;
    m_lastTime = t;
    m_lastPoint = r->getWorldContactPoint(0);
    m_lastOtherBody = r->otherBody;
    m_lastOtherFixture = r->otherFixture;
    m_lastOwnFixture = r->ownFixture;
    m_pending = true;
}

void OnCollision::update(UpdateStage::Enum)
{
    if (!m_pending)
        return;
    onCollision();
    // Lowered after onCollision, which still sees pending() as true, but before the event, so an
    // impact accepted while subscribers run is kept for the next update.
    m_pending = false;
    if (Event* e = the<EventManager>()->getEvent(owner(), m_event.c_str()))
        e->emit(this);
}

} // namespace KRN
