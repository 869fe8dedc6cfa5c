/*
 * Catches a body that enters, pushes it round the centre on each tick and throws it out when a
 * timer ends. onEnter leads to catchNode, which fills m_body, m_caught and m_holding and queues
 * the release; update applies the force, and spitOut or endHold finish the hold. Most paths ask
 * heldBody first, which also ends a hold whose body has vanished. The hold fields are cleared
 * before setActive(false) is called, because setActive would otherwise see a held body and release
 * it again.
 */
#include "Tarnvale/wind/Twister.h"

#include "Tarnvale/bird/BirdStateMachine.h"
#include "Tarnvale/bird/ForceHold.h"
#include "components/logic/Trigger.h"
#include "components/particlesystems/ParticleSystem.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/NodeManager.h"
#include "core/tasks/TaskManager.h"
#include "math/Math.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>

namespace KorrinGames {

KRN_REGISTER_COMPONENT(Twister)

void Twister::declareProperties(KRN::ComponentProperties<Twister>& p)
{
    p.field("twistDurationRange", &Twister::twistDurationRange, &Def::twistDurationRange);
    p.field("distanceRange", &Twister::distanceRange, &Def::distanceRange);
    p.field("twistAngleRange", &Twister::twistAngleRange, &Def::twistAngleRange);
    p.field("twistForceRange", &Twister::twistForceRange, &Def::twistForceRange);
    p.field("damping", &Twister::damping, &Def::damping, "step=0.2 min=0");
    p.field("spitOutForce", &Twister::spitOutForce, &Def::spitOutForce, "step=0.5 min=0");
}

void Twister::init(void* data, KRN::InitStage::Enum stage)
{
    Super::init(data, stage);
    if (stage == KRN::InitStage::Allocated) {
        m_holding = false;
        m_body = {};
        m_caught = KRN::PoolHandle();
        m_particleSystems.clear();
        m_spitOutTask = KRN::Task0<void>::createTask<Twister, &Twister::twistOver>(this);
    } else if (stage == KRN::InitStage::SceneLoaded) {
        KRN::EventManager* events = the<KRN::EventManager>();
        if (KRN::Event* enter = events->getEvent(owner(), "onEnter")) {
            enter->connectMethod<Twister, &Twister::onEnter>(this);
            events->addSubscriber(this, enter);
        }
        std::vector<KRN::Component*> found;
        owner()->getComponents(&found, KRN::ParticleSystem::_info.type, false, true, true);
        for (KRN::Component* c : found)
            m_particleSystems.push_back(c->handle);
        setActive(false);
    }
}

void Twister::deInit()
{
    if (Singleton<KRN::TaskManager>::exists())
        the<KRN::TaskManager>()->cancel(m_spitOutTask, true);
    m_spitOutTask = KRN::PoolHandle();
    // Restores the body directly rather than through spitOut, which would also push it, send
    // "recover" and call setActive during teardown.
    if (KRN::Box2dBody* body = m_holding ? m_body.get() : nullptr) {
        body->resetLinearDamping();
        body->resetAngularDamping();
        body->setGravityScale(1.0f);
    }
    // Reads m_caught, so it must run before the handle is cleared below.
    if (m_holding)
        ForceHold::letGo(KRN::NodeManager::getNode(m_caught), this);
    m_holding = false;
    m_body = {};
    m_caught = KRN::PoolHandle();
    m_particleSystems.clear();
    Super::deInit();
}

std::size_t Twister::particleSystemCount() const
{
    // Counts the handles that still resolve, so particle systems destroyed since SceneLoaded no
    // longer keep the twister switched on.
    return std::size_t(std::count_if(m_particleSystems.begin(), m_particleSystems.end(), [](KRN::PoolHandle h) {
        return KRN::resolveComponent<KRN::ParticleSystem>(h) != nullptr;
    }));
}

void Twister::setActive(bool on)
{
    // spitOut ends with its own setActive(false). By then m_holding is false, so that inner call
    // goes on to the base class and the recursion stops there.
    if (!on && heldBody()) {
        spitOut();
        return;
    }
    Super::setActive(on && (m_holding || particleSystemCount() > 0));
}

KRN::Box2dBody* Twister::heldBody()
{
    if (!m_holding)
        return nullptr;
    // A null body here means it was destroyed during the hold. endHold then clears the state, so
    // callers need only test the result for null.
    KRN::Box2dBody* body = m_body.get();
    if (!body)
        endHold();
    return body;
}

void Twister::endHold()
{
    the<KRN::TaskManager>()->cancel(m_spitOutTask, false);
    // Copied because the fields are cleared before letGo and setActive run; code reached from
    // those calls then finds the hold already over.
    const KRN::PoolHandle caught = m_caught;
    m_holding = false;
    m_body = {};
    m_caught = KRN::PoolHandle();
    ForceHold::letGo(KRN::NodeManager::getNode(caught), this);
    setActive(false);
}

bool Twister::holds(const KRN::Node* node) const
{
    // Being const, this only answers false when the body is gone; the hold itself ends at the next
    // heldBody call.
    return m_holding && node && m_caught == node->handle && m_body.get();
}

void Twister::onEnter(void* payload)
{
    // Asking heldBody rather than m_holding lets a new body be caught at once when the previous
    // one was destroyed.
    if (!heldBody())
        catchNode(static_cast<KRN::Node*>(payload));
}

// Expects that nothing is held: it overwrites m_body without releasing an earlier body. Both
// callers make sure of this first.
bool Twister::catchNode(KRN::Node* node)
{
    KRN::Box2dBody* body = node ? node->getComponent<KRN::Box2dBody>() : nullptr;
    if (!body)
        return false;
    if (const auto* bird = node->getComponent<BirdStateMachine>())
        if (bird->currentStateName() == KRN::Symbolize("stunned"))
            return false;
    const KRN::PoolHandle caught = node->handle;
    // Set before "whirl" goes out, so that the handle can tell afterwards whether the body
    // survived the listeners. m_holding is still false, so holds() answers false during the event.
    m_body = body;
    the<KRN::EventManager>()->emitNodeEvent(node, "whirl", this);
    // A listener may have removed the node meanwhile.
    body = m_body.get();
    if (!body || !KRN::NodeManager::getNode(caught)) {
        m_body = {};
        return false;
    }
    body->setLinearDamping(damping);
    body->setAngularDamping(damping);
    body->setGravityScale(0.2f);
    const double r = KRN::Math<double>::Random(1.0);
    const float duration = float(double(twistDurationRange.x) +
                                 (double(twistDurationRange.y) - double(twistDurationRange.x)) * r);
    the<KRN::TaskManager>()->addTask(duration, m_spitOutTask, false, false);
    m_caught = caught;
    // Must precede setActive(true), which refuses to switch on a twister that has no particle
    // systems and holds nothing; update would then never move the body.
    m_holding = true;
    setActive(true);
    ForceHold::take(node, this);
    return true;
}

void Twister::update(KRN::UpdateStage::Enum)
{
    KRN::Box2dBody* body = heldBody();
    if (!body)
        return;
    const KRN::V2f v = owner()->position() - body->position();
    const float dist = glm::length(v);
    // At the centre there is no inward direction, so a fixed one stands in and the division by
    // zero is avoided.
    const KRN::V2f d = dist > 1e-6f ? v / dist : KRN::V2f(1.0f, 0.0f);
    float t = 1.0f;
    // With the default ranges a body 3.75 units away gets t = 3.25 / 6.5 = 0.5, hence 45 degrees
    // and a strength of 200. Equal ends skip the division and use the far values.
    if (distanceRange.x != distanceRange.y)
        t = std::clamp((dist - distanceRange.x) / (distanceRange.y - distanceRange.x), 0.0f, 1.0f);
    const float angle = twistAngleRange.x + (twistAngleRange.y - twistAngleRange.x) * t;
    const float strength = twistForceRange.x + (twistForceRange.y - twistForceRange.x) * t;
    const float a = angle * 0.01745329f;
    // Turns d counter-clockwise by a: (1, 0) at 45 degrees becomes about (0.71, 0.71).
    const KRN::V2f force(d.x * std::cos(a) - d.y * std::sin(a), d.x * std::sin(a) + d.y * std::cos(a));
    body->applyForceAtCenter(force * strength, true);
}

void Twister::twistOver()
{
    // Kept because spitOut clears m_caught. The released body is usually still inside the trigger
    // and would otherwise be caught again straight away.
    const KRN::PoolHandle released = m_caught;
    spitOut();
    // A body only reports its entry: one that came in while another was
    // held would otherwise pass through unseen.
    KRN::Node* node = owner();
    KRN::Event* enter = node ? the<KRN::EventManager>()->findEvent(node, "onEnter") : nullptr;
    std::vector<KRN::Component*> triggers;
    if (node)
        node->getComponents(&triggers, KRN::Trigger::_info.type, true, false, true);
    for (KRN::Component* c : triggers) {
        auto* trigger = static_cast<KRN::Trigger*>(c);
        // A node can carry several triggers; only those that signal through this node's "onEnter"
        // count.
        if (!enter || trigger->enterSignal() != enter)
            continue;
        std::vector<KRN::Node*> inside;
        trigger->appendNodesInside(&inside);
        for (KRN::Node* candidate : inside)
            if (candidate->handle != released && catchNode(candidate))
                return;
    }
}

void Twister::spitOut()
{
    KRN::Box2dBody* body = heldBody();
    if (!body)
        return;
    // A release can come early through setActive(false); a timer left running would cut the next
    // hold short.
    the<KRN::TaskManager>()->cancel(m_spitOutTask, false);
    KRN::V2f d = owner()->position() - body->position();
    const float length = glm::length(d);
    if (length != 0.0f)
        d /= length;
    // The inward direction turned by 90 degrees counter-clockwise: a body left of the centre has d
    // = (1, 0) and flies straight up along (0, 1). Exactly at the centre both are zero and so is
    // the impulse.
    const KRN::V2f s(-d.y, d.x);
    body->resetLinearDamping();
    body->resetAngularDamping();
    body->setGravityScale(1.0f);
    body->setAngularVelocity(10.0f);
    // Maps the upward share of the tangent to a factor: straight up gives 1, sideways 0.6,
    // straight down 0.2, so a spitOutForce of 20 becomes 20, 12 or 4. The limits absorb rounding
    // beyond the ends.
    const float u = std::max(0.0f, (s.y + 1.0f) / 2.0f);
    const float factor = u > 1.0f ? 1.0f : 0.2f + 0.8f * u;
    body->applyImpulseAtCenter(s * factor * spitOutForce, true);
    // The node is looked up before m_caught is cleared, as both "recover" and letGo need it.
    KRN::Node* node = KRN::NodeManager::getNode(m_caught);
    if (node)
        the<KRN::EventManager>()->emitEventIn(node, "recover", nullptr, 1.0f);
    m_holding = false;
    m_body = {};
    m_caught = KRN::PoolHandle();
    ForceHold::letGo(node, this);
    setActive(false);
}

} // namespace KorrinGames
