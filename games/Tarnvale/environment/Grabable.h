#pragma once

#include "componentsystem/ComponentClass.h"
#include "core/Symbol.h"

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
class Grabable : public KRN::Component {
    KRN_COMPONENT(Grabable, KRN::Component, 0)
public:
    struct Def : KRN::Component::Def {
        KRN::Symbol jointNode; // path from the own node; empty: the own node
        float timeout = 0.0f;  // seconds
        bool polygamous = true;
    };

    static void declareProperties(KRN::ComponentProperties<Grabable>& p);
    void init(void* data, KRN::InitStage::Enum stage) override;
    void deInit() override;

    // A grabber tied its joints on: appended to the holders (no duplicate
    // test), the connected bodies' nodes tagged "grabbed", an overridden
    // timeout restored, then "onAttach".
    void onGrab(KRN::Node* grabber);
    // A grabber lets go: its last entry leaves the list; when the list is
    // then empty the "grabbed" tags go; then "onDetach". A node not in the
    // list changes nothing and sends nothing.
    void onDetach(KRN::Node* grabber);
    // The same for a grabber node whose handle no longer answers (it is
    // being destroyed): entry is the handle it had.
    void onDetach(KRN::Node* grabber, KRN::PoolHandle entry);

    // Held by at least one grabber whose node is still there.
    bool isGrabbed() const;
    // True when that node is among the nodes holding the object.
    bool isGrabbedBy(const KRN::Node* grabber) const;
    // One of the holders' Grabbers is still pulling the object in.
    bool isPulled() const;
    // Every holder lets go silently, the last one that grabbed first.
    virtual void forceRelease();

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
    bool restoreTimeoutOnGrab = false;

    // The nodes of the grabbers that hold the object, in the order in which
    // they grabbed; a node may appear more than once. By handle, so a grabber
    // that is gone no longer counts.
    std::vector<KRN::PoolHandle> grabbers;

private:
    void resolveJointNode();
    // Adds or removes "grabbed" on the nodes of the bodies jointed to the
    // own body through parent-child joints (the own node alone without a body).
    void tagConnectedBodies(bool add);

    KRN::Symbol m_jointNodeName;
    KRN::PoolHandle m_jointNode;
    KRN::PoolHandle m_body;
    float m_timeout = 0.0f;
    float m_savedTimeout = 0.0f;
};

} // namespace KorrinGames
