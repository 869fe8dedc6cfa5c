// The small brain-state behaviours: a spawner run while the state lasts,
// the AI bird's dash trigger with its pause and target feed, and the idle
// variant picks.
#include "games/Tarnvale/environment/EnvironmentFixture.h"

#include "Tarnvale/behaviours/PickIdleAnimationBehaviour.h"
#include "Tarnvale/behaviours/SetBirdDashingBehaviour.h"
#include "Tarnvale/behaviours/SpawnBehaviour.h"
#include "Tarnvale/bird/BirdDashMovement.h"
#include "Tarnvale/bird/BirdStateMachine.h"
#include "Tarnvale/bird/Pilot.h"
#include "Tarnvale/environment/Water.h"
#include "actions/ActionManager.h"
#include "components/ai/Brain.h"
#include "components/ai/Navigate.h"
#include "components/ai/WorldView.h"
#include "components/flow/Spawner.h"
#include "core/Property.h"

#include <cstdlib>
#include <set>
#include <string>

namespace KorrinGames::Test {

class SpawnDashIdleTest : public EnvironmentTest {
protected:
    void SetUp() override
    {
        EnvironmentTest::SetUp();
        // No gravity, so bodies do not fall while the tests let frames pass.
        KRN::Box2dManager::setGravity(KRN::V2f(0.0f, 0.0f));
    }
    // Changes the brain's state, on which the behaviours depend. The bird's own state machine is
    // separate and is changed with putIn().
    static void enter(KRN::Node* n, const char* state)
    {
        n->getComponent<KRN::Brain>()->setCurrentStateName(KRN::Symbolize(state));
    }
    template <class V>
    static void write(KRN::Component* c, const char* property, V value)
    {
        // Stops this helper on an unknown property name before the pointer is used. The calling
        // test runs on after the failure, as ASSERT only returns from the function it is in.
        ASSERT_NE(c->getProperty(property), nullptr) << property;
        c->getProperty(property)->setValue(c, &value);
    }
    template <class V = bool>
    static V read(KRN::Component* c, const char* property)
    {
        V value{};
        c->getProperty(property)->getValue(c, &value);
        return value;
    }
    // Its clock is there (started and not removed).
    static bool running(const KRN::Spawner* s) { return the<KRN::ActionManager>()->getAction(s->clock()) != nullptr; }

    // An AI bird at the origin that may dash in "alarm", its pause (p, p).
    void dasher(float pause)
    {
        // Everything a dash needs on one node. Both bounds of dashPauseRange get the same value,
        // so the drawn pause is known, and maxDistance="10" is the reach that the tests place
        // their intruders by.
        m_bird = load(std::string(R"(<node name="dasher"><Box2dBody gravityScale="0" allowSleep="false"/>
            <Path points="0.5 0, 0 0.5, -0.5 0, 0 -0.5"/>
            <Box2dFixture shapeType="circle" density="3" collisionCategory="player" collisionMask="environment"/>
            <Brain/><WorldView/><Navigate usePathFinder="false"/>
            <Pilot/><Health healthMax="10"/><Stunnable/><PhysicsAnimator/><BirdFlyingMovement/><BirdFoldMovement/>
            <Grabable/><BirdDashMovement maxDistance="10"/><BirdStateMachine/>
            <SetBirdDashingBehaviour state="alarm" dashPauseRange=")") +
                      std::to_string(pause) + " " + std::to_string(pause) + R"("/></node>)");
        ASSERT_NE(m_bird, nullptr);
        m_prey = load(R"(<node name="prey" position="5 0"/>)");
        m_dashing = m_bird->getComponent<SetBirdDashingBehaviour>();
        m_pilot = m_bird->getComponent<Pilot>();
    }
    // Updates this one behaviour without ending a frame; the tests let the pause run separately
    // with endFrame().
    void dashTick() const { m_dashing->update(KRN::UpdateStage::TickControl); }
    // State of the bird, such as "dash" or "fly", not of its brain.
    void putIn(const char* state) const { m_bird->getComponent<BirdStateMachine>()->changeState(KRN::Symbolize(state)); }
    void see(KRN::Node* n) const { m_bird->getComponent<KRN::WorldView>()->setIntruder(n, nullptr); }

