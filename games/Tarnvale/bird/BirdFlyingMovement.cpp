#include "Tarnvale/bird/BirdFlyingMovement.h"

#include "Tarnvale/DirectionAngle.h"
#include "Tarnvale/GameEvents.h"
#include "Tarnvale/GameStructs.h"
#include "Tarnvale/bird/BirdCollision.h"
#include "Tarnvale/bird/BirdFaces.h"
#include "Tarnvale/bird/BirdFacing.h"
#include "Tarnvale/bird/BirdStateMachine.h"
#include "Tarnvale/bird/Grabber.h"
#include "Tarnvale/bird/Pilot.h"
#include "Tarnvale/environment/Grabable.h"
#include "Tarnvale/environment/Water.h"
#include "components/animation/PhysicsAnimator.h"
#include "components/audio/SoundEvent.h"
#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dContact.h"
#include "components/box2d/Box2dUtils.h"
#include "components/logic/Capacitor.h"
#include "componentsystem/ComponentRef.h"
#include "core/GameClock.h"
#include "core/Node.h"
#include "core/NodeManager.h"
#include "core/Notices.h"
#include "core/stateMachine/State.h"
#include "core/tasks/TaskManager.h"
#include "graphics/Animation.h"
#include "math/Math.h"
#include "platform/os/Logger.h"

#include <box2d/b2_body.h>
#include <box2d/b2_contact.h>
#include <box2d/b2_fixture.h>
#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <string>

using namespace KRN;

