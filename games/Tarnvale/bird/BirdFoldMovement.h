#pragma once

#include "componentsystem/ComponentClass.h"
#include "math/Types.h"

namespace KRN {
class Box2dBody;
class PhysicsAnimator;
} // namespace KRN

namespace KorrinGames {

class BirdFlyingMovement;
class BirdStateMachine;
class Pilot;

// Moves the bird while its wings are folded: the nosedive (the player holds
// fold; a velocity servo drops it steeply, steering a little sideways) and
// the skydive above the clouds (a capped free fall drifting with the wind).
// It is on only between the enter and exit events of those two states and
// replaces the flying movement meanwhile. Every TickControl tick it turns the
// posture towards the direction of flight and applies one force, times the
// mass. "isAboveClouds" is set from outside (a sky area) and sends the state
// machine into and out of the skydive.
//
// "downwardForce" and "maxSpeed" come in pairs: the saved value (level data)
// and the current one, which the level scales at run time and a save
// restores.
//
// Companions (pilot, physics animator, body, state machine, flying movement)
// are held by handle. A missing one is reported once and the movement stays
// off.
class BirdFoldMovement : public KRN::Component {
    KRN_COMPONENT(BirdFoldMovement, KRN::Component, KRN::UpdateStage::TickControl)
public:
    static constexpr KRN::V2f FORWARD_VECTOR{1.0f, 0.0f};

    struct Def : KRN::Component::Def {
        float postureFactor = 100.0f;
        float horizontalSlowDownFactor = 0.2f;
        float downwardForce = 1.2f;
        float maxSpeed = 60.0f;
        float maxSideSpeed = 5.0f;
        float skyDiveDownwardForce = 0.2f;
        float skyDiveMaxSpeed = 130.0f;
        float skyDiveMaxSideSpeed = 3.0f;
        float skyDiveWindInfluence = 3.0f;
        bool isAboveClouds = false;
    };
    static void declareProperties(KRN::ComponentProperties<BirdFoldMovement>& p);

    void init(void* data, KRN::InitStage::Enum stage) override;
    void update(KRN::UpdateStage::Enum stage);
    // Switching on passes only while the pilot folds or the bird is above the
    // clouds, and never while a companion is missing.
    void setActive(bool active) override;

    // ---- Current and saved speeds
    float downwardForce() const { return m_downwardForce; }
    float maxSpeed() const { return m_maxSpeed; }
    float savedDownwardForce() const { return m_savedDownwardForce; }
    float savedMaxSpeed() const { return m_savedMaxSpeed; }
    void setSavedDownwardForce(float f) { m_savedDownwardForce = m_downwardForce = f; }
    void setSavedMaxSpeed(float s) { m_savedMaxSpeed = m_maxSpeed = s; }
    // The current value only (the level's pace).
    void setDownwardForce(float f) { m_downwardForce = f; }
    void setMaxSpeed(float s) { m_maxSpeed = s; }
    void resetDownwardForce() { m_downwardForce = m_savedDownwardForce; }
    void resetMaxSpeed() { m_maxSpeed = m_savedMaxSpeed; }

    bool isAboveClouds() const { return m_isAboveClouds; }
    void setIsAboveClouds(bool above) { m_isAboveClouds = above; }

    // ---- Handlers
    void enterNosedive(void*);
    void exitNosedive(void*);
    void enterSkydive(void* previous);
    void exitSkydive(void* next);
    void onDeath(void*);
    void onSync(void*);

    // The force (an acceleration: applied times the mass) of one tick at
    // velocity v, for the state machine's current state.
    KRN::V2f force(KRN::V2f v) const;
    // The posture target for velocity v and body angle b (radians).
    float postureTarget(KRN::V2f v, float b) const;

private:
    Pilot* pilot() const;
    KRN::PhysicsAnimator* animator() const;
    KRN::Box2dBody* body() const;
    BirdStateMachine* machine() const;
    // Looked up by class name at each activation.
    KRN::Component* flyingMovement() const;
    // Reports what is missing, once; true when nothing is.
    bool companionsComplete();
    void switchOn();
    void switchOff();

    float m_postureFactor = 100.0f;
    float m_horizontalSlowDownFactor = 0.2f;
    float m_downwardForce = 1.2f, m_savedDownwardForce = 1.2f;
    float m_maxSpeed = 60.0f, m_savedMaxSpeed = 60.0f;
    float m_maxSideSpeed = 5.0f;
    float m_skyDiveDownwardForce = 0.2f;
    float m_skyDiveMaxSpeed = 130.0f;
    float m_skyDiveMaxSideSpeed = 3.0f;
    float m_skyDiveWindInfluence = 3.0f;
    bool m_isAboveClouds = false;
    bool m_reportedCompanions = false;
    bool m_companionsChecked = false;
    KRN::PoolHandle m_pilot, m_animator, m_body, m_machine;
};

} // namespace KorrinGames
