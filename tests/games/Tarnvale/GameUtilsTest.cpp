// The game's node queries.
#include "games/Tarnvale/GameFixture.h"
#include "games/Tarnvale/Holding.h"

#include "Tarnvale/GameUtils.h"
#include "Tarnvale/GameStructs.h"
#include "Tarnvale/SingleplayerSession.h"
#include "Tarnvale/bird/Grabber.h"
#include "Tarnvale/combat/Stunnable.h"
#include "Tarnvale/environment/Grabable.h"
#include "Tarnvale/gameplay/Health.h"
#include "Tarnvale/gameplay/Shard.h"
#include "Tarnvale/gameplay/orbs/SliverContainer.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace KorrinGames::Test {

// Builds small levels from scene XML, puts their components into a given state and checks what
// GameUtils answers about the nodes. Each case loads its nodes first, then calls start(), and only
// then sets tags, grab states or health. The first cases cover yes-or-no queries and the carried
// shard; the later ones cover the direction to the next goal. That direction is left while a shard
// is carried, else towards the nearest active shard, else towards a container that wants slivers,
// else random.
class GameUtilsTest : public GameTest {
protected:
    static KRN::Node* node(const char* name) { return KRN::Node::find(KRN::Symbolize(name)); }
    // Allows for rounding in the normalised vector. The wanted vectors have length 1, so a result
    // that was not normalised fails too.
    static void expectDirection(KRN::V2f got, KRN::V2f want)
    {
        EXPECT_NEAR(got.x, want.x, 1e-6f);
        EXPECT_NEAR(got.y, want.y, 1e-6f);
    }
    static void expectUnit(KRN::V2f got) { EXPECT_NEAR(std::sqrt(got.x * got.x + got.y * got.y), 1.0f, 1e-6f); }
    // The player's grabber pulls or holds the node's Grabable in that state.
    static void grab(KRN::Node* player, KRN::Node* target, Grabber::GrabState state)
    {
        // Sets the grabber's side only and leaves the object's list of grabbers alone; holdBy
        // fills in both. The player needs a Grabber.
        Grabber* grabber = player->getComponent<Grabber>();
        grabber->setTargetGrabable(target->getComponent<Grabable>());
        grabber->setGrabState(state);
    }
};

TEST_F(GameUtilsTest, ARockIsAliveWithoutFullHealthAndIsNothingElse)
{
    KRN::Node* rock = load(R"(<node name="rock"/>)");
    KRN::Node* bird = load(R"(<node name="bird"><Health healthMax="3"/></node>)");
    start();
    EXPECT_TRUE(GameUtils::isAlive(rock));
    // The cast picks the overload that takes a Health. No health component counts as alive, yet
    // not as full.
    EXPECT_TRUE(GameUtils::isAlive(static_cast<const Health*>(nullptr)));
    EXPECT_FALSE(GameUtils::hasFullHealth(rock));
    EXPECT_FALSE(GameUtils::hasFullHealth(static_cast<const Health*>(nullptr)));
    EXPECT_FALSE(GameUtils::isInvincible(rock));
    EXPECT_FALSE(GameUtils::isStunned(rock));
    EXPECT_FALSE(GameUtils::isGrabbedBy(rock, bird));
    EXPECT_EQ(GameUtils::hasShard(rock), nullptr);

    Health* health = bird->getComponent<Health>();
    // The XML gives only healthMax, so the bird starts with its health at that maximum of 3.
    EXPECT_TRUE(GameUtils::hasFullHealth(bird));
    // 2.9999 is only 0.0001 short of 3 and already counts as not full, so the comparison has no
    // tolerance.
    health->getProperty("health")->setString(health, "2.9999");
    EXPECT_FALSE(GameUtils::hasFullHealth(health)) << "exact equality";
    EXPECT_TRUE(GameUtils::isAlive(bird));
    health->kill();
    EXPECT_FALSE(GameUtils::isAlive(bird));
    EXPECT_FALSE(GameUtils::isAlive(health));
    // Set on a bird that is already dead: being invincible and being alive are separate answers.
    health->setInvincible(true);
    EXPECT_TRUE(GameUtils::isInvincible(bird));
}

