// The rider attacker: one dash per reach and pause, none while dashing or
// outside the alarm, the dash aimed at the target (or kept when the target
// sits on the bird), and the targets it gives the catcher.
// The dash movement gets a point one unit along the dash.
#include "games/Tarnvale/creatures/bird/AiBirdFixture.h"

#include "Tarnvale/bird/BirdDashMovement.h"
#include "Tarnvale/bird/BirdStateMachine.h"
#include "Tarnvale/creatures/AlarmedByIntruder.h"
#include "Tarnvale/creatures/CreatureBrain.h"
#include "Tarnvale/creatures/bird/CatchTarget.h"
#include "Tarnvale/creatures/bird/RiderAttacker.h"

#include <cmath>

namespace KorrinGames::Test {

namespace {

// Runs the catcher and the attacker by hand through think, so a test can look at the pilot's
// button and direction after a single update. The mood is set directly on the brain, which decides
// whether the attacker acts at all.
class RiderAttackerTest : public AiBirdTest {
protected:
    // An attacker at (0, 10) whose catcher reaches 3, after "mouse" at mouseAt
    // unless its alarm picks another. Its navigation's reach is 2.
    void attacker(KRN::V2f mouseAt, const std::string& attack = "", const std::string& more = "")
    {
        mouse = load("<node name=\"mouse\" position=\"" + at(mouseAt) + "\"/>");
        // The two reaches differ on purpose: 3 for the catcher, which allows the dash, and 2 for
        // the navigation, whose value is overridden during a chase and must come back afterwards.
        rider = bird({0.0f, 10.0f}, flyingRig() + R"(<BirdDashMovement/><FlyToPosition usePathFinder="false" targetReachedDistance="2"/>
            <CatchTarget targetReachedDistance="3" intelligenceRange="0 0"/><CreatureBrain/>
            <RiderAttacker target="mouse" )" + attack + "/>" + more);
        component = rider->getComponent<RiderAttacker>();
        // The tests call the updates themselves, so the clock is given a fixed step for them to
        // read.
        the<KRN::GameClock>()->setDt(1.0 / 60.0);
    }
    // Sight: a 20 x 20 sensor "sight" about the bird and an alarm reading it.
    static std::string sight(const std::string& alarm = "")
    {
        // Box2D pairs two fixtures only when each one's mask accepts the other's category. The
        // sight is "creature" looking for "dynamic", and a vole is the reverse, so they meet.
        return R"(<Box2dFixture name="sightFixture" pathNode="sightArea" density="0" collisionCategory="creature"
            collisionMask="dynamic"/><Trigger name="sight" fixture="sightFixture"/>
            <AlarmedByIntruder triggerNode="sight" )" + alarm + R"(/>
            <node name="sightArea"><Path points="-10 -10, 10 -10, 10 10, -10 10"/></node>)";
    }
    // A 1 x 1 dynamic box at p, seen by the sight.
    static KRN::Node* vole(const char* name, KRN::V2f p)
    {
        // Weightless, so it stays where it is placed, and not allowed to sleep, so its contacts go
        // on being updated.
        return load(std::string("<node name=\"") + name + "\" position=\"" + at(p) +
                    R"("><Box2dBody gravityScale="0" allowSleep="false"/><Path points="-0.5 -0.5, 0.5 -0.5, 0.5 0.5, -0.5 0.5"/>
            <Box2dFixture collisionCategory="dynamic" collisionMask="creature"/></node>)");
    }
    // Moves the node and its body together, then ticks once so that the physics can begin or end
    // the contact with the sight.
    static void place(KRN::Node* node, KRN::V2f p)
    {
        node->setPosition(p);
        bodyOf(node)->setPosition(p);
        tick();
    }
    void mood(const char* state) const { brain()->setCurrentStateName(KRN::Symbolize(state)); }
    CreatureBrain* brain() const { return rider->getComponent<CreatureBrain>(); }
    CatchTarget* catcher() const { return rider->getComponent<CatchTarget>(); }
    Pilot* pilot() const { return pilotOf(rider); }
    // Empty when the catcher is chasing nobody.
    std::string catcherTarget() const { return catcher()->target().c_str(); }
    // The catcher's and the attacker's updates of one tick.
    void think() const
    {
        // The order matters: the catcher works out whether the target is in reach, and the
        // attacker's decision to dash rests on that result from the same tick.
        catcher()->update(KRN::UpdateStage::TickEarly);
        component->update(KRN::UpdateStage::TickControl);
    }
    // True while the pause after a dash is still running; canDash turns true again when it has
    // ended.
    bool pausing() const { return the<KRN::TaskManager>()->isPending(component->dashPauseTask()); }

    KRN::Node* mouse = nullptr;
    KRN::Node* rider = nullptr;
    RiderAttacker* component = nullptr;
};

} // namespace

