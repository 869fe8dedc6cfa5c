#pragma once

#include "componentsystem/ComponentClass.h"
#include "core/EventManager.h"
#include "math/Types.h"

#include <vector>

namespace KRN {
class Box2dJoint;
class Node;
} // namespace KRN

namespace KorrinGames {

// Makes the joint on its node breakable. Under load (the default mode) the
// joint rips in the first tick whose reaction force exceeds "maxForce" or
// whose reaction torque exceeds "maxTorque" in either direction (0 or below:
// that test is off). With "mustBeGrabbed" no load counts: the joint rips
// when a held Grabable below the node has driven it against its limit
// "limitHitCount" times within one grab (a hinge at either exact limit, a
// slider only near its lower end); after a hit the joint must move back by
// "limitThreshold" before the next counts. Any release stops the count,
// also while another holder stays; the next grab starts it from zero.
//
// A rip destroys the physics joint (the joint component stays and sends
// "jointDestroyed"), sends "rip" on the node (payload: the node) and
// switches this component off for good. "hitLimit" goes out at each counted
// hit with a pointer to the joint's angle (radians) or translation (physics
// units), valid during the event.
//
// The grab events it listens to are recorded subscriptions, so they go with
// the component; a rip drops every one it made.
class Ripable : public KRN::Component {
    KRN_COMPONENT(Ripable, KRN::Component, KRN::UpdateStage::TickPostPhysics)
public:
    struct Def : KRN::Component::Def {
        float maxTorque = -1.0f;
        float maxForce = -1.0f;      // as configured, not squared
        float limitThreshold = 0.2f; // radians or physics units
        u32 limitHitCount = 3;
        bool mustBeGrabbed = false;
    };

    static void declareProperties(KRN::ComponentProperties<Ripable>& p);
    // Allocated: not grabbed. LevelStarted: the joint; with its physics joint
    // the tag "ripable" and, in yank mode, the own subtree's grab events.
    void init(void* data, KRN::InitStage::Enum stage) override;
    void update(KRN::UpdateStage::Enum stage);

    // Breaks the joint now; nothing when its physics joint is gone.
    void rip();
    void ripCallback() { rip(); }

    bool mustBeGrabbed() const { return m_mustBeGrabbed; }
    // A change watches (or stops watching) the grab events of the root's whole tree.
    void setMustBeGrabbed(bool on);
    // The configured value (held squared unless negative).
    float maxForce() const;
    void setMaxForce(float force);
    float storedMaxForce() const { return m_maxForce; }

    // The joint and its physics joint exist.
    bool isAttached() const;
    KRN::Box2dJoint* joint() const;
    u32 hitCount() const { return m_hitCount; }
    bool grabActive() const { return m_grabActive; }
    bool atLimit() const { return m_atLimit; }
    // The grab events it is connected to now.
    std::size_t numWatchedEvents() const { return m_watched.size(); }

    float maxTorque = -1.0f;
    float limitThreshold = 0.2f;
    u32 limitHitCount = 3;

private:
    void onAttach(void*);
    void onDetach(void*);
    // Connects to (or drops) "onAttach" and "onDetach" of every Grabable in
    // the node's tree; from init stage Created on.
    void subscribeOnGrabbed(KRN::Node* node, bool subscribe);
    void watch(KRN::Node* node, const char* name);
    void unwatch(KRN::Node* node, const char* name);
    void dropAllWatched();
    void testLimits(KRN::Box2dJoint* joint);
    void hit(float value);

    float m_maxForce = -1.0f; // squared unless negative
    bool m_mustBeGrabbed = false;
    u32 m_hitCount = 0;
    bool m_atLimit = false;
    bool m_atUpperLimit = false;
    bool m_grabActive = false;
    float m_limitRange = 0.0f;
    KRN::PoolHandle m_joint;
    std::vector<KRN::EventHandle> m_watched;
};

} // namespace KorrinGames
