// Node state and distance events: a node's life announced on itself, a
// target coming within reach, and the event tracker.
#include "components/logic/RoutingFixture.h"

#include "components/logic/EventMux.h"
#include "components/logic/ObjectStateEvent.h"
#include "components/logic/ReachedEvent.h"
#include "components/logic/TrackEvent.h"
#include "componentsystem/ComponentManager.h"
#include "core/Property.h"

#include <string>
#include <vector>

using namespace KRN;
using namespace KRN::Test;

namespace {

using NodeStateTest = RoutingTest;

// Keeps the ball and the flag on one horizontal line, so the distance between them is simply the
// absolute value of dx.
class ReachedTest : public RoutingTest {
protected:
    void SetUp() override
    {
        RoutingTest::SetUp();
        // Starts 5 units from where the flag will stand, outside the default distance of 3.
        ball = load(R"(<node name="ball" position="15 10"/>)");
    }
    // A flag at (10, 10) with a ReachedEvent of these attributes, started.
    ReachedEvent* flag(const char* attributes)
    {
        const std::string xml = std::string(R"(<node name="flag" position="10 10"><ReachedEvent )") + attributes +
                                "/></node>";
        flagNode = load(xml.c_str());
        // SceneLoaded runs after both nodes exist, so the target can be found by its name.
        start();
        return get<ReachedEvent>(flagNode);
    }
    // The ball dx to the right of the flag, then one frame.
    void ballAt(float dx)
    {
        // The move comes before the frame because the distance is tested in the FrameLogic update
        // that frame() runs.
        ball->setPosition(V2f(10.0f + dx, 10.0f));
        frame();
    }

