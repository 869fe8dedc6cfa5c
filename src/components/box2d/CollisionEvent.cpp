/*
 * Gathers the contacts of one body during a physics step and turns them into at most one event per
 * update. The pre-solve handler stores approach speeds by fixture pair, the post-solve handler
 * multiplies them by the impulses and adds up the results per other body, and update judges each
 * sum through the virtual ignoreCollision and then empties both maps. A separate squash sum grows
 * while the contact normals keep flipping, and can let a weak impact through. The derived class
 * changes only the judgement, adding a threshold for resting partners and a direction.
 */
#include "components/box2d/CollisionEvent.h"

#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dContact.h"
#include "components/box2d/Box2dFixture.h"
#include "components/box2d/Box2dUserData.h"
#include "components/box2d/Box2dUtils.h"
#include "components/box2d/CollisionSupport.h"
#include "components/box2d/ControllerSupport.h"
#include "components/logic/NodeFilter.h"
#include "core/EventManager.h"
#include "core/GameClock.h"

#include <box2d/b2_contact.h>
#include <box2d/b2_world_callbacks.h>

#include <cmath>

namespace KRN {

KRN_REGISTER_COMPONENT(CollisionEvent)
KRN_REGISTER_COMPONENT(CollisionEventSpecific)

namespace {

// Normal impulses above this are solver blow-ups, not impacts.
constexpr float MaxImpulse = 1e9f;

// The velocity of the body's material at the Box2D point p.
b2Vec2 pointVelocity(const b2Body* body, const b2Vec2& p)
{
    // Linear velocity plus the turn about the centre of mass, in Box2D units.
    return body->GetLinearVelocity() + b2Cross(body->GetAngularVelocity(), p - body->GetWorldCenter());
}

} // namespace

void CollisionEvent::declareProperties(ComponentProperties<CollisionEvent>& p)
{
    p.field("minInterval", &CollisionEvent::m_minInterval, &Def::minInterval);
    p.field("threshold", &CollisionEvent::m_threshold, &Def::threshold);
    p.field("squashThreshold", &CollisionEvent::m_squashThreshold, &Def::squashThreshold);
    p.field("squashAngle", &CollisionEvent::m_squashAngle, &Def::squashAngle);
    p.field("event", &CollisionEvent::m_event, &Def::event);
    p.field("done", &CollisionEvent::m_done, &Def::done);
    p.field("once", &CollisionEvent::m_once, &Def::once);
    p.require("Box2dBody");
}

void CollisionEvent::init(void* data, InitStage::Enum stage)
{
    Super::init(data, stage);
    switch (stage) {
    case InitStage::Allocated:
        m_lastNormal = V2f(1.0f, 0.0f);
        m_squashImpulse = 0.0f;
        // Its time is 0, so the first impacts are measured against time 0: with a minInterval of
        // 0.5, one at 0.3 seconds is ignored by the base class.
        m_lastContact = Contact();
        m_body = m_nodeFilter = PoolHandle();
        m_approachSpeeds.clear();
        m_impacts.clear();
        m_listening = false;
        break;
    case InitStage::Created:
        m_body = Controllers::bodyOf(owner());
        if (Box2dBody* b = body()) {
            b->setUsePreSolveEvent(true);
            b->setUsePostSolveEvent(true);
        }
        // Has to follow the body lookup, since setActive subscribes to nothing without a body.
        setActive(true);
        break;
    case InitStage::LevelStarted:
        // Until this stage the handle is empty and passes() lets every partner through.
        m_nodeFilter = Collisions::named<NodeFilter>(owner(), name());
        break;
    default:
        break;
    }
}

void CollisionEvent::setActive(bool on)
{
    Super::setActive(on);
    // m_listening mirrors the subscription, so repeated calls with the same value neither
    // subscribe twice nor unsubscribe twice.
    if (initStage() < InitStage::Created || !body() || on == m_listening)
        return;
    m_listening = on;
    Collisions::listen<CollisionEvent, &CollisionEvent::onPreSolveCollision>(this, owner(), "onPreSolveCollision", on);
    Collisions::listen<CollisionEvent, &CollisionEvent::onPostSolveCollision>(this, owner(), "onPostSolveCollision",
                                                                              on);
}

Box2dBody* CollisionEvent::body() const { return resolveComponent<Box2dBody>(m_body); }

bool CollisionEvent::passes(Node* other) const
{
    const NodeFilter* filter = resolveComponent<NodeFilter>(m_nodeFilter);
    // Without a filter even a null node passes; with one, a null node is refused.
    return !filter || (other && filter->filter(other));
}

void CollisionEvent::onPreSolveCollision(void* payload)
{
    const Box2dContact* r = static_cast<const Box2dContact*>(payload);
    // This is also where once takes effect: with no speeds stored, the post-solve handler records
    // no impact for the pair.
    if (!active() || (m_once && m_done) || !r || !r->contact)
        return;
    const int count = r->contact->GetManifold()->pointCount;
    if (count <= 0)
        return;
    if (!passes(r->otherFixture ? r->otherFixture->owner() : nullptr))
        return;
    const V2f n = r->getNormal();
    b2WorldManifold manifold;
    r->contact->GetWorldManifold(&manifold);
    std::array<float, 2>& speeds = m_approachSpeeds[{r->ownB2Fixture, r->otherB2Fixture}];
    // Both entries are cleared so that a contact with a single point leaves 0 for the second.
    speeds = {0.0f, 0.0f};
    const b2Body* own = r->ownB2Fixture->GetBody();
    const b2Body* other = r->otherB2Fixture->GetBody();
    for (int i = 0; i < count && i < 2; ++i) {
        const b2Vec2& p = manifold.points[i];
        const V2f rel = Box2dUtils::physicsToWorld(pointVelocity(own, p) - pointVelocity(other, p));
        float s = std::sqrt(rel.x * rel.x + rel.y * rel.y);
        if (s > 1.1920929e-7f)
            s = std::fabs(n.x * rel.x + n.y * rel.y);
        speeds[i] = s;
    }
    // A squash that has passed the threshold starts again from zero; otherwise the old sum would
    // go on letting weak impacts through.
    if (m_squashImpulse > m_squashThreshold)
        m_squashImpulse = 0.0f;
}

void CollisionEvent::onPostSolveCollision(void* payload)
{
    const Box2dContact* r = static_cast<const Box2dContact*>(payload);
    if (!r || !r->contact || !r->impulse)
        return;
    if (!passes(r->otherFixture ? r->otherFixture->owner() : nullptr))
        return;
    const auto speeds = m_approachSpeeds.find({r->ownB2Fixture, r->otherB2Fixture});
    float sum = 0.0f;
    for (int i = 0; i < r->impulse->count && i < 2; ++i) {
        const float j = r->impulse->normalImpulses[i];
        if (j > MaxImpulse)
            continue;
        if (m_squashThreshold > 0.0f) {
            const V2f n = r->getNormal();
            // The new normal must point far enough away from the previous one. With -0.5, going
            // from (1, 0) to (-1, 0) gives -1 and adds the impulse; going to (0, 1) gives 0 and
            // resets the sum, as does the same normal twice running.
            if (m_squashAngle > m_lastNormal.x * n.x + m_lastNormal.y * n.y)
                m_squashImpulse += j;
            else
                m_squashImpulse = 0.0f;
            m_lastNormal = n;
        }
        // Impulses 0.5 and 0.25 at speeds 4 and 2 give 2 + 0.5 = 2.5.
        if (speeds != m_approachSpeeds.end())
            sum += j * speeds->second[i];
    }
    // Checked after the loop, so the squash sum is kept up even for a pair without stored speeds.
    if (speeds == m_approachSpeeds.end())
        return;
    b2Body* other = r->otherB2Fixture->GetBody();
    const auto found = m_impacts.find(other);
    // Further contacts with the same body add only strength; point and normal stay those of the
    // first.
    if (found != m_impacts.end()) {
        found->second.impactStrength += sum;
        return;
    }
    ImpactData& impact = m_impacts[other];
    impact.impactStrength = sum;
    impact.normal = r->getNormal();
    impact.point = r->getWorldContactPoint(0);
    impact.body = r->otherBody ? r->otherBody->handle : PoolHandle();
}

void CollisionEvent::update(UpdateStage::Enum)
{
    bool accepted = false;
    const float now = float(the<GameClock>()->tickTime());
    for (const auto& [key, impact] : m_impacts) {
        Contact c;
        c.impactStrength = impact.impactStrength;
        c.time = now;
        c.point = impact.point;
        c.normal = impact.normal;
        c.body = ComponentRef<Box2dBody>(impact.body);
        // An accepted impact becomes m_lastContact at once, so the next body in the same tick is
        // measured against it: the time difference is 0, and the base class rejects it unless
        // minInterval is negative. The map's order decides which comes first, not the strength.
        if (!ignoreCollision(c, c.normal)) {
            m_lastContact = c;
            accepted = true;
        }
    }
    // Emptied whether or not an impact was accepted, so strength does not build up over ticks and
    // no fixture or body pointer is kept for the next one.
    m_approachSpeeds.clear();
    m_impacts.clear();
    if (accepted && !m_event.empty()) {
        if (Event* e = the<EventManager>()->getEvent(owner(), m_event.c_str()))
            e->emit(&m_lastContact);
        // Set even when getEvent finds no event, but not when the event name is empty.
        m_done = true;
    }
}

bool CollisionEvent::ignoreCollision(Contact c, V2f)
{
    // Too weak and no squash: both must hold. With squash detection off the sum stays 0, so
    // strength alone decides; at a threshold of 0.2 a strength of 0.1 is ignored.
    if (m_threshold > c.impactStrength && m_squashThreshold >= m_squashImpulse)
        return true;
    // Applies to a squash as well, and a gap exactly equal to minInterval is still too short.
    return m_minInterval >= c.time - m_lastContact.time;
}

// ---- CollisionEventSpecific

void CollisionEventSpecific::declareProperties(ComponentProperties<CollisionEventSpecific>& p)
{
    p.field("thresholdStationary", &CollisionEventSpecific::m_thresholdStationary, &Def::thresholdStationary);
    p.field("directionTolerance", &CollisionEventSpecific::m_directionTolerance, &Def::directionTolerance,
            "step=0.05 min=0 max=2");
    p.accessor("direction", &CollisionEventSpecific::direction, &CollisionEventSpecific::setDirection,
               &Def::direction);
}

void CollisionEventSpecific::setDirection(V2f direction)
{
    m_direction = direction;
    const float length = std::sqrt(direction.x * direction.x + direction.y * direction.y);
    // A zero vector has no direction; the test avoids dividing by zero.
    m_unitDirection = length > 0.0f ? direction / length : V2f(0.0f, 0.0f);
}

bool CollisionEventSpecific::ignoreCollision(Contact c, V2f normal)
{
    // The partner may have gone since the solve step, and its state is needed below.
    if (!c.body)
        return true;
    if (c.time - m_lastContact.time > m_minInterval) {
        const b2Body* other = c.body->body();
        const bool stationary = !other || other->GetType() != b2_dynamicBody || !other->IsAwake();
        // A negative thresholdStationary switches the second threshold off, and the ordinary one
        // then serves resting partners too.
        const float t = m_thresholdStationary >= 0.0f && stationary ? m_thresholdStationary : m_threshold;
        if (t > c.impactStrength && m_squashThreshold >= m_squashImpulse)
            return true;
    } else if (m_squashThreshold >= m_squashImpulse) {
        return true;
    }
    if (m_direction.x == 0.0f && m_direction.y == 0.0f)
        return false;
    // With a tolerance of 0.3 the dot product must be at least 0.7, about 45 degrees either side.
    // The normal runs from this body to the other, so the direction points at the partner.
    return 1.0f - m_directionTolerance > m_unitDirection.x * normal.x + m_unitDirection.y * normal.y;
}

} // namespace KRN
