/*
 * Collision events drive this code. The pre-solve handler keeps one map entry for each body
 * inside, made at its first accepted contact, and that entry decides whether later contacts stay
 * solid or are replaced by a force. The exit handler removes the entry, so a body that returns is
 * classified anew. Raised angular damping goes with the entry: it is added when the entry is made
 * and reset when the entry ends.
 */
#include "Tarnvale/environment/CanopyPusher.h"

#include "components/box2d/Box2dContact.h"
#include "components/box2d/Box2dFixture.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/Notices.h"

#include <algorithm>
#include <box2d/b2_contact.h>
#include <cfloat>
#include <glm/geometric.hpp>

namespace KorrinGames {

KRN_REGISTER_COMPONENT(CanopyPusher)

void CanopyPusher::declareProperties(KRN::ComponentProperties<CanopyPusher>& p)
{
    p.field("normalForce", &CanopyPusher::normalForce, &Def::normalForce);
    p.field("tangentForce", &CanopyPusher::tangentForce, &Def::tangentForce);
    p.field("velocityThreshold", &CanopyPusher::velocityThreshold, &Def::velocityThreshold);
    p.field("minExitVelocity", &CanopyPusher::minExitVelocity, &Def::minExitVelocity);
    p.field("normalOffset", &CanopyPusher::normalOffset, &Def::normalOffset);
    p.field("massIndependent", &CanopyPusher::massIndependent, &Def::massIndependent);
    p.field("angularDamping", &CanopyPusher::angularDamping, &Def::angularDamping);
    p.field("fixture", &CanopyPusher::fixture, &Def::fixture);
}

void CanopyPusher::init(void* data, KRN::InitStage::Enum stage)
{
    Super::init(data, stage);
    if (stage == KRN::InitStage::Allocated) {
        m_inside.clear();
        m_filter = {};
    } else if (stage == KRN::InitStage::Created) {
        KRN::Box2dBody* body = owner()->getComponent<KRN::Box2dBody>();
        if (!body) {
            KRN::Notices::notify(KRN::WarnLevel::Warning, "no Box2dBody on its node; nothing is pushed", this);
            return;
        }
        body->setUsePreSolveEvent(true);
        KRN::EventManager* events = the<KRN::EventManager>();
        KRN::Event* preSolve = events->getEvent(owner(), "onPreSolveCollision");
        preSolve->connectMethod<CanopyPusher, &CanopyPusher::onPreSolveCollision>(this);
        events->addSubscriber(this, preSolve);
        KRN::Event* exit = events->getEvent(owner(), "onExit");
        exit->connectMethod<CanopyPusher, &CanopyPusher::onExit>(this);
        events->addSubscriber(this, exit);
    } else if (stage == KRN::InitStage::LevelStarted) {
        // An unnamed pusher takes no filter, and the pre-solve handler then accepts every node at
        // that test.
        m_filter = name().empty() ? nullptr : owner()->getComponent<KRN::NodeFilter>(name());
    }
}

void CanopyPusher::deInit()
{
    // This must run before the map is cleared, since its keys are the only record of whose damping
    // was raised. Handles that no longer resolve are skipped.
    for (const auto& [handle, data] : m_inside)
        if (KRN::Box2dBody* body = KRN::resolveComponent<KRN::Box2dBody>(KRN::PoolHandle(handle)))
            body->resetAngularDamping();
    m_inside.clear();
    Super::deInit();
}

const CanopyPusher::PushData* CanopyPusher::entry(const KRN::Box2dBody* body) const
{
    if (!body)
        return nullptr;
    const auto found = m_inside.find(body->handle.value());
    return found == m_inside.end() ? nullptr : &found->second;
}

void CanopyPusher::onPreSolveCollision(void* payload)
{
    auto* contact = static_cast<KRN::Box2dContact*>(payload);
    if (!contact || !contact->contact || !contact->otherBody)
        return;
    // With a fixture name set, a contact that doesn't know its own fixture is refused too.
    if (!fixture.empty() && (!contact->ownFixture || contact->ownFixture->name() != fixture))
        return;
    KRN::Box2dBody* body = contact->otherBody;
    KRN::Node* other = body->owner();
    if (const KRN::NodeFilter* filter = m_filter.get(); filter && !filter->filter(other))
        return;
    // Like the refusals above, this one makes no entry, so the body's damping is left alone.
    if (const KRN::NodeFilter* own = contact->ownFixture ? contact->ownFixture->nodeFilter() : nullptr;
        own && !own->filter(other)) {
        contact->contact->SetEnabled(false);
        return;
    }
    auto found = m_inside.find(body->handle.value());
    if (found == m_inside.end()) {
        // Entries of bodies gone meanwhile go first.
        std::erase_if(m_inside, [](const auto& e) {
            return !KRN::resolveComponent<KRN::Box2dBody>(KRN::PoolHandle(e.first));
        });
        // Normal and class are fixed here for the whole stay. With the default threshold of 5, a
        // speed of 4.9 is slow and a speed of 5 already sinks in.
        found = m_inside.emplace(body->handle.value(), PushData{contact->getNormal(),
                                                             velocityThreshold > body->velocityLength()})
                    .first;
        // Done only along with a new entry, so the contacts of later steps don't add to it again.
        body->setAngularDamping(body->angularDamping() + angularDamping);
    }
    if (found->second.slow)
        return;
    applyPush(*contact, found->second);
    // Box2D enables a contact again at each step, so this has to be repeated in every pre-solve
    // for the body to keep sinking.
    contact->contact->SetEnabled(false);
}

// With the defaults, normal (0, 1) and velocity (3, -6), the push is 10 * (2 + 6) = 80 along the
// normal and the brake is -5 * 3 = -15 along the tangent (1, 0), giving the force (-15, 80). A
// body that already leaves at minExitVelocity or faster gets no push, only the brake.
void CanopyPusher::applyPush(const KRN::Box2dContact& contact, const PushData& data)
{
    KRN::Box2dBody* body = contact.otherBody;
    const KRN::V2f p = contact.getLocalContactPoint(body);
    const KRN::V2f v = body->velocity();
    const KRN::V2f n = data.normal;
    KRN::V2f force;
    if (glm::length(v) > FLT_EPSILON) {
        const float a = normalForce * std::max(0.0f, minExitVelocity - glm::dot(v, n));
        const KRN::V2f tangent(n.y, -n.x);
        const float t = -tangentForce * glm::dot(v, tangent);
        force = a * n + t * tangent;
    } else {
        // At rest there is nothing to brake; the push equals what the other branch gives for zero
        // speed, 2 * 10 = 20 with the defaults.
        force = n * minExitVelocity * normalForce;
    }
    body->applyForceAtLocalPosition(force, p, massIndependent);
}

void CanopyPusher::onExit(void* payload)
{
    auto* node = static_cast<KRN::Node*>(payload);
    KRN::Box2dBody* body = node ? node->getComponent<KRN::Box2dBody>() : nullptr;
    if (!body)
        return;
    const auto found = m_inside.find(body->handle.value());
    // A body without an entry never had its damping raised here, so it is not reset.
    if (found == m_inside.end())
        return;
    m_inside.erase(found);
    body->resetAngularDamping();
}

} // namespace KorrinGames
