// Level exits: when they save and switch, what the transition record holds,
// and who they ignore.
#include "SessionFixture.h"

#include "Tarnvale/DefaultGame.h"
#include "Tarnvale/bird/Grabber.h"
#include "Tarnvale/environment/Grabable.h"
#include "Tarnvale/environment/LoadLevel.h"
#include "Tarnvale/gameplay/Health.h"
#include "common/ComponentSupport.h"
#include "common/TestSupport.h"
#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dManager.h"
#include "core/EventManager.h"
#include "core/GameClock.h"
#include "core/Node.h"
#include "core/tasks/TaskManager.h"
#include "gameflow/GameStateManager.h"
#include "gameflow/LevelState.h"
#include "gameflow/SavegameManager.h"

#include <gtest/gtest.h>

#include <box2d/box2d.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

using namespace KRN;
using namespace KorrinGames;
using KorrinGames::Test::SessionTest;

namespace {

// A level state of a kind that loads no scene.
struct QuietLevel : LevelState {
    // The kind is set in the constructor, before registerLevel() sees the object, because the
    // states are later looked up as "kind.level", as in "Singleplayer.pond".
    explicit QuietLevel(const char* kind) : LevelState({}) { setKind(FixedSymbolize(kind)); }
    // Empty overrides for entering and leaving let changeState() run in full while no scene is
    // loaded.
    void onEnter() override {}
    void onExit() override {}
};

// The global events of a level exit, with the game time each came at.
struct ExitEvents {
    std::vector<std::string> heard;
    void levelEnds(void*) { heard.push_back("levelEnds@" + std::to_string(the<GameClock>()->currentTime())); }
    void saving(void*) { heard.push_back("showSavingIcon@" + std::to_string(the<GameClock>()->currentTime())); }
};

// Registers the levels "meadow" and "pond" under two kinds, so a test picks saving or non-saving
// behaviour by the state it starts with runIn(). Time stands still until at() moves it, which lets
// a test look just before and exactly at a deadline.
class LevelExitTest : public SessionTest {
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        DefaultGame().init(); // the game's names, "Singleplayer" among them
        // The clock starts at 0, so the times in the event texts and those given to at() count
        // from the start of the test.
        the<GameClock>()->reset();
        m_gameStates = the<GameStateManager>();
        for (const char* kind : {"Singleplayer", "GameLevel"}) {
            m_gameStates->registerLevel("meadow", new QuietLevel(kind));
            m_gameStates->registerLevel("pond", new QuietLevel(kind));
        }
        EventManager* events = the<EventManager>();
        events->getEvent(Symbolize("levelEnds"))->connectMethod<ExitEvents, &ExitEvents::levelEnds>(&m_events);
        events->getEvent(Symbolize("showSavingIcon"))->connectMethod<ExitEvents, &ExitEvents::saving>(&m_events);
        // The player needs both Health and Grabber: an exit makes the one invincible and locks the
        // grip of the other.
        thePlayer = player(R"(<node name="thePlayer"><PlayableCharacter characterID="0"/>
            <Health healthMax="100" health="57.9"/><Grabber/></node>)");
        ASSERT_NE(thePlayer, nullptr);
    }
    void TearDown() override
    {
        the<GameClock>()->reset();
        SessionTest::TearDown();
    }
    void runIn(const char* stateName) { m_gameStates->changeState(m_gameStates->level(FixedSymbolize(stateName))); }
    // Game time moves to t and the due tasks run.
    static void at(double t)
    {
        // The clock has to move before the update, since the task manager runs what is due at the
        // current game time.
        the<GameClock>()->setCurrentTime(t);
        the<TaskManager>()->update();
    }
    static Node* exitNode(const char* xml) { return node(xml); }
    std::string current() const { return m_gameStates->currentStateName().c_str(); }
    static bool invincible(Node* node) { return node->getComponent<Health>()->invincible(); }

    GameStateManager* m_gameStates = nullptr;
    ExitEvents m_events;
    Node* thePlayer = nullptr;
};

} // namespace

