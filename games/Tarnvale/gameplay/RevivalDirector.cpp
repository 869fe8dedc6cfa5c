/*
 * Revives the player at the place of its death with the help of orbs. start() ropes the orbs to
 * the bird and turns the timing settings into time windows; update() then drives swing, rope
 * length, colours and lift from those windows until startSequence() hands the rest to a chain of
 * actions. That chain stops the bird, removes the orbs, puts the bird on a spot found by
 * safeSpotNear(), which asks RevivalOverlap about each candidate, and ends in finishSequence().
 * Two members tell where a revival stands: m_startTime is above zero while one runs, and
 * m_revivalSequence is null until its chain has begun.
 */
#include "Tarnvale/gameplay/RevivalDirector.h"

#include "Tarnvale/environment/DamageZone.h"
#include "Tarnvale/gameplay/DamageDirector.h"
#include "Tarnvale/gameplay/DirectorSteps.h"
#include "Tarnvale/gameplay/Health.h"
#include "Tarnvale/gameplay/NoticeOnce.h"
#include "audio/Sound.h"
#include "componentsystem/ComponentRef.h"
#include "components/audio/SoundEvent.h"
#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dFixture.h"
#include "components/box2d/Box2dListener.h"
#include "components/box2d/Box2dManager.h"
#include "components/box2d/Box2dRopeJoint.h"
#include "components/box2d/Box2dUserData.h"
#include "components/box2d/Box2dUtils.h"
#include "components/logic/Trigger.h"
#include "components/rendering/RenderBase2D.h"
#include "core/EventManager.h"
#include "core/GameClock.h"
#include "core/Node.h"
#include "core/NodeManager.h"
#include "core/Notices.h"
#include "actions/ActionManager.h"
#include "actions/CameraActions.h"
#include "actions/ComponentActions.h"
#include "actions/CoreActions.h"
#include "actions/NodeActions.h"
#include "actions/PropertyActions.h"
#include "actions/SoundActions.h"
#include "core/tasks/TaskManager.h"
#include "core/Layer.h"
#include "graphics/RenderManager.h"

#include <box2d/b2_body.h>
#include <box2d/b2_collision.h>
#include <box2d/b2_distance.h>
#include <box2d/b2_fixture.h>
#include <box2d/b2_world.h>
#include <box2d/b2_world_callbacks.h>

#include <algorithm>
#include <cmath>

// The swing, ropes, colours and lift run on game time in the update; the
// revival sequence runs on real time. Its body steps are tasks of this
// director, killed in deInit together with the sequence, so nothing the
// action manager still holds reaches a director that has gone.