TEST_F(GameUtilsTest, LivesComeFromTheSessionAndAreNeverFull)
{
    KRN::Node* bird = load(R"(<node name="bird"/>)");
    // The session's progress is static and outlives this case, so the old value is put back at the
    // end. The checks in between do not stop the case, so that line is reached.
    const int32_t saved = SingleplayerSession::progressData.lives;
    for (const int32_t lives : {-1, 0, 1, 5}) {
        SCOPED_TRACE(lives);
        SingleplayerSession::progressData.lives = lives;
        // The values sit on both sides of the limit: -1 and 0 mean no lives, 1 and 5 mean some.
        EXPECT_EQ(GameUtils::hasLives(bird), lives > 0);
        EXPECT_FALSE(GameUtils::hasFullLives(bird));
    }
    SingleplayerSession::progressData.lives = saved;
}

TEST_F(GameUtilsTest, StunnedAndGrabbedAreReadFromTheirComponents)
{
    KRN::Node* lynx = load(R"(<node name="lynx"><Stunnable/><Grabable/></node>)");
    KRN::Node* bird = load(R"(<node name="bird"><Grabber/></node>)");
    KRN::Node* daw = load(R"(<node name="daw"><Grabber/></node>)");
    start();
    EXPECT_FALSE(GameUtils::isStunned(lynx));
    lynx->getComponent<Stunnable>()->stun(KRN::V2f(0.0f, 0.0f), 0.0f, -1.0f, -1.0f);
    EXPECT_TRUE(GameUtils::isStunned(lynx));
    // Starts as the opposite of what is expected, so a read that leaves it untouched fails.
    bool stunned = false;
    EXPECT_TRUE(lynx->getPropertyValue("Stunnable", "stunned", &stunned));
    EXPECT_TRUE(stunned) << "as the brain reads it";

    // Fills in both sides of the hold, the bird's Grabber and the lynx's list. The daw has a
    // Grabber too but holds nothing, so having one is not enough.
    holdBy(bird, lynx->getComponent<Grabable>());
    EXPECT_TRUE(GameUtils::isGrabbedBy(lynx, bird));
    EXPECT_FALSE(GameUtils::isGrabbedBy(lynx, daw));
    // The list stores the holder's handle. Once that node is gone, a node loaded later must not be
    // taken for it.
    KRN::NodeManager::destroy(bird, false);
    KRN::Node* later = load(R"(<node name="bird2"/>)");
    EXPECT_FALSE(GameUtils::isGrabbedBy(lynx, later)) << "a gone holder counts for no one";
}

TEST_F(GameUtilsTest, HasShardOnlyWhilePullingOrHoldingAShard)
{
    KRN::Node* bird = load(R"(<node name="bird"><Grabber/></node>)");
    KRN::Node* shard = load(R"(<node name="shard"><Grabable/></node>)");
    KRN::Node* rock = load(R"(<node name="rock"><Grabable/></node>)");
    start();
    // The tag is what makes this node a shard here: it has no Shard component, and the rock has
    // the same Grabable but no tag.
    shard->addTags(GameTags::shard, false);
    struct Case {
        KRN::Node* target;
        Grabber::GrabState state;
        KRN::Node* carried;
    };
    // The target is set in every case, so Reaching and Idle show that a target alone is not
    // carried. The rock shows that holding something else is not enough either.
    const Case cases[] = {
        {shard, Grabber::Reaching, nullptr}, {shard, Grabber::Pulling, shard}, {shard, Grabber::Holding, shard},
        {shard, Grabber::Idle, nullptr},     {rock, Grabber::Holding, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.target->name().c_str()) + " in state " + std::to_string(int(c.state)));
        grab(bird, c.target, c.state);
        EXPECT_EQ(GameUtils::hasShard(bird), c.carried);
        // Starts true, so the cases without a shard fail if the property is not written.
        bool property = true;
        EXPECT_TRUE(bird->getPropertyValue("Grabber", "hasShard", &property));
        EXPECT_EQ(property, c.carried != nullptr);
    }
}

TEST_F(GameUtilsTest, CarryingAShardPointsExactlyLeft)
{
    KRN::Node* player = load(R"(<node name="player" position="10 10"><Grabber/></node>)");
    KRN::Node* carried = load(R"(<node name="carried"><Grabable/><Shard/></node>)");
    load(R"(<node name="other" position="10 20"><Shard/></node>)");
    start();
    carried->addTags(GameTags::shard, false);
    // The other shard lies straight along y and would give (0, 1). Carrying one overrides the
    // search, and the result is a fixed vector, hence the exact comparison below.
    grab(player, carried, Grabber::Holding);
    const KRN::V2f direction = GameUtils::nextProgressDirectionFrom(player);
    EXPECT_EQ(direction.x, -1.0f);
    EXPECT_EQ(direction.y, 0.0f);
}