// Timeline: at 0 the events go out and the player is protected, at 0.5 the record and the progress
// file are written, at 0.6 the state changes. The save comes first, so the file and the record
// exist before the new level starts.
TEST_F(LevelExitTest, ASinglePlayerExitSavesHalfASecondInAndSwitchesATenthLater)
{
    runIn("Singleplayer.meadow");
    Node* exit = exitNode(R"(<node name="exit" position="10 0"><LoadLevel levelName="pond" targetTriggerName="arrival"/></node>)");
    // The fraction is large on purpose: 57.9 would round to 58, so the 57 expected below shows
    // that it is cut.
    const float health = 57.9f;
    thePlayer->setPropertyValue("Health", "health", &health);
    the<EventManager>()->getEvent(exit, "onEnter")->emit(thePlayer);
    EXPECT_EQ(m_events.heard, (std::vector<std::string>{"levelEnds@0.000000", "showSavingIcon@0.000000"}));
    EXPECT_TRUE(invincible(thePlayer));
    EXPECT_TRUE(thePlayer->getComponent<Grabber>()->gripLocked()) << "a save user locks the grip";

    at(0.49);
    // A hundredth before the deadline the record is still empty, which rules out a save on entry.
    EXPECT_TRUE(SingleplayerSession::levelTransitionInfo().targetTriggerName.empty());
    at(0.5);
    const SingleplayerSession::LevelTransitionInfo info = SingleplayerSession::levelTransitionInfo();
    EXPECT_STREQ(info.targetTriggerName.c_str(), "arrival");
    EXPECT_EQ(info.health, 57) << "truncated";
    EXPECT_EQ(current(), "Singleplayer.meadow");
    // The file is there while "meadow" is still the running state.
    EXPECT_TRUE(std::filesystem::exists(progressPath()));

    // A second entry changes nothing.
    the<EventManager>()->getEvent(exit, "onEnter")->emit(thePlayer);
    EXPECT_EQ(m_events.heard.size(), 2u);
    at(0.59);
    EXPECT_EQ(current(), "Singleplayer.meadow");
    at(0.6);
    // The second entry came at 0.5. Had it started the delays again, the switch would not have
    // come before 1.1.
    EXPECT_EQ(current(), "Singleplayer.pond");
}

TEST_F(LevelExitTest, TheLoadingScreensFadeSetsTheDelaysAndOtherKindsDoNotSave)
{
    node(R"(<node name="loadingScreen"><FadeTo duration="1"/></node>)");
    // The delay is the fade's duration plus a tenth: 1 + 0.1 = 1.1. The switch follows another
    // tenth later, at 1.2, which is why 1.19 is still too early below.
    EXPECT_FLOAT_EQ(LoadLevel::saveDelay(), 1.1f);
    runIn("GameLevel.meadow");
    Node* exit = exitNode(R"(<node name="exit"><LoadLevel levelName="pond" targetTriggerName="arrival"/></node>)");
    // Called directly and not through "onEnter", so no player is involved. The end of the level is
    // announced all the same.
    exit->getComponent<LoadLevel>()->loadLevel();
    EXPECT_EQ(m_events.heard, std::vector<std::string>{"levelEnds@0.000000"}) << "no saving icon";
    at(1.19);
    EXPECT_EQ(current(), "GameLevel.meadow");
    at(1.2);
    EXPECT_EQ(current(), "GameLevel.pond") << "the running kind, as levelKind is empty";
    EXPECT_TRUE(SingleplayerSession::levelTransitionInfo().targetTriggerName.empty()) << "no save, no record";
}

// Each row breaks one condition and keeps the other two. An ignored entry must leave no trace: no
// event, no invincibility and no loading flag.
TEST_F(LevelExitTest, EditModeDeadPlayersAndInactiveExitsAreIgnoredEntirely)
{
    runIn("Singleplayer.meadow");
    struct Row {
        const char* name;
        bool editMode;
        float health;
        bool active;
    } rows[] = {{"edit", true, 50.0f, true}, {"dead", false, 0.0f, true}, {"inactive", false, 50.0f, false}};
    for (const Row& row : rows) {
        const std::string xml = std::string("<node name=\"") + row.name + "\"><LoadLevel levelName=\"pond\"/></node>";
        // Every row gets an exit of its own, so a loading flag set by one can't block the next and
        // make it look ignored.
        Node* exit = exitNode(xml.c_str());
        exit->getComponent<LoadLevel>()->setActive(row.active);
        Singleton<SavegameManager>::instance()->setUser(row.editMode ? FixedSymbol() : FixedSymbolize("tester"));
        float health = row.health;
        thePlayer->setPropertyValue("Health", "health", &health);
        the<EventManager>()->getEvent(exit, "onEnter")->emit(thePlayer);
        // The list is not emptied between rows, as it has to stay empty through all of them.
        EXPECT_TRUE(m_events.heard.empty()) << row.name;
        EXPECT_FALSE(invincible(thePlayer)) << row.name;
        EXPECT_FALSE(exit->getComponent<LoadLevel>()->loading()) << row.name;
    }
}

