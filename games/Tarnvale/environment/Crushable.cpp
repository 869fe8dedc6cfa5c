/*
 * Pins the Grabables that overlap its body until a ram strikes it hard enough. Overlapping bodies
 * are made static when the level starts and remembered by node handle. The first ram contact with
 * an impulse is judged in the collision handler, which only stores the signed impact and activates
 * the component. The next update does the release and deactivates it again.
 */
#include "Tarnvale/environment/Crushable.h"

#include "Tarnvale/creatures/mammal/Ram.h"
#include "Tarnvale/environment/Grabable.h"
#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dContact.h"
#include "components/box2d/Box2dUtils.h"
#include "componentsystem/ComponentManager.h"
#include "componentsystem/ComponentRef.h"
#include "core/EventManager.h"
#include "core/Node.h"

#include <box2d/box2d.h>

#include <algorithm>

namespace KorrinGames {

namespace {
KRN::Box2dBody* crushableBodyOf(const KRN::Node* node)
{
    return node ? static_cast<KRN::Box2dBody*>(node->getComponentByType(KRN::Box2dBody::_info.type, false))
                : nullptr;
}
} // namespace

void Crushable::declareProperties(KRN::ComponentProperties<Crushable>& p)
{
    p.field("minImpact", &Crushable::m_minImpact, &Def::minImpact);
    p.field("impactMultiplyer", &Crushable::m_impactMultiplyer, &Def::impactMultiplyer);
}

void Crushable::init(void* data, KRN::InitStage::Enum stage)
{
    Super::init(data, stage);
    switch (stage) {
    case KRN::InitStage::Allocated:
        m_body = KRN::PoolHandle();
        m_held.clear();
        m_signedImpact = 0.0f;
        m_listening = false;
        break;
    case KRN::InitStage::Created: {
        KRN::EventManager* events = the<KRN::EventManager>();
        KRN::Event* postSolve = events->getEvent(owner(), "onPostSolveCollision");
        postSolve->connectMethod<Crushable, &Crushable::onCollision>(this);
        events->addSubscriber(this, postSolve);
        m_listening = true;
        break;
    }
    case KRN::InitStage::SceneLoaded: {
        const KRN::Box2dBody* body = crushableBodyOf(owner());
        m_body = body ? body->handle : KRN::PoolHandle();
        break;
    }
    case KRN::InitStage::LevelStarted:
        // Needs the body handle stored at SceneLoaded. The component then sleeps until a collision
        // wakes it.
        holdObjects();
        setActive(false);
        break;
    default:
        break;
    }
}

void Crushable::holdObjects()
{
    const auto* own = KRN::resolveComponent<KRN::Box2dBody>(m_body);
    const b2Fixture* ownFixture = own && own->body() ? own->body()->GetFixtureList() : nullptr;
    // Without a body or fixture of its own there is no shape to test against, so nothing is
    // pinned.
    if (!ownFixture)
        return;
    std::vector<KRN::Component*> grabables;
    KRN::ComponentManager::getComponents(grabables, Grabable::_info.type);
    for (const KRN::Component* grabable : grabables) {
        KRN::Box2dBody* body = crushableBodyOf(grabable->owner());
        const b2Fixture* fixture = body && body->body() ? body->body()->GetFixtureList() : nullptr;
        // The node may be a Grabable itself; it must not pin its own body.
        if (!fixture || body == own)
            continue;
        // Only the head of each fixture list counts, child 0 of its shape.
        if (!b2TestOverlap(fixture->GetShape(), 0, ownFixture->GetShape(), 0, body->body()->GetTransform(),
                           own->body()->GetTransform()))
            continue;
        body->setModelBodyType(b2_staticBody);
        const KRN::PoolHandle held = grabable->owner()->handle;
        // A node with two Grabables comes up twice. Removing the earlier handle keeps it listed
        // once, so it gets one impulse at release.
        std::erase(m_held, held);
        m_held.push_back(held);
    }
}

void Crushable::stopListening()
{
    // The flag makes a second call do nothing.
    if (!m_listening)
        return;
    m_listening = false;
    KRN::EventManager* events = the<KRN::EventManager>();
    if (KRN::Event* postSolve = events->getEvent(owner(), "onPostSolveCollision")) {
        postSolve->disconnect(this);
        events->removeSubscriber(this, postSolve);
    }
}

void Crushable::onCollision(void* payload)
{
    const auto* contact = static_cast<const KRN::Box2dContact*>(payload);
    // The first normal impulse is read below, which is valid only with at least one contact point.
    if (!contact || !contact->contact || !contact->impulse || contact->impulse->count < 1)
        return;
    auto* own = KRN::resolveComponent<KRN::Box2dBody>(m_body);
    KRN::Box2dBody* other = own ? KRN::Box2dUtils::otherBody(own, contact->contact) : contact->otherBody;
    const KRN::Node* ram = other ? other->owner() : nullptr;
    // Other objects return before stopListening, so they don't use up the one judged hit.
    if (!ram || !ram->getComponentByType(Ram::_info.type, false))
        return;
    // The ram's change of speed, in Box2D's units; a massless ram is infinitely strong.
    const float impact = contact->impulse->normalImpulses[0] / other->mass();
    if (impact >= m_minImpact) {
        // Only the result is kept here: Box2D is still stepping during post-solve, and body types
        // can't be changed until the step is over. An impulse of 30 from a ram of mass 2 gives 15,
        // or -15 if it moves towards negative x.
        m_signedImpact = impact * (other->velocity().x < 0.0f ? -1.0f : 1.0f);
        setActive(true);
    }
    // Reached after a weak hit too, so a later, harder one is not judged.
    stopListening();
}

void Crushable::update(KRN::UpdateStage::Enum)
{
    // The pinned bodies overlap this one; if it stayed solid, the solver would force them apart
    // once they are dynamic.
    if (auto* own = KRN::resolveComponent<KRN::Box2dBody>(m_body))
        own->setActive(false);
    // An impact of -15 with a multiplier of 0.5 gives s = -7.5, applied on both axes as (-7.5,
    // -7.5).
    const float s = m_signedImpact * m_impactMultiplyer;
    for (const KRN::PoolHandle held : m_held) {
        KRN::Box2dBody* body = crushableBodyOf(KRN::Node::get(held));
        // Objects removed since the level started are skipped.
        if (!body)
            continue;
        body->setModelBodyType(b2_dynamicBody);
        body->applyImpulseAtCenter(KRN::V2f(s, s), false);
    }
    // Makes the release a single step; without it the impulse would be applied again in every
    // update.
    setActive(false);
}

KRN_REGISTER_COMPONENT(Crushable)

} // namespace KorrinGames
