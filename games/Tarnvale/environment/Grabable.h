#pragma once

#include "base/Symbol.h"
#include "componentsystem/ComponentClass.h"

#include <vector>

namespace KorrinGames {

// The target side of grabbing: what a grabber may take hold of. It keeps the
// grabbers that hold it, tags its connected bodies "grabbed" while held,
// announces each grab ("onAttach") and each release ("onDetach") on its node
// with the grabber's node as payload, and offers the settings grabbers
// honour: the joint node their ropes tie to, whether several may hold it at
// once, and how long the one that let it go waits before taking it again.
//
// The protocol a grabber follows: when the object is not polygamous and
// held, it refuses while another grabber still pulls (isPulled) and else
// makes the holders let go first (forceRelease); it calls onGrab with its
// node once its joints are tied and onDetach when it lets go, in whatever
// way; it does not take back the object it released last while fewer than
// `timeout` seconds have passed. A grabber may override `timeout` for one
// grab by writing it and setting restoreTimeoutOnGrab: the next grab, by
// anyone, puts the saved value back.
//
// Letting go also limits the object's speed to "maxSpeedOnRelease", and
// while it is held the tag "useSemipermeability" is off its root's whole
// tree ("removeSemipermeabilityOnGrabbed"). "die" on the node makes every
// holder let go. A node without a body is held all the same, only its speed
// is not limited.
//
// A listed holder counts while a Grabber on its node pulls or holds this
// object. Entries no Grabber answers for (the node gone, no Grabber, or one
// holding something else or nothing) are dropped whenever a detach or
// forceRelease walks the list; when that leaves nobody, the tags go as at a
// last detach, without an event.
class Grabable : public KRN::Component {
    KRN_COMPONENT(Grabable, KRN::Component, 0)
public:
    struct Def : KRN::Component::Def {
        KRN::Symbol jointNode; // path from the own node; empty: the own node
        float timeout = 0.0f;  // seconds
        bool polygamous = true;
        bool removeSemipermeabilityOnGrabbed = true;
        float detachCollisionForce = 5.0f; // kept for the data; nothing here reads it
        float maxSpeedOnRelease = 200.0f;  // world units per second
    };

    static void declareProperties(KRN::ComponentProperties<Grabable>& p);
    void init(void* data, KRN::InitStage::Enum stage) override;
    void deInit() override;

    // A grabber tied its joints on: appended to the holders (no duplicate
    // test), the connected bodies' nodes tagged "grabbed", an overridden
    // timeout restored, then "onAttach"; then "useSemipermeability" goes
    // from the root's tree. The first grab records whether the root had it;
    // a grab while held keeps what was recorded.
    void onGrab(KRN::Node* grabber);
    // A grabber lets go: its last entry leaves the list, the speed is
    // limited; when the list is then empty the "grabbed" tags go; then
    // "onDetach", and "useSemipermeability" comes back on the root's tree
    // when the grab had found it there. A node not in the list changes
    // nothing and sends nothing.
    void onDetach(KRN::Node* grabber);
    // The same for a grabber node whose handle no longer answers (it is
    // being destroyed): entry is the handle it had.
    void onDetach(KRN::Node* grabber, KRN::PoolHandle entry);

    // Held by at least one holder (a listed node whose Grabber pulls or
    // holds this object).
    bool isGrabbed() const;
    // True when that node is a holder.
    bool isGrabbedBy(const KRN::Node* grabber) const;
    // The holders' nodes in the order in which they grabbed; listed entries
    // no Grabber answers for are left out. Read holders here, not from
    // `grabbers`: a stale entry stays listed until a detach walks the list.
    std::vector<KRN::Node*> holders() const;
    // The first holder, the one readers that need a single grabber use; null
    // when nobody holds the object.
    KRN::Node* firstHolder() const;
    // One of the holders is still pulling the object in.
    bool isPulled() const;
    // Every holder lets go silently, the last one that grabbed first; a
    // grip-locked one stays.
    virtual void forceRelease();
    // Limits the body's speed to maxSpeedOnRelease (no body: nothing).
    void decelerate();

    // The node the grabbers tie their ropes to: the one jointNode names, or
    // the own node (also once the named one is gone).
    KRN::Node* jointNode() const;
    KRN::Symbol jointNodeName() const { return m_jointNodeName; }
    // Stores the path and resolves it at once.
    void setJointNodeName(KRN::Symbol path);

    float timeout() const { return m_timeout; }
    float savedTimeout() const { return m_savedTimeout; }
    // The configured timeout; also the current one.
    void setSavedTimeout(float seconds);
    // A grabber's override for the current grab; the next grab restores the
    // saved value when restoreTimeoutOnGrab is set.
    void setTimeout(float seconds) { m_timeout = seconds; }

    bool polygamous = true;
    bool removeSemipermeabilityOnGrabbed = true;
    float detachCollisionForce = 5.0f;
    float maxSpeedOnRelease = 200.0f;
    bool restoreTimeoutOnGrab = false;
    // Whether the root carried "useSemipermeability" when the object was
    // first grabbed (kept after the release).
    bool rootHadSemipermeability() const { return m_rootHadSemipermeability; }

    // The nodes of the grabbers that hold the object, in the order in which
    // they grabbed; a node may appear more than once. By handle, so a grabber
    // that is gone no longer counts.
    std::vector<KRN::PoolHandle> grabbers;

private:
    void onDie(void*) { forceRelease(); }
    void resolveJointNode();
    // A Grabber on the entry's node pulls or holds this object.
    bool answersFor(KRN::PoolHandle entry) const;
    // Drops the entries no Grabber answers for; true when it dropped any.
    bool dropDeadHolders();
    // What a last detach does to the tags, when dead entries leave the list empty.
    void untagWhenFree();
    void restoreSemipermeability();
    // Adds or removes "grabbed" on the nodes of the bodies jointed to the
    // own body through parent-child joints (the own node alone without a body).
    void tagConnectedBodies(bool add);

    KRN::Symbol m_jointNodeName;
    KRN::PoolHandle m_jointNode;
    KRN::PoolHandle m_body;
    float m_timeout = 0.0f;
    float m_savedTimeout = 0.0f;
    bool m_rootHadSemipermeability = false;
};

} // namespace KorrinGames
