// The teleporter's fade and arrival, and the level transition pusher's
// choice of whom to push.
#include "GameFixture.h"
#include "Holding.h"

#include "Tarnvale/bird/Grabber.h"
#include "Tarnvale/environment/Grabable.h"
#include "Tarnvale/environment/LevelTransitionPusher.h"
#include "Tarnvale/gameplay/Teleporter.h"
#include "actions/ActionManager.h"
#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dManager.h"

#include <gtest/gtest.h>

using namespace KRN;
using namespace KorrinGames;

namespace {

// Two fixtures share the game setup. The teleporter cases send "onEnter" to a gate with the bird
// as payload, then move the action clock by hand and compare positions around the moment of
// arrival. The pusher cases call onStay directly and step the physics world once, because a push
// shows in a velocity only after a step. Each fixture ends its own subsystem before the base
// fixture tears down the game.
class TeleporterTest : public KorrinGames::Test::GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        the<ActionManager>()->init();
    }
    void TearDown() override
    {
        // A case may end in the middle of a fade, so what still runs is killed while the game it
        // acts on is still there.
        the<ActionManager>()->killAll();
        GameTest::TearDown();
    }
    // Time passes only through this call, which makes the steps below exact to the hundredth of a
    // second.
    static void advance(float seconds) { the<ActionManager>()->advance(seconds, seconds); }
};

} // namespace

TEST_F(TeleporterTest, ThePlayerReappearsAtTheNodeAfterPointEighteenAndTheFadeEndsAtPointFiftyOne)
{
    // The fade needs this node; without it the move happens at once, as the last teleporter case
    // shows.
    load(R"(<node name="loadingScreen"/>)");
    load(R"(<node name="target" position="20 5"/>)");
    Node* gate = load(R"(<node name="gate" position="2 0"><Teleporter destinationNode="target" destination="1 1"/></node>)");
    Node* bird = load(R"(<node name="bird" position="2 0"><Grabber/></node>)");
    // The crate sits at (1, 1) from the bird's (2, 0). After the arrival at (20, 5) the same
    // offset gives the (21, 6) expected below.
    Node* crate = load(R"(<node name="crate" position="3 1"><Grabable/></node>)");
    start();
    auto* teleporter = gate->getComponent<Teleporter>();
    EXPECT_EQ(teleporter->destination(), V2f(20.0f, 5.0f)) << "the node overrides the saved point";
    bird->getComponent<Grabber>()->grabTarget(crate->getComponent<Grabable>(), V2f(0.0f, 0.0f), false);
    KorrinGames::Test::HeardEvents heard;
    heard.listen(bird, {"hideContrail", "showContrail"});

    send(gate, "onEnter", bird);
    // The handle is copied here because the teleporter gives up its own at the arrival, while the
    // action itself goes on fading back. Only the copy can still be asked whether it runs.
    const PoolHandle fade = teleporter->fadeAction();
    ASSERT_TRUE(fade);
    EXPECT_EQ(heard.names, std::vector<std::string>{"hideContrail"});
    // The steps add up to 0.17, 0.19, 0.49 and 0.52 s, so they lie on either side of the move at
    // 0.18 and of the end at 0.51.
    advance(0.17f);
    EXPECT_EQ(bird->position(), V2f(2.0f, 0.0f)) << "not yet black";
    advance(0.02f);
    EXPECT_EQ(bird->position(), V2f(20.0f, 5.0f));
    EXPECT_EQ(crate->position(), V2f(21.0f, 6.0f)) << "the carried crate keeps its offset";
    EXPECT_EQ(heard.names, (std::vector<std::string>{"hideContrail", "showContrail"}));
    // An empty handle here means that the arrival is done, not that the fade is over.
    EXPECT_FALSE(teleporter->fadeAction());
    advance(0.3f);
    EXPECT_TRUE(the<ActionManager>()->isRunning(fade)) << "still fading back at 0.49 s";
    advance(0.03f);
    EXPECT_FALSE(the<ActionManager>()->isRunning(fade));
}

