/*
 * Raises a camera's weight for the owning node as an intruder nears the centre of a trigger.
 * Measuring the trigger gives a radius and a pivot, entering stores the intruder and has the
 * camera track the node, update turns distance into weight, and leaving sets that weight to zero.
 * A scale from 0 to 1, moved by the minimize and maximize handlers, multiplies the weight. The
 * trigger must be measured before an intruder enters, since onEnter does nothing at radius 0. With
 * full control, onEnter also saves the other targets' weights, which onExit writes back.
 */
#include "components/rendering/PointOfInterest.h"

#include "components/box2d/Box2dFixture.h"
#include "components/geometry/Path.h"
#include "componentsystem/ComponentRef.h"
#include "core/EventManager.h"
#include "core/GameClock.h"
#include "core/Node.h"
#include "core/NodeServices.h"
#include "graphics/Camera2D.h"
#include "graphics/RenderManager.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace KRN {

KRN_REGISTER_COMPONENT(PointOfInterest)

namespace {

// 1 at the inner radius and inside it, 0 at the outer radius and beyond.
float ramp(float d, float inner, float outer)
{
    // With inner 1.5 and outer 10, a distance of 5.75 gives (5.75 - 10) / (1.5 - 10) = 0.5. Equal
    // radii would divide by zero, so they give 1 at every distance.
    return inner == outer ? 1.0f : std::clamp((d - outer) / (inner - outer), 0.0f, 1.0f);
}

} // namespace

void PointOfInterest::declareProperties(ComponentProperties<PointOfInterest>& p)
{
    p.field("fullWeightFactor", &PointOfInterest::m_fullWeightFactor, &Def::fullWeightFactor,
            "step=0.05 min=0 max=1");
    p.field("weight", &PointOfInterest::m_weight, &Def::weight, "step=0.1 min=0 max=100000");
    p.field("fallOff", &PointOfInterest::m_fallOff, &Def::fallOff, "step=0.1 min=0 max=1000");
    p.field("zoomRange", &PointOfInterest::m_zoomRange, &Def::zoomRange);
    p.field("keepInView", &PointOfInterest::m_keepInView, &Def::keepInView);
    p.field("fullControl", &PointOfInterest::m_fullControl, &Def::fullControl);
    p.field("visible", &PointOfInterest::m_visible, &Def::visible);
    p.field("scaleDuration", &PointOfInterest::m_scaleDuration, &Def::scaleDuration, "step=0.05 min=0.1 max=10");
    p.field("initialScale", &PointOfInterest::m_initialScale, &Def::initialScale, "step=0.05 min=0 max=1");
    // The name goes through setTrigger instead of straight into the field, so that setting it also
    // connects the enter and exit handlers.
    p.accessor("trigger", &PointOfInterest::trigger, &PointOfInterest::setTrigger, &Def::trigger);
    p.ro("isInteresting", &PointOfInterest::isInteresting, "readonly=true");
}

void PointOfInterest::init(void* data, InitStage::Enum stage)
{
    Component::init(data, stage);
    if (stage == InitStage::Allocated) {
        const Def defaults;
        m_fullWeightFactor = defaults.fullWeightFactor;
        m_weight = defaults.weight;
        m_fallOff = defaults.fallOff;
        m_scaleDuration = defaults.scaleDuration;
        m_initialScale = defaults.initialScale;
        m_zoomRange = defaults.zoomRange;
        m_keepInView = defaults.keepInView;
        m_fullControl = defaults.fullControl;
        m_visible = defaults.visible;
        m_minimizing = m_maximizing = false;
        m_trigger = Symbol();
        m_triggerRadius = 0.0f;
        m_pivot = m_pivotPath = m_intruder = PoolHandle();
        m_scale = defaults.initialScale;
        m_snapshot.clear();
        m_listening = false;
    } else if (stage == InitStage::DefApplied) {
        // The scale can take its start value only now, once the definition has filled
        // m_initialScale.
        m_scale = m_initialScale;
    } else if (stage == InitStage::SceneLoaded) {
        // The trigger is measured directly here, because the handler for "fixtureUpdated" is
        // connected only below and an intruder may enter before that event is raised.
        onFixtureUpdated(nullptr);
        Node* node = owner();
        if (node && !m_listening) {
            EventManager* events = Singleton<EventManager>::instance();
            if (Event* e = events->getEvent(node, "fixtureUpdated")) {
                e->connectMethod<PointOfInterest, &PointOfInterest::onFixtureUpdated>(this);
                events->addSubscriber(this, e);
            }
            if (Event* e = events->getEvent(node, "minimize")) {
                e->connectMethod<PointOfInterest, &PointOfInterest::onMinimize>(this);
                events->addSubscriber(this, e);
            }
            if (Event* e = events->getEvent(Symbolize("playerDied"))) {
                e->connectMethod<PointOfInterest, &PointOfInterest::onMinimizeOnDeath>(this);
                events->addSubscriber(this, e);
            }
            if (Event* e = events->getEvent(node, "maximize")) {
                e->connectMethod<PointOfInterest, &PointOfInterest::onMaximize>(this);
                events->addSubscriber(this, e);
            }
            // Keeps a repeated SceneLoaded from connecting the same handlers twice.
            m_listening = true;
        }
    }
}

