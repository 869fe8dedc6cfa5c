// The playable character: its tag, its start position, and the indicator
// that "call" points from the bird to the nearest sliver, shard or incal.
#include "SessionFixture.h"

#include "Tarnvale/gameplay/orbs/Sliver.h"
#include "Tarnvale/levels/SinglePlayerLevel.h"
#include "Tarnvale/player/PlayableCharacter.h"
#include "components/box2d/Box2dManager.h"
#include "components/particlesystems/ParticleSystem.h"
#include "core/EventManager.h"
#include "core/GameClock.h"
#include "core/Node.h"
#include "core/Notices.h"
#include "core/SceneManager.h"
#include "core/TemplateManager.h"
#include "core/tasks/TaskManager.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

using namespace KRN;
using KorrinGames::PlayableCharacter;
using KorrinGames::SingleplayerSession;

namespace {

// Kept outside the fixture because the notice subscriber is a plain function and has no object to
// store into. It outlives a single test, so a test clears it before counting.
std::vector<std::string> characterNotices;
// Keeps only texts that begin with "PlayableCharacter:". Calling rfind with position 0 tries the
// match at the start alone, so the prefix further inside a text does not count, and a null text is
// skipped.
void hearCharacterNotice(WarnLevel::Levels, const char* text, Node*)
{
    if (text && std::string(text).rfind("PlayableCharacter:", 0) == 0)
        characterNotices.emplace_back(text);
}

// Adds to the session fixture what the character needs: Box2D, a particle template for the
// indicator and a running scene. Tests build a bird and targets from XML, send the bird the "call"
// event and read the indicator back through the character's node handles.
class PlayableCharacterTest : public KorrinGames::Test::SessionTest {
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        Box2dManager::init();
        TiXmlDocument document;
        // These three times add up to the indicator's life: 0.5 + 0.25 + 1 = 1.75 s.
        document.Parse(R"(<root><node templateName="sliverIndicatorParticles">
            <ParticleSystem lifetime="0.5" lifetimeRange="0.25" duration="1"/></node></root>)");
        Singleton<TemplateManager>::instance()->parseScene(document.RootElement()->FirstChildElement(),
                                                           FixedSymbolize("level"));
        Singleton<SceneManager>::instance()->setSceneState(SceneManager::SceneRunning);
    }
    // Undoes SetUp from the end: the scene stops running first, and Box2D shuts down only after
    // the session's own teardown. The clock is reset because a test sets it by hand.
    void TearDown() override
    {
        Singleton<SceneManager>::instance()->setSceneState(SceneManager::SceneLoading);
        SessionTest::TearDown();
        Singleton<TemplateManager>::instance()->clear();
        Box2dManager::shutdown();
        the<GameClock>()->reset();
    }

    // This bird has neither a Box2dBody nor a state machine, which is enough for tags and the
    // indicator. The child "wing" is there to show that the player tag stays off children.
    static Node* bird(const char* position = "0 0")
    {
        const std::string xml = std::string(R"(<node name="bird" position=")") + position +
                                R"("><PlayableCharacter/><node name="wing"/></node>)";
        return node(xml.c_str());
    }
    static void call(Node* node) { Singleton<EventManager>::instance()->getEvent(node, "call")->emit(nullptr); }
    // Goes through a handle, so an indicator that was never made or is already gone comes back as
    // null instead of a dangling pointer.
    static Node* indicator(Node* bird) { return Node::get(bird->getComponent<PlayableCharacter>()->indicatorNode()); }
};

} // namespace

TEST_F(PlayableCharacterTest, TheCharacterTagsOnlyItsOwnNodeAsThePlayer)
{
    Node* node = bird();
    ASSERT_NE(node, nullptr);
    EXPECT_TRUE(node->hasAnyTags(1));
    EXPECT_FALSE(node->getChild(Symbolize("wing"), false)->hasAnyTags(1));
}