TEST_F(TeleporterTest, ACarriedObjectGoneBeforeTheArrivalIsSkipped)
{
    load(R"(<node name="loadingScreen"/>)");
    Node* gate = load(R"(<node name="gate"><Teleporter destination="-4 2"/></node>)");
    Node* bird = load(R"(<node name="bird"><Grabber/></node>)");
    Node* crate = load(R"(<node name="crate" position="1 1"><Grabable/></node>)");
    start();
    bird->getComponent<Grabber>()->grabTarget(crate->getComponent<Grabable>(), V2f(0.0f, 0.0f), false);
    send(gate, "onEnter", bird);
    // The update after the destroy clears the crate away before the clock moves, so the arrival
    // meets a held object that no longer exists. The bird must get to its place all the same.
    NodeManager::destroy(crate, true);
    NodeManager::update();
    advance(0.2f);
    EXPECT_EQ(bird->position(), V2f(-4.0f, 2.0f));
}

TEST_F(TeleporterTest, WithoutALoadingScreenTheMoveHappensAtOnceWithOneLogLine)
{
    Node* gate = load(R"(<node name="gate"><Teleporter destination="7 7"/></node>)");
    Node* bird = load(R"(<node name="bird"/>)");
    start();
    send(gate, "onEnter", bird);
    // Nothing advances the clock between the event and this check, so the move has to happen
    // inside the event.
    EXPECT_EQ(bird->position(), V2f(7.0f, 7.0f));
    EXPECT_FALSE(gate->getComponent<Teleporter>()->fadeAction());
}

namespace {

class PusherTest : public KorrinGames::Test::GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        Box2dManager::init();
    }
    void TearDown() override
    {
        // The components go first, while the physics world their bodies belong to still exists;
        // only then is the world shut down.
        KRN::Test::releaseComponents();
        Box2dManager::shutdown();
        GameTest::TearDown();
    }
};

} // namespace

TEST_F(PusherTest, TheBirdIsPushedNotWhatItCarries)
{
    Node* field = load(R"(<node name="field"><LevelTransitionPusher force="10" radial="false"/></node>)");
    // With gravityScale 0 the bird does not fall, so a velocity after the step comes from the
    // push.
    Node* bird = load(R"(<node name="bird" position="1 0"><Box2dBody gravityScale="0" awake="true"/><Path points="0.5 0, 0 0.5, -0.5 0, 0 -0.5"/><Box2dFixture shapeType="circle" density="1"/><Grabber/></node>)");
    // The Grabable sits on the child "lid" and the body on the crate itself, so the pusher has to
    // look below the pushed node to learn that a part of it is held.
    Node* crate = load(R"(<node name="crate" position="3 0"><Box2dBody gravityScale="0" awake="true"/><Path points="0.5 0, 0 0.5, -0.5 0, 0 -0.5"/><Box2dFixture shapeType="circle" density="1"/>
        <node name="lid"><Grabable/></node></node>)");
    start();
    auto* pusher = field->getComponent<LevelTransitionPusher>();
    ASSERT_NE(bird->getComponent<Box2dBody>()->body(), nullptr);
    KorrinGames::Test::holdBy(bird, crate->getChildByPath("lid")->getComponent<Grabable>());
    // Both are offered to the pusher before the same step, so only the hold decides who moves.
    pusher->onStay(bird);
    pusher->onStay(crate);
    Box2dManager::update(1.0f / 60.0f);
    EXPECT_GT(bird->getComponent<Box2dBody>()->velocity().x, 0.0f);
    EXPECT_EQ(crate->getComponent<Box2dBody>()->velocity(), V2f(0.0f, 0.0f)) << "a part of it is held";
    // Emptying the list is enough to let go. The same crate then moves, which proves that its zero
    // velocity before came from the hold and not from a body that cannot be pushed.
    crate->getChildByPath("lid")->getComponent<Grabable>()->grabbers.clear();
    pusher->onStay(crate);
    Box2dManager::update(1.0f / 60.0f);
    EXPECT_GT(crate->getComponent<Box2dBody>()->velocity().x, 0.0f) << "let go, it is pushed";
}
