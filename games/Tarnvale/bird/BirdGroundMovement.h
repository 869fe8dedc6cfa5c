#pragma once

#include "Tarnvale/bird/BirdCollision.h"
#include "componentsystem/ComponentClass.h"
#include "math/Types.h"

namespace KRN {
class Box2dBody;
}

namespace KorrinGames {

class BirdStateMachine;

// Walks a bird along the ground while its state machine is in a state named
// "landed" (the bird's machine has it, below "idleGround", when the bird
// carries this component): drives the body along the ground it touches (the
// normal of its contacts with ground flat enough to stand on; level while it
// touches none) with the left or right part of the pilot's direction, pushes
// it off when the pilot steers up and off it (the probe's "pushesOff") and
// presses it down. The forces are given as they are, not scaled by the
// mass; on the ground the pull of its weight along the ground is held, so it
// walks up a slope as fast as over the flat, and both walk and stand are
// relative to the ground under it: on a moving body it rides along.
//
// It holds two things across ticks. The place kept on a moving body: let go
// there, where it came to rest (its anchor), walked back to after a slip,
// its feet's friction let go meanwhile. The take-back: a push-off from the
// ground a moment ago, which a side key pressed after Up turns into a walk.
//
// Off the ground for a moment (over a crest, a bump), the part of its velocity
// that leads away from the ground below it is taken out, so that it follows a
// ground that falls away as steeply as it can stand on and never rises off it;
// off a step it falls. It also keeps the bird level with the ground
// (postureFactor, postureVelocityFactor), facing the way it walks: a turn
// mirrors the rig and turns the heading round. A disabled pilot reads as no
// direction: the player's input disables it whenever no key steers, so the
// bird stands then as let go. While a twister holds the bird ("whirl") it does
// nothing: a whirled bird does not stand.
//
// In flight it tells the state machine, each tick, whether the ground
// should carry the bird walking, and by which of two rules: the take-back
// (a take-off that the side key, pressed after Up, turns into a walk) and
// the stalled flight (a flight at a stop on ground it could walk); a bird
// landed by the take-back is drawn back to the ground it hopped off.
//
// Without a state machine, body or collision probe on the node it is
// reported once and does nothing.
class BirdGroundMovement : public KRN::Component {
    KRN_COMPONENT(BirdGroundMovement, KRN::Component, KRN::UpdateStage::TickLogic)
public:
    struct Def : KRN::Component::Def {
        float walkSpeed = 40.0f;
        float walkAcceleration = 2.0f;
        float downwardForce = 15.0f;
        float takeOffForce = 25.0f;
        float postureFactor = 400.0f;
        float postureVelocityFactor = 0.1f;
        float airPostureTime = 0.4f; // kept only
    };
    static void declareProperties(KRN::ComponentProperties<BirdGroundMovement>& p);
    void init(void* data, KRN::InitStage::Enum stage) override;
    // Switched off or released, its feet grip again.
    void setActive(bool active) override;
    void deInit() override;

    void update(KRN::UpdateStage::Enum stage);

    // Turns the body upright (towards a quarter turn) against its spin.
    void keepGroundPosture();

    // Where the ground is for a bird in "landed": touched, or for a moment
    // only found right below it (off a bump, or left by a platform that
    // drops or turns away), or nowhere within the probe's reach.
    enum class Contact { None, Below, Touching };
    // The forces of one tick in "landed" for the pilot's direction d, the
    // body's velocity v and its weight (the world's pull on it), on the
    // ground it touches or, for a moment, off it (ground's normal then
    // level; its velocity that of the ground it stood on): along the
    // ground, the take-off push and the press.
    // With a side part d walks that way, at full speed when it also steers
    // up (Up with the side a steep slope rises to), at its level part when
    // it steers down; without one (let go, Down or Up alone) a bird on the
    // ground stands. On the ground the pull of its weight and the press
    // along the ground is held; standing, its way over the ground (moving
    // or not) is braked too, by no more than weight and press together,
    // also a moment off a ground found below, so a rider keeps the pace of
    // a platform that turns; `back` is the pace over the ground it returns
    // at to where it came to rest on a moving body (zero on still ground).
    // Only a direction that pushes off pushes along the normal, and only
    // while it touches, by as much as `lift` points along it: d, turned
    // along a wall the bird stands at as the flight will turn it, so that
    // Up and the side against a wall hop as Up alone does.
    struct Forces {
        KRN::V2f walk{0.0f, 0.0f};
        KRN::V2f takeOff{0.0f, 0.0f};
        KRN::V2f down{0.0f, 0.0f};
        // Standing, its way over the ground is further from the pace back
        // to its place than the ground's own pace is, and a little more.
        bool slipping = false;
    };
    Forces forces(KRN::V2f d, KRN::V2f v, KRN::V2f weight, Contact contact, const BirdCollision::Footing& ground,
                  float back, KRN::V2f lift) const;
    // The body angle it holds on ground of normal n: level with it, upright
    // in the bird's facing.
    float standingAngle(KRN::V2f n) const;

