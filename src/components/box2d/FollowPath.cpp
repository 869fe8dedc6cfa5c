/*
 * Steers a node from point to point along a path held by another node. SceneLoaded chooses the
 * nearest point as target; update moves on to the next point once the node is close enough, then
 * turns and moves the node, through its body or directly. The target is kept in world space and
 * converted when a point is chosen. At the end of a lap update can switch the node off and
 * schedule finishReset, which relies on the m_target left by update.
 */
#include "components/box2d/FollowPath.h"

#include "components/box2d/ControllerSupport.h"
#include "components/geometry/Path.h"
#include "components/logic/Activator.h"
#include "componentsystem/ComponentRef.h"
#include "core/GameClock.h"
#include "core/NodeManager.h"
#include "core/tasks/TaskManager.h"
#include "math/Math.h"

#include <algorithm>
#include <cmath>

namespace KRN {

KRN_REGISTER_COMPONENT(FollowPath)

void FollowPath::declareProperties(ComponentProperties<FollowPath>& p)
{
    p.field<PropertyType::Name>("pathNodeName", &FollowPath::m_pathNodeName, &Def::pathNodeName);
    p.field("speed", &FollowPath::m_speed, &Def::speed, "step=0.5 min=0");
    p.field("inertia", &FollowPath::m_inertia, &Def::inertia, "step=0.05 min=0 max=0.995");
    p.field("strict", &FollowPath::m_strict, &Def::strict);
    p.field("damped", &FollowPath::m_damped, &Def::damped);
    p.field("clockwise", &FollowPath::m_clockwise, &Def::clockwise);
    p.field("resetOnEnd", &FollowPath::m_resetOnEnd, &Def::resetOnEnd);
    p.field("resetDelay", &FollowPath::m_resetDelay, &Def::resetDelay, "step=0.25 min=0 max=100");
    p.field("orient", &FollowPath::m_orient, &Def::orient);
    p.field("orientationOffset", &FollowPath::m_orientationOffset, &Def::orientationOffset,
            "step=0.1 min=0 max=6.2832");
    p.field("rotationSpeed", &FollowPath::m_rotationSpeed, &Def::rotationSpeed, "step=1 min=0");
    p.field("rotationInertia", &FollowPath::m_rotationInertia, &Def::rotationInertia, "step=0.05 min=0 max=1");
    p.field("reachedDistance", &FollowPath::m_reachedDistance, &Def::reachedDistance, "step=0.1 min=0");
    p.ro("currentSpeed", &FollowPath::currentSpeed, "readonly=true");
}

void FollowPath::init(void* data, InitStage::Enum stage)
{
    Super::init(data, stage);
    switch (stage) {
    case InitStage::Allocated:
        m_pathNode = m_path = m_body = m_activator = m_resetTask = PoolHandle();
        m_index = 0;
        m_smoothed = m_currentSpeed = V2f(0.0f, 0.0f);
        break;
    case InitStage::DefApplied:
        if (owner())
            owner()->setDynamic(true);
        break;
    // The path node is found by name, so this waits for the loaded scene. The nearest point is
    // searched in the path node's local space, then brought back to world space.
    case InitStage::SceneLoaded: {
        Node* node = owner();
        Node* pathNode = m_pathNodeName.empty() ? nullptr : NodeManager::getNode(m_pathNodeName);
        Component* found = pathNode ? pathNode->getComponentByType(Path::_info.type) : nullptr;
        if (found && !static_cast<Path*>(found)->points.empty()) {
            Path* p = static_cast<Path*>(found);
            m_pathNode = pathNode->handle;
            m_path = p->handle;
            m_index = p->getClosestPoint(pathNode->globalToLocal(node->position()));
            m_target = pathNode->localToGlobal(p->getPoint(m_index));
        }
        m_body = Controllers::bodyOf(node);
        const Component* activator = node->getComponentByType(Activator::_info.type);
        m_activator = activator ? activator->handle : PoolHandle();
        // One task serves all laps; a repeated SceneLoaded keeps it, so deInit has a single handle
        // to cancel.
        if (!m_resetTask)
            m_resetTask = createTask<&FollowPath::finishReset>(this);
        break;
    }
    default:
        break;
    }
}

void FollowPath::deInit()
{
    if (m_resetTask && Singleton<TaskManager>::exists())
        the<TaskManager>()->cancel(m_resetTask, true);
    m_resetTask = PoolHandle();
    Super::deInit();
}

Path* FollowPath::path() const
{
    // Null makes update skip the tick, which also keeps its index arithmetic away from an empty
    // path.
    if (!NodeManager::getNode(m_pathNode))
        return nullptr;
    Path* p = resolveComponent<Path>(m_path);
    return p && !p->points.empty() ? p : nullptr;
}

void FollowPath::update(UpdateStage::Enum)
{
    Path* p = path();
    if (!p)
        return;
    Node* node = owner();
    Node* pathNode = p->owner();
    const int n = static_cast<int>(p->points.size());
    float dist = glm::length(m_target - node->position());
    // With four points, index 3 wraps to 0 when clockwise and 0 wraps to 3 otherwise. The distance
    // is then measured again, because the rest of the tick steers to the new point.
    if (dist < m_reachedDistance) {
        if (m_clockwise)
            m_index = m_index + 1 >= n ? 0 : m_index + 1;
        else
            m_index = m_index <= 0 ? n - 1 : m_index - 1;
        m_target = pathNode->localToGlobal(p->getPoint(m_index));
        dist = glm::length(m_target - node->position());
        // The index has just advanced, so a match means the lap has wrapped onto its first point,
        // and m_target already holds that point for finishReset.
        if (m_resetOnEnd && m_index == (m_clockwise ? 0 : n - 1)) {
            if (Activator* activator = resolveComponent<Activator>(m_activator))
                activator->setAllActive(false);
            else
                node->setActive(false);
            the<TaskManager>()->addTask(m_resetDelay, m_resetTask, false, false);
            return;
        }
    }
    if (dist < 1e-6f)
        return;
    const V2f dir = (m_target - node->position()) / dist;
    Box2dBody* body = Controllers::body(m_body);
    const float dt = float(the<GameClock>()->dt());

    if (m_orient) {
        const float current = body ? body->angle() : node->rotation();
        // The heading: the angle from up (0, 1) to dir, signed by which way
        // up turns onto it.
        const float deg = std::acos(std::clamp(dir.y, -1.0f, 1.0f)) * 57.29578f;
        const float rad = deg * 0.017453292f;
        const V2f turned(-std::sin(rad), std::cos(rad));
        // acos gives only the size of the angle, so up is turned counter-clockwise by it and
        // compared with dir. For dir (1, 0) the angle is 90 and turned is (-1, 0): no match,
        // heading -90. For (-1, 0) it matches and stays 90.
        const bool counterClockwise = std::fabs(turned.x - dir.x) < 0.01f && std::fabs(turned.y - dir.y) < 0.01f;
        const float heading = counterClockwise ? deg : -deg;
        const float delta = Math<float>::UnwrapRadian(heading * 0.017453292f - (current + m_orientationOffset));
        if (body) {
            // The present spin is subtracted as damping: delta 0.5, angular velocity 0.5 and the
            // default settings give (0.5 - 0.4) * 150 = 15.
            body->applyTorque((delta - body->angularVelocity() * m_rotationInertia) * m_rotationSpeed, true);
        } else {
            node->setRotation(node->rotation() + delta * m_rotationSpeed * dt);
            node->setDirty();
        }
    }

    float s = m_speed;
    // With a reached distance of 5 the slowdown starts at 25 units; at 10 units the factor is 10 /
    // 25 = 0.4.
    if (m_damped)
        s *= std::clamp(dist / (5.0f * m_reachedDistance), 0.0f, 1.0f);

    if (body) {
        const V2f desired = dir * s;
        // Working from the velocity error lets the push vanish at the desired velocity and brake a
        // body that is faster.
        const V2f diff = desired - body->velocity();
        if (m_strict)
            body->applyImpulseAtCenter(diff, true);
        else
            body->applyForceAtCenter(diff, true);
        m_currentSpeed = desired;
    } else {
        // Held inside its range: from 1 on the smoothing never moves the node
        // or runs away from the path.
        const float inertia = std::clamp(m_inertia, 0.0f, 0.995f);
        // From rest with inertia 0.9 and a constant dir, the smoothed length grows to 0.1, then
        // 0.19.
        m_smoothed = m_smoothed * inertia + dir * (1.0f - inertia);
        node->setPosition(node->position() + m_smoothed * s * dt);
        node->setDirty();
        m_currentSpeed = dir * s;
    }
}

void FollowPath::finishReset()
{
    Node* node = owner();
    if (!node)
        return;
    if (Box2dBody* body = Controllers::body(m_body))
        body->setPosition(m_target);
    node->setPosition(m_target);
    node->setDirty();
    node->setBoundingBoxDirty(true, true);
    if (Activator* activator = resolveComponent<Activator>(m_activator))
        activator->setAllActive(true);
    else
        node->setActive(true);
}

} // namespace KRN