TEST_F(PlayableCharacterTest, CallFindsNoTargetAmongGoneDispensedOrInactiveOnes)
{
    struct Case {
        const char* what;
        const char* target;
    };
    // Each case offers at most one target, and one that must be passed over. The last shard is
    // active but lies at distance 0 from the bird, where there is no direction to point in.
    const Case cases[] = {
        {"nothing in the level", nullptr},
        {"a dispensed sliver", R"(<node name="t" position="5 0"><Sliver/></node>)"},
        {"a sliver on an inactive node", R"(<node name="t" position="5 0" active="false"><Sliver/></node>)"},
        {"an inactive shard", R"(<node name="t" position="5 0"><Shard active="false"/></node>)"},
        {"a shard on the bird", R"(<node name="t" position="0 0"><Shard/></node>)"},
    };
    for (const Case& c : cases) {
        // Clears the bird and target of the case before, so that each case sees only its own.
        KRN::Test::releaseComponents();
        Node* node = bird();
        ASSERT_NE(node, nullptr);
        if (c.target) {
            Node* target = this->node(c.target);
            ASSERT_NE(target, nullptr) << c.what;
            // Being dispensed is reached through an event, not an XML attribute. The case is
            // recognised by its text, so the wording here and in the table must stay the same.
            if (std::string(c.what) == "a dispensed sliver")
                Singleton<EventManager>::instance()->getEvent(target, "dispensed")->emit(nullptr);
        }
        call(node);
        EXPECT_EQ(indicator(node), nullptr) << c.what;
    }
}

TEST_F(PlayableCharacterTest, CallPointsFromTheBirdToTheNearestTargetAndGoesWithItsParticles)
{
    Node* node = bird("0 10");
    // The incal is 60 away and the sliver 30. The farther one is loaded first, so taking the first
    // target found would fail the test.
    this->node(R"(<node name="far" position="0 -50"><Incal/></node>)");
    this->node(R"(<node name="sliver" position="0 -20"><Sliver/></node>)");
    call(node);
    Node* shown = indicator(node);
    ASSERT_NE(shown, nullptr);
    // Halfway between 10 and -20 is -5. The angle is that of the line from the target up to the
    // bird.
    EXPECT_EQ(shown->position(), V2f(0.0f, -5.0f)) << "halfway";
    EXPECT_NEAR(shown->rotation(), 0.5f * float(M_PI), 1e-5f) << "the bird straight above: +90 degrees";
    EXPECT_STREQ(Node::get(node->getComponent<PlayableCharacter>()->indicatorTarget())->name().c_str(), "sliver");

    // It follows and stretches; the bird below its target turns it to -90 degrees.
    node->setPosition(V2f(0.0f, -121.0f));
    // Moving the bird alone does not move the indicator; the update does. The distance is now 121
    // - 20 = 101 and the middle -70.5.
    node->getComponent<PlayableCharacter>()->update(UpdateStage::FrameAnimate);
    EXPECT_EQ(shown->position(), V2f(0.0f, -70.5f));
    EXPECT_NEAR(shown->rotation(), -0.5f * float(M_PI), 1e-5f);
    EXPECT_NEAR(shown->getComponent<ParticleSystem>()->scale.y, 10.15f, 1e-4f) << "distance 101";

    // Gone after lifetime + range + duration of game time.
    GameClock* clock = the<GameClock>();
    // The life of 1.75 s lies between the two times set here: at 1.7 the indicator is still there,
    // at 1.8 its removal is due. The check allows the task manager two updates to carry it out.
    clock->setCurrentTime(1.7);
    Singleton<TaskManager>::instance()->update();
    EXPECT_NE(indicator(node), nullptr);
    clock->setCurrentTime(1.8);
    Singleton<TaskManager>::instance()->update();
    Singleton<TaskManager>::instance()->update();
    EXPECT_EQ(indicator(node), nullptr);
}

TEST_F(PlayableCharacterTest, TheIndicatorScaleRunsFromNearToFarDistance)
{
    Node* node = bird();
    const PlayableCharacter* character = node->getComponent<PlayableCharacter>();
    // The scale is linear from 0.3 at distance 2 to 20 at distance 200 and held at those values
    // outside. 101 is the middle of that range, which gives (0.3 + 20) / 2 = 10.15.
    const float cases[][2] = {{0.0f, 0.3f}, {2.0f, 0.3f}, {101.0f, 10.15f}, {200.0f, 20.0f}, {1e6f, 20.0f}};
    for (const auto& [distance, scale] : cases)
        EXPECT_NEAR(character->indicatorScale(distance), scale, 1e-4f) << distance;
}

