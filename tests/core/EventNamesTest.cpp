/*
 * Checks how a text such as "parent.onHit", read from the position of a sending node, becomes the
 * name of one event, and how a node's events end with the node. Names that belong to a node start
 * with its handle value, while the others are global. The fixture builds a small tree and
 * registers its full names, which the lookups depend on. Tests of automatic cleanup use the
 * EventManager singleton, because destroying a node drops its events there; with the fixture's own
 * manager that step is made by hand.
 */
#include "common/NoticeRecorder.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/NodeManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace KRN;

namespace {

// A level tree:  level -> (a -> b), other
class EventNamesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        NodeManager::initScene(16);
        level = make("level");
        a = make("a");
        b = make("b");
        other = make("other");
        // The links are made before updatePathName, because full names such as "level.a.b" follow
        // from them.
        level->addChild(a->handle);
        a->addChild(b->handle);
        level->addChild(other->handle);
        level->updatePathName(true); // registers the full names, as the first init stage does
    }

    void TearDown() override
    {
        NodeManager::deleteAll();
        events.clear();
    }

    static Node* make(const char* name) { return NodeManager::create(name, FixedSymbolize("level")); }

    // The name an event of `node` carries.
    static std::string of(const Node* node, const char* event)
    {
        // The handle value is used instead of the node's name, so a later node of the same name in
        // the same slot gets different event names.
        return std::to_string(node->handle.value()) + "." + event;
    }

    std::string name(Node* from, const char* text) { return events.createEventName(from, text).c_str(); }

    EventManager events;
    Node* level = nullptr;
    Node* a = nullptr;
    Node* b = nullptr;
    Node* other = nullptr;

    KRN::Test::NoticeRecorder notices;
};

TEST_F(EventNamesTest, FullNamesFollowTheTree)
{
    EXPECT_STREQ(b->fullName().c_str(), "level.a.b");
    EXPECT_EQ(Node::find(Symbolize("level.a.b")), b);
    EXPECT_EQ(level->getChildByPath("a.b"), b);
    EXPECT_EQ(b->root(), level);
}

TEST_F(EventNamesTest, PrefixesNameTheEventsOfNodesAroundTheSender)
{
    // The part after the last dot is the event and what precedes it is a path from b. "parent"
    // goes up one node, "root" goes to the top, a leading dot starts a full name, and other words
    // name children. "parent.parent.other.onHit" thus goes b, a, level, other. A path that leads
    // to no node leaves the bare event name, which is global.
    const struct {
        const char* text;
        std::string expected;
    } cases[] = {
        {"onHit", of(b, "onHit")},
        {"owner.onHit", of(b, "onHit")},
        {"parent.onHit", of(a, "onHit")},
        {"parent.parent.onHit", of(level, "onHit")},
        {"parent.parent.parent.onHit", of(level, "onHit")}, // stays at the root
        {"parent.parent.other.onHit", of(other, "onHit")},
        {"root.onHit", of(level, "onHit")},
        {"root.a.b.onHit", of(b, "onHit")},
        {"root.other.onHit", of(other, "onHit")},
        {".achievementChanged", "achievementChanged"},
        {".level.a.onHit", of(a, "onHit")},
        {".level.missing.onHit", "onHit"},
        {"parent.missing.onHit", "onHit"},
        {"missing.onHit", "onHit"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.text);
        EXPECT_EQ(name(b, k.text), k.expected);
    }
    EXPECT_EQ(name(level, "a.b.onHit"), of(b, "onHit"));
    EXPECT_EQ(name(level, "parent.parent.onHit"), of(level, "onHit")); // two parents on a root
}

TEST_F(EventNamesTest, NamesWithoutANodeAreGlobal)
{
    EXPECT_EQ(name(nullptr, "levelLoaded"), "levelLoaded");
    // Without a sender there is nothing for "parent" to start from, so the prefix is dropped.
    EXPECT_EQ(name(nullptr, "parent.onHit"), "onHit");
    EXPECT_TRUE(events.createEventName(b, "").empty());
    EXPECT_TRUE(events.createEventName(b, nullptr).empty());
    EXPECT_EQ(events.getEvent(b, ""), nullptr);
}

TEST_F(EventNamesTest, AMissingRootPathIsReportedAndFallsBackToTheGlobalName)
{
    const auto& notes = notices.notices();
    // Counting from a mark keeps notices raised during setup out of the comparison.
    const size_t before = notices.mark();
    EXPECT_EQ(name(b, "root.nowhere.onHit"), "onHit");
    ASSERT_EQ(notices.mark(), before + 1);
    EXPECT_EQ(notes.back().text, "didn't find a node for your root.path event: root.nowhere.onHit");
    EXPECT_EQ(notes.back().level, WarnLevel::Error);
    EXPECT_EQ(notes.back().node(), nullptr);
    // Other prefixes fall back without a report.
    name(b, "parent.nowhere.onHit");
    name(b, ".nowhere.onHit");
    EXPECT_EQ(notices.mark(), before + 1);
}

