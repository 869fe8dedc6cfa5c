/*
 * Breaks a joint for good under one of two rules chosen by mustBeGrabbed. Without it, update()
 * compares the joint's reaction force and torque with their maxima. With it, the node's Grabables
 * are watched for attach and detach events, and while a grab is active testLimits() counts how
 * often the joint is pushed to its limit. Both rules end in rip(), which destroys the joint, sends
 * "rip", stops all watching and switches the component off. Events can remove the component while
 * it is running, so its handle is checked after each one.
 */
#include "Tarnvale/environment/Ripable.h"

#include "Tarnvale/environment/Grabable.h"
#include "components/box2d/Box2dJoint.h"
#include "components/box2d/Box2dPrismaticJoint.h"
#include "components/box2d/Box2dRevoluteJoint.h"
#include "componentsystem/ComponentRef.h"
#include "core/Node.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <string_view>

using namespace KRN;

namespace KorrinGames {

namespace {
constexpr u64 ripableTag = u64(1) << 21;
// A slider counts its lower end up to this share of its range above it.
constexpr float prismaticLimitShare = 0.1f;
} // namespace

void Ripable::declareProperties(ComponentProperties<Ripable>& p)
{
    p.field("maxTorque", &Ripable::maxTorque, &Def::maxTorque);
    p.accessor("maxForce", &Ripable::maxForce, &Ripable::setMaxForce, &Def::maxForce);
    p.field("limitThreshold", &Ripable::limitThreshold, &Def::limitThreshold, "step=0.1 min=0 max=10");
    p.field("limitHitCount", &Ripable::limitHitCount, &Def::limitHitCount, "step=1 min=0 max=100");
    p.accessor("mustBeGrabbed", &Ripable::mustBeGrabbed, &Ripable::setMustBeGrabbed, &Def::mustBeGrabbed);
    p.callback("rip", &Ripable::ripCallback).unsaved();
}

void Ripable::init(void* data, InitStage::Enum stage)
{
    Super::init(data, stage);
    if (stage == InitStage::Allocated) {
        m_grabActive = m_atLimit = m_atUpperLimit = false;
        m_hitCount = 0;
        m_limitRange = 0.0f;
        m_joint = PoolHandle();
        m_watched.clear();
    } else if (stage == InitStage::LevelStarted && owner()) {
        m_joint = handleOf(owner()->getComponentByType(Box2dJoint::_info.type, true));
        // Without a live joint there is nothing to rip, so the node gets neither the tag nor the
        // subscriptions.
        if (!isAttached())
            return;
        owner()->addTags(ripableTag, false);
        subscribeOnGrabbed(owner(), m_mustBeGrabbed);
    }
}

// ---- Settings

float Ripable::maxForce() const { return m_maxForce < 0.0f ? m_maxForce : std::sqrt(m_maxForce); }

// Kept squared so that update() can compare it with a squared length and needs no root: 5 is
// stored as 25, and a force of (3, 4) gives exactly 25, which does not yet rip. A negative value
// means no limit and keeps its sign, as squaring would turn it into a real one.
void Ripable::setMaxForce(float force) { m_maxForce = force < 0.0f ? force : force * force; }

void Ripable::setMustBeGrabbed(bool on)
{
    // Compared before m_mustBeGrabbed is overwritten, so only a real change touches the
    // subscriptions.
    if (on != m_mustBeGrabbed && owner())
        subscribeOnGrabbed(owner()->root(), on);
    if (!on)
        m_grabActive = false;
    m_mustBeGrabbed = on;
}

Box2dJoint* Ripable::joint() const { return resolveComponent<Box2dJoint>(m_joint); }

bool Ripable::isAttached() const
{
    const Box2dJoint* j = joint();
    return j && j->joint();
}

// ---- Watching grabs

void Ripable::watch(Node* node, const char* name)
{
    EventManager* events = the<EventManager>();
    const EventHandle handle = events->getEventHandle(node, name);
    Event* event = events->resolve(handle);
    if (!event)
        return;
    // A node with several Grabables is visited once for each; this keeps its events from being
    // connected twice.
    if (std::find(m_watched.begin(), m_watched.end(), handle) != m_watched.end())
        return;
    if (std::string_view(name) == "onAttach")
        event->connectMethod<Ripable, &Ripable::onAttach>(this);
    else
        event->connectMethod<Ripable, &Ripable::onDetach>(this);
    events->addSubscriber(this, event);
    m_watched.push_back(handle);
}

void Ripable::unwatch(Node* node, const char* name)
{
    EventManager* events = the<EventManager>();
    const EventHandle handle = events->getEventHandle(node, name);
    const auto at = std::find(m_watched.begin(), m_watched.end(), handle);
    if (at == m_watched.end())
        return;
    // The event may be gone already; its handle is erased from the list in either case.
    if (Event* event = events->resolve(handle)) {
        event->disconnect(this);
        events->removeSubscriber(this, event);
    }
    m_watched.erase(at);
}

void Ripable::dropAllWatched()
{
    EventManager* events = the<EventManager>();
    for (const EventHandle& handle : m_watched)
        if (Event* event = events->resolve(handle)) {
            event->disconnect(this);
            events->removeSubscriber(this, event);
        }
    m_watched.clear();
}

void Ripable::subscribeOnGrabbed(Node* node, bool subscribe)
{
    // Before Created only the setting is kept, and init() subscribes later at LevelStarted.
    if (!node || initStage() < InitStage::Created)
        return;
    std::vector<Component*> grabables;
    node->getComponents(&grabables, Grabable::_info.type, true, true, true);
    for (Component* grabable : grabables) {
        Node* at = grabable->owner();
        if (!at)
            continue;
        for (const char* name : {"onAttach", "onDetach"}) {
            if (subscribe)
                watch(at, name);
            else
                unwatch(at, name);
        }
    }
}

void Ripable::onAttach(void*)
{
    m_grabActive = true;
    // Each grab counts its limit hits from zero, so hits from separate grabs do not add up.
    m_hitCount = 0;
    m_atLimit = false;
    const Box2dJoint* j = joint();
    m_limitRange = j ? j->upperLimit() - j->lowerLimit() : 0.0f;
}

void Ripable::onDetach(void*) { m_grabActive = false; }

// ---- Per tick

void Ripable::update(UpdateStage::Enum)
{
    Box2dJoint* j = joint();
    if (!j || !j->joint())
        return;
    // In this mode force and torque are never tested, whether or not a grab is active.
    if (m_mustBeGrabbed) {
        if (m_grabActive)
            testLimits(j);
        return;
    }
    if (m_maxForce > 0.0f) {
        const V2f force = j->reactionForce();
        if (glm::dot(force, force) > m_maxForce) {
            rip();
            // Leaves at once, because the joint that the torque test would read has just been
            // destroyed.
            return;
        }
    }
    if (maxTorque > 0.0f) {
        const float torque = j->reactionTorque();
        // Torque is signed by its direction, so both sides are tested.
        if (torque > maxTorque || torque < -maxTorque)
            rip();
    }
}

void Ripable::testLimits(Box2dJoint* j)
{
    if (auto* slider = dynamic_cast<Box2dPrismaticJoint*>(j)) {
        const float t = slider->jointTransformation();
        // With a lower limit of 2 and a range of 10 the mark is 3. At a limitThreshold of 0.5 a
        // hit counts at 3 or below, and the next one only after the slider has been above 3.5, so
        // trembling at the end is one hit.
        const float mark = slider->lowerLimit() + prismaticLimitShare * m_limitRange;
        if (m_atLimit) {
            if (t > mark + limitThreshold)
                m_atLimit = false;
        } else if (t <= mark) {
            hit(t);
        }
    } else if (auto* hinge = dynamic_cast<Box2dRevoluteJoint*>(j)) {
        const float a = hinge->jointTransformation();
        const float lower = hinge->lowerLimit();
        const float upper = hinge->upperLimit();
        if (m_atLimit) {
            // The hinge must leave the same end it hit: with limits of -1 and 1 and a threshold of
            // 0.2, a hit at 1 is over below 0.8.
            if (m_atUpperLimit ? a < upper - limitThreshold : a > lower + limitThreshold)
                m_atLimit = false;
        } else if (a <= lower || a >= upper) {
            m_atUpperLimit = a >= upper;
            hit(a);
        }
    }
}

void Ripable::hit(float value)
{
    m_atLimit = true;
    // Copied to the stack, since the member cannot be read any more if a listener removes the
    // component.
    const PoolHandle self = handle;
    if (owner())
        the<EventManager>()->emitNodeEvent(owner(), "hitLimit", &value);
    // A listener may have removed this component.
    if (resolveComponent<Ripable>(self) != this)
        return;
    ++m_hitCount;
    // With a limitHitCount of 3 the third hit rips; 0 and 1 both rip at the first, as the count is
    // raised before the test.
    if (m_hitCount >= limitHitCount)
        rip();
}

void Ripable::rip()
{
    Box2dJoint* j = joint();
    if (!j || !j->joint())
        return;
    const PoolHandle self = handle;
    j->destroyJoint(false);
    if (resolveComponent<Ripable>(self) != this)
        return;
    if (Node* node = owner())
        the<EventManager>()->emitNodeEvent(node, "rip", node);
    if (resolveComponent<Ripable>(self) != this)
        return;
    // Every grab event it listens to goes, wherever the watching began.
    dropAllWatched();
    // Comes last, after the joint is gone, the event is sent and the subscriptions are dropped.
    setActive(false);
}

KRN_REGISTER_COMPONENT(Ripable)

} // namespace KorrinGames
