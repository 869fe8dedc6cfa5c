#pragma once

#include "Tarnvale/bird/BirdFaces.h"
#include "componentsystem/ComponentClass.h"
#include "core/EventManager.h"
#include "math/Types.h"

namespace KRN {
class Box2dBody;
class Capacitor;
class PhysicsAnimator;
class State;
} // namespace KRN

namespace KorrinGames {

class BirdStateMachine;
class Grabber;
class Pilot;

// The flight physics of a bird. Every TickControl tick it turns the body
// towards the pilot's direction (through the node's PhysicsAnimator), pulls
// the velocity onto the heading, accelerates up to "maxVelocity", brakes
// while a flap builds up, lets the wind push and turn the bird and lifts it
// in water. The flap impulse comes when the state machine enters
// "doTheFlap" (or "waterflap"). Idle in the air, on the ground or
// spring-locked, a bird whose body no animation turns is held upright in
// its facing. Afloat ("bath") it rests at its own weight; swimming it has
// the water's gravity, and off the float it first swims its steered course
// rather than its heading.
//
// Speeds come in pairs: the saved value (level data) and the current one,
// which the game changes at run time and a save restores. Forces and
// impulses are given as they are, not scaled by the mass.
//
// The body, machine, pilot, animator and "flap" sound are looked up at
// SceneLoaded (held by handle); a missing one is reported once and what
// needs it is skipped.
class BirdFlyingMovement : public KRN::Component {
    KRN_COMPONENT(BirdFlyingMovement, KRN::Component, KRN::UpdateStage::TickControl)
public:
    struct Def : KRN::Component::Def {
        float maxVelocity = 85.0f;
        float timeToFullspeed = 3.0f; // seconds from rest to maxVelocity
        float impulse = 70.0f;
        float fullImpulseSpeedFactor = 1.0f;
        float grabbedImpulse = 22.0f;
        float trajectory = 7.0f; // how hard the velocity is pulled onto the heading
        float idleAirTrajectory = 3.5f;
        float grabTrajectory = 1.2f;
        KRN::V2f postureAdaptionFactors{0.5f, 1.0f};
        float windInfluence = 1.0f;
        float windOffset = 1.0f;
        float counterWindFactor = 1.0f;
        float idleAirWindFactor = 1.0f;
        float idleAirGravityScale = 0.2f;
        float maxGlideVelocity = 60.0f;
        KRN::V2f flapDurationRange{0.3f, 0.8f}; // seconds, at rest and at glide speed
        float flapBreakForce = 10.0f;
        float waterBuoyancy = 90.0f;
        float waterFullBuoyancyDuration = 1.0f; // seconds
        KRN::V4f waterDirectionInfluence{0.0f, 30.0f, 0.8f, 0.12f}; // speed range, steering at its ends
        float waterGrabBuoyancyFactor = 1.0f;
    };
    static void declareProperties(KRN::ComponentProperties<BirdFlyingMovement>& p);

    void init(void* data, KRN::InitStage::Enum stage) override;
    void deInit() override;
    void update(KRN::UpdateStage::Enum stage);

    // ---- Speeds: current and saved
    void setMaxVelocity(float v);
    // The current maximum only; the acceleration derived earlier stays.
    void overwriteMaxVelocity(float v) { m_maxVelocity = v; }
    void setSavedMaxVelocity(float v);
    // A time of 0 or less is refused with a log line.
    void setSavedTimeToFullspeed(float t);
    void setSavedImpulse(float i) { m_savedImpulse = m_impulse = i; }
    void setSavedMaxGlideVelocity(float g) { m_savedMaxGlideVelocity = m_maxGlideVelocity = g; }
    void setSavedTrajectory(float t) { m_savedTrajectory = m_trajectory = t; }
    void setReduceTrajectory(float f) { m_reduceTrajectory = f; }
    void setImpulse(float i) { m_impulse = i; }
    void setMaxGlideVelocity(float g) { m_maxGlideVelocity = g; }
    float savedMaxVelocity() const { return m_savedMaxVelocity; }
    float savedImpulse() const { return m_savedImpulse; }
    float savedMaxGlideVelocity() const { return m_savedMaxGlideVelocity; }
    float maxVelocity() const { return m_maxVelocity; }
    float timeToFullspeed() const { return m_timeToFullspeed; }
    float impulse() const { return m_impulse; }
    float trajectory() const { return m_trajectory; }
    float maxGlideVelocity() const { return m_maxGlideVelocity; }
    // Recomputed from the current values.
    float getMaxAcceleration();
    // Faster than the current maxVelocity.
    bool hasGlideVelocity() const;
    bool idleAirFlap() const { return m_idleAirFlap; }
    float flapDuration() const { return m_flapDuration; }
    KRN::V2f flapDirection() const { return m_flapDirection; }
    bool hasFlapped() const { return m_hasFlapped; }
    bool takingOff() const { return m_takingOff; }
    // The pilot's direction pushes into a wall or ceiling the bird touches
    // (or touched within WallMemory) with no way along it: a swimmer stays
    // afloat there rather than rising out and falling back.
    bool isPushingIntoFace() const { return m_steering.pushing; }
    // The volume the last flap sound was played with.
    float lastFlapVolume() const { return m_lastFlapVolume; }

    // ---- Handlers
    void onFlapStarted(void*);
    void onFlap(void*);
    void onEnterFly(void* previous);
    void onExitActiveFlight(void* next);
    void onEnterIdleAir(void*);
    void onExitIdleAir(void*);
    void onEnterBath(void*);
    void onExitBath(void*);
    void onEnterSwim(void* previous);
    void onWaterEntered(void*);
    void onSaved(void*);
    // A contact the body's step begins with a face: the guide's friction
    // rule from the first step on (see guideAlongFaces).
    void onPreSolve(void* contact);

