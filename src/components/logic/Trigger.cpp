/*
 * Turns the contact events of a node's fixtures into enter, leave and stay events for the nodes
 * that touch them. Begin and end contacts keep a count per node in m_contacts, changed tags or
 * filter rules renew its verdict, and both only queue what changed. updateContacts(), called from
 * update(), then emits the queued changes. m_contacts holds the contacts as they are now and
 * m_inside the nodes already reported, so the two can differ between batches. With m_reactOnCenter
 * a contact only makes a node a candidate, and the batch tests its position against the fixtures.
 */
#include "components/logic/Trigger.h"

// Notes on the bookkeeping:
// - Records, the inside set and the queues hold node handles. A node's handle
//   goes stale before its components go, so the end of a contact that its
//   destruction causes finds no record: the next batch drops whatever is
//   left of such a node, without an event.
// - The batch takes both queues out before it emits anything, so a listener
//   that changes a node's tags (or makes it leave) queues into fresh sets
//   that the next batch sends.

#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dContact.h"
#include "components/box2d/Box2dFixture.h"
#include "components/logic/NodeFilter.h"
#include "componentsystem/ComponentRef.h"
#include "core/Node.h"
#include "core/NodeManager.h"
#include "core/NodeServices.h"
#include "core/Notices.h"

#include <box2d/b2_fixture.h>

#include <algorithm>