TEST_F(PlayableCharacterTest, TheStartPositionIsTheModesNodeElseThePlainOneElseInPlace)
{
    SingleplayerSession::setInputID(0, 0);
    struct Case {
        const char* nodes;
        V2f expected;
    };
    const Case cases[] = {
        {R"(<node name="player0startPositionSingleplayer" position="4 5"/>)", {4.0f, 5.0f}},
        {R"(<node name="player0startPosition" position="-3 2"/>)", {-3.0f, 2.0f}},
        {nullptr, {7.0f, 8.0f}},
    };
    for (const Case& c : cases) {
        // Without this the start node of the case before would still be found, and the case with
        // no node could not show that the bird stays at (7, 8).
        KRN::Test::releaseComponents();
        // The body is needed here: a character without one is not moved to its start position.
        Node* node = player(R"(<node name="bird" position="7 8"><Box2dBody/><PlayableCharacter/></node>)");
        ASSERT_NE(node, nullptr);
        if (c.nodes)
            this->node(c.nodes);
        KorrinGames::SinglePlayerLevel level({});
        node->getComponent<PlayableCharacter>()->acquireStartPosition(&level);
        EXPECT_EQ(node->position(), c.expected) << (c.nodes ? c.nodes : "none");
    }
    // Nobody plays it: it stays.
    SingleplayerSession::clearSession();
    Node* node = bird("1 1");
    this->node(R"(<node name="player0startPosition" position="-3 2"/>)");
    KorrinGames::SinglePlayerLevel level({});
    node->getComponent<PlayableCharacter>()->acquireStartPosition(&level);
    EXPECT_EQ(node->position(), V2f(1.0f, 1.0f));
}

// A missing part is reported once, however often what needs it runs: the
// state machine at creation, the body at each start position, the
// indicator's particles at each call.
TEST_F(PlayableCharacterTest, EachMissingPartIsReportedOnce)
{
    const Notices::Subscriber previous = Notices::subscribe(&hearCharacterNotice);
    // Cleared before the player is created, because the notice about the missing state machine
    // already comes at creation.
    characterNotices.clear();
    SingleplayerSession::setInputID(0, 0);
    Node* node = player(R"(<node name="bird" position="7 8"><PlayableCharacter/></node>)");
    ASSERT_NE(node, nullptr);
    this->node(R"(<node name="player0startPosition" position="-3 2"/>)");
    // Gives the call something to point at; with no target no indicator is made, and its missing
    // particles would go unnoticed.
    this->node(R"(<node name="sliver" position="0 -20"><Sliver/></node>)");
    KorrinGames::SinglePlayerLevel level({});
    auto* character = node->getComponent<PlayableCharacter>();
    // Pairs an action with the part its notice must name. The first action is empty, since its
    // notice has already arrived.
    const std::vector<std::pair<std::function<void()>, const char*>> steps = {
        {[] {}, "BirdStateMachine"},
        {[&] { character->acquireStartPosition(&level); }, "Box2dBody"},
        {[&] {
             // Swaps the fixture's template for one of the same name without a ParticleSystem, so
             // the call finds its template but no particles in it.
             Singleton<TemplateManager>::instance()->clear();
             TiXmlDocument document;
             document.Parse(R"(<root><node templateName="sliverIndicatorParticles"/></root>)");
             Singleton<TemplateManager>::instance()->parseScene(document.RootElement()->FirstChildElement(),
                                                                FixedSymbolize("level"));
             call(node);
         },
         "ParticleSystem"},
    };
    for (size_t i = 0; i < steps.size(); ++i) {
        for (int twice = 0; twice < 2; ++twice)
            steps[i].first();
        // The count covers all steps so far: i + 1 means that this step added one notice and its
        // second run none. It is an ASSERT because the next line reads entry i.
        ASSERT_EQ(characterNotices.size(), i + 1) << steps[i].second;
        EXPECT_NE(characterNotices[i].find(steps[i].second), std::string::npos) << characterNotices[i];
    }
    EXPECT_EQ(node->position(), V2f(7.0f, 8.0f)) << "without a body it stays";
    Notices::subscribe(previous);
}