namespace KorrinGames {

KRN_REGISTER_COMPONENT(BirdFlyingMovement)

namespace {

constexpr float flightPi = Math<float>::PI;

V2f flightUnitOfAngle(float angle) { return V2f(std::cos(angle), std::sin(angle)); }

float flightSign(float x) { return x > 0.0f ? 1.0f : x < 0.0f ? -1.0f : 0.0f; }

// a / b, or whole when b is 0: a zero speed scale means full speed.
float flightSpeedRatio(float a, float b) { return b == 0.0f ? 1.0f : std::clamp(a / b, 0.0f, 1.0f); }

bool flightStateNamed(const KRN::State* state, const char* name)
{
    const KRN::Symbol symbol = KRN::FindSymbol(name);
    return state && !symbol.empty() && state->name() == symbol;
}

} // namespace

void BirdFlyingMovement::declareProperties(ComponentProperties<BirdFlyingMovement>& p)
{
    using Self = BirdFlyingMovement;
    const char* const tuned = "step=0.1 visible=true";
    p.accessor("maxVelocity", &Self::maxVelocity, &Self::setSavedMaxVelocity, &Def::maxVelocity, tuned);
    p.accessor("timeToFullspeed", &Self::timeToFullspeed, &Self::setSavedTimeToFullspeed, &Def::timeToFullspeed,
               tuned);
    p.accessor("impulse", &Self::impulse, &Self::setSavedImpulse, &Def::impulse);
    p.field("fullImpulseSpeedFactor", &Self::m_fullImpulseSpeedFactor, &Def::fullImpulseSpeedFactor, tuned);
    p.field("grabbedImpulse", &Self::m_grabbedImpulse, &Def::grabbedImpulse, tuned);
    p.accessor("trajectory", &Self::trajectory, &Self::setSavedTrajectory, &Def::trajectory, tuned);
    p.field("idleAirTrajectory", &Self::m_idleAirTrajectory, &Def::idleAirTrajectory, tuned);
    p.field("grabTrajectory", &Self::m_grabTrajectory, &Def::grabTrajectory, tuned);
    p.wo("reduceTrajectory", &Self::setReduceTrajectory, "visible=false");
    p.field("postureAdaptionFactors", &Self::m_postureAdaptionFactors, &Def::postureAdaptionFactors);
    p.field("windInfluence", &Self::m_windInfluence, &Def::windInfluence);
    p.field("windOffset", &Self::m_windOffset, &Def::windOffset);
    p.field("counterWindFactor", &Self::m_counterWindFactor, &Def::counterWindFactor, "step=0.1 min=0");
    p.field("idleAirWindFactor", &Self::m_idleAirWindFactor, &Def::idleAirWindFactor, "step=0.5 min=0");
    p.field("idleAirGravityScale", &Self::m_idleAirGravityScale, &Def::idleAirGravityScale, "step=0.1 min=0");
    p.accessor("maxGlideVelocity", &Self::maxGlideVelocity, &Self::setSavedMaxGlideVelocity, &Def::maxGlideVelocity,
               "step=0.1 min=0 visible=true");
    p.field("flapDurationRange", &Self::m_flapDurationRange, &Def::flapDurationRange);
    p.field("flapBreakForce", &Self::m_flapBreakForce, &Def::flapBreakForce, "step=0.1 min=0");
    p.ro("idleAirFlap", &Self::idleAirFlap);
    p.ro("hasGlideVelocity", &Self::hasGlideVelocity);
    p.ro("isPushingIntoFace", &Self::isPushingIntoFace);
    p.field("waterBuoyancy", &Self::m_waterBuoyancy, &Def::waterBuoyancy);
    p.field("waterFullBuoyancyDuration", &Self::m_waterFullBuoyancyDuration, &Def::waterFullBuoyancyDuration);
    p.field("waterDirectionInfluence", &Self::m_waterDirectionInfluence, &Def::waterDirectionInfluence);
    p.field("waterGrabBuoyancyFactor", &Self::m_waterGrabBuoyancyFactor, &Def::waterGrabBuoyancyFactor);
}

// ---- Speeds

void BirdFlyingMovement::setMaxVelocity(float v)
{
    m_maxVelocity = v;
    getMaxAcceleration();
}

void BirdFlyingMovement::setSavedMaxVelocity(float v)
{
    m_savedMaxVelocity = v;
    setMaxVelocity(v);
}

void BirdFlyingMovement::setSavedTimeToFullspeed(float t)
{
    if (!(t > 0.0f)) {
        KRN_LOG("BirdFlyingMovement '%s': a timeToFullspeed of %g is refused; it stays %g",
                owner() ? owner()->fullName().c_str() : "", double(t), double(m_timeToFullspeed));
        return;
    }
    m_savedTimeToFullspeed = m_timeToFullspeed = t;
    getMaxAcceleration();
}

float BirdFlyingMovement::getMaxAcceleration()
{
    m_maxAcceleration = m_maxVelocity / m_timeToFullspeed * 1.25f;
    return m_maxAcceleration;
}

bool BirdFlyingMovement::hasGlideVelocity() const
{
    const Box2dBody* b = body();
    return b && b->velocityLength() > m_maxVelocity;
}

// ---- Companions

Box2dBody* BirdFlyingMovement::body() const { return Box2dBody::getComponent(m_body); }
BirdStateMachine* BirdFlyingMovement::machine() const { return BirdStateMachine::getComponent(m_machine); }
Pilot* BirdFlyingMovement::pilot() const { return Pilot::getComponent(m_pilot); }
PhysicsAnimator* BirdFlyingMovement::animator() const { return PhysicsAnimator::getComponent(m_animator); }
Grabber* BirdFlyingMovement::grabber() const { return Grabber::getComponent(m_grabber); }
Capacitor* BirdFlyingMovement::capacitor() const { return Capacitor::getComponent(m_capacitor); }

void BirdFlyingMovement::lookUpCompanions()
{
    Node* node = owner();
    m_body = handleOf(node->getComponent<Box2dBody>());
    m_machine = handleOf(node->getComponent<BirdStateMachine>());
    m_pilot = handleOf(node->getComponent<Pilot>());
    m_animator = handleOf(node->getComponent<PhysicsAnimator>());
    m_grabber = handleOf(node->getComponent<Grabber>());
    m_capacitor = handleOf(node->getComponentByType(Capacitor::_info.type, false,
                                                    Symbolize("flapImpulseCapacitor"), false, false));
    m_flapSound = handleOf(node->getComponentByType(SoundEvent::_info.type, true, Symbolize("flap"), false, false));
    std::string missing;
    for (auto [found, name] : {std::pair{bool(body()), "Box2dBody"}, {bool(machine()), "BirdStateMachine"},
                               {bool(pilot()), "Pilot"}, {bool(animator()), "PhysicsAnimator"},
                               {bool(SoundEvent::getComponent(m_flapSound)), "SoundEvent \"flap\""}})
        if (!found)
            missing += std::string(missing.empty() ? "" : ", ") + name;
    if (!missing.empty())
        Notices::notify(WarnLevel::Warning, ("no " + missing + "; what needs it is skipped").c_str(), this);
}

bool BirdFlyingMovement::stateIs(const char* name) const
{
    const BirdStateMachine* m = machine();
    const Symbol symbol = FindSymbol(name);
    return m && !symbol.empty() && m->currentStateName() == symbol;
}

bool BirdFlyingMovement::inState(const char* name) const
{
    const BirdStateMachine* m = machine();
    const Symbol symbol = FindSymbol(name);
    return m && !symbol.empty() && m->isInState(symbol);
}

V2f BirdFlyingMovement::pilotDirection() const
{
    const Pilot* p = pilot();
    return p && p->enabled() ? p->direction() : V2f(0.0f, 0.0f);
}

V2f BirdFlyingMovement::guideAlongFaces(V2f p, bool swimming)
{
    m_steering = Steering();
    m_steering.direction = p;
    m_steering.swimming = swimming;
    Box2dBody* b = body();
    const float strength = glm::length(p);
    if (!b || !b->body())
        return p;
    // Steering into a wall or a ceiling the bird touches steers it along
    // the face at the same strength, a little into it to keep to it. A push
    // straight into a lone face stays as it is, held there by the face's
    // friction; wedged between faces, any way out they leave is taken.
    // Guided, or flying off a face, no face holds the bird by friction:
    // thrust along a face would pin it there, and a bird wedged with its
    // heading into a corner could not turn out of it (a swimmer steers by
    // its course, not its heading). A face just left still counts a moment:
    // the bird turning along it may leave the contact, and would turn back
    // into it.
    const float now = the<GameClock>()->currentTime();
    BirdFaces::Face touched[BirdFaces::MaxFaces];
    V2f faces[BirdFaces::MaxFaces];
    b2Contact* contacts[BirdFaces::MaxFaces];
    // Off the ground a moment ago, the walls near count as touched.
    int count = BirdFaces::collect(b->body(), m_takingOff && m_offGround ? BirdFaces::TakeOffReach : 0.0f, touched);
    for (int i = 0; i < count; ++i) {
        faces[i] = touched[i].normal;
        contacts[i] = touched[i].contact;
    }
    if (count > 0) {
        m_wallNormal = faces[count - 1];
        m_wallTouchedAt = now;
    } else if (now - m_wallTouchedAt <= WallMemory) {
        faces[0] = m_wallNormal;
        contacts[count++] = nullptr;
    }
    V2f slid = p;
    const bool guided = guideAlong(faces, count, strength, slid);
    m_steering.guided = guided;
    for (int i = 0; i < count && !guided; ++i)
        m_steering.pushing = m_steering.pushing || glm::dot(p, faces[i]) < 0.0f;
    for (int i = 0; i < count; ++i) {
        if (!contacts[i])
            continue;
        m_steering.contacts[m_steering.count++] = contacts[i];
        if (faceHolds(p, faces[i], guided, swimming))
            contacts[i]->ResetFriction();
        else
            contacts[i]->SetFriction(0.0f);
    }
    return slid;
}

bool BirdFlyingMovement::faceHolds(V2f p, V2f face, bool guided, bool swimming)
{
    return !(glm::length(p) > 0.0f) || (!guided && (glm::dot(p, face) < 0.0f || swimming));
}

void BirdFlyingMovement::onPreSolve(void* payload)
{
    // A face the bird flies into within a step is solved with its friction
    // before the next tick's guide sees it: steered along it, that first
    // touch would brake the climb the guide then makes.
    const auto* r = static_cast<const Box2dContact*>(payload);
    // Switched off (a dash), its last steering is no one's.
    if (!active() || !r || !r->contact || !r->otherB2Fixture || !BirdFaces::guides(r->otherB2Fixture))
        return;
    for (int i = 0; i < m_steering.count; ++i)
        if (m_steering.contacts[i] == r->contact)
            return; // judged by the guide
    const V2f n = -r->getNormal();
    if (n.y > BirdFaces::WallNormalMaxY)
        return;
    V2f slid = m_steering.direction;
    const bool guided = m_steering.guided || guideAlong(&n, 1, glm::length(slid), slid);
    if (!faceHolds(m_steering.direction, n, guided, m_steering.swimming))
        r->contact->SetFriction(0.0f);
}

bool BirdFlyingMovement::guideAlong(const V2f* faces, int count, float strength, V2f& p)
{
    if (!(strength > 0.0f))
        return false;
    bool into = false;
    for (int i = 0; i < count; ++i)
        into = into || glm::dot(p, faces[i]) < 0.0f;
    if (!into)
        return false;
    // The nearest way the faces leave free: p laid along one of them and
    // clear of the others. Two faces wedge the bird: then a way out is taken
    // however little of p points along it.
    constexpr float clear = 1.0e-4f;
    V2f along(0.0f, 0.0f);
    int face = -1;
    bool wedged = false;
    for (int i = 0; i < count; ++i) {
        const V2f q = p - glm::dot(p, faces[i]) * faces[i];
        bool free = true;
        for (int j = 0; j < count; ++j) {
            free = free && glm::dot(q, faces[j]) >= -clear * strength;
            wedged = wedged || glm::dot(faces[i], faces[j]) < WedgeCosine;
        }
        if (free && glm::length(q) > glm::length(along)) {
            along = q;
            face = i;
        }
    }
    const float length = glm::length(along);
    if (face < 0 || !(length > (wedged ? WedgeSlideMinShare : WallSlideMinShare) * strength))
        return false;
    p = glm::normalize(along / length - WallHold * faces[face]) * strength;
    return true;
}

void BirdFlyingMovement::steerPosture(float angle)
{
    PhysicsAnimator* a = animator();
    if (!a)
        return;
    if (!a->isRemoteControlled())
        a->setRemoteControlled(true, false);
    // The target is a world angle. Leaving active flight hands the mirroring
    // back while the water states keep steering: a bird facing left would
    // then swim towards the mirror image of its course.
    a->setMirrorAngles(false);
    a->snapshotKeyframe().target = angle;
}

bool BirdFlyingMovement::postureAnimated() const
{
    const PhysicsAnimator* a = animator();
    const Animation* animation = a ? a->currentAnimation() : nullptr;
    return animation && animation->keyframeCount() > 0;
}

float BirdFlyingMovement::uprightAngle() const { return owner() ? BirdFacing::uprightAngle(*owner()) : 0.0f; }

void BirdFlyingMovement::releasePosture()
{
    PhysicsAnimator* a = animator();
    if (a && a->isRemoteControlled())
        a->setRemoteControlled(false, false);
}

// ---- Lifecycle

void BirdFlyingMovement::init(void* data, InitStage::Enum stage)
{
    Super::init(data, stage);
    if (stage == InitStage::Allocated) {
        m_flapDirection = V2f(1.0f, 0.0f);
        m_hasFlapped = m_idleAirFlap = m_takingOff = m_risenInWater = false;
        m_leftPace = V2f(0.0f, 0.0f);
        m_offGround = false;
        m_wallTouchedAt = -1.0e9f;
        m_reduceTrajectory = 1.0f;
        m_flapDuration = m_flapStartSpeed = m_lastFlapVolume = 0.0f;
        m_waterEntryTime = m_waterEntryHeight = 0.0f;
        m_takeOffTask = m_body = m_machine = m_pilot = m_animator = m_grabber = m_capacitor = m_flapSound =
            PoolHandle();
    } else if (stage == InitStage::SceneLoaded && owner()) {
        lookUpCompanions();
        m_buildupFlapEvent = the<EventManager>()->getEventHandle(owner(), "buildupFlap");
        if (!the<TaskManager>()->isValid(m_takeOffTask))
            m_takeOffTask = createTask<&BirdFlyingMovement::endTakeOff>(this);
        listenOnOwnNode<BirdFlyingMovement, &BirdFlyingMovement::onFlapStarted>(this, "flapStarted");
        listenOnOwnNode<BirdFlyingMovement, &BirdFlyingMovement::onFlap>(this, "enterDoTheFlap");
        listenOnOwnNode<BirdFlyingMovement, &BirdFlyingMovement::onFlap>(this, "enterWaterflap");
        listenOnOwnNode<BirdFlyingMovement, &BirdFlyingMovement::onEnterFly>(this, "enterFly");
        listenOnOwnNode<BirdFlyingMovement, &BirdFlyingMovement::onExitActiveFlight>(this, "exitActiveFlight");
        listenOnOwnNode<BirdFlyingMovement, &BirdFlyingMovement::onEnterIdleAir>(this, "enterIdleAir");
        listenOnOwnNode<BirdFlyingMovement, &BirdFlyingMovement::onExitIdleAir>(this, "exitIdleAir");
        listenOnOwnNode<BirdFlyingMovement, &BirdFlyingMovement::onEnterBath>(this, "enterBath");
        listenOnOwnNode<BirdFlyingMovement, &BirdFlyingMovement::onExitBath>(this, "exitBath");
        listenOnOwnNode<BirdFlyingMovement, &BirdFlyingMovement::onEnterSwim>(this, "enterSwim");
        listenOnOwnNode<BirdFlyingMovement, &BirdFlyingMovement::onWaterEntered>(this, "waterEntered");
        if (Box2dBody* b = body()) {
            b->setUsePreSolveEvent(true);
            listenOnOwnNode<BirdFlyingMovement, &BirdFlyingMovement::onPreSolve>(this, "onPreSolveCollision");
        }
        EventManager* events = the<EventManager>();
        for (const char* name : {"userDataSaved", "transcendingNodeSaved"}) {
            Event* e = events->getEvent(Symbolize(name));
            e->connectMethod<BirdFlyingMovement, &BirdFlyingMovement::onSaved>(this);
            events->removeSubscriber(this, e);
            events->addSubscriber(this, e);
        }
    }
}

void BirdFlyingMovement::deInit()
{
    if (Singleton<TaskManager>::exists())
        the<TaskManager>()->cancel(m_takeOffTask, true);
    m_takeOffTask = PoolHandle();
    Super::deInit();
}

// ---- Per tick

void BirdFlyingMovement::update(UpdateStage::Enum)
{
    Box2dBody* b = body();
    if (!b || !b->body() || !machine())
        return;
    const bool awake = b->awake();
    if (!awake && stateIs("idleAir"))
        return;
    V2f p = guideAlongFaces(pilotDirection(), inState("underWater"));
    float L = glm::length(p);
    const V2f v = b->velocity();
    const float speed = glm::length(v);
    if (Capacitor* cap = capacitor()) {
        float capacity = 0.0f, charge = 0.0f;
        cap->getProperty("capacity")->getValue(cap, &capacity);
        cap->getProperty("charge")->getValue(cap, &charge);
        const float scale = m_maxGlideVelocity * m_fullImpulseSpeedFactor;
        float m = scale == 0.0f ? capacity : std::min(speed / scale, capacity);
        if (!std::isfinite(m))
            m = capacity;
        cap->getProperty("minCharge")->setValue(cap, &m);
        const float raised = std::max(charge, m);
        cap->getProperty("charge")->setValue(cap, &raised);
    }
    const V2f u = speed > 0.0f ? v / speed : V2f(0.0f, 0.0f);
    // Taking off from a moving body, it flies from that body's pace, as a
    // body leaving it keeps it; the flight's pull and thrust count from there.
    const V2f carried = m_takingOff ? m_leftPace : V2f(0.0f, 0.0f);
    const float c = std::min(glm::length(v - carried), m_maxGlideVelocity);
    const float bodyAngle = b->angle();
    if (stateIs("idleAir") || stateIs("burn"))
        m_flapDirection = flightUnitOfAngle(bodyAngle);
    const Grabber* g = grabber();
    const bool hasTarget = g && g->hasTarget();
    const Pilot* steering = pilot();
    const bool enabled = steering && steering->enabled();

    // Posture.
    if (inState("activeFlight") || stateIs("grab")) {
        if (L > 0.0001f && enabled) {
            const V2f d = p / L;
            m_flapDirection = d;
            const float delta = Math<float>::UnwrapRadian(signedDirectionAngle(d) - bodyAngle);
            const float s = flightSpeedRatio(speed, m_maxGlideVelocity);
            const float f = 1.0f + (m_postureAdaptionFactors.x - 1.0f) * s;
            const float t = m_postureAdaptionFactors.y == 0.0f
                                ? 1.0f
                                : std::clamp(std::fabs(delta) / flightPi / m_postureAdaptionFactors.y, 0.0f, 1.0f);
            const float k = f + (1.0f - f) * t;
            steerPosture(bodyAngle + delta * k);
        } else {
            releasePosture();
        }
    } else if (inState("underWater") && !stateIs("bath") && speed > 0.00001f) {
        const V4f& w = m_waterDirectionInfluence;
        const float s = w.x == w.y ? 1.0f : std::clamp((speed - w.x) / (w.y - w.x), 0.0f, 1.0f);
        float k = w.z + (w.w - w.z) * s;
        float velocityAngle = signedDirectionAngle(u);
        if (velocityAngle > 0.0f)
            m_risenInWater = true;
        if (hasTarget && m_risenInWater && velocityAngle < 0.0f) {
            velocityAngle = flightPi / 2.0f;
            k *= 3.0f;
        }
        float angle = velocityAngle;
        if (L > 0.00001f && enabled) {
            const float steered = signedDirectionAngle(p / L);
            const float delta = Math<float>::UnwrapRadian(steered - velocityAngle);
            // Off the float by a key it heads the steered way at once: its
            // velocity there is the float's bob, and Down, dead against a
            // bob upwards, would turn it either way along the surface.
            angle = m_takingOff ? steered
                                : velocityAngle + k * flightSign(delta) * std::min(std::fabs(delta), flightPi / 2.0f);
        }
        m_flapDirection = flightUnitOfAngle(angle);
        L = 1.0f;
        steerPosture(angle);
    } else if ((stateIs("idleAir") || stateIs("idleGround") || stateIs("springLocked")) && !postureAnimated()) {
        // Let go, a body goes back to its animation; one that has none to
        // turn it would roll over on the ground or spin on in the air.
        steerPosture(uprightAngle());
    } else {
        releasePosture();
    }

    // Trajectory factor.
    float T = stateIs("grab") ? m_grabTrajectory : stateIs("idleAir") ? m_idleAirTrajectory : m_trajectory;
    T *= m_reduceTrajectory;

    // Wind.
    V2f wind(0.0f, 0.0f);
    if (awake && !stateIs("dash") && !stateIs("dead") && !stateIs("stunned") && !inState("underWater") &&
        owner()->getPropertyValue("CarriedByWind", "appliedForce", &wind) && (wind.x != 0.0f || wind.y != 0.0f)) {
        const V2f n = wind / glm::length(wind);
        const float a = glm::dot(m_flapDirection, n);
        const float q = stateIs("idleAir") ? m_idleAirWindFactor : 1.0f;
        b->applyForceAtLocalPosition(wind * (m_windInfluence / 6.0f * (1.0f - std::fabs(a)) * q),
                                     V2f(m_windOffset, 0.0f), false);
        b->applyForceAtCenter(
            wind * ((1.0f + (m_counterWindFactor - 1.0f) * std::clamp(-a, 0.0f, 1.0f)) * m_windInfluence * q), false);
    }

    // Target velocity.
    const V2f heading = flightUnitOfAngle(b->angle());
    // Guided along a face it flies along the guided direction, not a heading
    // still turning from the face: pulled onto that, its speed would bleed
    // into the face every tick.
    const V2f along = m_takingOff || m_steering.guided ? m_flapDirection : heading;
    // Afloat it rests; with a key that pushes into a wall it presses there
    // gently, else it would come to rest a hair off the wall and no longer
    // touch it.
    const bool floating = stateIs("bath");
    const bool resting = stateIs("idleAir") || stateIs("burn") || stateIs("idleGround") ||
                         stateIs("springLocked") || stateIs("biting") || floating;
    V2f target = carried + (resting ? V2f(0.0f, 0.0f) : along * (L * c));
    if (floating && m_steering.pushing)
        target = m_steering.direction / glm::length(m_steering.direction) * FloatPress;
    if (inState("activeFlight") || inState("underWater") || stateIs("idleAir") || stateIs("burn") ||
        stateIs("biting") || stateIs("grab"))
        b->applyForceAtCenter((target - v) * T, false);

    // Thrust.
    if ((inState("activeFlight") && !m_idleAirFlap) || inState("grab")) {
        if (L * m_maxVelocity * 0.9f > c)
            b->applyForceAtCenter(along * m_maxAcceleration, false);
        if (stateIs("buildupFlap") && m_hasFlapped)
            b->applyForceAtCenter(heading * (-m_flapBreakForce * c), false);
    }

    // Buoyancy.
    if (inState("underWater") || (owner()->hasAnyTags(Water::UnderwaterTag) && inState("grabbed"))) {
        float y;
        if (stateIs("bath")) {
            y = m_waterBuoyancy * std::min((m_waterEntryHeight - b->position().y) / 3.0f, 1.0f);
        } else {
            float factor = 1.0f;
            if (hasTarget) {
                const Grabable* prey = g->targetGrabable();
                const Box2dBody* preyBody = prey && prey->owner() ? prey->owner()->getComponent<Box2dBody>() : nullptr;
                const float mass = preyBody ? preyBody->mass() : 0.0f;
                factor = mass > 0.0f ? std::min(m_waterGrabBuoyancyFactor / mass, 1.0f) : 1.0f;
            }
            const float since = the<GameClock>()->currentTime() - m_waterEntryTime;
            const float ramp = m_waterFullBuoyancyDuration > 0.0f ? std::min(since / m_waterFullBuoyancyDuration, 1.0f)
                                                                  : 1.0f;
            y = ramp * m_waterBuoyancy * factor;
        }
        b->applyForceAtCenter(V2f(0.0f, y), false);
    }
}

// ---- Handlers

void BirdFlyingMovement::onFlapStarted(void*)
{
    const Box2dBody* b = body();
    const float speed = b ? b->velocityLength() : 0.0f;
    m_flapStartSpeed = speed;
    const float s = flightSpeedRatio(speed, m_maxGlideVelocity);
    m_flapDuration = m_flapDurationRange.x + (m_flapDurationRange.y - m_flapDurationRange.x) * s;
    m_hasFlapped = true;
    m_idleAirFlap = stateIs("idleAir");
    bool aboveClouds = false;
    owner()->getPropertyValue("BirdFoldMovement", "isAboveClouds", &aboveClouds);
    if (!aboveClouds)
        if (Event* e = the<EventManager>()->resolve(m_buildupFlapEvent))
            e->emit(nullptr);
    if (!inState("grabbed"))
        return;
    // Struggling in another creature's grip pushes the carrier.
    const Grabable* self = owner()->getComponent<Grabable>();
    Node* carrier = self ? self->firstHolder() : nullptr;
    if (carrier) {
        const float i = m_grabbedImpulse *
                        (ComponentManager::getComponent(FindFixedSymbol("MammalMovement"), carrier->components())
                             ? 0.125f
                             : 1.0f);
        if (Box2dBody* carrierBody = carrier->getComponent<Box2dBody>())
            carrierBody->applyImpulseAtCenter(pilotDirection() * i, false);
    }
    if (SoundEvent* sound = owner()->getComponent<SoundEvent>())
        sound->play(1.0f);
}

void BirdFlyingMovement::onFlap(void*)
{
    Box2dBody* b = body();
    float volume;
    if (m_hasFlapped) {
        float i = m_impulse;
        const Grabber* g = grabber();
        const bool underWater = inState("underWater");
        if (!(underWater && g && g->hasTarget())) {
            const Capacitor* cap = capacitor();
            if (cap && !underWater)
                i *= cap->currentCharge();
            if (m_idleAirFlap)
                i *= 0.5f;
        }
        if (b)
            b->applyImpulseAtCenter(m_flapDirection * i, false);
        const float h = m_impulse * 0.5f;
        const float speed = b ? b->velocityLength() : 0.0f;
        const float x = h == 0.0f ? 0.0f : std::max(0.0f, (speed - m_flapStartSpeed) / h);
        volume = h == 0.0f || x > 1.0f ? 1.0f : 0.5f + 0.5f * x;
    } else {
        const float speed = b ? b->velocityLength() : 0.0f;
        const float x = m_maxVelocity == 0.0f ? 0.0f : std::max(0.0f, speed / m_maxVelocity);
        volume = m_maxVelocity == 0.0f || x > 1.0f ? 0.5f : 0.1f + 0.4f * x;
    }
    playFlapSound(volume);
}

void BirdFlyingMovement::playFlapSound(float volume)
{
    m_lastFlapVolume = volume;
    if (SoundEvent* sound = SoundEvent::getComponent(m_flapSound))
        sound->play(volume);
}

void BirdFlyingMovement::onEnterFly(void* previous)
{
    m_idleAirFlap = false;
    // From the air, and from the ground a walker stood on: it rises along
    // the pilot's direction at once, not after it has turned its heading.
    const auto* from = static_cast<const KRN::State*>(previous);
    if (flightStateNamed(from, "idleAir") || flightStateNamed(from, "landed"))
        takeOff();
    // Off a body that moves, that body's pace at its feet comes along.
    BirdCollision::Footing left;
    const BirdCollision* probe = owner()->getComponent<BirdCollision>();
    if (flightStateNamed(from, "landed") && probe && probe->footing(&left))
        m_leftPace = left.velocity;
    m_offGround = flightStateNamed(from, "landed");
}

void BirdFlyingMovement::onEnterSwim(void* previous)
{
    // Off the float by a key: it swims its steered course at once, not along
    // the heading it floated with, which would carry it the other way first.
    const Pilot* steering = pilot();
    if (!flightStateNamed(static_cast<const KRN::State*>(previous), "bath") || !steering || !steering->enabled())
        return;
    takeOff();
    // Steered down it dives as one come in from the air does: the water's
    // lift comes back over its time, and at once it would throw the bird up
    // and out before it could head under.
    if (steering->direction().y < 0.0f)
        m_waterEntryTime = the<GameClock>()->currentTime();
}

void BirdFlyingMovement::takeOff()
{
    m_takingOff = true;
    m_leftPace = V2f(0.0f, 0.0f);
    m_offGround = false;
    TaskManager* tasks = the<TaskManager>();
    tasks->cancel(m_takeOffTask, false);
    tasks->addTask(0.5f, m_takeOffTask, false, false);
}

void BirdFlyingMovement::onExitActiveFlight(void* next)
{
    const auto* state = static_cast<const KRN::State*>(next);
    if (state && state->isDerivedFrom(Symbolize("activeFlight"), true))
        return;
    if (PhysicsAnimator* a = animator())
        a->setMirrorAngles(true);
}

void BirdFlyingMovement::onEnterIdleAir(void*)
{
    if (Box2dBody* b = body())
        b->setGravityScale(m_idleAirGravityScale);
}

void BirdFlyingMovement::onExitIdleAir(void*) { restoreGravity(); }

void BirdFlyingMovement::onEnterBath(void*)
{
    // Afloat it weighs what it weighs in the air, however it came in: under
    // the water's gravity its float would sink it, its top at the surface.
    if (Box2dBody* b = body())
        b->resetGravityScale();
}

void BirdFlyingMovement::onExitBath(void*) { restoreGravity(); }

void BirdFlyingMovement::restoreGravity()
{
    // The water's gravity is the water's to give: in the water it holds, as
    // the water gave it when the bird came in; the bird's own elsewhere.
    if (owner())
        Water::settleGravity(*owner());
}

void BirdFlyingMovement::onWaterEntered(void*)
{
    m_waterEntryTime = the<GameClock>()->currentTime();
    const Box2dBody* b = body();
    m_waterEntryHeight = b ? b->position().y : 0.0f;
    m_risenInWater = false;
}

void BirdFlyingMovement::onSaved(void*)
{
    m_impulse = m_savedImpulse;
    m_maxGlideVelocity = m_savedMaxGlideVelocity;
    m_maxVelocity = m_savedMaxVelocity;
    m_timeToFullspeed = m_savedTimeToFullspeed;
    m_trajectory = m_savedTrajectory;
    getMaxAcceleration();
}

} // namespace KorrinGames
