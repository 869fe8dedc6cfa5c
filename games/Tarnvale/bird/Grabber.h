#pragma once

#include "base/Symbol.h"
#include "componentsystem/ComponentClass.h"
#include "math/Types.h"

#include <vector>

namespace KRN {
class Box2dBody;
class Box2dRopeJoint;
class Node;
class Prioritizer;
class Trigger;
} // namespace KRN

namespace KorrinGames {

class Grabable;

// The bird's grabbing component: it finds Grabables inside its Trigger
// "grabberTrigger", takes the nearest, ties it to the bird with one rope per
// grab-joint node (the claws, each with a rope joint named "grabberJoint"),
// shortens the ropes by "pullSpeed" until they are "grabJointLength" long
// and holds the target until it is told to let go, is hurt or dies.
//
// States: Reaching (looking, every tick), Pulling (ropes shortening),
// Holding, Idle. The bird's state machine starts and ends the search
// ("enterGrab", "exitGrab"); the pilot's "grabStopped" lets go; "die",
// "ballisticDamage" and "kineticDamage" let go with "releaseOnStunned".
// Sends "targetGrabbed" and "targetReleased" on its node (payload: this);
// a non-silent release of a creature that is not a mammal, carried for more
// than 0.2 s, sends it a stunning "damage".
//
// Safety lines: the rope joints "safetyLine0", "safetyLine1", ... on the
// bird's own node tie the target to the roots of the claws' hinge chains
// (the legs) with the chains' own length, so the target stays when a chain
// gives way; line N (N = ropes, or twice that with "safetyLineToParent")
// ties the target's own chain root to the best claw's chain root. They are
// rebuilt at every grab and whenever a joint of the target's chain goes,
// and taken down at the release.
//
// Everything met across frames (target node, Grabables, trigger, body,
// ropes) is held by handle: a gone target node matches nothing, a gone
// Grabable reads as none. A target destroyed in the claws is a release (at
// the next tick, or at once when the grab starts again): idle, no "onDetach"
// and no stun, but "targetReleased". A Grabber that goes while it pulls or
// holds tells its target ("onDetach").
class Grabber : public KRN::Component {
    KRN_COMPONENT(Grabber, KRN::Component, KRN::UpdateStage::TickControl)
public:
    enum GrabState : int { Reaching = 0, Pulling = 1, Holding = 2, Idle = 3 };

    struct Def : KRN::Component::Def {
        float expansionTime = 1.0f; // > 0: candidates only within the reach radius
        float pullSpeed = 10.0f;    // world units per second
        float grabJointLength = 0.05f;
        bool releaseOnStunned = true;
        bool safetyLineToParent = false;
        std::vector<KRN::Symbol> grabJointNodes; // child paths; empty: the own "grabberJoint"
        float grabNodeOffset = 0.1f;             // spacing of the rope anchors on the target
        KRN::Symbol target;
    };

    static void declareProperties(KRN::ComponentProperties<Grabber>& p);
    void init(void* data, KRN::InitStage::Enum stage) override;
    void deInit() override;
    void update(KRN::UpdateStage::Enum stage);

    // ---- Grabbing

    // Nothing while pulling; when holding, lets go first; then reaching.
    void startGrabbing();
    // Ends a search; a tied target stays tied.
    void stopGrabbing();
    void enterGrab(void*) { startGrabbing(); }
    void exitGrab(void*) { stopGrabbing(); }
    // The pilot's "grabStopped": lets go, then idle.
    void onGrabStopped(void*);
    // "die", "ballisticDamage", "kineticDamage".
    void onStunned(void*);
    // Lets go of a pulled or held target (nothing otherwise).
    void releaseTarget(bool silent);
    void releaseUnforced() { releaseTarget(false); }
    // Ties the target on at point: a world point when world, else one in the
    // local coordinates of the Grabable's joint node. Works in any state.
    void grabTarget(Grabable* target, KRN::V2f point, bool world);

    // ---- Questions

    GrabState grabState() const { return m_grabState; }
    // Pulling or holding a target.
    bool hasTarget() const { return m_grabState == Pulling || m_grabState == Holding; }
    // Pulling or holding a target whose node carries the tag "shard".
    bool hasShard() const;
    // The last grabbed (also after its release) carries "shard"; a target
    // destroyed in the claws answers for itself during its release only.
    bool hadShard() const;
    // A last grabbed target whose node has no DiveOnGrabbed.
    bool canDragTarget() const;
    bool isTargetInReach(KRN::Node* node) const;
    // The reach trigger found at SceneLoaded; null when there is none or it went.
    KRN::Trigger* trigger() const;
    // The reach trigger a Grabber on that node uses: its Trigger named
    // "grabberTrigger" (also of a derived class); null when there is none.
    static KRN::Trigger* reachTriggerOf(const KRN::Node* node);
    bool isAnyTargetInReach() const;
    // The Grabable grabbed last (kept after a release); null when none or gone.
    Grabable* targetGrabable() const;
    // Where the target is held, in its joint node's local coordinates.
    KRN::V2f grabPoint() const { return m_grabLocalPoint; }
    KRN::V2f grabLocalPoint() const { return m_grabLocalPoint; }
    float reachRadius() const { return m_reachRadius; }
    float grabTime() const { return m_grabTime; }
    float releaseTime() const { return m_releaseTime; }
    // The ropes in use, in order; gone ones are left out.
    std::vector<KRN::Box2dRopeJoint*> grabJoints() const;

