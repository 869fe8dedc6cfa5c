#pragma once

#include "math/Types.h"

namespace KRN {
class Box2dBody;
}

namespace KorrinGames {

// A walker's take-off: the push's direction by a wall, the last push-off
// from the ground while the bird has flown on since (which a side key
// added to Up turns into a walk, the take-back), and the return to the
// ground a take-back put it on.
class BirdTakeOff {
public:
    // About the longest a player's two keys meant together lie apart (0.2 s
    // of game time).
    static constexpr unsigned TakeBackTicks = 36;
    // How fast a taken-back bird returns to the ground below, at least
    // (units a second, along its normal).
    static constexpr float ReturnSpeed = 4.0f;

    // The direction d turned along the walls the body touches or stands
    // near (BirdFaces::TakeOffReach), as the flight's guide turns it along
    // faces: a bird lands a little off a wall.
    static KRN::V2f lift(const KRN::Box2dBody& body, KRN::V2f d);

    // It pushed off ground of normal n at `tick` with the direction d.
    void pushOff(unsigned tick, KRN::V2f d, KRN::V2f n) { m_pushOff = {true, tick, d, n}; }
    // A flap, fold, grab, stun, swim or anything else the flight does after
    // the push-off settles it as a flight: nothing is taken back.
    void settle() { m_pushOff.made = false; }
    // Pushed off within TakeBackTicks of `tick`.
    bool lately(unsigned tick) const { return m_pushOff.made && tick - m_pushOff.tick <= TakeBackTicks; }
    // The direction d steers with a side key the push-off lacked: Up, then
    // the side; not the keys that pushed off.
    bool addsSide(KRN::V2f d) const;
    // The normal of the ground it pushed off last.
    KRN::V2f leftNormal() const { return m_pushOff.normal; }

    // Landed again (by the take-back or not): a take-off taken back hops
    // back to the ground at once rather than falling, until it touches it.
    void land(bool takenBack) { m_returning = takenBack; }
    // Touching the ground, or long after the push-off, it returns no more.
    void touch(bool touching, unsigned tick);
    // The least pace towards the ground below it has, off it for a moment.
    float leastAway() const { return m_returning ? -ReturnSpeed : 0.0f; }

private:
    // Its last push-off from the ground while it has flown on since: when,
    // the pilot's direction then and the normal of that ground.
    struct PushOff {
        bool made = false;
        unsigned tick = 0;
        KRN::V2f direction{0.0f, 0.0f};
        KRN::V2f normal{0.0f, 1.0f};
    } m_pushOff;
    bool m_returning = false; // to the ground a take-back put it on
};

} // namespace KorrinGames