TEST_F(LevelExitTest, TheRecordKeepsHealthInEightBitsAndTheHeldPartsPath)
{
    // The health is cut to a whole number and held within 0 to 255. Wrapping 300 to eight bits
    // would give 44, and -3 would turn into nearly full health.
    struct Row {
        float health;
        uint8_t kept;
    } rows[] = {{57.9f, 57}, {300.0f, 255}, {255.9f, 255}, {-3.0f, 0}, {0.5f, 0}};
    for (const Row& row : rows)
        EXPECT_EQ(LoadLevel::healthByte(row.health), row.kept) << row.health;

    runIn("Singleplayer.meadow");
    Node* vase = node(R"(<node name="vase" position="14 2"><UniqueObject/><Grabable/>
        <node name="neck"><node name="handle"><Grabable/></node></node></node>)");
    // The path runs from the unique object down to the held part and leaves the object's own name
    // out. For the object itself nothing remains, so the path is empty.
    EXPECT_STREQ(LoadLevel::heldPartPath(vase->getChildByPath("neck.handle"), vase).c_str(), "neck.handle");
    EXPECT_TRUE(LoadLevel::heldPartPath(vase, vase).empty());

    // Holding the unique object's top node: offset from the exit and grab point, no path.
    Grabber* grabber = thePlayer->getComponent<Grabber>();
    grabber->grabTarget(vase->getComponent<Grabable>(), V2f(0.25f, -0.5f), false);
    Node* exit = exitNode(R"(<node name="exit" position="10 0"><LoadLevel levelName="pond" targetTriggerName="arrival"/></node>)");
    // Saving is called directly, without the delay, so the record can be read on the next line.
    exit->getComponent<LoadLevel>()->triggerProgressSaving(thePlayer);
    SingleplayerSession::LevelTransitionInfo info = SingleplayerSession::levelTransitionInfo();
    EXPECT_TRUE(info.grabbedPartPath.empty());
    // The vase's place less the exit's: 14 - 10 = 4 and 2 - 0 = 2.
    EXPECT_EQ(info.carriedOffset, V2f(4.0f, 2.0f));
    EXPECT_EQ(info.grabAnchor, V2f(0.25f, -0.5f));

    // Without a UniqueObject on the root: zero offset and grab point.
    Node* crate = node(R"(<node name="crate" position="3 3"><Grabable/></node>)");
    grabber->grabTarget(crate->getComponent<Grabable>(), V2f(0.5f, 0.5f), false);
    exit->getComponent<LoadLevel>()->triggerProgressSaving(thePlayer);
    info = SingleplayerSession::levelTransitionInfo();
    // The crate's distance from the exit would be (-7, 3), so zero shows that it is not carried
    // over. The trigger's name is still recorded, as the player travels without it.
    EXPECT_EQ(info.carriedOffset, V2f(0.0f, 0.0f));
    EXPECT_EQ(info.grabAnchor, V2f(0.0f, 0.0f));
    EXPECT_STREQ(info.targetTriggerName.c_str(), "arrival");
}

// A body whose velocity is not a number would break the save: the exit is
// abandoned with a log line, before the switch is prepared, and the player
// keeps the invincibility and grip lock it got first.
TEST_F(LevelExitTest, ANaNVelocityAbandonsTheExitWithALogLine)
{
    // The world must exist before the bird's body is made, and the components are released before
    // it is shut down.
    Box2dManager::init();
    runIn("Singleplayer.meadow");
    Node* bird = player(R"(<node name="bird"><PlayableCharacter characterID="1"/><Health healthMax="100" health="50"/>
        <Grabber/><Box2dBody/></node>)");
    ASSERT_NE(bird, nullptr);
    b2Body* body = bird->getComponent<Box2dBody>()->body();
    ASSERT_NE(body, nullptr);
    // The value is written straight to the Box2D body, so the exit finds it when it reads the
    // velocity.
    body->SetLinearVelocity(b2Vec2(std::nanf(""), 0.0f));
    Node* exit = exitNode(R"(<node name="exit"><LoadLevel levelName="pond"/></node>)");
    the<EventManager>()->getEvent(exit, "onEnter")->emit(bird);
    EXPECT_NE(logSince().find("physics got screwed -> not saving the progress, because this breaks the savegame!"),
              std::string::npos);
    EXPECT_TRUE(m_events.heard.empty());
    // The flag stays down, so an abandoned exit does not count as used.
    EXPECT_FALSE(exit->getComponent<LoadLevel>()->loading());
    EXPECT_TRUE(invincible(bird));
    EXPECT_TRUE(bird->getComponent<Grabber>()->gripLocked());
    // Two seconds are well past the 0.6 an ordinary exit needs, so a switch still waiting would
    // have run by now.
    at(2.0);
    EXPECT_EQ(current(), "Singleplayer.meadow");
    KRN::Test::releaseComponents();
    Box2dManager::shutdown();
}

TEST_F(LevelExitTest, AnExitRemovedWithinItsSaveDelayDoesNotSave)
{
    runIn("Singleplayer.meadow");
    Node* exit = exitNode(R"(<node name="exit"><LoadLevel levelName="pond" targetTriggerName="arrival"/></node>)");
    the<EventManager>()->getEvent(exit, "onEnter")->emit(thePlayer);
    // The component goes while its save is still pending. The task due at 0.5 must then do
    // nothing: neither the record nor the file may appear.
    exit->removeComponent(exit->getComponent<LoadLevel>(), true);
    at(0.5);
    EXPECT_TRUE(SingleplayerSession::levelTransitionInfo().targetTriggerName.empty());
    EXPECT_FALSE(std::filesystem::exists(progressPath()));
}