TEST_F(EventNamesTest, TheSameEventIsReachedThroughEveryNameForIt)
{
    // The four texts start from different nodes but lead to a, so they must give one and the same
    // signal.
    Event* fromChild = events.getEvent(b, "parent.opened");
    Event* fromRoot = events.getEvent(level, "a.opened");
    Event* byFullName = events.getEvent(b, ".level.a.opened");
    Event* own = events.getEvent(a, "owner.opened");
    EXPECT_EQ(fromChild, fromRoot);
    EXPECT_EQ(fromChild, byFullName);
    EXPECT_EQ(fromChild, own);
    EXPECT_NE(fromChild, events.getEvent(b, "opened"));
    EXPECT_EQ(events.getEvent(b, ".achievementChanged"), events.getEvent(Symbolize("achievementChanged")));
}

TEST_F(EventNamesTest, ASuccessorInTheSlotHasOtherNamesAndNeverTheEventsOfTheNodeBefore)
{
    // The name and the handle are taken while the node lives, to be tried again after it is gone.
    const Symbol before = events.createEventName(other, "gone");
    const EventHandle kept = events.getEventHandle(other, "gone");
    Event* old = events.resolve(kept);
    ASSERT_NE(old, nullptr);
    EXPECT_EQ(events.getEvent(before), old);
    // Read before the destroy below, after which other must not be used.
    const u16 slot = other->handle.index();
    events.dropNodeEvents(other->handle.value()); // as the node manager does on destruction
    NodeManager::destroy(other, false);
    // A name kept past its node makes nothing, while the slot is free and after.
    const size_t made = events.numEvents();
    EXPECT_EQ(events.getEvent(before), nullptr);
    EXPECT_EQ(events.numEvents(), made);

    Node* successor = make("other");
    // The checks below mean something only if the new node really took over the freed slot.
    ASSERT_EQ(successor->handle.index(), slot);
    // Slot and node name are the same as before, so the difference has to come from the rest of
    // the handle value.
    EXPECT_NE(events.createEventName(successor, "gone"), before);
    Event* fresh = events.getEvent(successor, "gone");
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(events.getEvent(before), nullptr);
    EXPECT_EQ(events.findEvent(before), nullptr);
    EXPECT_EQ(events.resolve(kept), nullptr);
    EXPECT_EQ(events.getEvent(kept), nullptr);
    EXPECT_EQ(events.resolve(events.getEventHandle(successor, "gone")), fresh);
    EXPECT_EQ(events.getEvent(events.createEventName(successor, "gone")), fresh);
}

TEST_F(EventNamesTest, NodesSpawnedAndDestroyedOverAndOverInternNoNewNames)
{
    // The singleton is used because node destruction cleans up there; with another manager the
    // entries would pile up.
    EventManager* shared = Singleton<EventManager>::instance();
    shared->clear();
    const auto round = [&] {
        std::vector<Node*> made;
        for (int i = 0; i < 8; ++i) {
            Node* node = NodeManager::createFromScratch(FixedSymbolize("level"));
            level->addChild(node->handle);
            node->updatePathName(true);
            shared->getEvent(node, "pathChanged");
            shared->emitNodeEvent(node, "onScaleEdited", node);
            made.push_back(node);
        }
        for (Node* node : made)
            NodeManager::destroy(node, false);
    };
    // The first round may intern names and settles the counts. The five rounds after it create 40
    // more nodes and must add neither symbols nor events.
    round();
    const size_t names = SymbolCount();
    const size_t entries = shared->numEvents();
    for (int i = 0; i < 5; ++i)
        round();
    EXPECT_EQ(SymbolCount(), names);
    EXPECT_EQ(shared->numEvents(), entries);
    shared->clear();
}

} // namespace

namespace {
struct EventNamesDropListener {
    int calls = 0;
    void on(void*) { ++calls; }
};
} // namespace

TEST_F(EventNamesTest, ADestroyedNodesEventsGoWithItAndTheirHandlesResolveToNothing)
{
    EventManager* shared = Singleton<EventManager>::instance();
    shared->clear();
    EventNamesDropListener listener;
    for (Node* node : {a, b, other}) {
        Event* e = shared->getEvent(node, "onHit");
        e->connectMethod<EventNamesDropListener, &EventNamesDropListener::on>(&listener);
        shared->addSubscriber(&listener, e);
    }
    shared->getEvent(Symbolize("42levels")); // a global name that only starts with digits
    // Returns a handle to the "onHit" event b already has, so the total is 4: three node events
    // and one global one.
    const EventHandle ofB = shared->getEventHandle(b, "onHit");
    ASSERT_EQ(shared->numEvents(), 4u);

    NodeManager::destroy(a, false); // and b with it
    EXPECT_EQ(shared->resolve(ofB), nullptr);
    // The events of a and b are gone, which leaves that of other and "42levels". The three
    // subscriptions drop to one in the same way.
    EXPECT_EQ(shared->numEvents(), 2u);
    EXPECT_EQ(shared->numSubscriptions(), 1u);
    shared->getEvent(other, "onHit")->emit(nullptr);
    EXPECT_EQ(listener.calls, 1);
    // Node events have a dot after their digits, so a cleanup that looked at leading digits alone
    // could take this name by mistake.
    EXPECT_NE(shared->findEvent(Symbolize("42levels")), nullptr);
    // listener is a local and the singleton outlives it, so its connection has to go before the
    // test returns.
    shared->clear();
}
