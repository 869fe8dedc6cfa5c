// Target catching: where the bird aims (at the target, at the meeting point,
// turned by its mood about itself), when the target counts as reached, the
// mood timer, following the player and targets that go away.
#include "games/Tarnvale/creatures/bird/AiBirdFixture.h"

#include "Tarnvale/creatures/CreatureBrain.h"
#include "Tarnvale/creatures/bird/CatchTarget.h"
#include "Tarnvale/player/PlayableCharacter.h"
#include "core/NodeManager.h"

#include <glm/geometric.hpp>

#include <cmath>
#include <cstdlib>

namespace KorrinGames::Test {

namespace {

// chase() loads the target and the bird, early() runs the one update in which CatchTarget picks
// its aim, and aim() reads that aim back from the bird's FlyToPosition. The tests thus see what
// the navigation was told, without the bird having to fly.
class CatchTargetTest : public AiBirdTest {
protected:
    // A chasing bird at p after `pebble`, a body at q moving at v.
    CatchTarget* chase(KRN::V2f p, KRN::V2f q, KRN::V2f v, const std::string& catcher = "",
                       const std::string& fly = "", bool body = true)
    {
        // Loaded before the bird, so the name pebble already exists when the bird's target refers
        // to it. Without a body the target has no velocity to predict from.
        KRN::Node* target = load(std::string(R"(<node name="pebble" position=")") + at(q) + "\">" +
                                 (body ? R"(<Box2dBody gravityScale="0"/>)" : "") + "</node>");
        if (body)
            bodyOf(target)->setVelocity(v);
        the<KRN::GameClock>()->setDt(1.0 / 60.0);
        // The catcher text goes unclosed into the CatchTarget tag, so it can also end that tag and
        // open another component, as the brain test does with CreatureBrain.
        crow = bird(p, R"(<FlyToPosition usePathFinder="false" )" + fly + R"(/><CatchTarget target="pebble" )" +
                           catcher + "/>");
        return crow->getComponent<CatchTarget>();
    }
    static void early(CatchTarget* c) { c->update(KRN::UpdateStage::TickEarly); }
    KRN::V2f aim() const { return flightOf(crow)->target(); }
    KRN::Node* crow = nullptr;
};

} // namespace

// The meeting time t solves 100 + 100t² = 1800t², so t is about 0.2425 and the target has climbed
// to 2.4254. The limited aim is that point scaled by 10 / 10.29, which gives (9.718, 2.357). An
// intelligence of 0.5 lies halfway between target and meeting point, at 2.42536 / 2 = 1.21268.
TEST_F(CatchTargetTest, TheIntelligenceBlendsTheTargetAndTheLimitedMeetingPoint)
{
    struct Case {
        const char* catcher;
        KRN::V2f aim;
    };
    // From (0, 0) a chaser at |(30, 30)| meets a target leaving (10, 0) at (0, 10) at (10, 2.4254),
    // 10.29 away; a look-ahead of 1 limits that to 10.
    const Case cases[] = {
        {R"(intelligenceRange="0 0")", {10.0f, 0.0f}},
        {R"(intelligenceRange="1 1")", {10.0f, 2.42536f}},
        {R"(intelligenceRange="1 1" lookAheadFactor="1")", {9.71825f, 2.35702f}},
        {R"(intelligenceRange="0.5 0.5")", {10.0f, 1.21268f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.catcher);
        CatchTarget* catcher = chase({0.0f, 0.0f}, {10.0f, 0.0f}, {0.0f, 10.0f}, c.catcher);
        early(catcher);
        EXPECT_NEAR(aim().x, c.aim.x, 1e-4f);
        EXPECT_NEAR(aim().y, c.aim.y, 1e-4f);
        // Every round starts with fresh components and its own pebble and crow, so catcher and
        // crow must not be used past this line.
        KRN::Test::releaseComponents();
        KRN::Test::startComponents(512);
    }
}

TEST_F(CatchTargetTest, AnUncatchableOrStandingTargetIsApproachedTurnedByTheMoodAboutTheBird)
{
    struct Case {
        const char* what;
        KRN::V2f velocity;
        bool body;
    };
    const Case cases[] = {
        {"standing still", {0.0f, 0.0f}, true},
        {"faster than 42.43 running away", {43.0f, 0.0f}, true},
        {"without a body", {0.0f, 0.0f}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The mood is random; a fixed seed before each chase() makes it the same in every round.
        std::srand(3);
        CatchTarget* catcher =
            chase({1000.0f, 0.0f}, {1010.0f, 0.0f}, c.velocity, R"(intelligenceRange="1 1")", "", c.body);
        early(catcher);
        const float mood = catcher->moodAngle();
        // A mood near 0 would let the test pass even if the aim were not turned at all.
        ASSERT_GT(std::fabs(mood), 1.0f) << "the seed gives a mood worth seeing";
        ASSERT_LE(std::fabs(mood), 15.0f);
        // Measured from the bird, which stands far from the origin on purpose. A turn of 10
        // degrees about the world's origin would move the aim by some 176 units instead of keeping
        // it 10 from the bird.
        const KRN::V2f offset = aim() - KRN::V2f(1000.0f, 0.0f);
        EXPECT_NEAR(glm::length(offset), 10.0f, 1e-3f) << "the turn keeps the distance from the bird";
        // The factor is one degree in radians, as moodAngle() is in degrees.
        EXPECT_NEAR(std::atan2(offset.y, offset.x) / 0.017453292f, mood, 1e-3f);
        KRN::Test::releaseComponents();
        KRN::Test::startComponents(512);
    }
}

TEST_F(CatchTargetTest, AWaitingBirdHoversAroundTheTargetItself)
{
    std::srand(3);
    CatchTarget* catcher =
        chase({0.0f, 0.0f}, {10.0f, 0.0f}, {0.0f, 0.0f}, R"(intelligenceRange="1 1")", R"(waitingDistance="4")");
    early(catcher);
    // The mood must be there, or its absence from the aim below would prove nothing.
    ASSERT_GT(std::fabs(catcher->moodAngle()), 1.0f);
    EXPECT_EQ(aim(), KRN::V2f(10.0f, 0.0f)) << "no mood, no prediction";
}

TEST_F(CatchTargetTest, TheTargetIsReachedStrictlyInsideTheDistance)
{
    // Shows the strict comparison with the distance of 1: a gap of exactly 1 is not reached, 0.99
    // is.
    for (float gap : {1.0f, 0.99f}) {
        SCOPED_TRACE(gap);
        CatchTarget* catcher = chase({0.0f, 0.0f}, {gap, 0.0f}, {0.0f, 0.0f});
        early(catcher);
        EXPECT_EQ(catcher->targetReached(), gap < 1.0f);
        KRN::Test::releaseComponents();
        KRN::Test::startComponents(512);
    }
    CatchTarget* catcher = chase({3.0f, 3.0f}, {3.0f, 3.0f}, {0.0f, 0.0f});
    // Taken before the update. With bird and target in one place there is no direction to aim in,
    // so the old aim has to stay.
    const KRN::V2f before = aim();
    early(catcher);
    EXPECT_TRUE(catcher->targetReached());
    EXPECT_EQ(aim(), before) << "on the target itself the navigation keeps its target";
}

TEST_F(CatchTargetTest, TheMoodTimerCountsDownByTheFrameStepOnEveryTick)
{
    CatchTarget* catcher = chase({0.0f, 0.0f}, {10.0f, 0.0f}, {0.0f, 0.0f}, R"(moodIntervalTime="0.5")");
    // Must follow chase(), which sets the step to 1/60 itself.
    the<KRN::GameClock>()->setDt(0.2);
    // From 0.5 the timer falls to 0.3 and 0.1. The third step would give -0.1, and the interval is
    // added to that, so 0.4 remains: the overrun is carried over, not lost by a restart at 0.5.
    const float expected[] = {0.3f, 0.1f, 0.4f};
    for (float timer : expected) {
        early(catcher);
        EXPECT_NEAR(catcher->moodTimer(), timer, 1e-6f);
    }
}

TEST_F(CatchTargetTest, FollowingChasesThePlayerAndEndingItForgetsTheTarget)
{
    KRN::Node* player = load(R"(<node name="thePlayer" position="20 0"><PlayableCharacter/></node>)");
    // Registered before enterFollow is sent, as the follow takes its target from the session's
    // player.
    ASSERT_TRUE(SingleplayerSession::registerPlayableCharacter(player->getComponent<PlayableCharacter>()));
    ASSERT_EQ(SingleplayerSession::getPlayerNode(), player);
    // The pebble lies within reach, so the flag is true first and exitFollow has something to
    // clear.
    CatchTarget* catcher = chase({0.0f, 0.0f}, {0.5f, 0.0f}, {0.0f, 0.0f});
    early(catcher);
    ASSERT_TRUE(catcher->targetReached());
    send(crow, "enterFollow", nullptr);
    EXPECT_EQ(catcher->target(), player->fullName());
    EXPECT_EQ(catcher->targetNode(), player);
    send(crow, "exitFollow", nullptr);
    EXPECT_TRUE(catcher->target().empty());
    EXPECT_FALSE(catcher->targetReached());
    catcher->setTarget(KRN::Symbolize("nobody"));
    // A name that no node has gives no target node rather than the last one.
    EXPECT_EQ(catcher->targetNode(), nullptr);
}

TEST_F(CatchTargetTest, ATargetDestroyedMidChaseIsNoTarget)
{
    CatchTarget* catcher = chase({0.0f, 0.0f}, {0.5f, 0.0f}, {0.0f, 0.0f});
    early(catcher);
    ASSERT_TRUE(catcher->targetReached());
    KRN::NodeManager::destroy(KRN::Node::find(KRN::Symbolize("pebble")), false);
    // Taken after the pebble is gone; the update must drop the reached flag but leave the
    // navigation's aim where it was.
    const KRN::V2f before = aim();
    early(catcher);
    EXPECT_EQ(catcher->targetNode(), nullptr);
    EXPECT_FALSE(catcher->targetReached());
    EXPECT_EQ(aim(), before);
}

TEST_F(CatchTargetTest, ReachingTheTargetMakesTheBrainAccomplishedAndLosingItAlarmedAgain)
{
    CatchTarget* catcher =
        chase({0.0f, 0.0f}, {0.5f, 0.0f}, {0.0f, 0.0f}, R"(accomplishOnTargetReached="true"/><CreatureBrain)");
    auto* brain = crow->getComponent<CreatureBrain>();
    brain->setCurrentStateName(KRN::Symbolize("alarm"));
    // The catcher is updated before the brain, so the brain decides on the reached flag of the
    // same step.
    auto think = [&] {
        early(catcher);
        brain->update(KRN::UpdateStage::TickLogic);
        return std::string(brain->currentStateName().c_str());
    };
    EXPECT_EQ(think(), "accomplished");
    // Now 5 away, outside the reach distance of 1, so the flag falls and the brain goes back to
    // alarm.
    KRN::Node::find(KRN::Symbolize("pebble"))->setPosition({5.0f, 0.0f});
    EXPECT_EQ(think(), "alarm");
}

// A missing sibling is the level's to get right: nothing is reported.
TEST_F(CatchTargetTest, WithoutItsNavigationOrCoupledBrainTheComponentStaysInactiveUnreported)
{
    const size_t before = noticeMark();
    KRN::Node* node = bird({0.0f, 0.0f}, "<CatchTarget/>");
    EXPECT_FALSE(node->getComponent<CatchTarget>()->active());
    // The navigation is present here, so the missing brain alone, required by
    // accomplishOnTargetReached, keeps the component inactive.
    KRN::Node* coupled =
        bird({0.0f, 0.0f}, R"(<FlyToPosition/><CatchTarget accomplishOnTargetReached="true"/>)", "brainless");
    EXPECT_FALSE(coupled->getComponent<CatchTarget>()->active());
    // One comparison covers both birds: neither load raised a notice.
    EXPECT_EQ(noticeMark(), before);
}

} // namespace KorrinGames::Test
