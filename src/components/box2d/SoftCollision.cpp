/*
 * Keeps a record for each touching body and uses it to decide, contact by contact, whether Box2D
 * may solve the collision. Begin and end contact create and remove the record and send the node
 * events; pre-solve disables contacts and counts the solid ones, and post-solve gives back the
 * entry velocity. The records live in m_bodiesInside under the other body's handle. Bodies that
 * left stay in m_leavingBodies until the next update, so that a quick return continues the old
 * count.
 */
#include "components/box2d/SoftCollision.h"

#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dContact.h"
#include "components/box2d/Box2dFixture.h"
#include "components/box2d/CollisionSupport.h"
#include "components/box2d/ControllerSupport.h"
#include "components/logic/NodeFilter.h"
#include "core/EventManager.h"
#include "core/Node.h"

#include <box2d/b2_contact.h>

namespace KRN {

KRN_REGISTER_COMPONENT(SoftCollision)

void SoftCollision::declareProperties(ComponentProperties<SoftCollision>& p)
{
    p.field("applyToStaticColliders", &SoftCollision::m_applyToStaticColliders, &Def::applyToStaticColliders);
    p.accessor("numHardCollisions", &SoftCollision::numHardCollisions, &SoftCollision::setNumHardCollisions,
               &Def::numHardCollisions);
    p.field("blockFilterName", &SoftCollision::m_blockFilterName, &Def::blockFilterName);
    p.field("passFilterName", &SoftCollision::m_passFilterName, &Def::passFilterName);
    p.field("semipermeableThreshold", &SoftCollision::m_semipermeableThreshold, &Def::semipermeableThreshold,
            "step=0.05 min=0 max=1");
    p.field("isSemiPermeable", &SoftCollision::m_isSemiPermeable, &Def::isSemiPermeable);
    p.field("forwardCount", &SoftCollision::m_forwardCount, &Def::forwardCount, "step=1 min=0 max=255");
}

void SoftCollision::init(void* data, InitStage::Enum stage)
{
    Super::init(data, stage);
    switch (stage) {
    case InitStage::Allocated:
        m_passFilter = m_blockFilter = PoolHandle();
        m_bodiesInside.clear();
        m_leavingBodies.clear();
        break;
    case InitStage::DefApplied:
    case InitStage::Created:
        applyTags();
        break;
    case InitStage::SceneLoaded:
        subscribe();
        // An unnamed or unknown filter needs no special case later: accepts() is false for a
        // handle that does not resolve, so that filter exempts no body.
        m_blockFilter = Collisions::named<NodeFilter>(owner(), m_blockFilterName);
        m_passFilter = Collisions::named<NodeFilter>(owner(), m_passFilterName);
        break;
    default:
        break;
    }
}

void SoftCollision::applyTags()
{
    Node* node = owner();
    if (!node)
        return;
    node->addTags(TagSoftCollision, false);
    if (m_isSemiPermeable)
        node->addTags(TagSemipermeable, false);
    // Passes the present value through the setter so that the single-collision tag agrees with it.
    setNumHardCollisions(m_numHardCollisions);
}

// The tag follows the value in both directions: 1 adds it, while 0, 2 or more remove it.
void SoftCollision::setNumHardCollisions(u32 n)
{
    m_numHardCollisions = n;
    if (Node* node = owner()) {
        if (n == 1)
            node->addTags(TagSingleSoftCollision, false);
        else
            node->removeTags(TagSingleSoftCollision, false);
    }
}

void SoftCollision::subscribe()
{
    Node* node = owner();
    if (!node)
        return;
    // The receiver: the SoftCollision forwardCount levels up, else this one.
    Node* up = node;
    // Stops at the root when forwardCount is larger than the depth. Only the node reached is asked
    // for a SoftCollision, not those in between; without one there, this component stays the
    // receiver.
    for (u32 i = 0; i < m_forwardCount && up->parent(); ++i)
        up = up->parent();
    SoftCollision* receiver = this;
    if (up != node)
        if (Component* c = up->getComponentByType(SoftCollision::_info.type))
            receiver = static_cast<SoftCollision*>(c);

    Box2dBody* body = Controllers::body(Controllers::bodyOf(node));
    if (!body)
        return;
    EventManager* events = the<EventManager>();
    std::vector<Component*> fixtures;
    node->getComponents(&fixtures, Box2dFixture::_info.type, false, false, true);
    // The events belong to this node's fixtures but are connected to the receiver, so several
    // forwarding nodes can feed one set of records, filters and limits.
    for (Component* c : fixtures) {
        Box2dFixture* fixture = static_cast<Box2dFixture*>(c);
        fixture->setUseBeginContactEvent(true);
        fixture->setUseEndContactEvent(true);
        if (Event* begin = fixture->beginContactEvent()) {
            begin->connectMethod<SoftCollision, &SoftCollision::onBeginContact>(receiver);
            events->addSubscriber(receiver, begin);
        }
        if (Event* end = fixture->endContactEvent()) {
            end->connectMethod<SoftCollision, &SoftCollision::onEndContact>(receiver);
            events->addSubscriber(receiver, end);
        }
    }
    body->setUsePreSolveEvent(true);
    Collisions::listen<SoftCollision, &SoftCollision::onPreSolveCollision>(receiver, node, "onPreSolveCollision", true);
    // Post-solve only serves to restore the velocity after a single hard collision. The count this
    // node has at SceneLoaded decides whether it is listened to.
    if (m_numHardCollisions == 1) {
        body->setUsePostSolveEvent(true);
        Collisions::listen<SoftCollision, &SoftCollision::onPostSolveCollision>(receiver, node, "onPostSolveCollision",
                                                                                true);
    }
}

bool SoftCollision::checkSemipermeableInclination(V2f normal, float threshold) const
{
    const float t = threshold >= 0.0f && threshold <= 1.0f ? threshold : m_semipermeableThreshold;
    // With a threshold of 0.6, a normal with y = 0.5 lets the body through, while 0.6 and 0.8 hold
    // it.
    return t > normal.y;
}

bool SoftCollision::ignoreCollision(const Box2dContact* record) const
{
    // Without a record or another fixture the answer is false: nothing is known to be static.
    const b2Fixture* other = record ? record->otherB2Fixture : nullptr;
    return !m_applyToStaticColliders && other && other->GetBody()->GetType() == b2_staticBody;
}

const SoftCollision::BodyInsideStats* SoftCollision::bodyInside(const Box2dBody* body) const
{
    if (!body)
        return nullptr;
    const auto found = m_bodiesInside.find(body->handle);
    // The pointer leads into the map. It survives changes to other entries but ends when this
    // body's entry is erased, so it should not be kept past the body's end contact.
    return found == m_bodiesInside.end() ? nullptr : &found->second;
}

NodeFilter* SoftCollision::passFilter() const { return resolveComponent<NodeFilter>(m_passFilter); }

bool SoftCollision::accepts(PoolHandle handle, const Node* node) const
{
    const NodeFilter* filter = resolveComponent<NodeFilter>(handle);
    return filter && node && filter->filter(const_cast<Node*>(node));
}

Node* SoftCollision::otherNode(const Box2dContact* record)
{
    return record->otherFixture ? record->otherFixture->owner() : nullptr;
}

// Fixture contacts are counted per body so that the event marks the body's first touch only. A
// body touching with two fixtures goes to 1 with an event and to 2 without one; the two end
// contacts then take it to 1 and out, with one endContact.
void SoftCollision::onBeginContact(void* payload)
{
    const Box2dContact* r = static_cast<const Box2dContact*>(payload);
    Box2dBody* other = r ? r->otherBody : nullptr;
    if (!other)
        return;
    Node* node = other->owner();
    // A filtered body gets no record here, so it causes neither event.
    if (accepts(m_passFilter, node) || accepts(m_blockFilter, node))
        return;
    const auto found = m_bodiesInside.find(other->handle);
    if (found != m_bodiesInside.end()) {
        ++found->second.fixtureContacts;
        return;
    }
    BodyInsideStats stats;
    stats.fixtureContacts = 1;
    // A body that left during this tick keeps its count.
    for (const LeavingBody& left : m_leavingBodies)
        if (left.body == other->handle)
            stats.hardCollisions = left.hardCollisions;
    // Taken at first touch, before the contact is solved, because post-solve needs the speed the
    // body arrived with.
    stats.entryVelocity = other->velocity();
    // Stored before the event is sent, so subscribers can already find the body with bodyInside().
    m_bodiesInside[other->handle] = stats;
    if (Event* e = the<EventManager>()->getEvent(owner(), "beginContact"))
        e->emit(node);
}

void SoftCollision::onEndContact(void* payload)
{
    const Box2dContact* r = static_cast<const Box2dContact*>(payload);
    Box2dBody* other = r ? r->otherBody : nullptr;
    if (!other)
        return;
    const auto found = m_bodiesInside.find(other->handle);
    // Bodies without a record, such as filtered ones, end silently, which keeps endContact paired
    // with an earlier beginContact.
    if (found == m_bodiesInside.end())
        return;
    if (found->second.fixtureContacts > 1) {
        --found->second.fixtureContacts;
        return;
    }
    // The count has to be copied before the erase, which invalidates the iterator. Without it, a
    // contact that flickers within one tick would win the body new hard collisions.
    m_leavingBodies.push_back({other->handle, found->second.hardCollisions});
    m_bodiesInside.erase(found);
    if (Event* e = the<EventManager>()->getEvent(owner(), "endContact"))
        e->emit(other->owner());
}

// The first rule that applies decides: static bodies, pass filter, block filter, one-way test,
// then the collision count. Moving a rule changes which one wins for a body that meets several.
void SoftCollision::onPreSolveCollision(void* payload)
{
    const Box2dContact* r = static_cast<const Box2dContact*>(payload);
    if (!r || !r->contact || !r->otherB2Fixture)
        return;
    if (ignoreCollision(r))
        return;
    const Node* otherOwner = r->otherBody ? r->otherBody->owner() : nullptr;
    if (accepts(m_passFilter, otherOwner)) {
        r->contact->SetEnabled(false);
        return;
    }
    // Returning with the contact still enabled keeps the object solid for this body, without
    // counting.
    if (accepts(m_blockFilter, otherOwner))
        return;
    // The tag is read from the node of the touching fixture, while the filters above look at the
    // node of the body; the two may differ.
    const Node* tagged = otherNode(r);
    if (m_isSemiPermeable && tagged && tagged->hasAnyTags(TagUseSemipermeability)) {
        const Box2dBody* otherBody = r->otherBody;
        // Without a body, -1 lies outside 0..1 and so selects this component's own threshold.
        const float angle = otherBody ? otherBody->semipermeabilityAngle() : -1.0f;
        if (checkSemipermeableInclination(r->getNormal(), angle))
            r->contact->SetEnabled(false);
        return;
    }
    const auto found = r->otherBody ? m_bodiesInside.find(r->otherBody->handle) : m_bodiesInside.end();
    // A body without a record has no count to use up, so it passes at once.
    if (found == m_bodiesInside.end()) {
        r->contact->SetEnabled(false);
        return;
    }
    const u32 c = found->second.hardCollisions;
    // With a limit of 1, the first call sees 0, leaves the contact solid and stores 1; the second
    // sees 1 and disables it. A limit of 0 never holds a body.
    if (c >= m_numHardCollisions)
        r->contact->SetEnabled(false);
    found->second.hardCollisions = c + 1;
}

void SoftCollision::onPostSolveCollision(void* payload)
{
    const Box2dContact* r = static_cast<const Box2dContact*>(payload);
    Box2dBody* other = r ? r->otherBody : nullptr;
    if (!other)
        return;
    const auto found = m_bodiesInside.find(other->handle);
    // Pre-solve has already raised the count, so with a limit of 1 this test passes right after
    // the one solved collision.
    if (found == m_bodiesInside.end() || found->second.hardCollisions < m_numHardCollisions ||
        found->second.entryVelocity.x == 0.0f)
        return;
    other->setVelocity(found->second.entryVelocity);
    // Clearing the velocity makes the test for x == 0 fail later calls, so it is given back once
    // per entry.
    found->second.entryVelocity = V2f(0.0f, 0.0f);
}

// Forgets departures at each update; otherwise a body coming back much later would still carry its
// old count.
void SoftCollision::update(UpdateStage::Enum) { m_leavingBodies.clear(); }

} // namespace KRN