    // Which rule lands a flying bird to walk this tick, if one does.
    enum class Landing { None, TakeBack, StalledFlight };
    // "takesBack": a player's second key lands frames after the first, so
    // Up pressed first takes off at once; the side key added to it within
    // TakeBackTicks turns that take-off into the walk the pair asks for.
    // A flap, fold or grab pressed with the side wins: the machine tries
    // it after them.
    bool takesBack() const { return m_landing == Landing::TakeBack; }
    // "landsStalledFlight": a flight at a stop on ground it could walk
    // (into a corner, up a steep slope, a flap into the ground) walks
    // rather than grinds there; not while a take-off is under way.
    bool landsStalledFlight() const { return m_landing == Landing::StalledFlight; }
    // About the longest a player's two keys meant together lie apart (0.2 s
    // of game time).
    static constexpr unsigned TakeBackTicks = 36;
    // How fast a taken-back bird returns to the ground below, at least
    // (units a second, along its normal).
    static constexpr float ReturnSpeed = 4.0f;
    // Standing on a moving body, it holds the place there where it came to
    // rest (slower over it than AnchorSpeed): the slips of the body's turns
    // are walked back at AnchorRate times the way off it, a second, its
    // feet's friction let go unless it slips. Pushed further than
    // AnchorReach, it stands where it is.
    static constexpr float AnchorSpeed = 0.2f, AnchorRate = 4.0f, AnchorReach = 1.0f;
    // Its feet's friction is let go only while it is further than this off
    // its place: there the friction keeps it at the body's pace.
    static constexpr float AnchorSlack = 0.05f;

private:
    // The direction d turned along the walls the body touches or stands
    // near (BirdFaces::TakeOffReach), as the flight's guide turns it along
    // faces: a bird lands a little off a wall.
    KRN::V2f alongWalls(const KRN::Box2dBody& body, KRN::V2f d) const;
    // A level part of the direction shorter than this turns it not round.
    static constexpr float TurnThreshold = 0.1f;
    void standOnGround(KRN::Box2dBody& body, KRN::V2f d, KRN::V2f n);
    // "whirl": the twister (payload) that caught the bird.
    void onWhirl(void* twister);
    KRN::PoolHandle m_twister;
    // A torque towards the target angle against the spin.
    void keepPosture(KRN::Box2dBody& body, float target);

    float m_walkSpeed = 40.0f;
    float m_walkAcceleration = 2.0f;
    float m_downwardForce = 15.0f;
    float m_takeOffForce = 25.0f;
    float m_postureFactor = 400.0f;
    float m_postureVelocityFactor = 0.1f;
    float m_airPostureTime = 0.4f;
    bool m_reportedCompanions = false;
    // Its last push-off from the ground while it has flown on since: when,
    // the pilot's direction then and the normal of that ground.
    struct PushOff {
        bool made = false;
        unsigned tick = 0;
        KRN::V2f direction{0.0f, 0.0f};
        KRN::V2f normal{0.0f, 1.0f};
    } m_pushOff;
    // Pushed off within TakeBackTicks of `tick`.
    bool pushedOffLately(unsigned tick) const { return m_pushOff.made && tick - m_pushOff.tick <= TakeBackTicks; }
    // The direction d steers with a side key the push-off lacked: Up, then
    // the side; not the keys that pushed off.
    bool addsSide(KRN::V2f d) const;
    // The rule that lands it, judged in flight for the direction d.
    Landing landing(const BirdStateMachine& machine, const BirdCollision& probe, const KRN::Box2dBody& body,
                    KRN::V2f d, unsigned tick) const;
    Landing m_landing = Landing::None; // judged this tick, read by the machine after
    bool m_wasLanded = false;          // at the last tick
    bool m_returning = false;          // to the ground a take-back put it on
    // Where it came to rest on a moving body (its Box2dBody), in that body's
    // frame, and how far it is off that place now.
    KRN::PoolHandle m_anchorOn;
    KRN::V2f m_anchor{0.0f, 0.0f};
    float m_offPlace = 0.0f;
    // The physics body of a Box2dBody's handle; null once it is gone.
    static const b2Body* bodyOf(KRN::PoolHandle handle);
    // The pace back to that place, over the ground.
    float anchorPace(const KRN::Box2dBody& body, KRN::V2f d, const BirdCollision::Footing& ground);
    // Its contacts with ground (normals rising more than `inclination`) of
    // the body `on` lose their friction; those it let go before on another
    // body get it back.
    void loosenFeet(KRN::Box2dBody& body, const b2Body* on, float inclination);
    KRN::PoolHandle m_loosened; // the Box2dBody whose contacts it let go
    unsigned m_loosenedWorld = 0; // the physics world they are of
    // Its place on a moving body forgotten, its feet grip again.
    void letGo();
    // The ground it last stood on (its body's component).
    KRN::PoolHandle m_stoodOn;
};

} // namespace KorrinGames