    KRN::Node* m_bird = nullptr;
    KRN::Node* m_prey = nullptr;
    SetBirdDashingBehaviour* m_dashing = nullptr;
    Pilot* m_pilot = nullptr;
};

TEST_F(SpawnDashIdleTest, TheSpawnerRunsExactlyWhileTheStateLasts)
{
    struct Row {
        const char* name;
        int driven; // index of the spawner run, -1 for none
    };
    // The behaviour picks its spawner by name: "second" runs index 1 and leaves the other alone,
    // while "nobody" matches neither and starts nothing.
    for (Row row : {Row{"", 0}, Row{"second", 1}, Row{"nobody", -1}}) {
        KRN::Node* nest = load(std::string(R"(<node name="nest"><Brain/><Spawner name="first" interval="5"/>)"
                                           R"(<Spawner name="second" interval="5"/><SpawnBehaviour state="alarm" spawner=")") +
                               row.name + R"("/></node>)");
        const KRN::Spawner* spawners[] = {nest->getComponent<KRN::Spawner>(KRN::Symbolize("first")),
                                          nest->getComponent<KRN::Spawner>(KRN::Symbolize("second"))};
        enter(nest, "alarm");
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(running(spawners[i]), i == row.driven) << row.name << " " << i;
        // A rename while running acts at the next change only.
        nest->getComponent<SpawnBehaviour>()->setSpawner(KRN::Symbolize(row.driven == 1 ? "first" : "second"));
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(running(spawners[i]), i == row.driven) << row.name << " renamed " << i;
        // The name is looked up again on leaving. In the row "second" the spawner at index 1 was
        // started, the name now says "first", and so the stop goes to index 0, which was not
        // running; index 1 keeps its clock.
        enter(nest, "routine");
        for (int i = 0; i < 2; ++i) {
            // The renamed spawner is the one stopped.
            EXPECT_EQ(running(spawners[i]), i == row.driven) << row.name << " after the exit " << i;
        }
        KRN::NodeManager::destroy(nest, false);
    }
}

// A clocked spawner starts itself at the level's start; its behaviour lets
// it run on only while its state is the brain's current one.
TEST_F(SpawnDashIdleTest, AClockedSpawnerStartedByTheLevelRunsOnlyInTheState)
{
    struct Row {
        const char* state;
        // Expected while the brain is in "routine"; in "alarm" the opposite is expected, as just
        // one of the two is the behaviour's state.
        bool running;
    };
    for (Row row : {Row{"alarm", false}, Row{"routine", true}}) {
        KRN::Node* nest = load(std::string(R"(<node name="nest"><Brain/>)"
                                           R"(<Spawner templateName="nestEgg" interval="5" initialDelay="5"/>)"
                                           R"(<SpawnBehaviour state=")") +
                               row.state + R"("/></node>)");
        const KRN::Spawner* spawner = nest->getComponent<KRN::Spawner>();
        // The brain begins in "routine" without being told. That is why the row "alarm" finds its
        // spawner already stopped after loading, and the row "routine" finds it running.
        EXPECT_EQ(nest->getComponent<KRN::Brain>()->currentStateName(), KRN::Symbolize("routine"));
        EXPECT_EQ(running(spawner), row.running) << row.state;
        enter(nest, "alarm");
        EXPECT_EQ(running(spawner), !row.running) << row.state << " in alarm";
        enter(nest, "routine");
        EXPECT_EQ(running(spawner), row.running) << row.state << " back in routine";
        KRN::NodeManager::destroy(nest, false);
    }
}

// Two conditions in turn: the pause must have run out, and the bird must not be in its dash state.
// The pause also runs during a dash, so a new dash can follow as soon as that state is left.
TEST_F(SpawnDashIdleTest, ADashAfterThePauseAndAfterTheDashStateWasLeft)
{
    dasher(1.0f);
    see(m_prey);
    enter(m_bird, "alarm");
    dashTick();
    EXPECT_FALSE(m_pilot->isDashing) << "the first pause runs from the level start";
    EXPECT_FALSE(m_dashing->canDash());
    // Just past the pause of 1, counted from the level start and not from entering "alarm".
    endFrame(1.01);
    EXPECT_TRUE(m_dashing->canDash());
    dashTick();
    EXPECT_TRUE(m_pilot->isDashing);
    // The trigger is a pulse: the update after the one that raised it lowers it again.
    dashTick();
    EXPECT_FALSE(m_pilot->isDashing) << "one tick only";
    // The test puts the bird into the state by hand, since dashTick() only sets the pilot's flag.
    putIn("dash");
    endFrame(1.01);
    dashTick();
    EXPECT_FALSE(m_pilot->isDashing) << "still dashing";
    EXPECT_TRUE(m_dashing->canDash());
    // No frame passes from here to the dash, so it uses the allowance gained while the bird was
    // still dashing.
    putIn("fly");
    dashTick();
    EXPECT_TRUE(m_pilot->isDashing) << "the dash state left";
}

TEST_F(SpawnDashIdleTest, NoDashUnderWaterOutOfReachOrWithoutIntruderButTheAllowanceStays)
{
    dasher(0.5f);
    enter(m_bird, "alarm");
    // The only time that passes in this test. 0.6 covers the pause of 0.5 once, so the dash at the
    // end shows that none of the refused attempts used up the allowance.
    endFrame(0.6);
    dashTick();
    EXPECT_FALSE(m_pilot->isDashing) << "no intruder";
    // Placed 10 from where the bird was loaded, as far as maxDistance, and that is not near
    // enough; m_prey at 5 is.
    KRN::Node* far = load(R"(<node name="far" position="10 0"/>)");
    see(far);
    dashTick();
    EXPECT_FALSE(m_pilot->isDashing) << "beyond maxDistance";
    see(m_prey);
    m_bird->addTags(Water::UnderwaterTag, false);
    EXPECT_FALSE(m_dashing->canDash());
    // The property has to give the same answer as the method.
    EXPECT_FALSE(read<bool>(m_dashing, "canDash"));
    dashTick();
    EXPECT_FALSE(m_pilot->isDashing) << "under water";
    m_bird->removeTags(Water::UnderwaterTag, false);
    dashTick();
    EXPECT_TRUE(m_pilot->isDashing) << "the allowance stayed";
}

TEST_F(SpawnDashIdleTest, TheDashTargetFollowsTheNavigationUntilTheIntruderChanges)
{
    dasher(0.5f);
    // The intruder is set before the dash state begins, so it does not count as a change during
    // the dash.
    see(m_prey);
    enter(m_bird, "alarm");
    putIn("dash");
    KRN::Navigate* nav = m_bird->getComponent<KRN::Navigate>();
    BirdDashMovement* dash = m_bird->getComponent<BirdDashMovement>();
    nav->setTarget(KRN::V2f(3.0f, 4.0f));
    // No time has passed, so the pause of 0.5 is still running: feeding the target does not wait
    // for it.
    dashTick();
    EXPECT_EQ(dash->dashTarget(), KRN::V2f(3.0f, 4.0f));
    see(load(R"(<node name="newcomer" position="2 0"/>)"));
    EXPECT_TRUE(m_dashing->intruderChangedDuringDash());
    // Navigation moves on to the newcomer's side of things, but the dash keeps the 3 4 it had when
    // the intruder changed.
    nav->setTarget(KRN::V2f(-3.0f, 1.0f));
    dashTick();
    EXPECT_EQ(dash->dashTarget(), KRN::V2f(3.0f, 4.0f)) << "frozen";
}

// While the state lasts, a variant from 1 to animationCount is picked at each interval, here fixed
// to 1, and "idleChanged" is sent with the behaviour as payload. Zero stands for no pick.
TEST_F(SpawnDashIdleTest, IdleVariants)
{
    KRN::Node* owl = load(R"(<node name="owl"><Brain/><PickIdleAnimationBehaviour state="resting" intervalRange="1 1"/></node>)");
    auto* idle = owl->getComponent<PickIdleAnimationBehaviour>();
    EnvironmentEars ears;
    ears.listen(owl, {"idleChanged"});
    // With no variants to choose from, entering must neither pick nor send anything.
    write(idle, "animationCount", 0u);
    enter(owl, "resting");
    EXPECT_EQ(idle->picked(), 0);
    EXPECT_TRUE(ears.names.empty());
    write(idle, "animationCount", 5u);
    endFrame(1.01);
    EXPECT_EQ(ears.names.size(), 1u) << "the interval ran on without a choice";
    EXPECT_EQ(ears.payloads.back(), idle);
    // A fixed seed keeps the rand() sequence the same from run to run.
    std::srand(7);
    std::set<int> seen;
    // Enough rounds to meet all five variants: with even odds, a given one is missed 60 times with
    // a chance of 0.8 to the power of 60, about 1.5 in a million.
    for (int i = 0; i < 60; ++i) {
        endFrame(1.01);
        seen.insert(idle->picked());
        int flags = 0;
        // The picked1 to picked5 properties mirror picked(), and exactly one of them may be true.
        for (int n = 1; n <= 5; ++n)
            flags += read(idle, ("picked" + std::to_string(n)).c_str()) ? 1 : 0;
        EXPECT_EQ(flags, 1);
    }
    EXPECT_EQ(seen, (std::set<int>{1, 2, 3, 4, 5}));
    const size_t heard = ears.names.size();
    enter(owl, "routine");
    EXPECT_EQ(idle->picked(), 0);
    EXPECT_EQ(ears.names.size(), heard) << "cleared without an event";
    // Twice the interval, so one that was still running would be heard here.
    endFrame(2.0);
    EXPECT_EQ(ears.names.size(), heard) << "no choice outside the state";
}

TEST_F(SpawnDashIdleTest, TheTopRandomValueStillPicksAVariant)
{
    struct Row {
        unsigned count;
        double r;
        int variant;
    };
    // The rows fit the whole part of r * count, plus 1, capped at count: 3 * 0.5 = 1.5 gives 2,
    // and 5 * 0.999 = 4.995 gives 5. For r = 1.0 the cap matters, as 5 * 1.0 would otherwise give
    // 6, a variant that does not exist.
    for (Row row : {Row{5, 1.0, 5}, Row{5, 0.0, 1}, Row{5, 0.999, 5}, Row{3, 0.5, 2}, Row{1, 1.0, 1}})
        EXPECT_EQ(PickIdleAnimationBehaviour::variantFor(row.count, row.r), row.variant) << row.count << " " << row.r;
}

} // namespace KorrinGames::Test

