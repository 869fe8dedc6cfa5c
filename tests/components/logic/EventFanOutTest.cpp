// Fan-out and forwarding: the multiplexer sends a list, the demultiplexer
// hears a list, the delegate re-emits on another node.
#include "components/logic/RoutingFixture.h"

#include "components/logic/EventDelegate.h"
#include "components/logic/EventDemux.h"
#include "components/logic/EventMux.h"
#include "core/Property.h"

#include <cstdlib>
#include <string>
#include <vector>

using namespace KRN;
using namespace KRN::Test;

namespace {

using FanOutTest = RoutingTest;

// Listeners that note their tag in one log.
class LoggedFanOutTest : public RoutingTest {
protected:
    // Adds a listener that also writes its event name into the shared log. Counts for each
    // listener cannot show the order between different events, but the log can.
    Heard& logged(Node* node, const char* name)
    {
        Heard& h = listen(node, name);
        h.log = &log;
        h.tag = name;
        return h;
    }
    std::vector<std::string> log;
};

// Checks the declared names and their order, then the values a component has when its element
// gives no attributes: forwarding is on and random picking is off.
TEST_F(FanOutTest, RegistersTheThreeClassesWithTheirProperties)
{
    EXPECT_STREQ(EventMux::_info.parentName.c_str(), "OnEvent");
    EXPECT_TRUE(EventDemux::_info.parentName.empty());
    EXPECT_STREQ(EventDelegate::_info.parentName.c_str(), "OnEvent");
    EXPECT_EQ(propertyNames("EventMux"), (std::vector<std::string>{"sendEvents", "forwardSender", "pickRandom"}));
    EXPECT_EQ(propertyNames("EventMux::Def"), (std::vector<std::string>{"sendEvents", "forwardSender", "pickRandom"}));
    // The demultiplexer has no parent class, so it declares "trigger" itself. The callback is
    // absent from the Def list below, which holds just the three settings.
    EXPECT_EQ(propertyNames("EventDemux"),
              (std::vector<std::string>{"listenToEvents", "sendEvent", "forwardSender", "trigger"}));
    EXPECT_EQ(propertyNames("EventDemux::Def"),
              (std::vector<std::string>{"listenToEvents", "sendEvent", "forwardSender"}));
    EXPECT_EQ(propertyNames("EventDelegate"), std::vector<std::string>{"node"});
    Node* n = load(R"(<node><EventDelegate node="far"/><EventMux/><EventDemux/></node>)");
    EXPECT_EQ(get<EventDelegate>(n)->getProperty("node")->typeId(), PropertyType::Name);
    EXPECT_STREQ(get<EventDelegate>(n)->node().c_str(), "far");
    EXPECT_TRUE(get<EventMux>(n)->forwardSender());
    EXPECT_FALSE(get<EventMux>(n)->pickRandom());
    EXPECT_TRUE(get<EventDemux>(n)->forwardSender());
}

// Sending is depth first. The "inner" multiplexer reacts to "a" and sends "nested" before the
// outer one moves on to "b". The second "a" in the list is sent like the first and sets off
// "nested" again.
TEST_F(LoggedFanOutTest, TheMuxSendsItsListInOrderEachEntryToCompletionAndTwiceWhenListedTwice)
{
    Node* n = load(R"(<node name="n">
        <EventMux event="go" sendEvents="a, b, c, a"/>
        <EventMux name="inner" event="a" sendEvents="nested"/>
    </node>)");
    start();
    logged(n, "a");
    logged(n, "b");
    logged(n, "c");
    logged(n, "nested");
    fire(n, "go");
    EXPECT_EQ(log, (std::vector<std::string>{"a", "nested", "b", "c", "a", "nested"}));
}

// The pick is one rand() draw modulo the list length. The test makes the same draw first, then
// seeds again so that the multiplexer repeats it.
TEST_F(FanOutTest, APickedEntryComesFromRandAndAnEmptyListDrawsNothing)
{
    Node* n = load(R"(<node name="n">
        <EventMux name="three" event="go" sendEvents="a, b, c" pickRandom="true"/>
        <EventMux name="none" event="nothing" pickRandom="true"/>
    </node>)");
    start();
    Heard* heard[] = {&listen(n, "a"), &listen(n, "b"), &listen(n, "c")};
    for (unsigned seed : {1u, 2u, 3u, 4u, 5u}) {
        std::srand(seed);
        const unsigned pick = unsigned(std::rand()) % 3u;
        // The listeners keep counting across seeds, so the counts are noted before each send. Just
        // the picked entry may rise, and by one.
        std::vector<size_t> before;
        for (Heard* h : heard)
            before.push_back(h->count());
        std::srand(seed);
        fire(n, "go");
        for (unsigned i = 0; i < 3; ++i)
            EXPECT_EQ(heard[i]->count(), before[i] + (i == pick ? 1 : 0)) << "seed " << seed << ", entry " << i;
    }
    // Notes the first number after seed 9, seeds again and triggers the empty list. If that had
    // used up a draw, the next rand() would give the second number of the sequence instead.
    std::srand(9);
    const int next = std::rand();
    std::srand(9);
    fire(n, "nothing");
    EXPECT_EQ(std::rand(), next) << "an empty list drew a number";
}

// With forwardSender on, the incoming payload is passed through, and a call of "trigger" has none
// to pass, so null goes out. With it off, the component itself is the payload in both situations.
// Multiplexer and demultiplexer must agree on this.
TEST_F(FanOutTest, OutgoingPayloadsFollowForwardSenderAndTheTrigger)
{
    Node* n = load(R"(<node name="n">
        <EventMux name="fwd" event="in" sendEvents="muxFwd"/>
        <EventMux name="own" event="in" sendEvents="muxOwn" forwardSender="false"/>
        <EventDemux name="fwd" listenToEvents="in" sendEvent="demuxFwd"/>
        <EventDemux name="own" listenToEvents="in" sendEvent="demuxOwn" forwardSender="false"/>
    </node>)");
    start();
    int payload = 0;
    struct Case {
        const char* out;
        Component* component; // its "trigger" is called
        void* viaEvent;       // expected payload for an incoming event carrying &payload
        void* viaTrigger;     // expected payload through "trigger"
    };
    Component* muxOwn = get<EventMux>(n, "own");
    Component* demuxOwn = get<EventDemux>(n, "own");
    const Case cases[] = {
        {"muxFwd", get<EventMux>(n, "fwd"), &payload, nullptr},
        {"muxOwn", muxOwn, muxOwn, muxOwn},
        {"demuxFwd", get<EventDemux>(n, "fwd"), &payload, nullptr},
        {"demuxOwn", demuxOwn, demuxOwn, demuxOwn},
    };
    std::vector<Heard*> heard;
    for (const Case& c : cases)
        heard.push_back(&listen(n, c.out));
    // One emission reaches all four components. The "trigger" calls come afterwards, so each
    // listener holds the event payload first and the trigger payload second.
    event(n, "in")->emit(&payload);
    for (const Case& c : cases)
        c.component->getProperty("trigger")->call(c.component);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].out);
        EXPECT_EQ(heard[i]->payloads, (std::vector<void*>{cases[i].viaEvent, cases[i].viaTrigger}));
    }
}