TEST_F(RiderAttackerTest, TwoDashesAreAtLeastTheShortestPauseApartHoweverNearTheTarget)
{
    // The mouse is 2 away and the catcher reaches 3, so the target is in reach the whole time and
    // only the pause can hold the next dash back.
    attacker({2.0f, 10.0f});
    mood("alarm");
    ASSERT_EQ(catcherTarget(), "mouse") << "without an alarm the stored target";
    think();
    ASSERT_TRUE(catcher()->targetReached());
    EXPECT_TRUE(pilot()->isDashing);
    EXPECT_FALSE(component->canDash());
    // The pause is drawn at random, so the test checks its range and then steps around both ends
    // of it.
    const float pause = the<KRN::TaskManager>()->timeUntilCompletion(component->dashPauseTask());
    EXPECT_GE(pause, 1.0f);
    EXPECT_LE(pause, 1.5f);
    think();
    EXPECT_FALSE(pilot()->isDashing) << "the button is held for one update";
    // Just under the shortest pause of 1 s, so no draw can have ended yet.
    endFrame(0.999);
    think();
    EXPECT_FALSE(pilot()->isDashing) << "still pausing, the target still in reach";
    // Together with the 0.999 before it this makes 1.5 s, the longest pause, so any draw has ended
    // by now.
    endFrame(0.501);
    EXPECT_TRUE(component->canDash());
    think();
    EXPECT_TRUE(pilot()->isDashing) << "the next dash";
}

TEST_F(RiderAttackerTest, WhileDashingNoDashStartsAndTheButtonStaysUp)
{
    for (const char* state : {"dash", "buildupDash"}) {
        SCOPED_TRACE(state);
        attacker({2.0f, 10.0f});
        mood("alarm");
        // Puts the bird into the state directly; the assertion after it makes sure the change was
        // accepted, since otherwise the checks below would prove nothing.
        rider->getComponent<BirdStateMachine>()->changeState(KRN::Symbolize(state));
        ASSERT_EQ(rider->getComponent<BirdStateMachine>()->currentStateName(), KRN::Symbolize(state));
        catcher()->setTarget(KRN::Symbolize("mouse")); // the build-up called the chase off
        // Pressed by hand, so that finding it up afterwards shows the update released it.
        pilot()->isDashing = true;
        think();
        ASSERT_TRUE(catcher()->targetReached());
        EXPECT_FALSE(pilot()->isDashing);
        // A dash that was held back costs nothing: no pause starts, and the bird may dash as soon
        // as the state ends.
        EXPECT_TRUE(component->canDash());
        EXPECT_FALSE(pausing());
        // Tears down this pass and starts afresh, so the next one loads its nodes into an empty
        // world.
        KRN::Test::releaseComponents();
        KRN::Test::startComponents(512);
    }
}

TEST_F(RiderAttackerTest, OutsideTheAlarmNothingChangesNotEvenTheDashButton)
{
    for (const char* state : {"routine", "accomplished"}) {
        SCOPED_TRACE(state);
        attacker({2.0f, 10.0f});
        mood(state);
        // Set by hand so that the target is in reach here too; the mood is then the only thing
        // that keeps the bird from dashing.
        catcher()->setTarget(KRN::Symbolize("mouse"));
        // Both button positions are tried, because an update that simply released the button would
        // pass with false alone.
        for (bool held : {true, false}) {
            pilot()->isDashing = held;
            // Straight up, while the mouse lies to the right, so any aiming at the target would
            // show.
            pilot()->setDirection(KRN::V2f(0.0f, 1.0f));
            think();
            ASSERT_TRUE(catcher()->targetReached());
            EXPECT_EQ(pilot()->isDashing, held);
            EXPECT_EQ(pilot()->direction(), KRN::V2f(0.0f, 1.0f));
            EXPECT_TRUE(component->canDash());
            EXPECT_FALSE(pausing());
        }
        KRN::Test::releaseComponents();
        KRN::Test::startComponents(512);
    }
}

TEST_F(RiderAttackerTest, TheDashAimsAtTheTargetAndATargetOnTheBirdKeepsTheDirection)
{
    // The target's place relative to the bird and the unit direction expected of the dash.
    struct Row {
        KRN::V2f offset;
        KRN::V2f direction;
    };
    // The offset (1.5, 2) has length 2.5 and gives (0.6, 0.8). The offset (0, 0) has no direction,
    // and dividing by its length would give no finite number, so the direction set beforehand, (0,
    // -1), is kept.
    for (Row row : {Row{{1.5f, 2.0f}, {0.6f, 0.8f}}, Row{{-2.0f, 0.0f}, {-1.0f, 0.0f}},
                    Row{{0.0f, 0.0f}, {0.0f, -1.0f}}}) {
        SCOPED_TRACE(at(row.offset));
        attacker(KRN::V2f(0.0f, 10.0f) + row.offset);
        pilot()->setDirection(KRN::V2f(0.0f, -1.0f));
        mood("alarm");
        think();
        ASSERT_TRUE(pilot()->isDashing);
        EXPECT_NEAR(pilot()->direction().x, row.direction.x, 1e-5f);
        EXPECT_NEAR(pilot()->direction().y, row.direction.y, 1e-5f);
        EXPECT_TRUE(std::isfinite(pilot()->direction().x) && std::isfinite(pilot()->direction().y));
        // The point the dash flies to is the bird's place plus the direction: for the first row
        // (0, 10) + (0.6, 0.8) = (0.6, 10.8).
        const KRN::V2f aim = rider->getComponent<BirdDashMovement>()->dashTarget();
        EXPECT_NEAR(aim.x, row.direction.x, 1e-5f) << "the dash flies one unit along it";
        EXPECT_NEAR(aim.y, 10.0f + row.direction.y, 1e-5f);
        KRN::Test::releaseComponents();
        KRN::Test::startComponents(512);
    }
}