namespace KorrinGames::Test {

TEST_F(SpawnDashIdleTest, ADasherWithoutItsBirdPartsWarnsOnceAndNeverDashes)
{
    notifications(); // the editor's list listens from here on
    // Nothing but the missing parts may prevent the dash: the behaviour's state is the one the
    // brain begins in, the pause is 0, and the intruder is only 1 away.
    KRN::Node* bare = load(R"(<node name="bare"><Brain/><WorldView/><Pilot/><Navigate usePathFinder="false"/>
        <SetBirdDashingBehaviour state="routine" dashPauseRange="0 0"/></node>)");
    bare->getComponent<KRN::WorldView>()->setIntruder(load(R"(<node name="near" position="1 0"/>)"), nullptr);
    endFrame(0.1);
    for (int i = 0; i < 2; ++i)
        bare->getComponent<SetBirdDashingBehaviour>()->update(KRN::UpdateStage::TickControl);
    EXPECT_FALSE(bare->getComponent<Pilot>()->isDashing);
    size_t warnings = 0;
    // Both missing parts are named in one message, so two updates must leave a total of 1, not one
    // warning per part or per update.
    for (const auto& n : notifications())
        warnings += (n.text.find("BirdStateMachine, BirdDashMovement") != std::string::npos) ? n.count : 0;
    EXPECT_EQ(warnings, 1u);
}

} // namespace KorrinGames::Test