// "a" is listed twice but subscribed once, so firing "a" and "b" gives two sends, not three.
// Setting a new list drops the old subscriptions. Unlike a deactivateable delayed sender, the
// demultiplexer here goes on hearing its events while inactive.
TEST_F(FanOutTest, TheDemuxHearsEachNameOnceAndAfterReListeningOnlyTheNewOnesActiveOrNot)
{
    Node* n = load(R"(<node name="n"><EventDemux listenToEvents="a, b, a" sendEvent="out"/></node>)");
    start();
    auto* demux = get<EventDemux>(n);
    Heard& out = listen(n, "out");
    fire(n, "a");
    fire(n, "b");
    EXPECT_EQ(out.count(), 2u);

    demux->setActive(false);
    setText(demux, "listenToEvents", "c, d");
    fire(n, "a");
    fire(n, "b");
    EXPECT_EQ(out.count(), 2u);
    fire(n, "c");
    fire(n, "d");
    EXPECT_EQ(out.count(), 4u);
    EXPECT_STREQ(demux->listenToEvents().at(1).c_str(), "d");

    // With the outgoing name cleared, "c" is still fired but nothing is sent, so the count stays
    // at 4.
    demux->setSendEvent(Symbol());
    fire(n, "c");
    EXPECT_EQ(out.count(), 4u);
}

// Before the scene has loaded, setting the list stores the names without subscribing. The
// subscription is made in start(), so the first "a" is missed and the second is heard.
TEST_F(FanOutTest, TheDemuxListOnlyStoredBeforeSceneLoadedIsSubscribedThen)
{
    Node* n = load(R"(<node name="n"><EventDemux sendEvent="out"/></node>)");
    Heard& out = listen(n, "out");
    setText(get<EventDemux>(n), "listenToEvents", "a");
    fire(n, "a");
    EXPECT_EQ(out.count(), 0u);
    start();
    fire(n, "a");
    EXPECT_EQ(out.count(), 1u);
}

