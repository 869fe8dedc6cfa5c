#pragma once

#include "componentsystem/ComponentClass.h"
#include "componentsystem/ComponentRef.h"
#include "math/Types.h"
#include "memory/ObjectPool.h"

#include <array>
#include <map>
#include <utility>

class b2Body;
class b2Fixture;

namespace KRN {

class Box2dBody;
class NodeFilter;

// Turns the contacts of its node's body into one named node event per
// impact. Pre-solve stores, per fixture pair and manifold point, how fast
// the bodies approach along the normal; post-solve weighs each point's
// normal impulse by that speed and sums the result per other body. After the
// step (stage TickPostPhysics) each body's sum is judged by ignoreCollision:
// hard enough, not within minInterval of the last accepted impact, or part
// of a squash (the body pressed from opposite sides). The event carries
// lastContact, the last accepted impact.
//
// A NodeFilter on the node bearing this component's name restricts the other
// side. Without a Box2dBody on the node the component stays inert.
class CollisionEvent : public Component {
    KRN_COMPONENT(CollisionEvent, Component, UpdateStage::TickPostPhysics)
public:
    // The event's payload, kept as lastContact until the next accepted
    // impact.
    struct Contact {
        float impactStrength = 0.0f;    // sum of normal impulse x approach speed over the tick
        float time = 0.0f;              // game time of the tick, seconds
        V2f point{0.0f, 0.0f};          // world point 0 of the first contact with the body
        V2f normal{0.0f, 0.0f};         // from this body towards the other
        ComponentRef<Box2dBody> body;   // the other body; null once it is gone
    };

    // One other body's impacts of one tick.
    struct ImpactData {
        float impactStrength = 0.0f;
        V2f normal{0.0f, 0.0f};
        V2f point{0.0f, 0.0f};
        PoolHandle body; // the other body's component; it may go before the evaluation
    };

    struct Def : Component::Def {
        float minInterval = 0.5f; // seconds after an accepted impact
        float threshold = 0.2f;
        float squashThreshold = 0.0f; // above 0: squash detection on
        float squashAngle = -0.5f;    // dot product of opposite normals
        Symbol event = FixedSymbolize("collision");
        bool done = false;
        bool once = false;
    };

    static void declareProperties(ComponentProperties<CollisionEvent>& p);

    void init(void* data, InitStage::Enum stage) override;
    // From Created on also (un)subscribes the two solve events.
    void setActive(bool active) override;

    // True: the impact does not count.
    virtual bool ignoreCollision(Contact c, V2f normal);
    virtual void update(UpdateStage::Enum stage);

    void onPreSolveCollision(void* record);
    void onPostSolveCollision(void* record);

    Symbol event() const { return m_event; }
    bool done() const { return m_done; }
    const Contact& lastContact() const { return m_lastContact; }
    float squashImpulse() const { return m_squashImpulse; }
    Box2dBody* body() const;

protected:
    // Whether the node filter (if any) lets the node through.
    bool passes(Node* other) const;

    float m_minInterval = 0.5f;
    float m_threshold = 0.2f;
    float m_squashThreshold = 0.0f;
    float m_squashAngle = -0.5f;
    Symbol m_event;
    bool m_done = false;
    bool m_once = false;

    PoolHandle m_body;
    PoolHandle m_nodeFilter;
    std::map<std::pair<b2Fixture*, b2Fixture*>, std::array<float, 2>> m_approachSpeeds;
    std::map<b2Body*, ImpactData> m_impacts;
    Contact m_lastContact;
    V2f m_lastNormal{1.0f, 0.0f};
    float m_squashImpulse = 0.0f;
    bool m_listening = false;
};

// A collision event with a second threshold for partners that stand still
// (static, kinematic or asleep) and a direction the impact must come from.
// A squash counts even within minInterval.
class CollisionEventSpecific : public CollisionEvent {
    KRN_COMPONENT(CollisionEventSpecific, CollisionEvent, UpdateStage::TickPostPhysics)
public:
    struct Def : CollisionEvent::Def {
        float thresholdStationary = -1.0f; // negative: off
        float directionTolerance = 0.3f;   // 1 - dot product
        V2f direction{0.0f, 0.0f};         // (0, 0): any direction
    };

    static void declareProperties(ComponentProperties<CollisionEventSpecific>& p);

    bool ignoreCollision(Contact c, V2f normal) override;
    void update(UpdateStage::Enum stage) override { CollisionEvent::update(stage); }

    V2f direction() const { return m_direction; }
    void setDirection(V2f direction);

private:
    float m_thresholdStationary = -1.0f;
    float m_directionTolerance = 0.3f;
    V2f m_direction{0.0f, 0.0f};
    V2f m_unitDirection{0.0f, 0.0f};
};

} // namespace KRN