namespace KorrinGames {

namespace {

namespace A = KRN::Actions;

// The parts a missing one is noticed for, one bit each.
enum RevivalPart : unsigned {
    RevivalBody = 1,
    RevivalOrbBody = 2,
    RevivalOrbRope = 4,
    RevivalOrbTrigger = 8,
    RevivalOrbRenderers = 16,
    RevivalOverlay = 32,
    RevivalFinalFade = 64,
    RevivalCamera = 128,
    RevivalHealth = 256,
};

constexpr float kRevivalHalfPi = 1.5707963f;
// Below this rope length the orbs no longer push.
constexpr float kRevivalTriggerRope = 3.0f;
// Each span is the end colour minus the start colour, so from + q * span moves between them as q
// goes from 0 to 1. The glow ends at (1.0, 0.098, 0.3098) with its alpha unchanged.
const KRN::Color4f kGlowFrom(0.0f, 1.0f, 0.9294f, 0.1882f);
const KRN::Color4f kGlowSpan(1.0f, -0.902f, -0.6196f, 0.0f);
const KRN::Color4f kTriangleFrom(0.3333f, 1.0f, 0.9333f, 1.0f);
const KRN::Color4f kTriangleSpan(0.6275f, -0.6784f, -0.4862f, 0.0f);

// The body and the bodies of its child nodes, all the way down.
template <class F>
void forBodies(KRN::Node* node, F&& f)
{
    if (!node)
        return;
    if (auto* b = node->getComponent<KRN::Box2dBody>())
        f(b);
    for (KRN::Node* child : node->children())
        forBodies(child, f);
}

// How far from its death the bird is looked for a safe place: in rings
// this far apart, each of this many places, out to this distance.
constexpr float kSafeRing = 0.25f;
constexpr int kSafeRingPlaces = 32;
// At worst 48 rings of 32 places are tried, 1536 overlap tests in one call, so a finer ring or a
// longer reach costs time in that single frame.
constexpr float kSafeReach = 12.0f;
// How far a revived body keeps from a zone that hurts: it settles onto the
// ground it is put over, and may roll a little as it stands.
constexpr float kHazardClearance = 0.5f;

// Whether the player's body, put at a place, would overlap something it
// collides with, or a zone that hurts (a DamageZone's node). The player's
// own hierarchy does not count.
class RevivalOverlap : public b2QueryCallback {
public:
    // The body may be null; blockedAt() then calls every place free. Both pointers are kept raw,
    // so an instance should live no longer than one search.
    RevivalOverlap(b2Body* body, KRN::Node* player) : m_body(body), m_player(player) {}

    // Tests the body's solid fixtures as if it stood at the given place with its present angle.
    // The body itself is not moved; only the trial transform m_where is.
    bool blockedAt(KRN::V2f at)
    {
        b2World* world = KRN::Box2dManager::world();
        if (!world || !m_body)
            return false;
        m_where.Set(KRN::Box2dUtils::worldToPhysics(at), m_body->GetAngle());
        m_blocked = false;
        for (b2Fixture* own = m_body->GetFixtureList(); own && !m_blocked; own = own->GetNext()) {
            if (own->IsSensor())
                continue;
            // QueryAABB calls ReportFixture before it returns, and the callback is given only the
            // other fixture. The own fixture and child under test are therefore left in members
            // first.
            m_own = own;
            for (int32 child = 0; child < own->GetShape()->GetChildCount() && !m_blocked; ++child) {
                m_ownChild = child;
                b2AABB box;
                own->GetShape()->ComputeAABB(&box, m_where, child);
                // Wide enough to find the zones within the clearance too.
                const float margin = KRN::Box2dUtils::worldToPhysics(KRN::V2f(kHazardClearance, 0.0f)).x;
                box.lowerBound -= b2Vec2(margin, margin);
                box.upperBound += b2Vec2(margin, margin);
                world->QueryAABB(this, box);
            }
        }
        return m_blocked;
    }