    Node* ball = nullptr;
    Node* flagNode = nullptr;
};

TEST_F(ReachedTest, RegistersEventDistanceAndTargetAndUpdatesInFrameLogic)
{
    EXPECT_TRUE(ReachedEvent::_info.parentName.empty());
    EXPECT_EQ(ReachedEvent::UpdateStages, unsigned(UpdateStage::FrameLogic));
    EXPECT_EQ(propertyNames("ReachedEvent"), (std::vector<std::string>{"event", "distance", "target"}));
    EXPECT_EQ(propertyNames("ReachedEvent::Def"), (std::vector<std::string>{"event", "distance", "target"}));
    ReachedEvent* r = flag("");
    EXPECT_EQ(r->getProperty("target")->typeId(), PropertyType::Name);
    EXPECT_FLOAT_EQ(static_cast<const ReachedEvent::Def*>(r->defaultDef())->distance, 3.0f);
    float distance = 0.0f;
    // Reads the live component through its property, to show that the default of 3 reaches it and
    // not just the Def.
    r->getProperty("distance")->getValue(r, &distance);
    EXPECT_FLOAT_EQ(distance, 3.0f);
}

// An approach is a change from not inside to inside. It sends once, then nothing more until a
// frame finds the target not inside.
TEST_F(ReachedTest, SendsOnceOnEachApproachAndReArmsWhenTheTargetIsNotInside)
{
    ReachedEvent* r = flag(R"(target="ball" event="near")");
    Heard& near = listen(flagNode, "near");
    struct Step {
        float dx;
        size_t sends; // so far
        bool reached;
    };
    // At 2.9 the ball is first inside and the count becomes 1; staying inside adds nothing. At 3.0
    // it is no longer inside, so the next 2.9 makes 2. The jump from 2.9 to -2.9 crosses the flag
    // within one frame and is never seen outside, so the count stays at 2. Leaving to 4.0 allows
    // the third send at -1.0.
    const Step steps[] = {
        {5.0f, 0, false}, {2.9f, 1, true}, {2.0f, 1, true}, {2.0f, 1, true}, {2.0f, 1, true},
        {3.0f, 1, false}, // exactly the distance is not inside
        {2.9f, 2, true},  {-2.9f, 2, true}, {4.0f, 2, false}, {-1.0f, 3, true},
    };
    for (const Step& s : steps) {
        ballAt(s.dx);
        EXPECT_EQ(near.count(), s.sends) << "ball at " << s.dx;
        EXPECT_EQ(r->reached(), s.reached) << "ball at " << s.dx;
    }
    EXPECT_EQ(near.payloads.front(), r);
}

TEST_F(ReachedTest, ADistanceOfZeroNeverSendsAndAnEmptyEventOnlyTests)
{
    // Inside means strictly nearer than the distance, so with 0 even a ball exactly on the flag
    // does not count.
    flag(R"(target="ball" event="near" distance="0")");
    Heard& near = listen(flagNode, "near");
    for (float dx : {5.0f, 0.0f, 0.0f})
        ballAt(dx);
    EXPECT_EQ(near.count(), 0u);

    // The first flag has to go, because flag() makes another of the same name and overwrites
    // flagNode.
    NodeManager::destroy(flagNode, false);
    ReachedEvent* quiet = flag(R"(target="ball")");
    ballAt(1.0f);
    // The ball is well inside the distance, yet without an event name the component does not
    // record it as reached.
    EXPECT_FALSE(quiet->reached());
}

TEST_F(ReachedTest, AMissingOrRemovedTargetReArmsAndSendsNothing)
{
    ReachedEvent* r = flag(R"(target="ball" event="near")");
    Heard& near = listen(flagNode, "near");
    ballAt(1.0f);
    EXPECT_TRUE(r->reached());

    // A name that no node has counts as not inside, so the next frame clears reached() and a later
    // approach can send again.
    r->setTarget(Symbolize("nobody"));
    frame();
    EXPECT_FALSE(r->reached());
    EXPECT_EQ(r->targetNode(), nullptr);

    r->setTarget(Symbolize("ball"));
    ballAt(1.0f);
    // The first send came before the target was changed. The second shows that the missing target
    // had re-armed the component, as the ball itself never moved away.
    EXPECT_EQ(near.count(), 2u);
    NodeManager::destroy(ball, false);
    // The removed node is already gone from the component before another frame runs.
    EXPECT_EQ(r->targetNode(), nullptr);
    frame();
    EXPECT_FALSE(r->reached());
    // A new node of the name is not looked up until "target" is set again.
    load(R"(<node name="ball" position="10 10"/>)");
    // The new ball stands exactly on the flag, so it would be sent for at once if the name were
    // looked up again.
    frame();
    EXPECT_EQ(near.count(), 2u);
}

TEST_F(ReachedTest, AnInactiveComponentKeepsItsStateSoAnUnseenLeaveAndReturnSendsNothing)
{
    ReachedEvent* r = flag(R"(target="ball" event="near")");
    Heard& near = listen(flagNode, "near");
    ballAt(1.0f);
    r->setActive(false);
    // No test runs while the component is inactive, so this leave goes unnoticed and reached() is
    // still true when the ball is back. An active component would have sent a second time.
    ballAt(9.0f);
    ballAt(1.0f);
    r->setActive(true);
    ballAt(1.0f);
    EXPECT_EQ(near.count(), 1u);
}

TEST_F(NodeStateTest, TheNodeHearsLevelStartsAndUnloadLevelButNotOwnerLoadedUnderBareNames)
{
    // The muxes in the node forward its bare event names to these global ones, so each list shows
    // what was heard on the node itself.
    Heard& loaded = listen(nullptr, "sawLoaded");
    Heard& started = listen(nullptr, "sawStart");
    Heard& unloaded = listen(nullptr, "sawUnload");
    Node* n = load(R"(<node name="n">
        <ObjectStateEvent/>
        <EventMux name="loaded" event="ownerLoaded" sendEvents=".sawLoaded"/>
        <EventMux name="started" event="levelStarts" sendEvents=".sawStart"/>
        <EventMux name="unloaded" event="unloadLevel" sendEvents=".sawUnload"/>
    </node>)");
    auto* state = get<ObjectStateEvent>(n);
    start();
    // start() goes no further than SceneLoaded, so the test moves on to the level start by hand,
    // scene state first and then the init stage.
    setSceneState(SceneManager::SceneStarting);
    NodeManager::callInit(InitStage::LevelStarted);
    EXPECT_EQ(loaded.count(), 0u); // sent at Created, before anyone listened
    // The payload is the ObjectStateEvent, passed on unchanged by the mux.
    EXPECT_EQ(started.payloads, std::vector<void*>{state});
    // The component answers the global event by sending one of the same name on its node, which is
    // the one the mux listens to.
    fireGlobal("unloadLevel");
    EXPECT_EQ(unloaded.payloads, std::vector<void*>{state});

    // Gone with the component: the global event no longer reaches it.
    ComponentManager::freeComponent(state->type(), state->handle);
    fireGlobal("unloadLevel");
    EXPECT_EQ(unloaded.count(), 1u);
}

TEST_F(NodeStateTest, OwnerLoadedGoesOutAtCreatedToListenersAlreadyThere)
{
    // A listener on the global name sees nothing: the event is the node's own.
    Heard& global = listen(nullptr, "ownerLoaded");
    Node* n = load(R"(<node name="n"/>)");
    Heard& own = listen(n, "ownerLoaded");
    // Added by hand rather than in the XML, because a loaded component passes Created within
    // load(), before a listener could be connected.
    auto* state = static_cast<ObjectStateEvent*>(n->addComponent(FixedSymbolize("ObjectStateEvent")));
    ASSERT_NE(state, nullptr);
    state->callInit(InitStage::Created);
    EXPECT_EQ(own.payloads, std::vector<void*>{state});
    EXPECT_EQ(global.count(), 0u);
}

TEST_F(NodeStateTest, TheTrackerKeepsItsEventNameAndDoesNothingOnItsEvent)
{
    EXPECT_STREQ(TrackEvent::_info.parentName.c_str(), "OnEvent");
    EXPECT_EQ(propertyNames("TrackEvent"), std::vector<std::string>{"eventName"});
    // The two attributes have different roles: event is what the component subscribes to, while
    // eventName is only kept as data.
    Node* n = load(R"(<node name="n"><TrackEvent event="go" eventName="somethingHappened"/></node>)");
    start();
    auto* track = get<TrackEvent>(n);
    EXPECT_EQ(track->getProperty("eventName")->typeId(), PropertyType::FixedSymbol);
    EXPECT_STREQ(track->eventName.c_str(), "somethingHappened");
    EXPECT_TRUE(track->subscribed());
    fire(n, "go");
    EXPECT_STREQ(track->eventName.c_str(), "somethingHappened");
    EXPECT_TRUE(track->active());
}

} // namespace