TEST_F(GameUtilsTest, TheNearestActiveShardWinsTheFirstOfEquals)
{
    // From (1, 1), "first" is offset by (3, 4) and "second" by (-3, 4), both at distance 5, so
    // load order decides. "far" is loaded earlier but is 100 away. The inactive shard at distance
    // 1 and the container at 0.5 are nearer, yet neither may win.
    KRN::Node* player = load(R"(<node name="player" position="1 1"><Grabber/></node>)");
    load(R"(<node name="far" position="101 1"><Shard/></node>)");
    load(R"(<node name="first" position="4 5"><Shard/></node>)");
    load(R"(<node name="second" position="-2 5"><Shard/></node>)");
    load(R"(<node name="switchedOff" position="1 2"><Shard active="false"/></node>)");
    load(R"(<node name="altar" position="1 1.5"><SliverContainer/></node>)");
    start();
    expectDirection(GameUtils::nextProgressDirectionFrom(player), {0.6f, 0.8f});
    // Whether a shard is active is read at each call, so the next search passes to "second": (-3,
    // 4) / 5 is (-0.6, 0.8).
    node("first")->getComponent<Shard>()->setActive(false);
    expectDirection(GameUtils::nextProgressDirectionFrom(player), {-0.6f, 0.8f});
}

TEST_F(GameUtilsTest, WithoutShardsAContainerThatWantsSliversIsTheGoal)
{
    struct Case {
        const char* what;
        const char* altar;
        bool isGoal;
    };
    // A capacity of 0 makes a container full without any slivers, while 2 leaves room. A full one
    // is still a goal if it has an active direct child named "pulse"; one nested deeper does not
    // count.
    const Case cases[] = {
        {"not full", R"(<SliverContainer capacity="2"/>)", true},
        {"full", R"(<SliverContainer capacity="0"/>)", false},
        {"full with an active pulse", R"(<SliverContainer capacity="0"/><node name="pulse"/>)", true},
        {"full with an inactive pulse", R"(<SliverContainer capacity="0"/><node name="pulse" active="false"/>)", false},
        {"switched off", R"(<SliverContainer capacity="2" active="false"/>)", false},
        {"full with a pulse further down", R"(<SliverContainer capacity="0"/><node name="a"><node name="pulse"/></node>)",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the level of the case before, whose altar could otherwise still be the goal.
        // start() also moved the scene state on, so it goes back to loading before new nodes are
        // made.
        KRN::Test::releaseComponents();
        Singleton<KRN::SceneManager>::instance()->setSceneState(KRN::SceneManager::SceneLoading);
        KRN::Node* player = load(R"(<node name="player" position="0 0"><Grabber/></node>)");
        load((std::string(R"(<node name="altar" position="0 -3">)") + c.altar + "</node>").c_str());
        // At distance 1 this is nearer than the altar at 3, but it is full and must be passed
        // over; choosing it would give (1, 0).
        load(R"(<node name="nearerFullAltar" position="1 0"><SliverContainer capacity="0"/></node>)");
        start();
        std::srand(5);
        const KRN::V2f direction = GameUtils::nextProgressDirectionFrom(player);
        if (c.isGoal) {
            expectDirection(direction, {0.0f, -1.0f});
        } else {
            expectUnit(direction);
            // The same seed restarts the same sequence, so an equal vector shows that the
            // direction depends on nothing but rand().
            std::srand(5);
            const KRN::V2f again = GameUtils::nextProgressDirectionFrom(player);
            EXPECT_EQ(direction, again) << "drawn from rand()";
        }
    }
}

TEST_F(GameUtilsTest, NoGoalGivesARandomUnitVector)
{
    KRN::Node* player = load(R"(<node name="player" position="3 4"><Grabber/></node>)");
    start();
    // Seeded once and not again between the two calls, so the second draws further numbers and
    // must differ, and the outcome is repeatable.
    std::srand(11);
    const KRN::V2f first = GameUtils::nextProgressDirectionFrom(player);
    const KRN::V2f second = GameUtils::nextProgressDirectionFrom(player);
    expectUnit(first);
    expectUnit(second);
    EXPECT_NE(first, second);
    // A null player is allowed and gets a random direction as well.
    expectUnit(GameUtils::nextProgressDirectionFrom(nullptr));
}

} // namespace KorrinGames::Test