    bool ReportFixture(b2Fixture* fixture) override
    {
        KRN::Box2dFixture* component = KRN::fixtureComponent(fixture);
        KRN::Node* node = component ? component->owner() : nullptr;
        // The body comparison also covers a fixture that has no component; the root comparison
        // covers the other bodies of the player's hierarchy. Returning true lets the query go on.
        if (fixture->GetBody() == m_body || (node && node->root() == m_player))
            return true;
        // A damage zone counts even when it is a sensor. Anything else must be solid and pass the
        // listener's collision filter against the own fixture, so without a listener only the
        // zones block.
        const bool hurts = node && node->getComponent<DamageZone>();
        const bool solid = !fixture->IsSensor() && KRN::Box2dManager::listener() &&
                           KRN::Box2dManager::listener()->ShouldCollide(m_own, fixture);
        if (!hurts && !solid)
            return true;
        // A shape such as a chain has several children, and each is tested until one blocks.
        for (int32 child = 0; child < fixture->GetShape()->GetChildCount() && !m_blocked; ++child) {
            if (hurts) {
                // A zone that hurts is kept a clearance away, not just off.
                b2DistanceInput input;
                input.proxyA.Set(m_own->GetShape(), m_ownChild);
                input.proxyB.Set(fixture->GetShape(), child);
                input.transformA = m_where;
                input.transformB = fixture->GetBody()->GetTransform();
                // With radii the gap is measured from the real surfaces, including a circle's
                // radius. Overlapping shapes give a distance of 0, which is below the clearance
                // and so blocks as well.
                input.useRadii = true;
                b2SimplexCache cache;
                // b2Distance reads the cache as a starting guess; a count of zero tells it there
                // is none. Without this it would use uninitialised memory.
                cache.count = 0;
                b2DistanceOutput output;
                b2Distance(&output, &cache, &input);
                // The clearance is in world units and is converted before comparing: a gap of 0.3
                // blocks, one of 0.6 does not.
                m_blocked = output.distance < KRN::Box2dUtils::worldToPhysics(KRN::V2f(kHazardClearance, 0.0f)).x;
            } else {
                // Solid things need no clearance, only no overlap, so the bird may be put right
                // beside a wall or just above the ground.
                m_blocked = b2TestOverlap(m_own->GetShape(), m_ownChild, fixture->GetShape(), child, m_where,
                                          fixture->GetBody()->GetTransform());
            }
        }
        // False ends the query at the first obstacle; the loops in blockedAt() stop on the same
        // flag.
        return !m_blocked;
    }

private:
    b2Body* m_body;
    KRN::Node* m_player;
    b2Fixture* m_own = nullptr;
    int32 m_ownChild = 0;
    b2Transform m_where;
    bool m_blocked = false;
};

} // namespace

KRN_REGISTER_COMPONENT(RevivalDirector)

void RevivalDirector::declareProperties(KRN::ComponentProperties<RevivalDirector>& p)
{
    p.field("duration", &RevivalDirector::m_duration, &Def::duration, "step=0.5 min=0 max=100");
    // The timing pairs hold the start in seconds after start() in x and the length in seconds in
    // y.
    p.field("rotationTiming", &RevivalDirector::m_rotationTiming, &Def::rotationTiming);
    p.field("maxRotationSpeed", &RevivalDirector::m_maxRotationSpeed, &Def::maxRotationSpeed,
            "step=0.1 min=0 max=100");
    p.field("liftTiming", &RevivalDirector::m_liftTiming, &Def::liftTiming);
    p.field("maxLiftSpeed", &RevivalDirector::m_maxLiftSpeed, &Def::maxLiftSpeed, "step=0.5 min=0 max=1000");
    p.field("liftForce", &RevivalDirector::m_liftForce, &Def::liftForce, "step=1 min=0 max=10000");
    p.field("firstRopeShrinkTiming", &RevivalDirector::m_firstRopeShrinkTiming, &Def::firstRopeShrinkTiming);
    p.field("ropeLengthStart", &RevivalDirector::m_ropeLengthStart, &Def::ropeLengthStart,
            "step=0.333 min=0 max=100");
    p.field("finalRopeShrinkTiming", &RevivalDirector::m_finalRopeShrinkTiming, &Def::finalRopeShrinkTiming);
    p.field("ropeLengthMiddle", &RevivalDirector::m_ropeLengthMiddle, &Def::ropeLengthMiddle,
            "step=0.333 min=0 max=100");
    p.field("fadeToRedTiming", &RevivalDirector::m_fadeToRedTiming, &Def::fadeToRedTiming);
    p.field("sequenceStart", &RevivalDirector::m_sequenceStart, &Def::sequenceStart, "step=0.33 min=0 max=100");
    p.setUpdateDelay(KRN::UpdateStage::TickLogic, 1.0f / 60.0f);
}

void RevivalDirector::init(void* data, KRN::InitStage::Enum stage)
{
    Super::init(data, stage);
    switch (stage) {
    // This stage also clears the handles, so a reused slot cannot cancel a task or remove an
    // action that belonged to its earlier life.
    case KRN::InitStage::Allocated:
        // Pool slots are reused: nothing of an earlier life stays.
        m_orbs.clear();
        m_revivalSequence = m_playerBody = KRN::PoolHandle();
        m_stopTask = m_placeTask = m_destroyTask = m_invincibleTask = m_finishTask = KRN::PoolHandle();
        m_startTime = 0.0f;
        m_noticed = 0;
        break;
    case KRN::InitStage::SceneLoaded:
        m_rotationSpeed = 0.0f;
        m_glowColor = m_triangleColor = KRN::Color4f(0.0f, 0.0f, 0.0f, 0.0f);
        m_startTime = 0.0f;
        m_revivalSequence = KRN::PoolHandle();
        // The body is looked up once here and kept as a handle; playerBody() resolves it at each
        // use and gives null when it has gone.
        m_playerBody = KRN::handleOf(root() ? root()->getComponent<KRN::Box2dBody>() : nullptr);
        break;
    default:
        break;
    }
}

void RevivalDirector::deInit()
{
    // The sequence goes before the tasks: a chain still running could otherwise schedule a new
    // task after the old ones were cancelled. The managers are checked because they may already be
    // gone at shutdown.
    if (Singleton<KRN::ActionManager>::exists())
        the<KRN::ActionManager>()->removeAction(m_revivalSequence);
    m_revivalSequence = KRN::PoolHandle();
    if (Singleton<KRN::TaskManager>::exists()) {
        KRN::TaskManager* tasks = the<KRN::TaskManager>();
        // Every handle passed to a keptTaskStep in startSequence() has to be in this list, or its
        // task could outlive the director.
        for (KRN::PoolHandle* task : {&m_stopTask, &m_placeTask, &m_destroyTask, &m_invincibleTask, &m_finishTask}) {
            tasks->cancel(*task, true);
            *task = KRN::PoolHandle();
        }
    }
    m_orbs.clear();
    m_startTime = 0.0f;
    Super::deInit();
}

KRN::Node* RevivalDirector::root() const
{
    KRN::Node* node = owner();
    return node ? node->root() : nullptr;
}

KRN::Box2dBody* RevivalDirector::playerBody() const { return KRN::resolveComponent<KRN::Box2dBody>(m_playerBody); }

bool RevivalDirector::present(const void* part, unsigned bit, const char* text)
{
    return noticeOnce(this, m_noticed, part, bit, text);
}

float RevivalDirector::Window::progress(float now) const
{
    const float length = end - start;
    // A window without length counts as finished, which avoids a division by zero and makes the
    // effect jump to its end value. Otherwise a window from 10 to 14 gives 0.25 at time 11.
    if (length <= 0.0f)
        return 1.0f;
    return std::clamp((now - start) / length, 0.0f, 1.0f);
}

void RevivalDirector::ropeEm(KRN::Box2dRopeJoint* rope, float length)
{
    KRN::Node* player = root();
    if (!rope || !player)
        return;
    rope->setBodyA(player);
    rope->setUseGlobalAnchorA(true);
    rope->setAnchorA(player->worldPosition());
    rope->setMaxLength(length);
    // The joint is rebuilt last, when body, anchor and length are all set. The anchor is the
    // player's position at this moment.
    rope->recreate(false);
}

// Missing parts do not stop the revival: their handles stay null and update() leaves out just that
// effect. Null orbs are skipped, and the orbs are added to those already held.
void RevivalDirector::start(const std::vector<KRN::Node*>& orbs)
{
    KRN::Node* player = root();
    if (!player)
        return;
    the<KRN::EventManager>()->emitNodeEvent(player, "startRecover", this);
    for (KRN::Node* orb : orbs) {
        if (!orb)
            continue;
        OrbComponents parts;
        parts.node = orb->handle;
        orb->setLayer(KRN::Layer::Front);
        auto* body = orb->getComponent<KRN::Box2dBody>();
        if (present(body, RevivalOrbBody, "an orb without a Box2dBody: it is neither swung nor weightless")) {
            body->setGravityScale(0.0f);
            parts.body = body->handle;
        }
        auto* rope = orb->getComponent<KRN::Box2dRopeJoint>();
        if (present(rope, RevivalOrbRope, "an orb without a Box2dRopeJoint: it is not tied to the bird")) {
            // The rope begins at the length from which the first shrink starts, so it does not
            // jump when that shrink sets in.
            ropeEm(rope, m_ropeLengthStart);
            parts.rope = rope->handle;
        }
        // The trigger is only looked up here; update() switches it on when the swing begins.
        auto* trigger = orb->getComponent<KRN::Trigger>(KRN::Symbolize("pusherTrigger"));
        if (present(trigger, RevivalOrbTrigger, "an orb without a Trigger \"pusherTrigger\": it pushes nothing"))
            parts.trigger = trigger->handle;
        auto renderer = [orb](const char* child) {
            KRN::Node* c = orb->getChild(KRN::Symbolize(child), false);
            return c ? c->getComponent<KRN::RenderBase2D>() : nullptr;
        };
        KRN::RenderBase2D* glow = renderer("glow");
        KRN::RenderBase2D* triangle = renderer("triangle");
        // One notice covers both renderers, but if only one is found it is still kept and
        // recoloured.
        present(glow && triangle ? glow : nullptr, RevivalOrbRenderers,
                "an orb without renderers in \"glow\" and \"triangle\": its colour stays");
        parts.glow = KRN::handleOf(glow);
        parts.triangle = KRN::handleOf(triangle);
        m_orbs.push_back(parts);
    }
    m_startTime = the<KRN::GameClock>()->currentTime();
    // Turns a pair of offsets into absolute game times. With a start at 20, a timing of (1, 3)
    // gives the window 21 to 24.
    auto window = [this](KRN::V2f timing, float lengthFactor) {
        const float from = m_startTime + timing.x;
        return Window{from, from + timing.y * lengthFactor};
    };
    m_rotationWindow = window(m_rotationTiming, 1.0f);
    m_firstRopeWindow = window(m_firstRopeShrinkTiming, 1.0f);
    m_finalRopeWindow = window(m_finalRopeShrinkTiming, 1.0f);
    m_fadeWindow = window(m_fadeToRedTiming, 1.0f);
    // The lift's ramp takes a third of its time; progress then stays at 1, so full force holds for
    // the rest. A timing of (2, 6) ramps from second 2 to 4 and pushes fully until 8.
    m_liftWindow = window(m_liftTiming, 1.0f / 3.0f);
}

void RevivalDirector::update(KRN::UpdateStage::Enum)
{
    const float now = the<KRN::GameClock>()->currentTime();
    const float elapsed = now - m_startTime;
    // A start time of zero means no revival is running. Since nothing below runs once the duration
    // is over, sequenceStart has to lie within it for the sequence to begin.
    if (!(m_startTime > 0.0f) || elapsed > m_duration)
        return;
    KRN::Node* player = root();
    if (!player)
        return;
    // Kept to recognise the one tick on which the swing goes from rest to moving.
    const float previousSpeed = m_rotationSpeed;
    const KRN::V2f center = player->worldPosition();

    if (elapsed >= m_rotationTiming.x) {
        const float p = m_rotationWindow.progress(now);
        // Squaring the progress gives a soft start: halfway through the window the swing has a
        // quarter of its full strength.
        m_rotationSpeed = m_maxRotationSpeed * p * p;
    }
    // Zero means the ropes are left as they are this tick.
    float ropeLength = 0.0f;
    if (elapsed >= m_firstRopeShrinkTiming.x) {
        // The final shrink takes over as soon as its time comes, even if the first is not
        // finished. Halfway through it the rope still has 0.75 of the middle length; at its end
        // the computed length is 0 and the ropes keep their last one.
        if (elapsed >= m_finalRopeShrinkTiming.x) {
            const float p = m_finalRopeWindow.progress(now);
            ropeLength = m_ropeLengthMiddle * (1.0f - p * p);
        } else {
            const float p = m_firstRopeWindow.progress(now);
            // From 10 to 4, for example, the halfway length is 10 - 6 * 0.25 = 8.5.
            ropeLength = m_ropeLengthStart + (m_ropeLengthMiddle - m_ropeLengthStart) * p * p;
        }
    }
    float q = 0.0f;
    if (elapsed >= m_fadeToRedTiming.x) {
        const float p = m_fadeWindow.progress(now);
        q = p * p;
        m_glowColor = kGlowFrom + q * kGlowSpan;
        m_triangleColor = kTriangleFrom + q * kTriangleSpan;
    }

    for (const OrbComponents& orb : m_orbs) {
        // A spawned orb may have gone (a level unload, a collection): skipped.
        if (!KRN::NodeManager::getNode(orb.node))
            continue;
        auto* trigger = KRN::resolveComponent<KRN::Trigger>(orb.trigger);
        if (m_rotationSpeed > 0.0f) {
            // Switched on only at the change from rest to motion. Testing the speed alone would
            // turn the trigger on again each tick after the short rope has switched it off.
            if (!(previousSpeed > 0.0f) && trigger)
                trigger->setActive(true);
            if (auto* body = KRN::resolveComponent<KRN::Box2dBody>(orb.body)) {
                const KRN::V2f d = body->position() - center;
                const float length = glm::length(d);
                // The force is at right angles to the line from the bird to the orb, so it drives
                // the orb around while the rope holds it in. For an offset of (3, 4) and a speed
                // of 10 it is (-8, 6). An orb on the centre has no such direction and is left out.
                if (length >= 1e-6f)
                    body->applyForceAtCenter(KRN::V2f(-d.y, d.x) / length * m_rotationSpeed, false, false);
            }
        }
        if (ropeLength > 0.0f) {
            if (auto* rope = KRN::resolveComponent<KRN::Box2dRopeJoint>(orb.rope))
                rope->setMaxLength(ropeLength);
            if (ropeLength < kRevivalTriggerRope && trigger && trigger->active())
                trigger->setActive(false);
        }
        if (q > 0.0f) {
            if (auto* glow = KRN::resolveComponent<KRN::RenderBase2D>(orb.glow))
                glow->setBlendColor(m_glowColor);
            if (auto* triangle = KRN::resolveComponent<KRN::RenderBase2D>(orb.triangle))
                triangle->setBlendColor(m_triangleColor);
        }
    }

    if (elapsed >= m_liftTiming.x && elapsed < m_liftTiming.x + m_liftTiming.y) {
        KRN::Box2dBody* body = playerBody();
        if (present(body, RevivalBody, "the player root has no Box2dBody: the bird is not lifted") &&
            body->velocityLength() < m_maxLiftSpeed) {
            const float p = m_liftWindow.progress(now);
            // The quarter sine rises quickly and levels off: at half the ramp the force is already
            // about 0.71 of its full value.
            body->applyForceAtCenter(KRN::V2f(0.0f, m_liftForce * std::sin(p * kRevivalHalfPi)), false, false);
        }
    }

    // The handle stays set while the chain runs, which keeps later ticks from starting a second
    // one.
    if (elapsed >= m_sequenceStart && m_revivalSequence.isNull())
        startSequence();
}

void RevivalDirector::stopPlayer()
{
    // The child bodies are stopped too, but only the root's body gets the reduced gravity that
    // lets the bird hang almost still.
    forBodies(root(), [](KRN::Box2dBody* b) { b->setVelocity(KRN::V2f(0.0f, 0.0f)); });
    if (KRN::Box2dBody* body = playerBody())
        body->setGravityScale(0.1f);
}

// Gives back the death place itself when it is free, when there is no body to test, or when no
// place within reach is free; callers cannot tell these cases apart.
KRN::V2f RevivalDirector::safeSpotNear(KRN::V2f at) const
{
    KRN::Box2dBody* body = playerBody();
    RevivalOverlap overlap(body ? body->body() : nullptr, root());
    if (!overlap.blockedAt(at))
        return at;
    // The nearest ring first, and on a ring the place above first.
    for (float radius = kSafeRing; radius <= kSafeReach + 1e-4f; radius += kSafeRing)
        for (int i = 0; i < kSafeRingPlaces; ++i) {
            // For i = 0, 1, 2, 3, 4 the step is 0, 1, -1, 2, -2, so the search fans out to both
            // sides from straight up in steps of 11.25 degrees. The last, 16, is straight down,
            // and no place is tried twice.
            const int step = (i + 1) / 2 * (i % 2 ? 1 : -1);
            const float angle = kRevivalHalfPi + float(step) * 2.0f * 3.14159265f / float(kSafeRingPlaces);
            const KRN::V2f place = at + radius * KRN::V2f(std::cos(angle), std::sin(angle));
            if (!overlap.blockedAt(place))
                return place;
        }
    return at;
}

void RevivalDirector::placePlayer()
{
    const KRN::V2f at = safeSpotNear(m_deathPosition);
    // All bodies of the hierarchy get the same position, so those on child nodes are not left
    // where the bird was.
    forBodies(root(), [at](KRN::Box2dBody* b) { b->setPosition(at); });
}

void RevivalDirector::makeInvincible()
{
    KRN::Node* player = root();
    Health* health = player ? player->getComponent<Health>() : nullptr;
    if (present(health, RevivalHealth, "the player root has no Health: the revived bird is not invincible"))
        health->startInvincible(2.0f);
}

void RevivalDirector::destroyOrbs()
{
    // Taken first: destroying may reach back into this director.
    std::vector<OrbComponents> orbs;
    orbs.swap(m_orbs);
    for (const OrbComponents& orb : orbs) {
        KRN::Node* node = KRN::NodeManager::getNode(orb.node);
        if (!node)
            continue;
        node->setActive(false);
        KRN::NodeManager::destroy(node, false);
    }
}

void RevivalDirector::finishSequence()
{
    // Start time and handle are cleared together: with the handle alone cleared, update() would
    // still see a running revival and could start the sequence again.
    m_startTime = 0.0f;
    m_revivalSequence = KRN::PoolHandle();
    // Every revival swings from rest and switches its orbs' triggers on.
    m_rotationSpeed = 0.0f;
}

void RevivalDirector::startSequence()
{
    KRN::Node* player = root();
    if (!player)
        return;
    // Without a DamageDirector on the player the search for a spot begins at the world's origin.
    m_deathPosition = KRN::V2f(0.0f, 0.0f);
    if (const auto* damage = player->getComponent<DamageDirector>())
        m_deathPosition = damage->deathPosition();

    KRN::Camera2D* camera =
        Singleton<KRN::RenderManager>::exists() ? the<KRN::RenderManager>()->getCamera("camera1") : nullptr;
    present(camera, RevivalCamera, "found no camera \"camera1\": the revival does not zoom");
    KRN::Node* screen = findSceneNode("finalFadeOutScreen");
    present(screen, RevivalFinalFade, "found no node \"finalFadeOutScreen\": the revival does not flash");
    KRN::Node* overlay = findSceneNode("deathOverlay");
    present(overlay, RevivalOverlay, "found no node \"deathOverlay\": no overlay to fade out");

    const KRN::Symbol music = KRN::Symbolize("music");
    auto* main = new A::Sequence({keptTaskStep<&RevivalDirector::stopPlayer>(this, &m_stopTask)});
    if (auto* collision = player->getComponent<KRN::SoundEvent>(KRN::Symbolize("collision")))
        main->append(new A::SetPropertyAction<KRN::Sound::Type>(collision, "soundType", KRN::Sound::positional));
    main->append(new A::Delay(1.0f));
    // The screen is made white but fully transparent first, so the fade-in that follows shows as a
    // white flash. Each branch without a screen waits just as long, which keeps the timing the
    // same.
    if (screen)
        main->append(new A::SetNodeColor(screen, 0.01f, KRN::Color4f(1.0f, 1.0f, 1.0f, 0.0f)));
    else
        main->append(new A::Delay(0.01f));
    main->append(new A::Delay(0.1f));
    // The cast gives both branches of the conditional one pointer type; the two action classes
    // have no common type by themselves.
    main->append(screen ? static_cast<A::ActionBase*>(new A::FadeInNode(screen, 0.3f)) : new A::Delay(0.3f));
    // The orbs are removed before the placing step, because its search would count a solid orb
    // outside the player's hierarchy as an obstacle. Both steps come after the fade-in, so the
    // white screen covers the jump.
    main->append(keptTaskStep<&RevivalDirector::destroyOrbs>(this, &m_destroyTask));
    main->append(keptTaskStep<&RevivalDirector::placePlayer>(this, &m_placeTask));
    main->append(new A::SendEvent(player, KRN::Symbolize("recover"), nullptr));
    main->append(new A::SendEvent(player, KRN::Symbolize("revive"), nullptr));
    main->append(new A::SendEvent(player, KRN::Symbolize("refreshHealthbar"), nullptr));
    main->append(new A::Delay(0.1f));
    if (screen) {
        main->append(new A::FadeOutNode(screen, 0.2f));
        main->append(new A::SetNodeColor(screen, 0.01f, KRN::Color4f(0.0f, 0.0f, 0.0f, 0.0f)));
    } else {
        main->append(new A::Delay(0.21f));
    }
    // The camera holds its close-up for as long as the main track runs.
    auto* flash = new A::Parallel({main});
    // The duration is read once here, about 1.72 seconds from the waits and fades above. Steps
    // added to main must be appended before this line or the zoom ends too early.
    if (camera)
        flash->append(new A::ZoomCameraTo(camera, main->duration(), 10.0f, 10.0f, true));

    // Brings sound and picture back together. Game time drops to a fifth within 0.3 seconds and
    // returns to normal over 2 more; the first change ends at the scale where the second begins,
    // so there is no jump.
    auto* back = new A::Parallel({new A::FadeGroupVolume(KRN::Symbolize("environment"), 1.5f, 1.0f),
                                  new A::FadeLowpassCutoff(music, 1.5f, 22050.0f),
                                  new A::Sequence({new A::ChangeTimeScale(0.3f, 1.0f, 0.2f),
                                                   new A::EaseOut(new A::ChangeTimeScale(2.0f, 0.2f, 1.0f), 1.5f)})});
    if (overlay)
        back->append(new A::FadeOutNode(overlay, 1.5f));
    if (camera)
        back->append(new A::EaseOut(new A::ZoomCameraTo(camera, 2.0f, 4.2f, true), 1.5f));

    // The steps run one after another in real time, so the slowed game clock does not stretch
    // them. The low-pass is bypassed only after the 1.5 second cutoff fade has opened it, and
    // finishSequence comes last because it frees the director for another revival.
    m_revivalSequence = the<KRN::ActionManager>()->runRealtimeSequence(
        {flash, new A::SendEvent(nullptr, KRN::Symbolize("playerRevived"), nullptr),
         keptTaskStep<&RevivalDirector::makeInvincible>(this, &m_invincibleTask), back,
         new A::BypassLowpass(music, true), keptTaskStep<&RevivalDirector::finishSequence>(this, &m_finishTask)});
}

} // namespace KorrinGames
