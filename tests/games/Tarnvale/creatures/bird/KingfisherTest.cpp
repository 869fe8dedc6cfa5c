// The kingfisher's fishing cycle: picking a fish inside its home area, the
// retries, giving up after a plunge, the lift with its catch, and letting go
// near home.
#include "games/Tarnvale/creatures/FishFixture.h"

#include "Tarnvale/creatures/CreatureBrain.h"
#include "Tarnvale/creatures/bird/FlyToPosition.h"
#include "Tarnvale/creatures/bird/Kingfisher.h"
#include "Tarnvale/creatures/bird/TargetGrabber.h"
#include "Tarnvale/environment/Grabable.h"

namespace KorrinGames::Test {

namespace {

// Builds a nest, fish and a kingfisher from level text and drives the bird through brain states,
// water events and passing frames. nextFish draws a fish and, when it lies in the nest's area,
// hands its name to the TargetGrabber; otherwise the target is cleared and a task tries again a
// second later. The tests read the outcome from the grabber's target, the pending task, the
// brain's state and forceGoHome. The nest is loaded before the bird, whose Dweller refers to it by
// name.
class KingfisherTest : public SmallFishTest {
protected:
    // The nest at (0, 30) whose area spans x -20..20, y -40..10 around it.
    static KRN::Node* nest()
    {
        // The points are relative to the node, so in the world the area covers y -10 to 40. A fish
        // at (5, 0) is at (5, -30) from the nest and inside; one at (50, 0) is beyond x 20 and
        // outside.
        return load(R"(<node name="nest" position="0 30"><Housing/><Box2dBody bodyType="static"/>
            <Path points="-20 -40, 20 -40, 20 10, -20 10"/><Box2dFixture isSensor="true"/></node>)");
    }
    // A grabbable fish named name at (x, y).
    static KRN::Node* prey(const char* name, float x, float y)
    {
        KRN::Node* node = fish(x, y, "", "<Grabable/>");
        // The grabber's target is kept as a node name, so each fish in a test needs a name of its
        // own.
        node->setName(KRN::Symbolize(name));
        return node;
    }
    // The kingfisher at (0, 30), its home the nest, without `omit`; its
    // Dweller after its FlyToPosition, as in the levels, unless dwellerFirst.
    static KRN::Node* kingfisher(const std::string& own = "", const std::string& omit = "", bool dwellerFirst = false)
    {
        const std::string dweller = omit != "Dweller" ? R"(<Dweller housingName="nest"/>)" : "";
        std::string parts = R"(<Box2dBody gravityScale="0"/>
            <Path points="-0.5 -0.5, 0.5 -0.5, 0.5 0.5, -0.5 0.5"/>
            <Box2dFixture density="1" collisionCategory="creature" collisionMask="environment"/>
            <Pilot/>)" + (dwellerFirst ? dweller : "") +
                            R"(<FlyToPosition usePathFinder="false"/><CatchTarget/>)";
        if (omit != "CreatureBrain")
            parts += "<CreatureBrain/>";
        // Leaving out TargetGrabber drops the Grabber as well. Names other than Dweller,
        // CreatureBrain and TargetGrabber have no effect as omit.
        if (omit != "TargetGrabber")
            parts += "<Grabber/><TargetGrabber/>";
        if (!dwellerFirst)
            parts += dweller;
        return load("<node name=\"kingfisher\" position=\"0 30\">" + parts + "<Kingfisher " + own + "/></node>");
    }
    static Kingfisher* kingfisherOf(KRN::Node* node) { return node->getComponent<Kingfisher>(); }
    static TargetGrabber* grabberOf(KRN::Node* node) { return node->getComponent<TargetGrabber>(); }
    static CreatureBrain* brainOf(KRN::Node* node) { return node->getComponent<CreatureBrain>(); }
    static std::string target(KRN::Node* node) { return grabberOf(node)->targetNodeName().c_str(); }
    static std::string brainState(KRN::Node* node) { return brainOf(node)->currentStateName().c_str(); }
    static void think(KRN::Node* node) { brainOf(node)->update(KRN::UpdateStage::TickLogic); }
    static void enter(KRN::Node* node, const char* state) { brainOf(node)->setCurrentStateName(KRN::Symbolize(state)); }
    static bool retryPending(KRN::Node* node)
    {
        return the<KRN::TaskManager>()->isPending(kingfisherOf(node)->nextFishTask());
    }
};

// At the end of a stun the FlyToPosition stops the bird where it is and the
// Dweller sends it home: home wins, whichever of the two is listed first.
TEST_F(KingfisherTest, AStunnedKingfisherFliesHomeWhicheverOrderItsFlightAndDwellerHave)
{
    for (bool dwellerFirst : {false, true}) {
        KRN::Node* home = nest();
        KRN::Node* bird = kingfisher("", "", dwellerFirst);
        enter(bird, "routine");
        const KRN::V2f away(10.0f, 20.0f);
        bird->setPosition(away);
        bodyOf(bird)->setPosition(away);
        auto* flight = bird->getComponent<FlyToPosition>();
        // A switched-off flight aimed at (15, 20), neither the bird's place nor home, makes sure
        // both checks below depend on what exitStunned does.
        flight->setActive(false);
        flight->setTarget(away + KRN::V2f(5.0f, 0.0f));
        send(bird, "exitStunned", nullptr);
        endFrame(0.0);
        EXPECT_TRUE(flight->active()) << dwellerFirst;
        EXPECT_EQ(flight->target(), home->pivotWorldPosition()) << dwellerFirst;
        KRN::NodeManager::destroy(bird, false);
        KRN::NodeManager::destroy(home, false);
    }
}

TEST_F(KingfisherTest, RegistersItsProperties)
{
    EXPECT_EQ(classPropertyNames("Kingfisher"), (std::vector<std::string>{"dropFishDistance", "forceGoHome"}));
    EXPECT_EQ(classPropertyNames("Kingfisher::Def"), (std::vector<std::string>{"dropFishDistance"}));
}

TEST_F(KingfisherTest, TheOnlyFishIsAlwaysDrawnAndBecomesTheTargetInsideHome)
{
    nest();
    prey("roach", 5.0f, 0.0f);
    KRN::Node* bird = kingfisher();
    EXPECT_FALSE(retryPending(bird));
    // With one fish the draw must not depend on the seed. The target is emptied each round, so a
    // name left from the last one cannot pass the check.
    for (unsigned seed : {1u, 7u, 99u}) {
        std::srand(seed);
        grabberOf(bird)->setTargetNodeName(KRN::Symbol());
        kingfisherOf(bird)->nextFish();
        EXPECT_EQ(target(bird), "roach");
        EXPECT_FALSE(retryPending(bird));
    }
    // Leaving the routine picks a fish.
    grabberOf(bird)->setTargetNodeName(KRN::Symbol());
    enter(bird, "alarm");
    EXPECT_EQ(target(bird), "roach");
}

TEST_F(KingfisherTest, FiveMissesClearTheTargetAndRetryASecondLater)
{
    nest();
    KRN::Node* bird = kingfisher();
    KRN::Node* roach = prey("roach", 50.0f, 0.0f);
    // A target is set beforehand so that the clearing shows. At x 50 the one fish misses on each
    // draw.
    grabberOf(bird)->setTargetNodeName(KRN::Symbolize("roach"));
    kingfisherOf(bird)->nextFish();
    EXPECT_EQ(target(bird), "");
    EXPECT_TRUE(retryPending(bird));
    bodyOf(roach)->setPosition(KRN::V2f(5.0f, 0.0f));
    roach->setPosition(KRN::V2f(5.0f, 0.0f));
    // The fish is inside the area from now on, so only the delay keeps the target empty: 0.9 s is
    // too early, 0.9 + 0.2 = 1.1 s is past the retry.
    endFrame(0.9);
    EXPECT_EQ(target(bird), "");
    endFrame(0.2);
    EXPECT_EQ(target(bird), "roach");
}

// An alarm that began with no fish in the home area: the grabber's chase,
// due then, had nothing to chase. The retry that finds one starts the chase
// while the bird is alarmed, not in its routine.
TEST_F(KingfisherTest, AFishFoundOnARetryWhileAlarmedIsChasedAtOnce)
{
    for (const char* mood : {"alarm", "routine"}) {
        SCOPED_TRACE(mood);
        KRN::Node* home = nest();
        KRN::Node* bird = kingfisher();
        KRN::Node* roach = prey("roach", 50.0f, 0.0f);
        enter(bird, mood);
        // Called by hand so that the routine case has a retry pending as well. It falls due at 1
        // s, in the second frame, which ends at 0.6 + 0.5 = 1.1 s.
        kingfisherOf(bird)->nextFish();
        endFrame(0.6);
        EXPECT_FALSE(grabberOf(bird)->active()) << "nothing to chase yet";
        bodyOf(roach)->setPosition(KRN::V2f(5.0f, 0.0f));
        roach->setPosition(KRN::V2f(5.0f, 0.0f));
        endFrame(0.5);
        EXPECT_EQ(target(bird), "roach");
        // Both moods get the target, but only alarm turns it into a chase.
        EXPECT_EQ(grabberOf(bird)->active(), std::string(mood) == "alarm");
        KRN::NodeManager::destroy(bird, false);
        KRN::NodeManager::destroy(roach, false);
        KRN::NodeManager::destroy(home, false);
    }
}

TEST_F(KingfisherTest, WithTwoFishTheFirstListedIsDrawnInPractice)
{
    nest();
    KRN::Node* bird = kingfisher();
    // Loaded first, this fish is drawn for r below 1. Its x of 50 lies outside the area, so the
    // draws miss and the target stays empty although the other fish is within it.
    prey("outside", 50.0f, 0.0f);
    prey("inside", 5.0f, 0.0f);
    for (unsigned seed : {1u, 7u, 99u}) {
        std::srand(seed);
        kingfisherOf(bird)->nextFish();
        EXPECT_EQ(target(bird), "") << "the fish listed last only at r = 1";
    }
}

TEST_F(KingfisherTest, NoFishOrNoHomeAreaClearsTheTargetAndRetries)
{
    struct Case {
        const char* name;
        bool fish;
        const char* home;
    };
    const Case cases[] = {{"no fish", false, R"(<Path points="-20 -40, 20 -40, 20 10, -20 10"/>
            <Box2dBody bodyType="static"/><Box2dFixture isSensor="true"/>)"},
                          {"a home without fixture", true, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KRN::Node* home = load(std::string(R"(<node name="nest" position="0 30"><Housing/>)") + c.home + "</node>");
        KRN::Node* roach = c.fish ? prey("roach", 5.0f, 0.0f) : nullptr;
        KRN::Node* bird = kingfisher();
        grabberOf(bird)->setTargetNodeName(KRN::Symbolize("someone"));
        kingfisherOf(bird)->nextFish();
        EXPECT_EQ(target(bird), "");
        EXPECT_TRUE(retryPending(bird));
        // The retry runs here, fails for the same reason and leaves a new one pending.
        endFrame(1.0);
        EXPECT_TRUE(retryPending(bird)) << "and again";
        KRN::NodeManager::destroy(bird, false);
        KRN::NodeManager::destroy(home, false);
        if (roach)
            KRN::NodeManager::destroy(roach, false);
    }
}

TEST_F(KingfisherTest, APlungeThatEndsInAlarmGivesUpButOneWithTheCatchGoesOn)
{
    nest();
    KRN::Node* bird = kingfisher();
    prey("roach", 5.0f, 0.0f);
    enter(bird, "alarm");
    // The event sets the flag at once, but the brain changes to routine only on its next update.
    send(bird, "onWaterLeft", nullptr);
    EXPECT_TRUE(kingfisherOf(bird)->forceGoHome());
    think(bird);
    EXPECT_EQ(brainState(bird), "routine");

    enter(bird, "accomplished");
    send(bird, "onWaterLeft", nullptr);
    think(bird);
    EXPECT_NE(brainState(bird), "routine");
    enter(bird, "alarm");
    EXPECT_FALSE(kingfisherOf(bird)->forceGoHome()) << "leaving accomplished and entering alarm clear it";
}

TEST_F(KingfisherTest, ThreeSecondsInTheWaterLiftTheCatchOrSendTheBirdHome)
{
    for (bool holding : {true, false}) {
        SCOPED_TRACE(holding);
        KRN::Node* home = nest();
        KRN::Node* bird = kingfisher();
        KRN::Node* roach = prey("roach", 5.0f, 0.0f);
        enter(bird, "alarm");
        ASSERT_EQ(target(bird), "roach");
        if (holding)
            holdBy(bird, roach->getComponent<Grabable>());
        send(bird, "onWaterEntered", nullptr);
        endFrame(2.9);
        EXPECT_FALSE(kingfisherOf(bird)->forceGoHome());
        // Stopped just before the deadline, so the velocity read below is the lift's alone. The
        // bird has no gravity and stays at 0 when it holds nothing.
        bodyOf(bird)->setVelocity(KRN::V2f(0.0f, 0.0f));
        // 2.9 + 0.2 = 3.1 s crosses the three-second limit; the step then lets the physics turn
        // the lift into speed.
        endFrame(0.2);
        step();
        EXPECT_EQ(kingfisherOf(bird)->forceGoHome(), !holding);
        // One tick of an upward acceleration of 10 gives 10 times the tick's length.
        const float expected = holding ? 10.0f * float(KRN::Korrin::TICK_DURATION) : 0.0f;
        EXPECT_NEAR(bodyOf(bird)->velocity().y, expected, 1e-4f);
        // The hold was set up by hand, so it is undone by hand before the bird is destroyed.
        roach->getComponent<Grabable>()->grabbers.clear();
        KRN::NodeManager::destroy(bird, false);
        KRN::NodeManager::destroy(roach, false);
        KRN::NodeManager::destroy(home, false);
    }
}

TEST_F(KingfisherTest, HoldingItsFishItLetsGoNearHomeUnlessTheDistanceIsZero)
{
    struct Case {
        const char* own;
        bool lets;
    };
    // The bird is loaded exactly at its home, at distance 0. The default distance lets go there,
    // while a distance of 0 keeps the fish even on the spot.
    const Case cases[] = {{"", true}, {R"(dropFishDistance="0")", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.own);
        KRN::Node* home = nest();
        KRN::Node* bird = kingfisher(c.own);
        enter(bird, "accomplished");
        EXPECT_EQ(kingfisherOf(bird)->home(), KRN::V2f(0.0f, 30.0f));
        EXPECT_TRUE(kingfisherOf(bird)->active());
        pilotOf(bird)->setIsGrabbing(true);
        kingfisherOf(bird)->update(KRN::UpdateStage::TickLogic);
        EXPECT_EQ(pilotOf(bird)->isGrabbing(), !c.lets);
        KRN::NodeManager::destroy(bird, false);
        KRN::NodeManager::destroy(home, false);
    }
}

// A missing sibling is the level's to get right: the kingfisher reports
// nothing (what its other components say is theirs).
TEST_F(KingfisherTest, AMissingSiblingLeavesItInertWithoutAReport)
{
    nest();
    prey("roach", 5.0f, 0.0f);
    for (const char* omitted : {"TargetGrabber", "Dweller", "CreatureBrain"}) {
        SCOPED_TRACE(omitted);
        const size_t before = noticeMark();
        KRN::Node* bird = kingfisher("", omitted);
        // rfind from position 0 matches only at the start, so a notice by another component may
        // still mention the Kingfisher further on.
        for (const auto& n : noticesSince(before))
            EXPECT_NE(n.text.rfind("Kingfisher:", 0), 0u) << n.text;
        Kingfisher* k = kingfisherOf(bird);
        EXPECT_TRUE(k->inert());
        EXPECT_FALSE(k->active());
        k->nextFish();
        // The grabber is null in the round that omits it; elsewhere its target must stay empty
        // although a fish lies in the area.
        if (TargetGrabber* grabber = grabberOf(bird)) {
            EXPECT_EQ(grabber->targetNodeName(), KRN::Symbol());
        }
        EXPECT_FALSE(the<KRN::TaskManager>()->isPending(k->nextFishTask()));
        KRN::NodeManager::destroy(bird, false);
    }
}

} // namespace

} // namespace KorrinGames::Test
