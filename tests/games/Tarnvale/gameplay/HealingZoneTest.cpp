// The healing zone over a real trigger and real Health: pulses per
// intruder, their end, the names it listens to.
#include "games/Tarnvale/environment/EnvironmentFixture.h"

#include "Tarnvale/gameplay/HealingZone.h"
#include "Tarnvale/gameplay/Health.h"

#include <string>

namespace KorrinGames::Test {

// Springs and birds are loaded from node text into a physics world, game time is advanced by
// runTo, and the birds' health then shows which pulses arrived. Spring and bird each carry a
// collision mask naming the other's category, so the trigger reports the overlap while two birds
// pass through each other. runTo takes absolute game time, so its calls within a test have to
// ascend, and the checks stand a little before and after the moment a pulse is due. A bird starts
// at 50 of 100, which leaves room for several pulses of 10 below the cap.
class HealingZoneTest : public EnvironmentTest {
protected:
    // A spring 4 wide at x, at height 0.
    static HealingZone* spring(float x, const std::string& zone = R"(healingInterval="1" amount="10")")
    {
        // The whole number of x goes into the name, so springs at 0 and 10 are "spring0" and
        // "spring10". They cover x from -2 to 2 and from 8 to 12 and share no bird.
        KRN::Node* node = load("<node name=\"spring" + std::to_string(int(x)) + "\" position=\"" +
                               std::to_string(x) + R"( 0">
            <Box2dBody bodyType="static"/><Path points="-2 -1, 2 -1, 2 1, -2 1"/>
            <Box2dFixture collisionCategory="environment" collisionMask="dynamic"/><Trigger/>
            <HealingZone )" + zone + "/></node>");
        return node->getComponent<HealingZone>();
    }
    // A bird at 50 of 100 at (x, y), floating.
    static KRN::Node* bird(const std::string& name, float x, float y = 0.0f)
    {
        KRN::Node* node = load("<node name=\"" + name + "\" position=\"" + std::to_string(x) + " " +
                               std::to_string(y) + R"(">
            <Box2dBody gravityScale="0"/><Path points="-0.3 -0.3, 0.3 -0.3, 0.3 0.3, -0.3 0.3"/>
            <Box2dFixture density="1" collisionCategory="dynamic" collisionMask="environment"/>
            <Health healthMax="100"/></node>)");
        // Written after the load because a freshly loaded Health starts at its maximum, whatever
        // its attribute says.
        const float health = 50.0f;
        node->setPropertyValue("Health", "health", &health);
        return node;
    }
    static float health(KRN::Node* node) { return node->getComponent<Health>()->health(); }
    // Height 50 is far above the trigger's top at 1. The leave is noticed in the ticks that
    // follow, so a runTo has to come after this.
    static void moveAway(KRN::Node* node) { bodyOf(node)->setPosition(KRN::V2f(0.0f, 50.0f)); }
    // Frames of 1/60 s with their three ticks, up to that game time.
    static void runTo(double seconds)
    {
        // Sums of 1/60 carry rounding errors; the 1e-9 keeps a clock that is a hair short of the
        // goal from running one more frame. Up to 0.98 that makes 59 frames, about 0.983 s.
        while (the<KRN::GameClock>()->gameTime() + 1e-9 < seconds) {
            ticks(3);
            endFrame(1.0 / 60.0);
        }
    }
    static double now() { return the<KRN::GameClock>()->gameTime(); }
};

TEST_F(HealingZoneTest, ItsPropertiesAndTheirSavedTwin)
{
    // Comparing vectors checks the order of registration as well as the names.
    EXPECT_EQ(classPropertyNames("HealingZone"),
              (std::vector<std::string>{"healingInterval", "enterEventName", "leaveEventName", "amount"}));
    EXPECT_EQ(classPropertyNames("HealingZone::Def"),
              (std::vector<std::string>{"healingInterval", "enterEventName", "leaveEventName", "amount"}));
    EXPECT_EQ(HealingZone::Def().healingInterval, 1.0f);
    EXPECT_EQ(HealingZone::Def().amount, 1.0f);
}

// The enter comes in the first frame; the pulses one and two intervals later.
TEST_F(HealingZoneTest, HealsTheAmountEveryIntervalAfterTheEnterUntilTheLeave)
{
    spring(0.0f);
    spring(10.0f);
    KRN::Node* staying = bird("staying", 0.0f);
    KRN::Node* leaving = bird("leaving", 10.0f);
    runTo(0.9);
    EXPECT_EQ(health(staying), 50.0f) << "no pulse at the enter";
    moveAway(leaving);
    runTo(0.98);
    EXPECT_EQ(health(staying), 50.0f);
    runTo(1.05);
    EXPECT_EQ(health(staying), 60.0f) << "\"heal\" carries the amount";
    runTo(1.98);
    EXPECT_EQ(health(staying), 60.0f);
    runTo(2.05);
    EXPECT_EQ(health(staying), 70.0f);
    EXPECT_EQ(health(leaving), 50.0f) << "it left before its first pulse";
}

TEST_F(HealingZoneTest, EachIntruderHasItsOwnPulsesStoppedByItsOwnLeave)
{
    HealingZone* zone = spring(0.0f);
    // The birds are 0.6 wide, so at -1 and 1 both lie wholly inside the spring without
    // overlapping.
    KRN::Node* first = bird("first", -1.0f);
    runTo(0.5);
    KRN::Node* second = bird("second", 1.0f);
    runTo(1.05);
    EXPECT_EQ(health(first), 60.0f);
    EXPECT_EQ(health(second), 50.0f);
    // The second bird entered at about 0.5, so its first pulse is due at about 1.5: not there at
    // 1.05, there at 1.55.
    runTo(1.55);
    EXPECT_EQ(health(second), 60.0f) << "its pulse counts from its own enter";
    EXPECT_EQ(zone->numHealed(), 2u);
    moveAway(first);
    runTo(2.6);
    EXPECT_EQ(health(first), 60.0f);
    EXPECT_EQ(health(second), 70.0f) << "the other's leave left it healing";
    moveAway(second);
    // The second bird's next pulse would have come at about 3.5, so 4.0 is late enough to show
    // that it was cancelled.
    runTo(4.0);
    EXPECT_EQ(health(second), 70.0f);
    EXPECT_EQ(zone->numHealed(), 0u);
    EXPECT_EQ(the<KRN::TaskManager>()->numOwnedBy(zone), 0u);
}

TEST_F(HealingZoneTest, GlobalNamesAndBackToItsOwnNodesEvents)
{
    HealingZone* zone = spring(0.0f, R"(healingInterval="1" amount="10" enterEventName="springIn" leaveEventName="springOut")");
    // At x = 20 the bird is out of the trigger's reach, so the enters and leaves here are the ones
    // sent by hand.
    KRN::Node* visitor = bird("visitor", 20.0f);
    KRN::EventManager* events = the<KRN::EventManager>();
    runTo(0.1);
    events->getEvent(KRN::Symbolize("springIn"))->emit(visitor);
    const double entered = now();
    runTo(entered + 1.05);
    EXPECT_EQ(health(visitor), 60.0f);
    // A leave that names no tracked node stops all.
    events->getEvent(KRN::Symbolize("springOut"))->emit(nullptr);
    runTo(entered + 2.5);
    EXPECT_EQ(health(visitor), 60.0f);

    // An empty symbol takes the zone off the global name and back to the events of its own node.
    zone->setEnterEventName(KRN::Symbol());
    zone->setLeaveEventName(KRN::Symbol());
    events->getEvent(KRN::Symbolize("springIn"))->emit(visitor);
    send(zone->owner(), "onEnter", visitor);
    const double again = now();
    runTo(again + 1.05);
    EXPECT_EQ(health(visitor), 70.0f) << "one pulse: the node's \"onEnter\" alone";
    send(zone->owner(), "onExit", visitor);
    runTo(again + 2.5);
    EXPECT_EQ(health(visitor), 70.0f);
}

TEST_F(HealingZoneTest, AnInactiveZoneSendsNothingButKeepsItsPulses)
{
    HealingZone* zone = spring(0.0f);
    // Switched off before the bird arrives, the zone still counts the enter. The pulse at about
    // 1.0 is lost and not made up later; the one at about 2.0 heals, giving 60 and not 70.
    zone->setActive(false);
    KRN::Node* visitor = bird("visitor", 0.0f);
    runTo(1.5);
    EXPECT_EQ(health(visitor), 50.0f);
    EXPECT_EQ(zone->numHealed(), 1u);
    zone->setActive(true);
    runTo(2.05);
    EXPECT_EQ(health(visitor), 60.0f);
}

TEST_F(HealingZoneTest, IntervalZeroPulsesOnceAFrame)
{
    spring(0.0f, R"(healingInterval="0" amount="1")");
    KRN::Node* visitor = bird("visitor", 0.0f);
    runTo(0.1);
    // Taken as the base because the number of pulses up to here depends on the frame of the enter;
    // the five frames after it add exactly 5.
    const float before = health(visitor);
    EXPECT_GT(before, 50.0f);
    for (int frame = 0; frame < 5; ++frame) {
        ticks(3);
        endFrame(1.0 / 60.0);
    }
    EXPECT_EQ(health(visitor), before + 5.0f);
}

// A gone intruder or a gone zone: no pulse after, no task left (ASan watches the rest).
TEST_F(HealingZoneTest, NothingOutlivesTheIntruderOrTheZone)
{
    HealingZone* zone = spring(0.0f);
    HealingZone* doomed = spring(10.0f);
    KRN::Node* gone = bird("gone", 0.0f);
    KRN::Node* stays = bird("stays", 10.0f);
    runTo(1.05);
    EXPECT_EQ(health(gone), 60.0f);
    EXPECT_EQ(health(stays), 60.0f);
    KRN::NodeManager::destroy(gone, false);
    KRN::NodeManager::destroy(doomed->owner(), false);
    // Long enough for the pulses that would have been due at about 2 and 3 seconds.
    runTo(3.5);
    EXPECT_EQ(health(stays), 60.0f);
    EXPECT_EQ(zone->numHealed(), 0u);
    EXPECT_EQ(the<KRN::TaskManager>()->numOwnedBy(zone), 0u);
    EXPECT_EQ(the<KRN::TaskManager>()->numScheduled(), 0u);
}

} // namespace KorrinGames::Test