void PointOfInterest::setTrigger(Symbol name)
{
    m_trigger = name;
    Node* node = owner();
    if (!node)
        return;
    // A trigger named "zone" listens to "zone_onEnter" and "zone_onExit"; an empty name leaves the
    // prefix off.
    const std::string prefix = name.empty() ? std::string() : std::string(name.c_str()) + "_";
    EventManager* events = Singleton<EventManager>::instance();
    if (Event* e = events->getEvent(node, (prefix + "onEnter").c_str())) {
        e->connectMethod<PointOfInterest, &PointOfInterest::onEnter>(this);
        events->addSubscriber(this, e);
    }
    if (Event* e = events->getEvent(node, (prefix + "onExit").c_str())) {
        e->connectMethod<PointOfInterest, &PointOfInterest::onExit>(this);
        events->addSubscriber(this, e);
    }
}

Component* PointOfInterest::triggerComponent() const
{
    const NodeServices::TriggerAccess& access = NodeServices::trigger();
    // The trigger class is reached by name through NodeServices, so it may be unregistered; the
    // type is checked before it is used for the lookup.
    const u32 type = NodeServices::typeOf(access.className);
    if (!owner() || !access.fixtures || type == ComponentInfo::Unregistered)
        return nullptr;
    return owner()->getComponentByType(type, true, m_trigger, false, false);
}

Camera2D* PointOfInterest::camera() const
{
    return Singleton<RenderManager>::exists() ? Singleton<RenderManager>::instance()->getCamera("camera1") : nullptr;
}

Node* PointOfInterest::pivot() const { return m_pivot.isNull() ? nullptr : Node::get(m_pivot); }

const Path* PointOfInterest::pivotPath() const
{
    return resolveComponent<Path>(m_pivotPath);
}

void PointOfInterest::onFixtureUpdated(void*)
{
    // Radius and pivot are cleared first, so that a trigger that is gone leaves radius 0 and not
    // the values of the last measurement.
    m_triggerRadius = 0.0f;
    m_pivot = m_pivotPath = PoolHandle();
    Node* node = owner();
    Component* trigger = triggerComponent();
    if (!node || !trigger)
        return;
    std::vector<Component*> fixtures;
    NodeServices::trigger().fixtures(trigger, fixtures);
    float radius = 0.0f;
    for (Component* c : fixtures) {
        const Box2dFixture* fixture = c ? resolveComponent<Box2dFixture>(c->handle) : nullptr;
        if (!fixture)
            continue;
        // Half the width serves as the radius, so a fixture of size 20 by 8 counts as 10. Starting
        // from 0, the comparison below also passes over fixtures without a positive width.
        const float r = 0.5f * fixture->size().x;
        // The first of equal fixtures wins.
        if (!(r > radius))
            continue;
        Node* chosen = fixture->pathNode().empty() ? node : node->getChildByPath(fixture->pathNode().c_str());
        const Path* path = chosen ? chosen->getComponent<Path>() : nullptr;
        m_pivotPath = path ? path->handle : PoolHandle();
        // A child away from its parent's origin becomes the pivot. A child at the origin is taken
        // only when its path has a centre off zero; otherwise the pivot stays null, which
        // getTriggerCenter reads as the own node.
        if (chosen && chosen != node && chosen->position() != V2f(0.0f, 0.0f))
            m_pivot = chosen->handle;
        else if (path && path->center() != V2f(0.0f, 0.0f))
            m_pivot = chosen && chosen != node ? chosen->handle : PoolHandle();
        else
            m_pivot = PoolHandle();
        radius = r;
    }
    m_triggerRadius = radius;
}

V2f PointOfInterest::getTriggerCenter() const
{
    Node* node = owner();
    if (!node)
        return V2f(0.0f, 0.0f);
    const Path* path = pivotPath();
    const V2f centre = path ? path->center() : V2f(0.0f, 0.0f);
    Node* p = pivot();
    if (!p || p == node)
        return node->position() + centre;
    // The pivot is a child, so its position is local to this node and has to be mapped to global
    // space before it can be compared with the intruder's.
    return node->localToGlobal(p->position()) + centre;
}

// The second test covers an intruder that was destroyed without an exit event: its handle is still
// set but no longer resolves.
bool PointOfInterest::isInteresting() const { return !m_intruder.isNull() && Node::get(m_intruder); }

