/*
 * Guides a walker along a route one leg at a time, by walking between ground points and leaping
 * where the ground between them does not join up. postProcessPath probes a new leg and marks its
 * points, targetNextPathPoint turns a passed leap source into a due leap, and update carries the
 * leap out once Navigate has advanced. Three flags hold the state between ticks: m_leapDue asks
 * for a leap, m_leapLaunched waits for the pilot to finish one, and m_stalled makes the next
 * update fall back. m_onGround runs parallel to m_path, so whatever rebuilds or empties the path
 * must do the same to it.
 */
#include "Tarnvale/creatures/mammal/WalkToPosition.h"

#include "Tarnvale/creatures/mammal/MammalMovement.h"
#include "Tarnvale/creatures/mammal/TerrainRaycaster.h"
#include "components/ai/PilotGround.h"
#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dManager.h"
#include "core/EventManager.h"
#include "core/GameClock.h"
#include "core/Layer.h"
#include "core/Node.h"
#include "graphics/Primitives.h"
#include "math/Math.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <iterator>

namespace KorrinGames {

KRN_REGISTER_COMPONENT(WalkToPosition)

namespace {
// Zero has no side: a level vector gets no sign, so verticalAngle gives 0 for it.
float walkSign(float v) { return v > 0.0f ? 1.0f : (v < 0.0f ? -1.0f : 0.0f); }
constexpr float kWalkPi = KRN::Math<float>::PI;
// Nearer by less than this is no progress (world units).
constexpr float kProgressStep = 0.01f;
} // namespace

// Each tunable exists twice, as a member and as a field of Def with the same default, and is bound
// here. A new one needs all three places.
void WalkToPosition::declareProperties(KRN::ComponentProperties<WalkToPosition>& p)
{
    using W = WalkToPosition;
    p.field("optimalJumpAngle", &W::optimalJumpAngle, &Def::optimalJumpAngle);
    p.field("routeLostTimeout", &W::routeLostTimeout, &Def::routeLostTimeout);
    p.field("attemptJumpTimeout", &W::attemptJumpTimeout, &Def::attemptJumpTimeout);
    p.field("pointReachedY", &W::pointReachedY, &Def::pointReachedY);
    p.field("jumpDistanceYFactor", &W::jumpDistanceYFactor, &Def::jumpDistanceYFactor);
    p.field("apexMaxHeight", &W::apexMaxHeight, &Def::apexMaxHeight);
    p.field("minJumpVectorLength", &W::minJumpVectorLength, &Def::minJumpVectorLength);
    p.field("ignoreDownJumps", &W::ignoreDownJumps, &Def::ignoreDownJumps);
    p.field("routeDownCastFactor", &W::routeDownCastFactor, &Def::routeDownCastFactor);
    p.field("routeUpCastFactor", &W::routeUpCastFactor, &Def::routeUpCastFactor);
    p.field("onlyVerticalCasts", &W::onlyVerticalCasts, &Def::onlyVerticalCasts);
    p.field("apexFactorRange", &W::apexFactorRange, &Def::apexFactorRange);
    p.field("upFactorRange", &W::upFactorRange, &Def::upFactorRange);
}

void WalkToPosition::init(void* data, KRN::InitStage::Enum stage)
{
    Super::init(data, stage);
    if (stage == KRN::InitStage::Allocated) {
        m_stalled = m_leapLaunched = m_leapDue = m_stopping = false;
        m_lastDirection = KRN::V2f(0.0f, 0.0f);
        // FLT_MAX marks a set of standing wheels not seen yet at the current point; progressWatch
        // compares against exactly this value.
        std::fill(std::begin(m_closestDistance), std::end(m_closestDistance), FLT_MAX);
        m_closestTime = 0.0f;
        m_castSegments.clear();
        m_landingProbes.clear();
    } else if (stage == KRN::InitStage::Created && owner()) {
        m_walker = owner()->getComponent<MammalMovement>();
        m_rootBody = static_cast<KRN::Box2dBody*>(
            owner()->getComponentByType(KRN::Box2dBody::_info.type, false, KRN::Symbol(), false, false));
        // The walker steers the ground pilot, whatever other pilot the node has.
        m_pilot = KRN::handleOf(owner()->getComponent<KRN::PilotGround>());
    }
}

MammalMovement* WalkToPosition::walker() const { return m_walker.get(); }

float WalkToPosition::now() { return float(the<KRN::GameClock>()->tickTime()); }

KRN::V2f WalkToPosition::currentPosition() const
{
    // Distances to path points are measured from the ground position, since those points are
    // snapped to the ground as well. Leaps are planned from the node's own position instead, see
    // leapTo.
    const MammalMovement* w = m_walker.get();
    return w ? w->groundPosition() : Navigate::currentPosition();
}

// Inactive points behind `it` do not count: the last active point can be followed by dropped ones.
bool WalkToPosition::isLastActive(KRN::Route::Iterator it)
{
    return it != m_path.end() && KRN::Route::nextActive(m_path, it) == m_path.end();
}

bool WalkToPosition::pointReached(KRN::V2f v) const
{
    auto* self = const_cast<WalkToPosition*>(this);
    // Points on the way are reached inside a box, with a height tolerance of its own; the last
    // active one needs the straight distance to be below targetReachedDistance().
    if (!hasCurrentPathPoint() || !self->isLastActive(m_currentPathPoint))
        return std::fabs(v.x) < pointReachedDistance && std::fabs(v.y) < pointReachedY;
    return glm::length(v) < targetReachedDistance();
}

void WalkToPosition::directTo(KRN::V2f d)
{
    Navigate::directTo(d);
    // Kept because update tests the arrival at the last point with the vector last steered by.
    m_lastDirection = d;
}

KRN::Route::Iterator WalkToPosition::targetNextPathPoint()
{
    // Must be read before the base call moves m_currentPathPoint on: the point being left decides
    // whether the way to the next one is a leap. The progress watch starts afresh for the new
    // point.
    m_leapDue = hasCurrentPathPoint() && m_currentPathPoint->kind == LeapSource;
    m_closestTime = now();
    std::fill(std::begin(m_closestDistance), std::end(m_closestDistance), FLT_MAX);
    sendOwnEvent("pathPointReached");
    return Navigate::targetNextPathPoint();
}

// Elevation in degrees from -90 to 90, the same for left and right: (3, 4) and (-3, 4) both give
// about 53, (3, -4) gives about -53. The zero vector gives 0 instead of dividing by its length.
float WalkToPosition::verticalAngle(KRN::V2f v) const
{
    const float length = glm::length(v);
    if (length == 0.0f)
        return 0.0f;
    return std::acos(std::clamp(std::fabs(v.x) / length, 0.0f, 1.0f)) * 180.0f / kWalkPi * walkSign(v.y);
}

// Places the top of an upward leap by the height difference. With the defaults a level target 10
// units away has f = 0.5 and k = 1, so the apex lies 5 across and 5 up. A target 10 across and 20
// up has f = 0.9 and k = 0.25: 9 across and 1.25 above the target.
KRN::V2f WalkToPosition::jumpApex(KRN::V2f target) const
{
    const KRN::V2f n = owner() ? owner()->position() : KRN::V2f(0.0f, 0.0f);
    const float dx = target.x - n.x;
    const float dy = target.y - n.y;
    const float h = apexMaxHeight;
    // Maps a height difference of -h to h onto 0 to 1. A zero apexMaxHeight would divide by zero,
    // so it takes the far end of both ranges.
    const float l = h == 0.0f ? 1.0f : std::clamp((dy + h) / (2.0f * h), 0.0f, 1.0f);
    const float f = apexFactorRange.x + (apexFactorRange.y - apexFactorRange.x) * l;
    const float r = h == 0.0f ? 1.0f : std::clamp(std::fabs(dy) / h, 0.0f, 1.0f);
    const float k = upFactorRange.x + (upFactorRange.y - upFactorRange.x) * r;
    return KRN::V2f(n.x + std::max(f, 0.5f) * dx, std::max(n.y, target.y) + k * std::fabs(dx) * jumpDistanceYFactor);
}

// Returns false when no launch vector was found, which the callers answer with a stall or another
// try. True means launched, or left out on purpose.
bool WalkToPosition::leapTo(KRN::V2f target, bool checkUpArc, bool checkDownArc)
{
    MammalMovement* w = m_walker.get();
    if (!w || !owner())
        return false;
    const KRN::V2f n = owner()->position();
    const float e = verticalAngle(target - n);
    KRN::V2f launch(0.0f, 0.0f);
    KRN::V2f aim = target;
    bool ok;
    if (e < 0.0f) {
        // Success without a launch: the caller does not stall, and the walker goes on being
        // steered towards the lower point.
        if (ignoreDownJumps)
            return true;
        const bool leftward = target.x - n.x <= 0.0f;
        // Angles are in radians from the positive x axis, so a leap to the left mirrors them: 0.3
        // becomes about 2.84. The flat angle is tried first, 45 degrees only if it fails.
        auto tryAngle = [&](float a) {
            const float angle = leftward ? kWalkPi - a : a;
            return checkDownArc ? w->checkJumpVectorToPoint(target, angle, &launch)
                                : w->jumpVectorToPoint(target, angle, &launch);
        };
        ok = tryAngle(0.3f) || tryAngle(kWalkPi / 4.0f);
    } else {
        // A level or higher target is not aimed at directly: the launch vector is computed for the
        // apex, and the fall from there is not planned here.
        aim = jumpApex(target);
        const float angle = w->jumpAngleToApex(aim);
        ok = checkUpArc ? w->checkJumpVectorToPoint(aim, angle, &launch) : w->jumpVectorToPoint(aim, angle, &launch);
    }
    // Stored for failed plans too, because drawWalk shows them while the walker is stalled.
    m_leapStart = n;
    m_leapAim = aim;
    if (!ok)
        return false;
    // A launch vector no longer than the minimum is not handed over. m_leapLaunched is set all the
    // same, so the next update finds the pilot not jumping and treats the leap as finished.
    if (glm::length(launch) > minJumpVectorLength)
        if (auto* p = KRN::resolveComponent<KRN::PilotGround>(m_pilot)) {
            p->isJumping = true;
            p->jumpVector = launch;
        }
    m_leapLaunched = true;
    return true;
}

bool WalkToPosition::leapToGround(KRN::V2f ground, bool checkUpArc, bool checkDownArc)
{
    const MammalMovement* w = m_walker.get();
    return leapToGround(ground, w ? w->standHeight() : 0.0f, checkUpArc, checkDownArc);
}

bool WalkToPosition::leapToGround(KRN::V2f ground, float standHeight, bool checkUpArc, bool checkDownArc)
{
    // The ballistic plan moves the root: aimed at the ground point itself it
    // would bring the torso there and the feet a stand height below it, a
    // level leap planned as one downwards and short of the far side.
    return leapTo(ground + KRN::V2f(0.0f, standHeight), checkUpArc, checkDownArc);
}

bool WalkToPosition::leapToPathPoint(KRN::Route::Iterator it, bool checkUpArc, bool checkDownArc)
{
    // A point whose probe found no ground keeps its planned position and is taken as a place for
    // the root, without the stand height.
    const auto index = size_t(std::distance(m_path.begin(), it));
    if (index < m_onGround.size() && m_onGround[index])
        return leapToGround(it->position, checkUpArc, checkDownArc);
    return leapTo(it->position, checkUpArc, checkDownArc);
}

// ---- Snapping a new leg onto the ground

void WalkToPosition::stop()
{
    // Recorded before the base call, so that a path processed during that call already finds them.
    // postProcessPath compares the target with this exact position.
    m_stopAt = currentPosition();
    m_stopping = true;
    Navigate::stop();
}

void WalkToPosition::postProcessPath()
{
    Navigate::postProcessPath();
    // A refused stop, or a new target since, plans as usual.
    m_stopping = m_stopping && target() == m_stopAt;
    // Only the final leg is emptied; earlier legs of a route to the stopping place are still
    // walked. Leap flags and probe data go with the points they belonged to.
    if (m_stopping && std::next(m_currentRoutePoint) == m_route.end()) {
        m_path.clear();
        m_stalled = m_leapDue = false;
        m_castSegments.clear();
        m_onGround.clear();
        return;
    }
    snapPath();
}

void WalkToPosition::snapPath()
{
    m_stalled = false;
    m_leapDue = false;
    m_castSegments.clear();
    // The first point is where the walker is, not a ground point.
    m_onGround.assign(m_path.size(), false);
    MammalMovement* w = m_walker.get();
    if (!w || m_path.empty())
        return;
    std::vector<u16> groups;
    w->getExcludeCollisionGroups(groups);
    TerrainRaycaster::Info info;
    // The caster writes each hit into `info`, so its point and normal are read only after a cast
    // that returned true.
    TerrainRaycaster caster(&info, w->torsoMain(), groups, w->minObstacleMass());

    // A leg planned before the walker's first probe, as at the level's start,
    // would take a walker on the ground for one in the air and leap from its
    // first point.
    w->probeGroundIfUnprobed();
    auto it = m_path.begin();
    const bool near = w->nearGround();
    // In the air the first point is inactive. The next standing point then finds no active point
    // before it, and chooseLeapSource marks that point itself.
    it->active = near;
    it->kind = near ? Walk : NoGround;
    auto anchor = it;
    bool previousStands = near;
    bool previousHit = false;
    KRN::V2f previousPoint(0.0f, 0.0f);
    KRN::V2f previousNormal(0.0f, 1.0f);
    KRN::V2f previousOriginal = it->position;
    size_t index = 0;
    for (++it; it != m_path.end(); ++it) {
        ++index;
        const KRN::V2f original = it->position;
        KRN::V2f d(0.0f, -1.0f);
        // Otherwise the probe runs at right angles to the planned segment, on its lower side: a
        // segment to the right or to the left along (1, 0) or (-1, 0) both give (0, -1).
        // Coinciding points keep the vertical probe.
        if (!onlyVerticalCasts) {
            const KRN::V2f s = original - previousOriginal;
            const float length = glm::length(s);
            if (length > 0.0f)
                d = previousOriginal.x <= original.x ? KRN::V2f(s.y, -s.x) / length : KRN::V2f(-s.y, s.x) / length;
        }
        // With the defaults a vertical probe starts 5 units above the point and, being 15 long,
        // ends 10 below it. A nearly horizontal one starts only 1.5 units back.
        const float u = std::fabs(d.y) < 0.01f ? 0.5f * routeDownCastFactor : 5.0f * routeUpCastFactor;
        const KRN::V2f start = original - u * d;
        const KRN::V2f end = start + 5.0f * routeDownCastFactor * d;
        m_castSegments.emplace_back(start, end);

        bool stands = false;
        const bool hit = caster.cast(start, end);
        if (hit) {
            it->position = info.point;
            m_onGround[index] = true;
            // Two probes that hit the same spot would make a segment of no length, so the later
            // point is dropped.
            if (previousHit && std::fabs(info.point.x - previousPoint.x) < 0.01f &&
                std::fabs(info.point.y - previousPoint.y) < 0.01f) {
                it->active = false;
                it->kind = Duplicate;
            }
            stands = w->canStand(info.normal);
        }
        // Without an earlier hit, as right after the first point, there is no surface to compare
        // with, and standing before is enough.
        bool connected = previousStands;
        if (previousStands && stands && it->active && previousHit) {
            const KRN::V2f n = info.normal;
            KRN::V2f crossing;
            // The ground counts as continuous if the two surface tangents cross between the
            // points. From flat ground at (0, 0) to a 45 degree upward slope hit at (4, 2) they
            // cross at x = 2, so it is walked; with the hit at (4, 6) they cross at x = -2, so it
            // is leapt.
            if (KRN::Math<float>::FindLineLineIntersection(previousPoint, KRN::V2f(previousNormal.y, -previousNormal.x),
                                                           info.point, KRN::V2f(n.y, -n.x), crossing)) {
                connected = crossing.x >= std::min(previousPoint.x, info.point.x) &&
                            crossing.x <= std::max(previousPoint.x, info.point.x);
            } else {
                // No crossing to judge by: surfaces whose normals differ by less than 5 degrees
                // count as connected.
                const float turn = KRN::Math<float>::UnwrapRadian(std::atan2(n.y, n.x) -
                                                                  std::atan2(previousNormal.y, previousNormal.x));
                connected = std::fabs(turn) < 5.0f * kWalkPi / 180.0f;
            }
        }
        previousHit = hit;
        if (hit) {
            previousPoint = info.point;
            previousNormal = info.normal;
        }
        const bool last = std::next(it) == m_path.end();
        // The last point is never dropped here, even without standable ground, since the leg must
        // still lead to it; it goes to the leap branch below.
        if (!stands && !last) {
            it->active = false;
            it->kind = hit ? TooSteep : NoGround;
            previousStands = false;
        } else if (stands && connected) {
            previousStands = true;
        } else {
            // The landing point becomes the new anchor, so the search for a later leap's source
            // cannot go back past it.
            chooseLeapSource(it, anchor);
            anchor = it;
            previousStands = stands;
        }
        // The planned position, not the snapped one, so that probe directions follow the planned
        // path rather than the terrain.
        previousOriginal = original;
    }
}

// Walks back from the target, no further than the anchor, and starts with the nearest active
// point. While the leap is steeper than optimalJumpAngle and the next active point back comes
// closer to it, the source moves there and the nearer one becomes Skipped, which update can fall
// back on.
void WalkToPosition::chooseLeapSource(KRN::Route::Iterator target, KRN::Route::Iterator anchor)
{
    auto source = m_path.end();
    for (auto q = target; q != m_path.begin();) {
        --q;
        if (q->active) {
            if (source == m_path.end()) {
                source = q;
            } else {
                // For a target 10 units up, a source 1 unit to the side gives about 84 degrees and
                // one 4 units away about 68. With an optimum of 70 the farther one wins, and the
                // search ends there as 68 is not too steep.
                const float current = verticalAngle(target->position - source->position);
                const float candidate = verticalAngle(target->position - q->position);
                if (current > optimalJumpAngle &&
                    std::fabs(candidate - optimalJumpAngle) < std::fabs(current - optimalJumpAngle)) {
                    source->active = false;
                    source->kind = Skipped;
                    source = q;
                } else {
                    break;
                }
            }
        }
        if (q == anchor)
            break;
    }
    if (source != m_path.end())
        source->kind = LeapSource;
    else
        target->kind = LeapSource;
}

// ---- Steering

void WalkToPosition::progressWatch()
{
    if (!hasCurrentRoutePoint() || !m_pathActive || !hasCurrentPathPoint())
        return;
    const KRN::V2f here = currentPosition();
    const KRN::V2f point = m_currentPathPoint->position;
    const float t = now();
    const float d = glm::length(point - here);
    // The position is taken at the standing wheels: when one starts or stops
    // standing (a slope's edge, the water's) it jumps by half the walker's
    // length, which is neither progress nor the lack of it. So the closest
    // distance is kept for each set of standing wheels, and the watch starts
    // again on a set not seen since the point became current. A contact that
    // flickers, as a wheel's at a wall, goes back to a set already seen and
    // holds the watch off no longer.
    const MammalMovement* w = m_walker.get();
    // The shift binds tighter than the or: front alone is 1, rear alone 2, both 3.
    const int standing = w ? int(w->nearGroundFront()) | int(w->nearGroundRear()) << 1 : 0;
    float& closest = m_closestDistance[standing];
    if (closest == FLT_MAX) {
        closest = d;
        m_closestTime = t;
    }
    // A body settling at rest creeps by far less than a step.
    if (d < closest - kProgressStep) {
        closest = d;
        m_closestTime = t;
    }
    const float elapsed = t - m_closestTime;
    // A point below asks for permeability through an event, sent again on each tick the wait
    // lasts; a point level or higher gets a leap, even if no leap source was marked.
    if (elapsed > attemptJumpTimeout) {
        if (here.y > point.y)
            sendOwnEvent("needPermeability");
        else
            m_leapDue = true;
    }
    if (elapsed > routeLostTimeout) {
        // A new route from here, even where newTargetMinOffset would keep
        // the old one for the same target.
        m_route.clear();
        // Clearing the route invalidates its iterators, so this one is reset before setTarget
        // runs.
        m_currentRoutePoint = m_route.end();
        setTarget(target());
    }
}

void WalkToPosition::update(KRN::UpdateStage::Enum stage)
{
    // The walk is steered in the tick stage alone.
    if (stage == KRN::UpdateStage::DebugDraw) {
        if (visible) {
            Navigate::update(stage);
            drawWalk();
        }
        return;
    }
    // Without its walker or its ground pilot the navigation stays inert, unreported.
    MammalMovement* w = m_walker.get();
    auto* p = KRN::resolveComponent<KRN::PilotGround>(m_pilot);
    if (!w || !p)
        return;

    // Runs before the stall handling, so a leap it makes due already counts there.
    progressWatch();

    // A stall with a leap due means the leap was impossible from where it was tried; any other
    // stall only costs this one update.
    if (m_stalled && m_pathActive) {
        if (m_leapDue) {
            auto source = hasCurrentPathPoint() ? KRN::Route::previousActive(m_path, m_currentPathPoint) : m_path.end();
            auto next = source != m_path.end() ? std::next(source) : m_path.end();
            // The first Skipped point after the source is nearer to the target. It becomes the new
            // leap source and the old one an ordinary point, so the walker goes there and tries
            // again.
            if (next != m_path.end() && next->kind == Skipped) {
                source->kind = Walk;
                next->active = true;
                next->kind = LeapSource;
                m_currentPathPoint = next;
                m_leapDue = false;
                m_stalled = false;
            } else {
                // Nothing left to try: the navigation gives up.
                directTo(KRN::V2f(0.0f, 0.0f));
                // m_stalled stays set, but with the path inactive this block is not entered again;
                // snapPath clears the flag for a new leg.
                m_pathActive = false;
            }
        } else {
            m_stalled = false;
        }
        return;
    }

    Navigate::update(stage);
    if (!hasCurrentRoutePoint() || !m_pathActive || !hasCurrentPathPoint())
        return;

    bool afterLeap = false;
    if (m_leapLaunched) {
        // In flight nothing further is decided. Once the jump is over, a leap that progressWatch
        // made due meanwhile is dropped as well.
        if (p->isJumping)
            return;
        m_leapLaunched = false;
        m_leapDue = false;
        afterLeap = true;
    } else if (m_leapDue) {
        // Only the upward arc is checked here. On failure m_leapDue stays set, which sends the
        // next update to the skipped points.
        if (!leapToPathPoint(m_currentPathPoint, true, false))
            m_stalled = true;
        return;
    }

    if (w->hasObstacle()) {
        landingSearch();
    } else if (isLastActive(m_currentPathPoint) && pointReached(m_lastDirection)) {
        // A walker that has just landed at the last point is not made to leap at it again in the
        // same update.
        if (afterLeap)
            m_stalled = true;
        else if (!leapToPathPoint(m_currentPathPoint, true, true))
            m_stalled = true;
    }
}

void WalkToPosition::landingSearch()
{
    MammalMovement* w = m_walker.get();
    KRN::Box2dBody* body = m_rootBody.get();
    if (!w || !body || !hasCurrentPathPoint())
        return;
    const float a = w->ahead().ray.point.x;
    const KRN::V2f b = body->position();
    const float p = m_currentPathPoint->position.x;
    // The path point lies between the body and the obstacle, so the obstacle need not be crossed
    // to reach it.
    if (p >= std::min(a, b.x) && p <= std::max(a, b.x))
        return;
    const float s = walkSign(a - b.x);
    // The height limit below is the rise of a vertical jump, v * v / (2 * g): a jump velocity of
    // 10 under a gravity of 10 gives 5, and probes from 3.5 above the body to 5 below it.
    const float g = KRN::Box2dManager::gravity().y * body->gravityScale();
    // Infinite without gravity: the caster refuses such probes.
    const float hMax = std::fabs(w->jumpVelocity() * w->jumpVelocity() / (2.0f * g));
    std::vector<u16> groups;
    w->getExcludeCollisionGroups(groups);
    TerrainRaycaster::Info info;
    TerrainRaycaster caster(&info, w->torsoMain(), groups, w->minObstacleMass());
    const bool debug = the<KRN::GameClock>()->debugStageActive();
    // A leap to a probe's ground brings the root over it: the probes start
    // past the wheels' reach so every wheel lands beyond the obstacle.
    const float first = a + s * w->wheelReach();
    // The rig does not move while the probes are tried.
    const float stand = w->standHeight();
    m_landingProbes.clear();
    // Eleven probes one unit apart, nearest first; the first standable spot with a possible leap
    // is taken.
    for (int i = 0; i <= 10; ++i) {
        const float x = first + float(i) * s;
        const KRN::V2f start(x, b.y + 0.7f * hMax);
        const KRN::V2f end(x, b.y - hMax);
        m_landingProbes.emplace_back(start, end);
        if (debug && std::isfinite(hMax))
            KRN::Primitives::drawLine(start, end, KRN::V4f(0.0f, 0.0f, 0.8f, 0.7f));
        // The order matters: the normal is valid only after a hit, and leapToGround already
        // launches when it succeeds.
        if (caster.cast(start, end) && w->canStand(info.normal) && leapToGround(info.point, stand, true, true))
            return;
    }
    // Halts the steering. The next update clears the stall and a later one searches again, unless
    // progressWatch has made a leap due by then.
    directTo(KRN::V2f(0.0f, 0.0f));
    m_stalled = true;
}

void WalkToPosition::drawWalk()
{
    using KRN::Primitives;
    const auto circle = [](KRN::V2f c, float r, KRN::V4f colour) {
        Primitives::drawCircle(c, r, colour, false, KRN::V2f(0.0f), KRN::Layer::UIEditorWorld, 7.0f);
    };
    // Red marks the point being headed for, blue the start of the last planned leap and yellow its
    // aim.
    if (m_stalled) {
        if (hasCurrentPathPoint())
            circle(m_currentPathPoint->position, 2.5f, KRN::V4f(1.0f, 0.0f, 0.0f, 1.0f));
        circle(m_leapStart, 1.5f, KRN::V4f(0.0f, 0.0f, 1.0f, 1.0f));
        circle(m_leapAim, 1.5f, KRN::V4f(1.0f, 1.0f, 0.0f, 1.0f));
    }
    if (!hasCurrentRoutePoint() || !m_pathActive)
        return;
    // Red is a leap source, green another active point, cyan a skipped one and grey a duplicate.
    // Points too steep or without ground are not drawn; their probes still show as white lines.
    for (const KRN::Route::Point& point : m_path) {
        if (point.active)
            circle(point.position, 1.0f,
                   point.kind == LeapSource ? KRN::V4f(1.0f, 0.0f, 0.0f, 1.0f) : KRN::V4f(0.0f, 1.0f, 0.0f, 1.0f));
        else if (point.kind == Skipped)
            circle(point.position, 0.9f, KRN::V4f(0.0f, 1.0f, 1.0f, 1.0f));
        else if (point.kind == Duplicate)
            circle(point.position, 0.9f, KRN::V4f(0.5f, 0.5f, 0.5f, 1.0f));
    }
    for (const auto& segment : m_castSegments)
        Primitives::drawLine(segment.first, segment.second, KRN::V4f(1.0f));
}

} // namespace KorrinGames