namespace KRN {

KRN_REGISTER_COMPONENT(Trigger)

void Trigger::declareProperties(ComponentProperties<Trigger>& p)
{
    // Points of interest find a trigger's fixtures through the node services.
    NodeServices::TriggerAccess& access = NodeServices::trigger();
    access.className = ClassName;
    // The callbacks cast without a check, so the caller may only pass a component that is a
    // Trigger.
    access.fixtures = [](const Component* c, std::vector<Component*>& out) {
        out.clear();
        for (Box2dFixture* f : static_cast<const Trigger*>(c)->fixtures())
            out.push_back(f);
    };
    access.setActive = [](Component* c, bool on) { static_cast<Trigger*>(c)->setActive(on); };

    p.accessor<PropertyType::Name>("fixture", &Trigger::fixture, &Trigger::setFixture, &Def::fixture);
    p.accessor("reactOnCenter", &Trigger::reactOnCenter, &Trigger::setReactOnCenter, &Def::reactOnCenter);
    p.field("sensorizeFixture", &Trigger::m_sensorizeFixture, &Def::sensorizeFixture);
    p.field("useFixtureFilter", &Trigger::m_useFixtureFilter, &Def::useFixtureFilter);
    p.accessor("sendStayEvent", &Trigger::sendStayEvent, &Trigger::setSendStayEvent, &Def::sendStayEvent);
    p.accessor("enterEventName", &Trigger::enterEventName, &Trigger::setEnterEventName, &Def::enterEventName);
    p.accessor("leaveEventName", &Trigger::leaveEventName, &Trigger::setLeaveEventName, &Def::leaveEventName);
    p.ro("numNodesInside", &Trigger::numNodesInside, "readonly=true");
    p.ro("hasIntruders", &Trigger::hasIntruders, "readonly=true");
}

// ---- Life cycle

void Trigger::init(void* data, InitStage::Enum stage)
{
    Super::init(data, stage);
    switch (stage) {
    case InitStage::Allocated:
        m_body = m_nodeFilter = PoolHandle();
        m_enter = m_leave = m_stay = EventHandle();
        m_fixture = Symbol();
        m_active = true;
        m_fixtures.clear();
        m_contacts.clear();
        m_inside.clear();
        m_pendingEnter.clear();
        m_pendingLeave.clear();
        break;
    case InitStage::Created: {
        Node* node = owner();
        if (!node)
            break;
        m_body = handleOf(node->getComponent<Box2dBody>());
        // Both names are resolved again at this stage: an earlier call without an owner got a null
        // handle, and the default event name is built from the component's own name.
        setEnterEventName(m_enterEventName);
        setLeaveEventName(m_leaveEventName);
        EventManager* events = the<EventManager>();
        m_stay = events->getEventHandle(node, getEventName("onStay").c_str());
        collectFixtures();
        // A rule change on the own node can alter the verdict on any touching node, so it
        // re-evaluates all records.
        if (Event* e = events->getEvent(node, "filterRulesChanged")) {
            e->connectMethod<Trigger, &Trigger::reevaluateFilter>(this);
            events->addSubscriber(this, e);
        }
        // With m_active set this returns early at this stage; only an inactive Trigger acts here,
        // by switching off the fixtures just collected.
        setActive(m_active);
        break;
    }
    case InitStage::LevelStarted: {
        Node* node = owner();
        // The filter is the one that shares the Trigger's name, so an unnamed Trigger has none of
        // its own. Before this stage nodeFilter() gives null, which lets nodes pass.
        const NodeFilter* filter = node && !name().empty() ? node->getComponent<NodeFilter>(name()) : nullptr;
        m_nodeFilter = handleOf(filter);
        break;
    }
    default:
        break;
    }
}

void Trigger::collectFixtures()
{
    Node* node = owner();
    m_fixtures.clear();
    std::vector<Component*> found;
    // No fixture name means all fixtures of the node, a name means just that one. When the named
    // one is missing m_fixtures stays empty, so usesFixture() turns down every contact.
    if (m_fixture.empty()) {
        node->getComponents(&found, Box2dFixture::_info.type, false, false, true);
    } else if (Component* named = node->getComponentByType(Box2dFixture::_info.type, false, m_fixture)) {
        found.push_back(named);
    } else {
        const std::string text = std::string("no fixture ") + m_fixture.c_str() + " on " + node->fullName().c_str();
        Notices::notify(WarnLevel::Warning, text.c_str(), this);
        return;
    }
    EventManager* events = the<EventManager>();
    for (Component* c : found) {
        auto* fixture = static_cast<Box2dFixture*>(c);
        m_fixtures.push_back(fixture->handle);
        if (m_sensorizeFixture)
            fixture->setSensor(true);
        // Both events are needed: the count in m_contacts goes up on a begin and comes down only
        // on the matching end.
        fixture->setUseBeginContactEvent(true);
        fixture->setUseEndContactEvent(true);
        if (Event* begin = fixture->beginContactEvent()) {
            begin->connectMethod<Trigger, &Trigger::onBeginContact>(this);
            events->addSubscriber(this, begin);
        }
        if (Event* end = fixture->endContactEvent()) {
            end->connectMethod<Trigger, &Trigger::onEndContact>(this);
            events->addSubscriber(this, end);
        }
    }
}

void Trigger::deInit()
{
    // No leaves: the nodes inside are simply forgotten.
    m_contacts.clear();
    m_inside.clear();
    m_pendingEnter.clear();
    m_pendingLeave.clear();
    m_fixtures.clear();
    Super::deInit();
}

void Trigger::setActive(bool on)
{
    m_active = on;
    // Up to the Created stage, activation is only remembered in m_active, while deactivation
    // reaches the fixtures at once.
    if (initStage() <= InitStage::Created && on)
        return;
    for (Box2dFixture* fixture : fixtures())
        fixture->setActive(on);
}

// The default turns no node away; onBeginContact asks this before it looks for a record.
bool Trigger::ignoreNode(Node*) { return false; }

// ---- Events

std::string Trigger::getEventName(const char* suffix) const
{
    // A Trigger named "door" uses "door_onEnter", an unnamed one plain "onEnter", so several named
    // Triggers on one node keep their events apart.
    if (name().empty())
        return suffix;
    return std::string(name().c_str()) + "_" + suffix;
}

// An event name from the data is looked up on the root of the node's tree, the default name on the
// node itself, so the choice also decides where listeners must connect.
EventHandle Trigger::resolveNamed(Symbol name, const char* suffix) const
{
    Node* node = owner();
    if (!node)
        return EventHandle();
    EventManager* events = the<EventManager>();
    if (name.empty())
        return events->getEventHandle(node, getEventName(suffix).c_str());
    return events->getEventHandle(node->root(), name.c_str());
}

void Trigger::setEnterEventName(Symbol name)
{
    m_enterEventName = name;
    m_enter = resolveNamed(name, "onEnter");
}

void Trigger::setLeaveEventName(Symbol name)
{
    m_leaveEventName = name;
    m_leave = resolveNamed(name, "onExit");
}

Event* Trigger::enterSignal() const { return the<EventManager>()->resolve(m_enter); }
Event* Trigger::leaveSignal() const { return the<EventManager>()->resolve(m_leave); }
Event* Trigger::staySignal() const { return the<EventManager>()->resolve(m_stay); }

// ---- Queries

u32 Trigger::numNodesInside() const
{
    // A node destroyed since the last batch no longer counts.
    return u32(std::count_if(m_inside.begin(), m_inside.end(),
                             [](PoolHandle h) { return NodeManager::getNode(h) != nullptr; }));
}

Node* Trigger::firstNodeInside() const
{
    for (PoolHandle h : m_inside)
        if (Node* node = NodeManager::getNode(h))
            return node;
    return nullptr;
}

// Answers from what was reported: a node whose contact has begun is not inside until the batch
// enters it, and one that has left still counts until then.
bool Trigger::isInside(const Node* node) const { return node && m_inside.count(node->handle) != 0; }

void Trigger::appendNodesInside(std::vector<Node*>* out) const
{
    // Adds to what the caller's list already holds and reads the reported set, unlike
    // nodesInside(), which clears the list and reads the contacts.
    for (PoolHandle h : m_inside)
        if (Node* node = NodeManager::getNode(h))
            out->push_back(node);
}

u32 Trigger::nodesInside(std::vector<Node*>* out) const
{
    out->clear();
    // Follows the current contacts, ahead of the events. Without m_reactOnCenter the verdict is
    // not asked, so a touching node that the filter refuses is listed too.
    for (const auto& [handle, record] : m_contacts) {
        if (m_reactOnCenter && !record.centreInside)
            continue;
        if (Node* node = NodeManager::getNode(handle))
            out->push_back(node);
    }
    return u32(out->size());
}

u32 Trigger::contactCount(const Node* node) const
{
    auto it = node ? m_contacts.find(node->handle) : m_contacts.end();
    return it == m_contacts.end() ? 0 : it->second.contacts;
}

std::vector<Box2dFixture*> Trigger::fixtures() const
{
    std::vector<Box2dFixture*> out;
    // Handles of fixtures removed since collectFixtures() no longer resolve and are skipped.
    for (PoolHandle h : m_fixtures)
        if (Box2dFixture* fixture = resolveComponent<Box2dFixture>(h))
            out.push_back(fixture);
    return out;
}

bool Trigger::usesFixture(const Box2dFixture* fixture) const
{
    return fixture && std::find(m_fixtures.begin(), m_fixtures.end(), fixture->handle) != m_fixtures.end();
}

Box2dBody* Trigger::body() const { return resolveComponent<Box2dBody>(m_body); }

const NodeFilter* Trigger::nodeFilter() const { return resolveComponent<NodeFilter>(m_nodeFilter); }

bool Trigger::isCenterInside(Node* node) const
{
    if (!node)
        return false;
    // The centre is the node's position, not the middle of its bounding box, and lying in one of
    // the fixtures is enough.
    const V2f centre = node->position();
    for (const Box2dFixture* fixture : fixtures())
        if (fixture->isInside(centre))
            return true;
    return false;
}

bool Trigger::applyNodeFilter(Node* node, const NodeFilter* fixtureFilter) const
{
    const NodeFilter* own = nodeFilter();
    // Both filters must accept the node, and a missing filter accepts it.
    return (!own || own->filter(node)) && (!fixtureFilter || fixtureFilter->filter(node));
}

// ---- Contacts

namespace {

// The node on the other side: the fixture component's, else the body's (a
// fixture made outside the components, such as a chain).
Node* triggerContactNode(const Box2dContact* contact)
{
    if (contact->otherFixture)
        return contact->otherFixture->owner();
    return contact->otherBody ? contact->otherBody->owner() : nullptr;
}

bool triggerContactWithSensor(const Box2dContact* contact)
{
    // A contact without a fixture on the other side is treated like one with a sensor. Begin and
    // end apply the same test, so a contact skipped at its begin is not meant to lower a count at
    // its end.
    return !contact->otherB2Fixture || contact->otherB2Fixture->IsSensor();
}

} // namespace

// A node is in at most one of the two queues, as each function inserts only when the other queue
// had nothing to take back. The calls must therefore alternate per node: two enters with a leave
// pending would cancel the leave and then queue an enter.
void Trigger::queueEnter(PoolHandle node)
{
    // Out and back in before the batch: nothing to report.
    if (m_pendingLeave.erase(node) == 0)
        m_pendingEnter.insert(node);
}

void Trigger::queueLeave(PoolHandle node)
{
    // In and out again before the batch: nothing to report.
    if (m_pendingEnter.erase(node) == 0)
        m_pendingLeave.insert(node);
}

void Trigger::onBeginContact(void* payload)
{
    const auto* contact = static_cast<const Box2dContact*>(payload);
    if (!contact || triggerContactWithSensor(contact) || !usesFixture(contact->ownFixture))
        return;
    Node* node = triggerContactNode(contact);
    if (!node || node->handle.isNull() || ignoreNode(node))
        return;
    auto it = m_contacts.find(node->handle);
    if (it != m_contacts.end()) {
        // Another pair of fixtures of a node already known: only the count rises, and neither
        // verdict nor queue changes. A node touching with two shapes has 2 contacts and leaves
        // when the second one ends.
        ++it->second.contacts;
        return;
    }
    const NodeFilter* fixtureFilter = m_useFixtureFilter ? contact->ownFixture->nodeFilter() : nullptr;
    const bool verdict = applyNodeFilter(node, fixtureFilter);
    // With m_reactOnCenter nothing is queued yet; the next batch enters the node once its centre
    // is inside.
    if (verdict && !m_reactOnCenter)
        queueEnter(node->handle);

    NodeInsideInfo record;
    record.contacts = 1;
    record.passes = verdict;
    record.fixtureFilter = handleOf(fixtureFilter);
    // Without a filter the verdict cannot change through tags or rules, so such a record needs no
    // subscriptions and its event handles stay null.
    if (nodeFilter() || fixtureFilter) {
        EventManager* events = the<EventManager>();
        record.tagsChanged = events->getEventHandle(node, "tagsChanged");
        record.filterRulesChanged = events->getEventHandle(node, "filterRulesChanged");
        if (Event* e = events->resolve(record.tagsChanged)) {
            e->connectMethod<Trigger, &Trigger::reevaluateNode>(this);
            events->addSubscriber(this, e);
        }
        if (Event* e = events->resolve(record.filterRulesChanged)) {
            e->connectMethod<Trigger, &Trigger::reevaluateFilter>(this);
            events->addSubscriber(this, e);
        }
    }
    m_contacts.emplace(node->handle, record);
}

void Trigger::onEndContact(void* payload)
{
    const auto* contact = static_cast<const Box2dContact*>(payload);
    if (!contact || triggerContactWithSensor(contact) || !usesFixture(contact->ownFixture))
        return;
    Node* node = triggerContactNode(contact);
    auto it = node ? m_contacts.find(node->handle) : m_contacts.end();
    if (it == m_contacts.end() || it->second.contacts == 0)
        return;
    NodeInsideInfo& record = it->second;
    // Only the last contact can make a node leave, and only one that was let in: a node the filter
    // refuses, or whose centre never came inside, goes without an event.
    if (record.contacts == 1 && record.passes && (record.centreInside || !m_reactOnCenter))
        queueLeave(it->first);
    // The subscriptions end before the record is erased, because it holds the handles needed to
    // find the events.
    if (--record.contacts == 0) {
        stopListening(record);
        m_contacts.erase(it);
    }
}

void Trigger::stopListening(NodeInsideInfo& record)
{
    EventManager* events = the<EventManager>();
    for (EventHandle* handle : {&record.tagsChanged, &record.filterRulesChanged}) {
        if (Event* e = events->resolve(*handle)) {
            // Drops the connections of this Trigger on the other node's event. The handle is
            // cleared afterwards, so a second call finds nothing to disconnect.
            e->disconnect(this);
            events->removeSubscriber(this, e);
        }
        *handle = EventHandle();
    }
}

// ---- Verdicts

void Trigger::reevaluate(PoolHandle handle, NodeInsideInfo& record)
{
    Node* node = NodeManager::getNode(handle);
    if (!node)
        return;
    const bool verdict = applyNodeFilter(node, resolveComponent<NodeFilter>(record.fixtureFilter));
    // An unchanged verdict must not reach the queues: since they cancel each other out, a repeated
    // enter or leave would undo a pending change.
    if (verdict == record.passes)
        return;
    record.passes = verdict;
    if (!m_reactOnCenter) {
        if (verdict)
            queueEnter(handle);
        else
            queueLeave(handle);
        return;
    }
    // Centred: only a node reported inside goes out; one let in again is
    // entered by the next batch's centre test.
    if (!verdict && record.centreInside) {
        // Reset together with the leave, so that the centre test sees a new entry if the node
        // passes again, and the end of the contact does not queue a second leave.
        record.centreInside = false;
        queueLeave(handle);
    }
}

void Trigger::reevaluateNode(void* payload)
{
    // Relies on "tagsChanged" carrying the node itself as payload; a null payload or a node
    // without a record changes nothing.
    const auto* node = static_cast<const Node*>(payload);
    auto it = node ? m_contacts.find(node->handle) : m_contacts.end();
    if (it != m_contacts.end())
        reevaluate(it->first, it->second);
}

void Trigger::reevaluateFilter(void*)
{
    // Re-evaluating changes records and queues but adds or removes no record, so the loop over
    // m_contacts stays valid.
    for (auto& [handle, record] : m_contacts)
        reevaluate(handle, record);
}

// ---- The batch

void Trigger::update(UpdateStage::Enum) { updateContacts(); }

void Trigger::forgetGoneNodes()
{
    for (auto it = m_contacts.begin(); it != m_contacts.end();) {
        if (NodeManager::getNode(it->first)) {
            ++it;
            continue;
        }
        // The node is gone but its events may still resolve, so the subscriptions are dropped
        // before the record with their handles is.
        stopListening(it->second);
        it = m_contacts.erase(it);
    }
    // The two queues are not cleaned here; the batch skips their handles when they no longer
    // resolve.
    std::erase_if(m_inside, [](PoolHandle h) { return !NodeManager::getNode(h); });
}

void Trigger::updateContacts()
{
    // Must come first: the centre test below takes the node of every remaining record as alive.
    forgetGoneNodes();

    // Handles are collected before anything is emitted, because a listener may change m_contacts
    // while the events go out.
    std::vector<PoolHandle> staying;
    for (auto& [handle, record] : m_contacts) {
        // A refused node needs nothing here: its leave, if one was due, was queued when the
        // verdict changed.
        if (!record.passes)
            continue;
        if (!m_reactOnCenter) {
            if (m_sendStayEvent)
                staying.push_back(handle);
            continue;
        }
        const bool centre = isCenterInside(NodeManager::getNode(handle));
        // Only a change of side is queued. A centre going from outside to inside queues an enter
        // in this batch, and a stay can follow from the next batch on.
        if (!centre && record.centreInside) {
            record.centreInside = false;
            queueLeave(handle);
        } else if (centre && !record.centreInside) {
            record.centreInside = true;
            queueEnter(handle);
        } else if (centre && m_sendStayEvent) {
            staying.push_back(handle);
        }
    }

    // Taken out first: what the listeners queue belongs to the next batch.
    std::set<PoolHandle> leaving;
    std::set<PoolHandle> entering;
    leaving.swap(m_pendingLeave);
    entering.swap(m_pendingEnter);
    // A node entering in this batch gets no stay with it. Without m_reactOnCenter a contact begun
    // since the last batch is in both lists, as its record already passes.
    std::erase_if(staying, [&entering](PoolHandle h) { return entering.count(h) != 0; });

    for (PoolHandle h : leaving) {
        Node* node = NodeManager::getNode(h);
        // The node is taken out of m_inside before the event, so listeners already find it
        // outside. A leave for a node that was never reported inside is dropped.
        if (m_inside.erase(h) == 0 || !node)
            continue;
        // The event is resolved anew for each node, since a listener may have changed its name or
        // removed it in between.
        if (Event* e = leaveSignal())
            e->emit(node);
    }
    for (PoolHandle h : entering) {
        Node* node = NodeManager::getNode(h);
        // Inserted before the event, so that numNodesInside() already counts the node when
        // listeners ask. A node that is inside already gets no second enter.
        if (!node || !m_inside.insert(h).second)
            continue;
        if (Event* e = enterSignal())
            e->emit(node);
    }
    // Stays go out last, and each handle is resolved again because a leave or enter listener may
    // have destroyed the node.
    for (PoolHandle h : staying)
        if (Node* node = NodeManager::getNode(h))
            if (Event* e = staySignal())
                e->emit(node);
}

} // namespace KRN
