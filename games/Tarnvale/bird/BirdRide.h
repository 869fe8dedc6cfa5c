#pragma once

#include "Tarnvale/bird/BirdCollision.h"
#include "memory/ObjectPool.h"
#include "math/Types.h"

class b2Body;

namespace KRN {
class Box2dBody;
}

namespace KorrinGames {

// A walker's ride on the ground under it, moving or not: the pace of the
// ground it last stood on, kept a moment off it, and on a moving body the
// place it came to rest at there (its anchor), walked back to after a
// slip at the body's turns with its feet's friction let go meanwhile.
class BirdRide {
public:
    // Standing on a moving body, it holds the place there where it came to
    // rest: the slips of the body's turns are walked back at AnchorRate
    // times the way off it, a second, its feet's friction let go unless it
    // slips. Pushed further than AnchorReach, it stands where it is.
    static constexpr float AnchorRate = 4.0f, AnchorReach = 1.0f;
    // Its feet's friction is let go only while it is further than this off
    // its place: there the friction keeps it at the body's pace.
    static constexpr float AnchorSlack = 0.05f;

    // It touches the ground: that ground is the one it stands on.
    void standOn(const b2Body* ground);
    // Off the ground, its pace is still that of the ground it stood on (a
    // ground since gone stands still), at `at`; false when it stood on none.
    bool stoodOnPace(KRN::V2f at, BirdCollision::Footing* ground) const;
    // The pace back to its place, over the ground: zero while d walks, on
    // still ground, where it has just come to rest and when pushed off it.
    float backPace(const KRN::Box2dBody& body, KRN::V2f d, const BirdCollision::Footing& ground);
    // Walked back to its place (touching the body and not slipping), its
    // contacts with ground (normals rising more than `inclination`) of that
    // body lose their friction; otherwise, and those it let go before on
    // another body, get it back.
    void stepFeet(KRN::Box2dBody& body, bool walkingBack, float inclination);
    // Further off its place than AnchorSlack.
    bool offPlace() const { return m_offPlace > AnchorSlack; }
    // Its place forgotten, its feet grip again.
    void letGo(KRN::Box2dBody* body);

private:
    // The physics body of a Box2dBody's handle; null once it is gone.
    static const b2Body* bodyOf(KRN::PoolHandle handle);
    void loosenFeet(KRN::Box2dBody& body, const b2Body* on, float inclination);
    // Where it came to rest on a moving body (its Box2dBody), in that body's
    // frame, and how far it is off that place now.
    KRN::PoolHandle m_anchorOn;
    KRN::V2f m_anchor{0.0f, 0.0f};
    float m_offPlace = 0.0f;
    KRN::PoolHandle m_loosened;   // the Box2dBody whose contacts it let go
    unsigned m_loosenedWorld = 0; // the physics world they are of
    KRN::PoolHandle m_stoodOn;    // the ground it last stood on (its body's component)
};

} // namespace KorrinGames