TEST_F(RiderAttackerTest, TheAlarmsIntruderIsChasedUntilTheBuildUpAndAgainAfterTheDash)
{
    // The stored target "mouse" is far outside the sight, so a chase after "a" can come only from
    // the alarm's selection.
    attacker({50.0f, 50.0f}, "", sight());
    // Loaded out of sight and then moved in, so that the alarm sees it enter.
    KRN::Node* a = vole("a", {100.0f, 100.0f});
    place(a, {3.0f, 10.0f});
    ASSERT_EQ(rider->getComponent<AlarmedByIntruder>()->selectedTargetName(), KRN::Symbolize("a"));
    mood("alarm");
    EXPECT_EQ(catcherTarget(), "a");
    EXPECT_EQ(component->target(), KRN::Symbolize("a"));
    // During the chase the navigation's own reach of 2 is replaced by 0, or the bird would stop
    // short of its prey.
    EXPECT_EQ(flightOf(rider)->targetReachedDistance(), 0.0f) << "fly right in";
    // The build-up drops the target but not the alarm, which is why the end of the dash can take
    // up the chase again.
    send(rider, "enterBuildupDash", nullptr);
    EXPECT_EQ(catcherTarget(), "");
    send(rider, "exitDash", nullptr);
    EXPECT_EQ(catcherTarget(), "a");
    mood("routine");
    EXPECT_EQ(catcherTarget(), "");
    EXPECT_EQ(flightOf(rider)->targetReachedDistance(), 2.0f) << "the saved one";
    send(rider, "exitDash", nullptr);
    EXPECT_EQ(catcherTarget(), "") << "a dash ending in routine does not chase again";
}

TEST_F(RiderAttackerTest, ARandomTargetIgnoresTheAlarmsChangesAndIsDrawnOnAlarmAndAfterEachDash)
{
    // The same moves are made with both settings, so the one check that differs shows what the
    // setting changes.
    for (bool randomize : {false, true}) {
        SCOPED_TRACE(randomize);
        attacker({50.0f, 50.0f}, randomize ? R"(randomizeTarget="true")" : "", sight());
        KRN::Node* a = vole("a", {100.0f, 100.0f});
        KRN::Node* b = vole("b", {100.0f, 120.0f});
        place(a, {3.0f, 10.0f});
        mood("alarm");
        ASSERT_EQ(catcherTarget(), "a") << "the only one there";
        // "b" comes in before "a" leaves, so the sight is not empty in between and the alarm
        // switches straight from one to the other.
        place(b, {-3.0f, 10.0f});
        place(a, {100.0f, 100.0f});
        ASSERT_EQ(rider->getComponent<AlarmedByIntruder>()->selectedTargetName(), KRN::Symbolize("b"));
        // The plain attacker follows the alarm to "b". The random one keeps the "a" it drew when
        // the alarm began, although "a" has left the sight.
        EXPECT_EQ(catcherTarget(), randomize ? "a" : "b");
        send(rider, "exitDash", nullptr);
        EXPECT_EQ(catcherTarget(), "b") << "drawn again: b is the only one left";
        place(b, {100.0f, 120.0f});
        // With nobody in sight there is nothing to draw from, and the catcher keeps its target
        // rather than losing it.
        send(rider, "exitDash", nullptr);
        EXPECT_EQ(catcherTarget(), "b") << "nobody there: the last target stays";
        KRN::Test::releaseComponents();
        KRN::Test::startComponents(512);
    }
}

// Missing companions are the level's to get right: nothing is reported.
TEST_F(RiderAttackerTest, WithoutItsCompanionsItStaysInactiveUnreported)
{
    const size_t before = noticeMark();
    KRN::Node* lone = bird({0.0f, 0.0f}, "<RiderAttacker/>", "lone");
    RiderAttacker* c = lone->getComponent<RiderAttacker>();
    EXPECT_FALSE(c->active());
    EXPECT_EQ(noticeMark(), before) << "brain, catcher and state machine are missing";
    // The events and an update are sent although the component is inactive: each of them has to
    // cope with the missing companions, and none may press the dash button.
    send(lone, "enterAlarm", nullptr);
    send(lone, "exitDash", nullptr);
    c->update(KRN::UpdateStage::TickControl);
    EXPECT_FALSE(pilotOf(lone)->isDashing);
}

} // namespace KorrinGames::Test
