/*
 * Lets the speed or velocity of a Box2D body drive a particle system. The affectors share
 * FollowedBody, which finds the body through a node name once the scene is loaded and resolves it
 * again at each update. Two of them map the body's speed onto the emission rate or lifetime of the
 * system; the third writes the body's velocity into young particles. While the body or the system
 * is missing, an update changes nothing.
 */
#include "components/particlesystems/SpeedAffectors.h"

#include "components/box2d/Box2dBody.h"
#include "core/Node.h"
#include "core/NodeManager.h"

#include <algorithm>
#include <cmath>

namespace KRN {

// Keeps a handle instead of a pointer, so body() can notice later that the component is gone. A
// null node or one without a body clears it.
void FollowedBody::follow(const Node* node)
{
    const Component* body = node ? ComponentManager::getComponent(Box2dBody::_info.type, node->components()) : nullptr;
    m_body = body ? body->handle : PoolHandle();
}

// Names set before SceneLoaded are not looked up here; init repeats the call at that stage. A path
// that finds no node keeps the body followed so far.
void FollowedBody::followPath(const Component& affector, Symbol path)
{
    if (affector.initStage() < InitStage::SceneLoaded)
        return;
    if (const Node* node = Node::find(affector.owner(), path))
        follow(node);
}

Box2dBody* FollowedBody::body() const
{
    Box2dBody* body = m_body ? Box2dBody::getComponent(m_body) : nullptr;
    return body && body->state() != Component::Free && body->owner() ? body : nullptr;
}

float mapSpeed(float speed, V2f speedRange, V2f valueRange)
{
    const float s0 = speedRange.x;
    const float s1 = speedRange.y;
    const float t = s0 == s1 ? 1.0f : std::clamp((speed - s0) / (s1 - s0), 0.0f, 1.0f);
    return valueRange.x + (valueRange.y - valueRange.x) * t;
}

namespace {

float speedOf(const Box2dBody& body)
{
    const V2f v = body.velocity();
    return std::sqrt(v.x * v.x + v.y * v.y);
}

} // namespace

// ---- EmissionRateAffector

void EmissionRateAffector::declareProperties(ComponentProperties<EmissionRateAffector>& p)
{
    p.field<PropertyType::Name>("nodeName", &EmissionRateAffector::nodeName, &Def::nodeName);
    p.field("emissionRateRange", &EmissionRateAffector::emissionRateRange, &Def::emissionRateRange);
    p.field("speedRange", &EmissionRateAffector::speedRange, &Def::speedRange);
}

void EmissionRateAffector::init(void* data, InitStage::Enum stage)
{
    ParticleAffector::init(data, stage);
    if (stage == InitStage::Allocated)
        m_body.clear();
    else if (stage == InitStage::SceneLoaded)
        setNodeName(nodeName);
}

void EmissionRateAffector::setNodeName(Symbol name)
{
    nodeName = name;
    m_body.followPath(*this, name);
}

void EmissionRateAffector::update(UpdateStage::Enum)
{
    ParticleSystem* s = system();
    const Box2dBody* b = m_body.body();
    // Changes the current rate only, leaving the saved one as configured, and makes the system
    // recompute its quota.
    if (s && b)
        s->setEmissionRate(mapSpeed(speedOf(*b), speedRange, emissionRateRange));
}

// ---- LinearVelocityAffector

void LinearVelocityAffector::declareProperties(ComponentProperties<LinearVelocityAffector>& p)
{
    p.accessor<PropertyType::Name>("followNodeName", &LinearVelocityAffector::followNodeName,
                                   &LinearVelocityAffector::setFollowNodeName, &Def::followNodeName);
    p.field("rotateVelocityBy", &LinearVelocityAffector::rotateVelocityBy, &Def::rotateVelocityBy,
            "step=1 min=0 max=360");
    p.field("influenceAgeThreshold", &LinearVelocityAffector::influenceAgeThreshold, &Def::influenceAgeThreshold,
            "step=0.1 min=0 max=100");
    p.field("forceFactor", &LinearVelocityAffector::forceFactor, &Def::forceFactor, "step=0.1 min=0 max=100");
    p.field("speedThreshold", &LinearVelocityAffector::speedThreshold, &Def::speedThreshold);
}

void LinearVelocityAffector::init(void* data, InitStage::Enum stage)
{
    ParticleAffector::init(data, stage);
    if (stage == InitStage::Allocated) {
        m_body.clear();
        m_followNodeName = Symbol();
    } else if (stage == InitStage::SceneLoaded) {
        setFollowNodeName(m_followNodeName);
    }
}

void LinearVelocityAffector::setFollowNodeName(Symbol name)
{
    m_followNodeName = name;
    m_body.followPath(*this, name);
}

void LinearVelocityAffector::update(UpdateStage::Enum)
{
    ParticleSystem* s = system();
    const Box2dBody* b = m_body.body();
    if (!s || !b || !s->inCamera())
        return;
    V2f v = b->velocity();
    // A body that is nearly at rest has no useful direction, so a unit vector along negative y
    // replaces its velocity.
    if (std::sqrt(v.x * v.x + v.y * v.y) < speedThreshold)
        v = V2f(0.0f, -1.0f);
    // Turns the velocity by the angle in degrees: (1, 0) by 90 becomes (0, 1). Zero and negative
    // angles skip the step.
    if (rotateVelocityBy > 1.1920929e-7f) {
        const float a = rotateVelocityBy * 0.017453292f;
        v = V2f(std::cos(a) * v.x - std::sin(a) * v.y, std::sin(a) * v.x + std::cos(a) * v.y);
    }
    const float angle = std::atan2(v.y, v.x) * 57.295776f;
    const V2f w = v * forceFactor;
    Particle* particles = s->particles();
    for (i32 i = 0; i < s->particleCount(); ++i) {
        Particle& p = particles[i];
        // Older particles keep the velocity they last received. With a threshold of 0 no particle
        // is changed, as ages start at 0.
        if (influenceAgeThreshold > p.age) {
            p.velocity = w;
            p.rotation = angle;
        }
    }
}

// ---- LifetimeAffector

void LifetimeAffector::declareProperties(ComponentProperties<LifetimeAffector>& p)
{
    p.field<PropertyType::Name>("nodeName", &LifetimeAffector::nodeName, &Def::nodeName);
    p.field("lifetimeRange", &LifetimeAffector::lifetimeRange, &Def::lifetimeRange);
    p.field("speedRange", &LifetimeAffector::speedRange, &Def::speedRange);
}

// Looks the node up through NodeManager by name, not by a path from the owner as the other two do.
void LifetimeAffector::init(void* data, InitStage::Enum stage)
{
    ParticleAffector::init(data, stage);
    if (stage == InitStage::Allocated)
        m_body.clear();
    else if (stage == InitStage::SceneLoaded)
        m_body.follow(NodeManager::getNode(nodeName)); // may be none: the updates then skip
}

void LifetimeAffector::update(UpdateStage::Enum)
{
    ParticleSystem* s = system();
    const Box2dBody* b = m_body.body();
    // Particles already born keep the lifetime they drew, but a mapped value of 0 stops the system
    // from removing any.
    if (s && b)
        s->setLifetime(mapSpeed(speedOf(*b), speedRange, lifetimeRange));
}

} // namespace KRN