TEST_F(FanOutTest, AnOutgoingEventUnregisteredSinceSendsNothing)
{
    Node* n = load(R"(<node name="n">
        <EventMux event="in" sendEvents="gone, kept"/>
        <EventDemux listenToEvents="in" sendEvent="gone"/>
    </node>)");
    start();
    EventManager* events = Singleton<EventManager>::instance();
    // Done after start(), when the outgoing names have already been resolved to events. The
    // components hold on to that event and do not look the name up again, so the new "gone"
    // registered below stays silent.
    events->unregisterEvent(n, "gone");
    // A new event of the same name is not the one the names resolved to.
    Heard& gone = listen(n, "gone");
    Heard& kept = listen(n, "kept");
    fire(n, "in");
    EXPECT_EQ(gone.count(), 0u);
    // An entry whose event is gone is skipped, and the rest of the list is still sent.
    EXPECT_EQ(kept.count(), 1u);
    // Calls the demultiplexer directly as well, so the check covers this way in and not just the
    // incoming event.
    get<EventDemux>(n)->trigger();
    EXPECT_EQ(gone.count(), 0u);
}

// The delegate keeps the event name and the payload and changes just the node. If its target name
// matches no node, a bare name such as "ring" is emitted globally, so the listener on "far" stays
// at one.
TEST_F(FanOutTest, TheDelegateReEmitsTheSameNameOnItsTargetWithTheSamePayload)
{
    Node* far = load(R"(<node name="far"/>)");
    Node* n = load(R"(<node name="n"><EventDelegate event="ring" node="far"/></node>)");
    start();
    Heard& there = listen(far, "ring");
    int payload = 0;
    event(n, "ring")->emit(&payload);
    EXPECT_EQ(there.payloads, std::vector<void*>{&payload});
    get<EventDelegate>(n)->setNode(Symbolize("nowhere")); // no node: a bare name goes global
    Heard& global = listen(nullptr, "ring");
    event(n, "ring")->emit(&payload);
    EXPECT_EQ(there.count(), 1u);
    EXPECT_EQ(global.payloads, std::vector<void*>{&payload});
}

// In each case the forwarded event is the very one the delegate handles, reached by a different
// route. Emitting it again would call the delegate again without end, so it must send nothing.
TEST_F(FanOutTest, ADelegateAimedAtTheEventItHandlesEndsInsteadOfRecursing)
{
    struct Case {
        const char* event;
        const char* node;
    };
    const Case cases[] = {
        {"ring", "yard.d"},    // its own node by full name
        {".ring", "far"},      // a global event stays global
        {"root.ring", "yard"}, // both nodes share one root
    };
    // Gives the ".ring" case a target that exists, so that it tests a global name and not a target
    // that was not found.
    Node* far = load(R"(<node name="far"/>)");
    (void)far;
    start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.event);
        const std::string xml = std::string(R"(<node name="yard"><node name="d"><EventDelegate event=")") + c.event +
                                R"(" node=")" + c.node + R"("/></node></node>)";
        Node* yard = load(xml.c_str());
        Node* d = yard->getChildByPath("d");
        Event* handled = event(d, c.event);
        Heard& heard = listen(d, c.event);
        handled->emit(nullptr);
        // The one count is the emission made by the test itself. A delegate that sent again would
        // raise it.
        EXPECT_EQ(heard.count(), 1u);
        // The direct call has to be stopped too. It starts without an incoming event, so the count
        // must stay at 1.
        get<EventDelegate>(d)->trigger();
        EXPECT_EQ(heard.count(), 1u);
        NodeManager::destroy(yard, false);
    }
}

// A destroyed target is treated like a name that matches no node. "ring" and "owner.ring" then go
// to the global event, while names that lead through a child, parent or root have nowhere to go
// and are ignored.
TEST_F(FanOutTest, ARemovedTargetCountsAsNotFound)
{
    struct Case {
        const char* event;
        bool global; // forwarded to the global event; otherwise ignored
    };
    const Case cases[] = {
        {"ring", true},
        {"owner.ring", true},
        {"child.ring", false},
        {"parent.ring", false},
        {"root.ring", false},
    };
    start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.event);
        Node* far = load(R"(<node name="far"><node name="child"/></node>)");
        // The node gets a child of its own so that "child.ring" names a real event on the
        // listening side. What is lacking is then the target alone.
        const std::string xml = std::string(R"(<node name="n"><node name="child"/><EventDelegate event=")") + c.event +
                                R"(" node="far"/></node>)";
        Node* n = load(xml.c_str());
        auto* delegate = get<EventDelegate>(n);
        // Shows that the target was found first, so the null after the destroy comes from the
        // removal and not from a failed lookup.
        EXPECT_EQ(delegate->target(), far);
        NodeManager::destroy(far, false);
        EXPECT_EQ(delegate->target(), nullptr);
        Heard& global = listen(nullptr, "ring");
        event(n, c.event)->emit(nullptr);
        EXPECT_EQ(global.count(), c.global ? 1u : 0u);
        // Losing the target must be quiet: neither the forwarded nor the ignored cases may raise a
        // notification.
        EXPECT_TRUE(notifications().empty());
        NodeManager::destroy(n, false);
    }
}

} // namespace