    // Turns p, of length strength, along the faces the bird touches
    // (normals from the faces out) when it points into them: along a lone
    // face when it points at most 60 degrees in, keeping a little into it;
    // among several along the one that leaves most of it, clear of the
    // others; between two faces apart by more than WedgeCosine, however
    // little of it is left. Says whether it did.
    static bool guideAlong(const KRN::V2f* faces, int count, float strength, KRN::V2f& p);

private:
    // For half a second it flies (or swims) along the flap direction, not
    // its heading.
    void takeOff();
    // Leaving an idle state: the gravity of where it is (see the definition).
    void restoreGravity();
    void endTakeOff() { m_takingOff = false; }
    void lookUpCompanions();
    KRN::Box2dBody* body() const;
    BirdStateMachine* machine() const;
    Pilot* pilot() const;
    KRN::PhysicsAnimator* animator() const;
    Grabber* grabber() const;
    KRN::Capacitor* capacitor() const;
    // The current state is named name / lies inside the state of that name.
    bool stateIs(const char* name) const;
    bool inState(const char* name) const;
    KRN::V2f pilotDirection() const;
    // The pilot's direction turned along the walls and ceilings the body
    // touches (or touched within WallMemory) and steers into; the faces'
    // friction off where it would hold the bird (see the definition); what
    // it judged is left in m_steering.
    KRN::V2f guideAlongFaces(KRN::V2f p, bool swimming);
    // Less than this share of the direction left along the wall (more than 60
    // degrees into it): it pushes in, as steered.
    static constexpr float WallSlideMinShare = 0.5f;
    // Faces whose normals are further apart than this (about 25 degrees)
    // wedge the bird; a tenth of the direction along the way out takes it.
    static constexpr float WedgeCosine = 0.9f;
    static constexpr float WedgeSlideMinShare = 0.1f;
    static constexpr float WallMemory = 0.25f; // seconds of game time
    // How much of a slid direction still points into the wall.
    static constexpr float WallHold = 0.05f;
    // Afloat, the speed a key into a wall it touches presses it there with.
    static constexpr float FloatPress = 1.0f;
    // Whether the faces of the pilot's direction p (guided or not) hold the
    // bird by friction: not while guided, nor steering along or away from
    // one (under water only guided).
    static bool faceHolds(KRN::V2f p, KRN::V2f face, bool guided, bool swimming);
    void steerPosture(float angle);
    void releasePosture();
    // An animation with keyframes turns the body when the posture is let go.
    bool postureAnimated() const;
    // The body angle at which the bird stands upright in its facing.
    float uprightAngle() const;
    void playFlapSound(float volume);

    float m_maxVelocity = 85.0f, m_savedMaxVelocity = 85.0f;
    float m_timeToFullspeed = 3.0f, m_savedTimeToFullspeed = 3.0f;
    float m_impulse = 70.0f, m_savedImpulse = 70.0f;
    float m_trajectory = 7.0f, m_savedTrajectory = 7.0f;
    float m_maxGlideVelocity = 60.0f, m_savedMaxGlideVelocity = 60.0f;
    float m_fullImpulseSpeedFactor = 1.0f;
    float m_grabbedImpulse = 22.0f;
    float m_idleAirTrajectory = 3.5f;
    float m_grabTrajectory = 1.2f;
    float m_reduceTrajectory = 1.0f;
    KRN::V2f m_postureAdaptionFactors{0.5f, 1.0f};
    float m_windInfluence = 1.0f;
    float m_windOffset = 1.0f;
    float m_counterWindFactor = 1.0f;
    float m_idleAirWindFactor = 1.0f;
    float m_idleAirGravityScale = 0.2f;
    KRN::V2f m_flapDurationRange{0.3f, 0.8f};
    float m_flapBreakForce = 10.0f;
    float m_waterBuoyancy = 90.0f;
    float m_waterFullBuoyancyDuration = 1.0f;
    KRN::V4f m_waterDirectionInfluence{0.0f, 30.0f, 0.8f, 0.12f};
    float m_waterGrabBuoyancyFactor = 1.0f;

    float m_maxAcceleration = 85.0f / 3.0f * 1.25f;
    KRN::V2f m_flapDirection{1.0f, 0.0f};
    float m_flapDuration = 0.0f;
    float m_flapStartSpeed = 0.0f;
    float m_lastFlapVolume = 0.0f;
    bool m_hasFlapped = false;
    bool m_idleAirFlap = false;
    bool m_takingOff = false;
    // The velocity of the moving body it took off from (zero off still
    // ground or from the air), kept while it takes off.
    KRN::V2f m_leftPace{0.0f, 0.0f};
    // It took off from the ground (not from the air or the water).
    bool m_offGround = false;
    // The faces the guide judged at this tick and how: a face met within the
    // step after is judged the same way by onPreSolve.
    struct Steering {
        KRN::V2f direction{0.0f, 0.0f};
        bool guided = false;
        bool pushing = false;
        bool swimming = false;
        int count = 0;
        const void* contacts[BirdFaces::MaxFaces] = {}; // compared only, never followed
    } m_steering;
    // The last wall touched and when.
    KRN::V2f m_wallNormal{0.0f, 0.0f};
    float m_wallTouchedAt = -1.0e9f;
    bool m_risenInWater = false;
    float m_waterEntryTime = 0.0f;
    float m_waterEntryHeight = 0.0f;
    KRN::PoolHandle m_takeOffTask;
    KRN::PoolHandle m_body, m_machine, m_pilot, m_animator, m_grabber, m_capacitor, m_flapSound;
    KRN::EventHandle m_buildupFlapEvent;
};

} // namespace KorrinGames
