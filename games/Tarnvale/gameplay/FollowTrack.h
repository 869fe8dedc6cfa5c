#pragma once

#include "Tarnvale/gameplay/RaceTrack.h"
#include "base/Symbol.h"
#include "components/box2d/Box2dBody.h"
#include "componentsystem/ComponentClass.h"
#include "componentsystem/ComponentRef.h"
#include "math/Types.h"

namespace KorrinGames {

// Drives the body on its node round the RaceTrack on the node named
// pathNodeName. Each TickLogic tick it finds its place on the loop near
// its last one, then, all times the body's mass: a force towards that place
// (at most directionalStrength), the cruise force towards the next corner
// (speed), and an impulse taking directionalStrength of the way from the
// velocity to the cruising one. Nothing happens in a tick whose place lies
// before its segment's start (t below 1e-6), nor when the body sits on its
// place or on the next corner. lastSpeed is the offset to the loop times
// speed. clockwise, orient, rotationSpeed and rotationInertia are stored
// settings only.
//
// Path node, path, track and body are held by handle; without any of them,
// or on a path without points, it does nothing (a missing body is
// reported once).
class FollowTrack : public KRN::Component {
    KRN_COMPONENT(FollowTrack, KRN::Component, KRN::UpdateStage::TickLogic)
public:
    struct Def : KRN::Component::Def {
        KRN::Symbol pathNodeName;
        float speed = 10.0f; // world units a second; also the cruise force per mass
        float directionalStrength = 0.1f;
        bool clockwise = true;
        bool orient = true;
        float rotationSpeed = 150.0f;
        float rotationInertia = 0.8f;
    };

    static void declareProperties(KRN::ComponentProperties<FollowTrack>& p);
    void init(void* data, KRN::InitStage::Enum stage) override;
    void update(KRN::UpdateStage::Enum stage);

    KRN::V2f lastSpeed() const { return m_lastSpeed; }
    KRN::V2f target() const { return m_target; }
    RaceTrack::Position current() const { return m_current; }
    RaceTrack* track() const { return m_track.get(); }

    KRN::Symbol pathNodeName;
    float speed = 10.0f;
    bool clockwise = true;
    bool orient = true;
    float rotationSpeed = 150.0f;
    float rotationInertia = 0.8f;
    float directionalStrength = 0.1f;

private:
    KRN::ComponentRef<KRN::Path> m_path;
    KRN::ComponentRef<RaceTrack> m_track;
    RaceTrack::Position m_current;
    KRN::PoolHandle m_pathNode;
    KRN::ComponentRef<KRN::Box2dBody> m_body;
    KRN::V2f m_target{0.0f, 0.0f};
    KRN::V2f m_lastSpeed{0.0f, 0.0f};
};

} // namespace KorrinGames