void PointOfInterest::update(UpdateStage::Enum stage)
{
    // The component is registered for two stages; without this test the scale would move twice a
    // frame.
    if (stage != UpdateStage::FrameInterpolate)
        return;
    const float dt = float(the<GameClock>()->dt());
    // The share of the full 0 to 1 range covered in this frame: 0.02 s with a duration of 0.5 s
    // gives 0.04, thus 25 such frames from end to end. A duration of zero or less finishes in a
    // single step.
    const float step = m_scaleDuration > 0.0f ? dt / m_scaleDuration : 1.0f;
    if (m_minimizing && m_scale > 0.0f)
        m_scale -= step;
    if (m_maximizing && m_scale < 1.0f)
        m_scale += step;
    // The last step can overshoot either end, for instance 0.02 - 0.04 = -0.02, which becomes 0.
    m_scale = std::clamp(m_scale, 0.0f, 1.0f);

    Node* intruder = m_intruder.isNull() ? nullptr : Node::get(m_intruder);
    Camera2D* cam = camera();
    Node* node = owner();
    // This return comes after the scale has moved, so minimizing and maximizing go on while nobody
    // is inside the trigger.
    if (!intruder || !cam || !node)
        return;
    const float d = glm::distance(intruder->position(), getTriggerCenter());
    const float R = m_triggerRadius;
    const float F = m_fullWeightFactor * R;
    const float t = ramp(d, F, R);
    // With radius 10 and factor 0.15 the full-weight circle is 1.5 wide, and a distance of 5.75
    // gives t = 0.5. With fallOff 2, weight 4 and scale 1 the node then weighs 0.25 * 4 = 1.
    cam->setWeight(cam->findTrackedNode(node), std::pow(t, m_fallOff) * m_weight * m_scale, 0.0f);

    if (!m_fullControl)
        return;
    // The circles within which the other targets are turned down shrink with the scale: radius 10
    // and inner 1.5 at scale 0.5 become 5 and 0.75. At scale 0 both are 0, and the equality test
    // below avoids 0 / 0 by giving u = 1.
    const float outer = R * m_scale, inner = F * m_scale;
    // 0 inside the scaled full-weight circle, 1 at its edge and beyond.
    const float u = inner == outer ? 1.0f : std::clamp((d - inner) / (outer - inner), 0.0f, 1.0f);
    for (const auto& [handle, saved] : m_snapshot) {
        Node* other = Node::get(handle);
        // Targets may have been destroyed since the snapshot, and the own node already got its
        // weight above.
        if (!other || other == node)
            continue;
        cam->setWeight(cam->findTrackedNode(other), std::pow(saved * u, m_fallOff), 0.0f);
    }
}

void PointOfInterest::onEnter(void* payload)
{
    auto* intruder = static_cast<Node*>(payload);
    Camera2D* cam = camera();
    Node* node = owner();
    // Without the camera or a trigger of some size there is nothing to draw attention to.
    if (!intruder || !cam || !node || !(m_triggerRadius > 0.0f))
        return;
    // There is room for one intruder, so a later enter replaces the earlier one. From here on
    // update sets the node's weight.
    m_intruder = intruder->handle;
    cam->trackNode(node, 0.0f, 0.0f, 0.0f, m_zoomRange, m_keepInView ? 1.0f : 0.0f, false, V2f(10.0f, 50.0f),
                   false);
    if (m_fullControl) {
        m_snapshot.clear();
        // The snapshot is read after trackNode, so the own node can be among the entries; update
        // and onExit therefore skip it.
        for (const auto& [tracked, record] : cam->trackedNodes())
            if (tracked)
                m_snapshot[tracked->handle] = record->weight;
    }
}

void PointOfInterest::onExit(void*)
{
    Camera2D* cam = camera();
    Node* node = owner();
    if (cam && node) {
        // The node is not taken out of the camera's targets here; it only stops pulling on the
        // view.
        cam->setWeight(cam->findTrackedNode(node), 0.0f, 0.0f);
        if (m_fullControl)
            for (const auto& [handle, saved] : m_snapshot) {
                Node* other = Node::get(handle);
                if (other && other != node)
                    cam->setWeight(cam->findTrackedNode(other), saved, 0.0f);
            }
    }
    // Cleared even without a camera, so that update stops weighting by a node that has left.
    m_intruder = PoolHandle();
}

void PointOfInterest::onMinimize(void*)
{
    // Setting one flag clears the other, so the scale never has two directions at once. The flag
    // stays set after the end is reached, where update's range tests make it harmless.
    m_minimizing = true;
    m_maximizing = false;
}

void PointOfInterest::onMaximize(void*)
{
    m_minimizing = false;
    m_maximizing = true;
}

void PointOfInterest::onMinimizeOnDeath(void* payload)
{
    // Overwrites the configured duration, so a later maximize also takes 1.5 seconds unless the
    // property is set again.
    m_scaleDuration = 1.5f;
    onMinimize(payload);
}

void PointOfInterest::setActive(bool on)
{
    if (initStage() >= InitStage::LevelStarted)
        if (Component* trigger = triggerComponent())
            if (NodeServices::trigger().setActive)
                NodeServices::trigger().setActive(trigger, on);
    Component::setActive(on);
}

} // namespace KRN