    // ---- Target choice

    KRN::Symbol target() const { return m_target; }
    // Stores the name; the node of that full name becomes the target node.
    void setTarget(KRN::Symbol name);
    // Null lets the Grabber take any candidate again.
    void setTargetNode(KRN::Node* node);
    // The target node; null when none was set or it is gone.
    KRN::Node* targetNode() const;

    const std::vector<KRN::Symbol>& grabJointNodes() const { return m_grabJointNodes; }
    // Stores the paths and collects the ropes again.
    void setGrabJointNodes(const std::vector<KRN::Symbol>& paths);

    // ---- Safety lines

    // (Re)builds every line for the current target.
    void attachSafetyLines();
    // A joint of the target's chain went, or its root flipped: stops
    // listening to both, then rebuilds while a target is tied.
    void onChainJointDestroyed(void*);

    // ---- Settings and state kept for other parts of the game

    // Sets the state as it is (no grab, no release); for set-ups that
    // restore a grab they describe themselves.
    void setGrabState(GrabState state) { m_grabState = state; }
    void setTargetGrabable(Grabable* target);
    // While locked the grabber neither starts nor stops grabbing nor lets its
    // target go: what it holds stays held through a level switch.
    bool gripLocked() const { return m_gripLocked; }
    void setGripLocked(bool locked) { m_gripLocked = locked; }

    float expansionTime() const { return m_expansionTime; }
    float pullSpeed() const { return m_pullSpeed; }
    float grabJointLength() const { return m_grabJointLength; }
    bool releaseOnStunned() const { return m_releaseOnStunned; }
    bool safetyLineToParent() const { return m_safetyLineToParent; }
    float grabNodeOffset() const { return m_grabNodeOffset; }

private:
    struct Candidate {
        KRN::PoolHandle grabable;
        KRN::V2f point{0.0f, 0.0f};
    };

    void pull(float dt);
    void reach();
    // The release of a target whose Grabable is gone; false when the
    // Grabber itself went while its listeners heard of it.
    bool dropGoneTarget();
    // The release steps after the target is told: the time, the ropes and the safety lines.
    void untie();
    // The nodes of the reach step, in order; empty when it stops.
    std::vector<KRN::Node*> candidates(KRN::Trigger* trigger) const;
    // Distance (world units) and nearest point (world) of the node's solid
    // fixtures; false when it has none that can be measured.
    bool measure(KRN::Node* node, float* distance, KRN::V2f* point) const;
    void collectGrabJoints();
    void findTrigger();
    KRN::Box2dBody* body() const;
    int ropeLineCount(int ropes) const { return m_safetyLineToParent ? 2 * ropes : ropes; }
    KRN::Box2dRopeJoint* safetyLine(int index) const;
    void takeDownSafetyLines();
    void listenToChain(KRN::Node* jointNode, KRN::Node* root);

    float m_expansionTime = 1.0f;
    float m_pullSpeed = 10.0f;
    float m_grabJointLength = 0.05f;
    bool m_releaseOnStunned = true;
    bool m_safetyLineToParent = false;
    float m_grabNodeOffset = 0.1f;

    GrabState m_grabState = Idle;
    KRN::PoolHandle m_targetNode;
    bool m_hasTargetNode = false; // a target node was set (it may be gone since)
    KRN::PoolHandle m_targetGrabable;
    KRN::PoolHandle m_ownGrabable;
    KRN::PoolHandle m_ownNode; // kept: a node in destruction no longer answers to its handle
    KRN::PoolHandle m_trigger;
    KRN::PoolHandle m_body;
    KRN::PoolHandle m_prioritizer;
    std::vector<KRN::PoolHandle> m_grabJoints;
    std::vector<KRN::Symbol> m_grabJointNodes;
    KRN::Symbol m_target;
    float m_reachRadius = 0.0f;
    float m_grabTime = 0.0f;
    float m_releaseTime = 0.0f;
    KRN::V2f m_grabLocalPoint{0.0f, 0.0f};
    bool m_gripLocked = false;
    bool m_grabbedShard = false; // the target carried "shard" when it was grabbed
    bool m_goneShard = false;    // during the release of a gone target: it was a shard
};

} // namespace KorrinGames
