#pragma once

#include "componentsystem/ComponentClass.h"
#include "core/EventManager.h"
#include "memory/ObjectPool.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace KRN {

class Box2dBody;
class Box2dFixture;
class NodeFilter;

// A node's trigger area over its physics fixtures: enter, leave and stay
// events about the nodes that touch them, with the intruding node as payload.
//
// The fixtures in use ("fixture": one by name, else every Box2dFixture of the
// node) become sensors and report their contacts here. Contacts are counted
// per touching node, so a node touching with several fixtures comes in once
// and goes out once; a touching fixture that is itself a sensor is ignored.
// A NodeFilter of the trigger's own name, and the filter of the touched
// fixture ("useFixtureFilter"), decide which nodes count; a node's
// "tagsChanged" and "filterRulesChanged" on either node have the verdict
// made again. With "reactOnCenter" a node counts only while its position
// lies inside a fixture.
//
// Everything goes out in one batch per tick, in TickPostPhysics after the
// step that made the contacts: all leaves, then all enters, then the stays
// ("sendStayEvent"; none for a node in the batch of its enter). A node that
// comes in and goes out (or out and back in) between two batches is not
// reported. What listeners queue during a batch goes out in the next one.
//
// Events: "onEnter", "onExit", "onStay" on the own node, prefixed with the
// component's name and "_" when it has one; a non-empty "enterEventName" or
// "leaveEventName" names an event resolved against the root of the node
// instead. A renamed event leaves the listeners of the old one behind.
//
// Nodes are held by handle: one destroyed while it touches drops out at the
// next batch without an event. Switching the trigger off switches its
// fixtures off; its contacts end at the next step and the leaves go out as
// usual, since the component itself keeps being updated. deInit sends no
// leaves.
class Trigger : public Component {
    KRN_COMPONENT(Trigger, Component, UpdateStage::TickPostPhysics)
public:
    struct Def : Component::Def {
        Symbol fixture; // the one Box2dFixture to use; empty: all of the node's
        bool reactOnCenter = false;
        bool sensorizeFixture = true;
        bool useFixtureFilter = true;
        bool sendStayEvent = false;
        Symbol enterEventName;
        Symbol leaveEventName;
    };

    static void declareProperties(ComponentProperties<Trigger>& p);

    // Allocated: nothing inside, active. Created: the body, the events and
    // the fixtures. LevelStarted: the NodeFilter of the trigger's name.
    void init(void* data, InitStage::Enum stage) override;
    void deInit() override;
    // Passes the state to the fixtures (from Created on, or when switching
    // off); the component's own pool state stays, so its batch still runs.
    void setActive(bool active) override;
    bool active() const override { return m_active; }

    // Lets derived triggers leave nodes out before anything is recorded.
    virtual bool ignoreNode(Node* node);
    virtual void update(UpdateStage::Enum stage);

    // ---- Settings

    Symbol fixture() const { return m_fixture; }
    void setFixture(Symbol name) { m_fixture = name; }
    bool reactOnCenter() const { return m_reactOnCenter; }
    void setReactOnCenter(bool on) { m_reactOnCenter = on; }
    bool sendStayEvent() const { return m_sendStayEvent; }
    void setSendStayEvent(bool on) { m_sendStayEvent = on; }
    Symbol enterEventName() const { return m_enterEventName; }
    // Stores the name and resolves the enter event at once.
    void setEnterEventName(Symbol name);
    Symbol leaveEventName() const { return m_leaveEventName; }
    void setLeaveEventName(Symbol name);

    // The component's name, "_" and the suffix; the bare suffix without a name.
    std::string getEventName(const char* suffix) const;
    // The own-node name of the stay event.
    Symbol stayEventName() const { return Symbolize(getEventName("onStay").c_str()); }

    // The resolved events, or null.
    Event* enterSignal() const;
    Event* leaveSignal() const;
    Event* staySignal() const;

    // ---- Nodes inside

    bool hasIntruders() const { return numNodesInside() > 0; }
    // The nodes an enter went out for and no leave since.
    u32 numNodesInside() const;
    // The first of them in handle order, or null.
    Node* firstNodeInside() const;
    bool isInside(const Node* node) const;
    // Appends the nodes inside (enter sent, no leave since) in handle order.
    void appendNodesInside(std::vector<Node*>* out) const;
    // Every node with a contact record, whatever its verdict and whether its
    // enter went out; with reactOnCenter only those whose centre was found
    // inside. Returns the count.
    u32 nodesInside(std::vector<Node*>* out) const;
    // Nodes with a contact record; one destroyed while touching counts until
    // the next batch.
    u32 numTouching() const { return u32(m_contacts.size()); }
    // Current contacts of a node (0 without a record).
    u32 contactCount(const Node* node) const;
    // Whether the node's position lies inside one of the fixtures.
    bool isCenterInside(Node* node) const;
    // The filter verdict for the node: the trigger's filter and the fixture
    // filter, each when there is one.
    bool applyNodeFilter(Node* node, const NodeFilter* fixtureFilter) const;

    // The fixtures in use, in their order; the node's body.
    std::vector<Box2dFixture*> fixtures() const;
    Box2dBody* body() const;
    const NodeFilter* nodeFilter() const;

    // ---- Listeners

    // The used fixtures' contact events (payload: Box2dContact).
    void onBeginContact(void* contact);
    void onEndContact(void* contact);
    // A touching node's "tagsChanged" (payload: that node).
    void reevaluateNode(void* node);
    // "filterRulesChanged" on the own node or a filtered touching node.
    void reevaluateFilter(void*);
    // The per-tick batch.
    void updateContacts();

private:
    struct NodeInsideInfo {
        u32 contacts = 0; // a chain shape alone brings one contact per edge
        bool centreInside = false; // reactOnCenter: an enter was queued for the centre
        bool passes = false;       // the filter verdict
        PoolHandle fixtureFilter;  // of the trigger fixture touched first
        EventHandle tagsChanged;   // subscribed while a filter is in play
        EventHandle filterRulesChanged;
    };

    void collectFixtures();
    bool usesFixture(const Box2dFixture* fixture) const;
    void reevaluate(PoolHandle node, NodeInsideInfo& record);
    void queueEnter(PoolHandle node);
    void queueLeave(PoolHandle node);
    void stopListening(NodeInsideInfo& record);
    // Drops the records and queued entries of nodes that are gone.
    void forgetGoneNodes();
    EventHandle resolveNamed(Symbol name, const char* suffix) const;

    Symbol m_fixture;
    bool m_reactOnCenter = false;
    bool m_sensorizeFixture = true;
    bool m_useFixtureFilter = true;
    bool m_sendStayEvent = false;
    Symbol m_enterEventName;
    Symbol m_leaveEventName;

    bool m_active = true;
    std::vector<PoolHandle> m_fixtures;
    PoolHandle m_body;
    PoolHandle m_nodeFilter;
    std::map<PoolHandle, NodeInsideInfo> m_contacts;
    std::set<PoolHandle> m_inside;
    std::set<PoolHandle> m_pendingEnter;
    std::set<PoolHandle> m_pendingLeave;
    EventHandle m_enter;
    EventHandle m_leave;
    EventHandle m_stay;
};

} // namespace KRN
