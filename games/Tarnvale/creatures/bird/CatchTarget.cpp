/*
 * Turns the position and velocity of a target node into a flight point for FlyToPosition, again on
 * each update. The "enterFollow" and "exitFollow" events of the own node set the player as the
 * target and clear it. The update refreshes the mood timer, sets the reached flag and then blends
 * and rotates the aim. That flag is also a property, through which the brain can be coupled at
 * SceneLoaded.
 */
#include "Tarnvale/creatures/bird/CatchTarget.h"

#include "Tarnvale/GameEvents.h"
#include "Tarnvale/SingleplayerSession.h"
#include "Tarnvale/creatures/CreatureBrain.h"
#include "Tarnvale/creatures/bird/AiSiblings.h"
#include "Tarnvale/creatures/bird/FlyToPosition.h"
#include "components/box2d/Box2dBody.h"
#include "componentsystem/ComponentRef.h"
#include "core/EventManager.h"
#include "core/GameClock.h"
#include "core/GeometryUtils.h"
#include "core/Node.h"
#include "math/Math.h"

#include <cmath>
#include <glm/geometric.hpp>

namespace KorrinGames {

KRN_REGISTER_COMPONENT(CatchTarget)

namespace {
constexpr float catchEpsilon = 1.1920929e-7f;
constexpr float catchDegrees = 0.017453292f;
} // namespace

void CatchTarget::declareProperties(KRN::ComponentProperties<CatchTarget>& p)
{
    p.accessor<KRN::PropertyType::Name>("target", &CatchTarget::target, &CatchTarget::setTarget, &Def::target);
    p.field("moodIntervalTime", &CatchTarget::moodIntervalTime, &Def::moodIntervalTime, "step=0.3 min=0 max=50");
    p.accessor("intelligenceRange", &CatchTarget::intelligenceRange, &CatchTarget::setIntelligenceFactor,
               &Def::intelligenceRange);
    p.field("angleRange", &CatchTarget::angleRange, &Def::angleRange);
    p.field("targetReachedDistance", &CatchTarget::targetReachedDistance, &Def::targetReachedDistance,
            "step=0.3 min=0 max=50");
    p.field("lookAheadFactor", &CatchTarget::lookAheadFactor, &Def::lookAheadFactor);
    p.field("accomplishOnTargetReached", &CatchTarget::accomplishOnTargetReached, &Def::accomplishOnTargetReached);
    p.ro("targetReached", &CatchTarget::targetReached).unsaved();
}

void CatchTarget::init(void* data, KRN::InitStage::Enum stage)
{
    Super::init(data, stage);
    KRN::Node* node = owner();
    if (stage == KRN::InitStage::Allocated) {
        m_targetReached = false;
        m_moodAngle = m_moodTimer = 0.0f;
        m_targetNode = m_navigation = m_body = KRN::PoolHandle();
    } else if (stage == KRN::InitStage::Created) {
        m_navigation = KRN::handleOf(node->getComponent<FlyToPosition>());
        m_body = KRN::handleOf(node->getComponent<KRN::Box2dBody>());
        // The handles must be filled before this check, which reads them to decide whether the
        // component stays active.
        requireSiblings(this, {{m_navigation, "FlyToPosition"}, {m_body, "Box2dBody"}});
    } else if (stage == KRN::InitStage::SceneLoaded) {
        if (accomplishOnTargetReached) {
            CreatureBrain* brain = node->getComponent<CreatureBrain>();
            if (requireSiblings(this, {{KRN::handleOf(brain), "CreatureBrain"}}))
                coupleToAccomplishment(brain, this, "targetReached");
        }
        listenOnOwnNode<CatchTarget, &CatchTarget::onEnterFollow>(this, "enterFollow");
        listenOnOwnNode<CatchTarget, &CatchTarget::onExitFollow>(this, "exitFollow");
        // The name may have been set before the node it names existed, so the lookup is repeated
        // once the scene is loaded.
        setTarget(m_target);
    }
}

// Looks the node up once, so a node that gets this name later is not found until the name is set
// again. Clearing the flag without a node keeps a coupled brain from staying accomplished on a
// lost target.
void CatchTarget::setTarget(KRN::Symbol name)
{
    m_target = name;
    KRN::Node* node = name.empty() ? nullptr : KRN::Node::find(name);
    m_targetNode = node ? node->handle : KRN::PoolHandle();
    if (!node)
        m_targetReached = false;
}

KRN::Node* CatchTarget::targetNode() const { return KRN::Node::get(m_targetNode); }

// Draws a new intelligence each time the range is set: for (0.2, 0.8) a random value of 0.5 gives
// 0.2 + 0.6 * 0.5 = 0.5. Equal ends make it fixed.
void CatchTarget::setIntelligenceFactor(KRN::V2f range)
{
    m_intelligenceRange = range;
    m_intelligence = range.x + (range.y - range.x) * KRN::Math<float>::Random(1.0f);
}

void CatchTarget::onEnterFollow(void*)
{
    const KRN::Node* player = SingleplayerSession::getPlayerNode();
    setTarget(player ? player->fullName() : KRN::Symbol());
}

void CatchTarget::onExitFollow(void*) { setTarget(KRN::Symbol()); }

void CatchTarget::update(KRN::UpdateStage::Enum)
{
    KRN::Node* target = targetNode();
    FlyToPosition* navigation = KRN::resolveComponent<FlyToPosition>(m_navigation);
    if (!target || !navigation) {
        m_targetReached = false; // a target destroyed mid-chase is no target
        return;
    }
    m_moodTimer -= float(the<KRN::GameClock>()->dt());
    if (m_moodTimer < 0.0f) {
        // Adding the interval instead of resetting the timer carries the overshoot on: with an
        // interval of 0.5, a timer at -0.03 becomes 0.47.
        m_moodTimer += moodIntervalTime;
        // Maps the random value from 0..1 to -1..1 before scaling: 0.75 with a range of 15 gives
        // +7.5 degrees.
        m_moodAngle = (KRN::Math<float>::Random(1.0f) * 2.0f - 1.0f) * angleRange;
    }
    const KRN::V2f own = owner()->worldPosition();
    const KRN::V2f there = target->worldPosition();
    const float d = glm::length(there - own);
    // Set before the early return below, so a bird right on top of its target still counts as
    // having reached it. The comparison is strict, so a distance of 0 reaches nothing.
    m_targetReached = d < targetReachedDistance;
    if (d < catchEpsilon)
        return;
    KRN::V2f aim = there;
    float angle = 0.0f;
    // While FlyToPosition has a waiting distance, the aim stays on the target itself, with neither
    // lead nor mood.
    if (!(navigation->waitingDistance() > catchEpsilon)) {
        const KRN::Box2dBody* body = target->getComponent<KRN::Box2dBody>();
        const KRN::V2f velocity = body ? body->velocity() : KRN::V2f(0.0f, 0.0f);
        const KRN::V2f meeting = KRN::GeometryUtils::predictIntersection(
            own, KRN::V2f(PursuerSpeedX, PursuerSpeedX), there, velocity, lookAheadFactor);
        // A meeting point equal to the target's position means there is nothing to lead, and the
        // mood angle applies just then.
        if (glm::length(meeting - there) < catchEpsilon)
            angle = m_moodAngle;
        // With an intelligence of 0.25 and a meeting point 8 units ahead of the target, the aim
        // lies 2 units ahead.
        aim = there * (1.0f - m_intelligence) + meeting * m_intelligence;
    }
    // The mood turns the approach: the aim swings about the bird, not about the world's origin.
    const float radians = angle * catchDegrees;
    // Rotates the offset and adds the bird's position again, which keeps the distance. An offset
    // of (10, 0) turned by 15 degrees becomes about (9.66, 2.59).
    const float c = std::cos(radians), s = std::sin(radians);
    const KRN::V2f offset = aim - own;
    navigation->setTarget(own + KRN::V2f(offset.x * c - offset.y * s, offset.x * s + offset.y * c));
}

} // namespace KorrinGames
