/*
 * Turns a Box2D body by torque so that it points along its velocity. Each update settles the flip
 * first, because the flip decides whether the direction is negated before it becomes a target
 * angle; the torque then works on the remaining error. The body is looked up once the scene is
 * loaded, and without one update does nothing.
 */
#include "Tarnvale/creatures/OrientToVelocity.h"

#include "components/box2d/Box2dBody.h"
#include "core/EventManager.h"
#include "core/Node.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace KorrinGames {

KRN_REGISTER_COMPONENT(OrientToVelocity)

namespace {

constexpr float orientPi = std::numbers::pi_v<float>;

// Brings an angle into -pi..pi so that a difference takes the shorter way round: 3.0 - (-3.0) =
// 6.0 becomes about -0.28.
float orientWrap(float a)
{
    while (a > orientPi)
        a -= 2.0f * orientPi;
    while (a < -orientPi)
        a += 2.0f * orientPi;
    return a;
}

// Data may give any length: the vector is used as a direction, and (0, 0) as (1, 0).
KRN::V2f orientDirection(KRN::V2f v)
{
    const float length = glm::length(v);
    return length > 0.0f ? v / length : KRN::V2f(1.0f, 0.0f);
}

} // namespace

void OrientToVelocity::declareProperties(KRN::ComponentProperties<OrientToVelocity>& p)
{
    using O = OrientToVelocity;
    p.field("rotationSpeed", &O::m_rotationSpeed, &Def::rotationSpeed, "step=10 min=0");
    p.field("rotationIntertia", &O::m_rotationIntertia, &Def::rotationIntertia, "step=0.05 min=0 max=1");
    p.field("zeroVector", &O::m_zeroVector, &Def::zeroVector);
    p.field("speedThreshold", &O::m_speedThreshold, &Def::speedThreshold, "step=0.5 min=0");
    p.accessor("autoFlip", &O::autoFlip, &O::setSavedAutoFlip, &Def::autoFlip);
    p.accessor("flipThreshold", &O::flipThreshold, &O::setSavedFlipThreshold, &Def::flipThreshold,
               "step=0.5 min=0 max=50");
    p.ro("isFlipped", &O::isFlipped, " readonly=true ");
    p.field("limitAngle", &O::m_limitAngle, &Def::limitAngle);
}

float OrientToVelocity::signedAngle(KRN::V2f zero, KRN::V2f d)
{
    float theta = std::acos(std::clamp(glm::dot(d, zero), -1.0f, 1.0f));
    const float c = std::cos(theta), s = std::sin(theta);
    const KRN::V2f turned(zero.x * c - zero.y * s, zero.x * s + zero.y * c);
    // acos gives no sign, so zero is turned by +theta and compared with d. For zero (1, 0) and d
    // (0, -1), turned is (0, 1), so the result is -pi/2.
    if (std::fabs(turned.x - d.x) > 0.01f || std::fabs(turned.y - d.y) > 0.01f)
        theta = -theta;
    return orientWrap(theta);
}

float OrientToVelocity::limitedAngle(float theta)
{
    // Tilt counts from 0 or from pi, whichever is nearer: 0.6 becomes 0.3, and 2.0 becomes 1.0 +
    // 1.571 = 2.571, half as far from pi as before.
    const float half = orientPi / 2.0f;
    if (theta > 0.0f && theta < half)
        return theta / 2.0f;
    if (theta > half)
        return theta / 2.0f + half;
    if (theta > -orientPi && theta < -half)
        return theta / 2.0f - half;
    if (theta > -half && theta < 0.0f)
        return theta / 2.0f;
    return theta;
}

void OrientToVelocity::init(void* data, KRN::InitStage::Enum stage)
{
    KRN::Component::init(data, stage);
    if (stage == KRN::InitStage::Allocated) {
        m_isFlipped = false;
    } else if (stage == KRN::InitStage::SceneLoaded) {
        m_body = static_cast<KRN::Box2dBody*>(owner()->getComponentByType(KRN::Box2dBody::_info.type));
        KRN::EventManager* events = the<KRN::EventManager>();
        for (const char* name : {"userDataSaved", "transcendingNodeSaved"}) {
            KRN::Event* event = events->getEvent(KRN::Symbolize(name));
            event->connectMethod<OrientToVelocity, &OrientToVelocity::onSync>(this);
            events->addSubscriber(this, event);
        }
    }
}

void OrientToVelocity::onSync(void*)
{
    m_autoFlip = m_savedAutoFlip;
    m_flipThreshold = m_savedFlipThreshold;
}

void OrientToVelocity::update(KRN::UpdateStage::Enum)
{
    KRN::Box2dBody* body = m_body.get();
    if (!body || !owner())
        return;
    const KRN::V2f v = body->velocity();
    const float s = glm::length(v);
    if (m_speedThreshold > s)
        return;
    const KRN::V2f zero = orientDirection(m_zeroVector);
    const KRN::V2f d = s > 0.0f ? v / s : zero;
    // With a threshold of 2 the flip sets in below -2 and lasts until the x speed reaches 2, so
    // wobbling around 0 does not mirror the node back and forth.
    if (m_autoFlip)
        m_isFlipped = m_isFlipped ? v.x < m_flipThreshold : v.x < -m_flipThreshold;
    const float f = m_isFlipped ? -1.0f : 1.0f;
    owner()->setScale(KRN::V2f(f, owner()->scale().y));
    owner()->setDirty();

    // A mirrored node already faces left, so the direction is negated: moving along (-1, 0) then
    // needs no rotation from a zero of (1, 0).
    float theta = signedAngle(zero, f * d);
    if (m_limitAngle)
        theta = limitedAngle(theta);
    const float e = orientWrap(theta - body->angle());
    // The spin damps the turn: with an error of 0.5, a spin of 2 and the defaults this is (0.5 -
    // 0.2) * 500 = 150.
    body->applyTorque((e - body->angularVelocity() * m_rotationIntertia) * m_rotationSpeed, true);
}

} // namespace KorrinGames
