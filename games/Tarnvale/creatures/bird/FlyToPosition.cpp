/*
 * Steers a flier along the path that its base class builds. postProcessPath swaps a short path for
 * a straight two-point leg when a physics ray meets nothing that blocks it. directTo then turns
 * the offset to the current point into a pilot direction, shortened while the velocity disagrees
 * with the course, and pointReached decides when that point is done. The direct-sight flag is
 * shared: path processing and the ray callback write it, steering and drawing read it.
 */
#include "Tarnvale/creatures/bird/FlyToPosition.h"

#include "Tarnvale/GameEvents.h"
#include "Tarnvale/bird/BirdFlyingMovement.h"
#include "components/ai/PilotBase.h"
#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dManager.h"
#include "components/logic/AStar.h"
#include "components/logic/Pathfinder.h"
#include "componentsystem/ComponentRef.h"
#include "core/EventManager.h"
#include "core/Layer.h"
#include "core/Node.h"
#include "core/Notices.h"
#include "graphics/Primitives.h"
#include "platform/os/Logger.h"

#include <box2d/b2_fixture.h>
#include <box2d/b2_world.h>

#include <algorithm>
#include <cstdint>
#include <glm/geometric.hpp>

namespace KorrinGames {

KRN_REGISTER_COMPONENT(FlyToPosition)

namespace {
constexpr std::uint16_t flightSightBlockingCategory = 2; // "environment"
}

void FlyToPosition::declareProperties(KRN::ComponentProperties<FlyToPosition>& p)
{
    p.accessor("speedFactor", &FlyToPosition::speedFactor, &FlyToPosition::setSavedSpeedFactor, &Def::speedFactor,
               "step=0.1 min=0 max=100");
    p.accessor("waitingDistance", &FlyToPosition::waitingDistance, &FlyToPosition::setSavedWaitingDistance,
               &Def::waitingDistance, "min=0")
        .unsaved();
    p.field("minSpeed", &FlyToPosition::minSpeed, &Def::minSpeed);
    p.field("directSightDistance", &FlyToPosition::directSightDistance, &Def::directSightDistance);
    p.field("fullSpeedFactor", &FlyToPosition::fullSpeedFactor, &Def::fullSpeedFactor);
    p.field("fullStopFactor", &FlyToPosition::fullStopFactor, &Def::fullStopFactor);
    // Writes the current factor alone, so "resetSpeedFactor" can go back to the value last set
    // through "speedFactor".
    p.wo("overrideSpeedFactor", &FlyToPosition::setSpeedFactor, "visible=false").unsaved();
    p.callback("resetSpeedFactor", &FlyToPosition::resetSpeedFactor, "visible=false").unsaved();
    p.ro("isTurningHard", &FlyToPosition::isTurningHard).unsaved();
}

void FlyToPosition::init(void* data, KRN::InitStage::Enum stage)
{
    Super::init(data, stage);
    if (stage == KRN::InitStage::Allocated) {
        m_turningHard = m_directSight = false;
        m_reportedNoBody = false;
        m_body = m_flying = KRN::PoolHandle();
    } else if (stage == KRN::InitStage::Created) {
        m_body = KRN::handleOf(owner()->getComponent<KRN::Box2dBody>());
        m_flying = KRN::handleOf(owner()->getComponent<BirdFlyingMovement>());
        listenOnOwnNode<FlyToPosition, &FlyToPosition::onExitStunned>(this, "exitStunned");
    }
}

void FlyToPosition::onExitStunned(void*) { stop(); }

// The base subscribes to "userDataSaved" and "transcendingNodeSaved"; a second connection of the same
// object would replace its own, so the flier's values come back through the same handler.
void FlyToPosition::onSync(void* payload)
{
    Super::onSync(payload);
    resetSpeedFactor();
    resetWaitingDistance();
}

// The handle is resolved on each call, so a lost body reads as standing still. The flag keeps the
// log line and the notice from repeating every tick.
KRN::V2f FlyToPosition::velocity()
{
    if (const KRN::Box2dBody* body = KRN::resolveComponent<KRN::Box2dBody>(m_body))
        return body->velocity();
    if (!m_reportedNoBody && owner()) {
        m_reportedNoBody = true;
        KRN_LOG("FlyToPosition on '%s' has no Box2dBody: its speed reads 0", owner()->fullName().c_str());
        KRN::Notices::notify(KRN::WarnLevel::Warning, "has no Box2dBody: its speed reads 0", this);
    }
    return KRN::V2f(0.0f, 0.0f);
}

void FlyToPosition::postProcessPath()
{
    Super::postProcessPath();
    if (m_path.empty()) {
        m_directSight = false;
        return;
    }
    const KRN::V2f start = m_path.front().position;
    // The search runs from the back for the last active point. With none active, end stays at
    // start, the distance is 0 and no ray is cast.
    KRN::V2f end = start;
    for (auto it = m_path.rbegin(); it != m_path.rend(); ++it)
        if (it->active) {
            end = it->position;
            break;
        }
    const float distance = glm::length(end - start);
    if (!(distance < directSightDistance)) {
        m_directSight = false;
        return;
    }
    // Set before the cast because ReportFixture clears it during the RayCast call. Without a
    // world, or with a leg of almost no length, nothing clears it and the leg counts as in sight.
    m_directSight = true;
    b2World* world = KRN::Box2dManager::world();
    // Box2D asserts on a ray of zero length, hence the lower bound.
    if (distance > 0.001f && world) {
        const float scale = KRN::Box2dManager::PHYSICS_SCALE;
        world->RayCast(this, b2Vec2(start.x * scale, start.y * scale), b2Vec2(end.x * scale, end.y * scale));
    }
    if (!m_directSight)
        return;
    // Both ends were copied out above, so they survive the clear. The iterator to the current
    // point does not, and is parked at the end.
    m_path.clear();
    m_currentPathPoint = m_path.end();
    m_path.push_back({start, true, 0});
    m_path.push_back({end, true, 0});
}

// Box2D reads the return value: 0 ends the cast at the first blocker, -1 ignores this fixture and
// goes on.
float FlyToPosition::ReportFixture(b2Fixture* fixture, const b2Vec2&, const b2Vec2&, float)
{
    if ((fixture->GetFilterData().categoryBits & flightSightBlockingCategory) && !fixture->IsSensor()) {
        m_directSight = false;
        return 0.0f;
    }
    return -1.0f;
}

void FlyToPosition::directTo(KRN::V2f d)
{
    KRN::PilotBase* p = pilot();
    if (!p)
        return;
    // Too short to normalise without dividing by about zero.
    const float length = glm::length(d);
    if (length < 1e-6f) {
        m_turningHard = false;
        p->setDirection(d);
        return;
    }
    KRN::V2f n = d / length;
    // Inside the waiting radius of a straight leg the bird backs off, so it hovers at that radius.
    if (m_directSight && length < m_waitingDistance)
        n = -n;
    const KRN::V2f v = velocity();
    const float speed = glm::length(v);
    // Maps the angle between velocity and course to 1 for the same way, 0.5 for a right angle and
    // 0 for opposite. At or below minSpeed it stays 1, so a bird that is barely moving gets the
    // full command and can start.
    float alignment = 1.0f;
    if (speed > minSpeed)
        alignment = std::clamp((glm::dot(v / speed, n) + 1.0f) * 0.5f, 0.0f, 1.0f);
    // With the default 0.2 the turn is hard once the dot product falls below -0.6, about 127
    // degrees off course. Taking off never counts as turning hard.
    if (const BirdFlyingMovement* flying = KRN::resolveComponent<BirdFlyingMovement>(m_flying))
        m_turningHard = flying->takingOff() ? false : alignment < fullStopFactor;
    float scale = 1.0f;
    // The square makes the slowdown steeper: at a right angle with the default 0.9, the share is
    // 0.5 / 0.9 = 0.56 and the scale about 0.31.
    if (!(alignment > fullSpeedFactor)) {
        const float share = fullSpeedFactor > 0.0f ? alignment / fullSpeedFactor : 0.0f;
        scale = share * share;
    }
    p->setDirection(n * m_speedFactor * scale);
}

// When no active point follows the current one, it is the target and the target's own distance
// applies, limit included. Points on the way use pointReachedDistance, limit excluded.
bool FlyToPosition::pointReached(KRN::V2f d) const
{
    const float length = glm::length(d);
    if (m_currentPathPoint != m_path.end()) {
        auto next = m_currentPathPoint;
        for (++next; next != m_path.end() && !next->active; ++next) {
        }
        if (next == m_path.end())
            return length <= m_targetReachedDistance;
    }
    return length < pointReachedDistance;
}

void FlyToPosition::update(KRN::UpdateStage::Enum stage)
{
    if (stage != KRN::UpdateStage::DebugDraw) {
        Super::update(stage);
        return;
    }
    if (!visible)
        return;
    Super::update(stage);
    drawFlight();
}

// The checks come first because the current point's iterator is dereferenced below. A red circle
// marks a waiting distance in force, a green one none.
void FlyToPosition::drawFlight()
{
    if (m_currentRoutePoint == m_route.end() || !m_pathActive || !hasCurrentPathPoint() || !owner())
        return;
    const KRN::V2f point = m_currentPathPoint->position;
    const KRN::V4f green(0.0f, 1.0f, 0.0f, 1.0f);
    if (m_directSight || !usePathFinder())
        KRN::Primitives::drawLine(owner()->worldPosition(), point, green);
    else if (const KRN::Pathfinder* pf = owner()->getComponent<KRN::Pathfinder>())
        pf->draw(true);
    const KRN::V4f colour = m_waitingDistance > 1e-6f ? KRN::V4f(1.0f, 0.0f, 0.0f, 1.0f) : green;
    KRN::Primitives::drawCircle(point, pointReachedDistance, colour, false, KRN::V2f(0.0f), KRN::Layer::UIEditorWorld,
                                7.0f);
}

} // namespace KorrinGames
