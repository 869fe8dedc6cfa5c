#pragma once

#include "componentsystem/ComponentClass.h"
#include "componentsystem/ComponentRef.h"

namespace KorrinGames {

class Torch;

// Keeps a flying creature away from fire: while the level's beacon (the
// Torch, or a class derived from it, of the root node "beacon") burns, and
// for "fireFleeTime" seconds after the creature's body touched a burning
// torch, the "waitingDistance" of its FlyToPosition is "fireDistance"; when
// the fear ends it is 0 again. The beacon keeps the fear going in short
// stretches of "fearFleeTime", so it ends at most that long after the beacon
// goes out, and never cuts a running fear short.
//
// No component sends "onCollision": the level wires it, an EventMux
// forwarding the "onBeginContact" of the creature's fixture, so that the
// payload is the contact record of the creature's body. Without a body of
// its own the creature ignores touches.
class Fireshy : public KRN::Component {
    KRN_COMPONENT(Fireshy, KRN::Component, KRN::UpdateStage::TickEarly)
public:
    struct Def : KRN::Component::Def {
        float fireDistance = 30.0f; // world units kept from the target while afraid
        float fearFleeTime = 0.1f;  // seconds; below the f32 epsilon the beacon is ignored
        float fireFleeTime = 3.0f;  // seconds; below the f32 epsilon touches are ignored
    };

    static void declareProperties(KRN::ComponentProperties<Fireshy>& p);
    // Allocated: calm. SceneLoaded: the beacon, "onCollision".
    void init(void* data, KRN::InitStage::Enum stage) override;
    // The calm-down task goes with the component: it must never call into a
    // freed or reused slot.
    void deInit() override;
    // TickEarly: a calm creature takes fright while the beacon burns.
    void update(KRN::UpdateStage::Enum stage);

    // The payload is a Box2dContact of the creature's body.
    void onCollision(void* contact);
    // Starts or restarts a fear of that length (none below the f32 epsilon)
    // and sets the waiting distance.
    void flee(float duration);
    void unflee();

    bool afraid() const;
    KRN::PoolHandle calmDownTask() const { return m_calmDown; }
    Torch* beacon() const { return m_beacon.get(); }

private:
    void setWaitingDistance(float distance);

    float m_fireDistance = 30.0f;
    float m_fearFleeTime = 0.1f;
    float m_fireFleeTime = 3.0f;
    KRN::ComponentRef<Torch> m_beacon;
    KRN::PoolHandle m_calmDown;
};

} // namespace KorrinGames
