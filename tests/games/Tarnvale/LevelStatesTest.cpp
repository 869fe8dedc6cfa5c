// The game's level states without a scene load: which class each kind
// gets, and the single-player level's deaths, hearts, respawn and quit.
#include "SessionFixture.h"

#include "GameFixture.h"

#include "Tarnvale/DefaultGame.h"
#include "Tarnvale/bird/BirdFlyingMovement.h"
#include "Tarnvale/bird/BirdFoldMovement.h"
#include "Tarnvale/levels/CreditsLevel.h"
#include "Tarnvale/levels/ChaseLevel.h"
#include "Tarnvale/levels/ExperimentalLevel.h"
#include "Tarnvale/levels/SinglePlayerLevel.h"
#include "common/FakeStore.h"
#include "common/ComponentSupport.h"
#include "common/TestSupport.h"
#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dManager.h"
#include "core/ConfigurationManager.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/NodeManager.h"
#include "gameflow/SavegameManager.h"
#include "base/Symbols.h"
#include "core/tasks/TaskManager.h"
#include "graphics/Camera2D.h"
#include "networking/SteamClient.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <typeinfo>

using namespace KRN;
using namespace KorrinGames;
using KorrinGames::Test::HeardEvents;
using KorrinGames::Test::SessionTest;

// Kinds are matched by exact text: "experiment" in lower case gets a plain GameLevel, just as
// "Hunt" and "Menu" do. Such a state reports "GameLevel" and not the kind asked for, so kind()
// can't be used to get an unmatched request back.
TEST(LevelStateChoice, EachKindGetsItsClassAndTheClassNamesTheKind)
{
    ::Symbols::createSymbolDatabase();
    // There is no fixture here, so the symbol database has to exist before the game registers its
    // names and before the first FixedSymbolize() below.
    DefaultGame game;
    game.init();
    struct Row {
        const char* kind;
        const std::type_info& type;
        const char* reported;
    } rows[] = {
        {"Credits", typeid(CreditsLevel), "Credits"},
        {"Level", typeid(LevelState), "Level"},
        {"Singleplayer", typeid(SinglePlayerLevel), "Singleplayer"},
        {"Experiment", typeid(ExperimentalLevel), "Experiment"},
        {"Chase", typeid(ChaseLevel), "Chase"},
        {"Hunt", typeid(GameLevel), "GameLevel"},
        {"experiment", typeid(GameLevel), "GameLevel"},
        {"Menu", typeid(GameLevel), "GameLevel"},
    };
    for (const Row& row : rows) {
        // The state comes back as a raw pointer that this test owns, so the unique_ptr frees it at
        // the end of the row.
        std::unique_ptr<LevelState> state(
            game.createLevelState(FixedSymbolize("meadow"), FixedSymbolize(row.kind), FixedSymbol()));
        ASSERT_NE(state, nullptr) << row.kind;
        // typeid of the dereferenced pointer gives the dynamic type and compares it exactly. A
        // state of a derived class would fail here, which a dynamic_cast would let pass.
        EXPECT_EQ(typeid(*state), row.type) << row.kind;
        EXPECT_STREQ(state->kind().c_str(), row.reported) << row.kind;
        EXPECT_STREQ(state->levelName().c_str(), "meadow") << row.kind;
    }
    // This class has no row in the table, so its kind is read from an object constructed directly.
    EXPECT_STREQ(BrightnessConfigurationLevel({}).kind().c_str(), "BrightnessConfiguration");
}

namespace {

// The player starts with health 40 of 100, so a refill to 100 can be told from a health nobody
// touched. The session's progress data is static; a test that depends on a field sets it itself
// before calling the level.
class SinglePlayerLevelTest : public SessionTest {
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        thePlayer = player(R"(<node name="thePlayer" position="-5 4"><PlayableCharacter characterID="0"/>
            <Health healthMax="100" health="40"/></node>)");
        ASSERT_NE(thePlayer, nullptr);
    }
    void TearDown() override
    {
        // Hard mode sits in a singleton, not in the fixture. It is put back before the base class
        // tears down, so a test that ends in hard mode does not hand it to the next one.
        setHardMode(false);
        SessionTest::TearDown();
    }
    static void setHardMode(bool on) { Singleton<ConfigurationManager>::instance()->setValue("hardMode", on, "progress"); }
    float health() const
    {
        // Starting at -1 makes a failed read visible: no test expects a negative health, while 0
        // could pass for a dead player.
        float value = -1.0f;
        thePlayer->getPropertyValue("Health", "health", &value);
        return value;
    }
    // The tasks due at once run, as at the end of the frame.
    static void endFrame() { Singleton<TaskManager>::instance()->update(); }

    Node* thePlayer = nullptr;
};

} // namespace

// A death takes one life, but not below 0, and fills the health up again. In normal mode 2 lives
// become 1 and the level goes on; at 0 the game switches to the destructor level. In hard mode 3
// lives become 2 and the switch comes at once, while a death with 0 lives clears the session.
TEST_F(SinglePlayerLevelTest, DeathsCountLivesAndSwitchOrRestartAsTheModeSays)
{
    struct Row {
        const char* level;
        bool hard;
        int lives;
        bool saveUser;
        bool tutorialNode;
        int livesAfter;
        const char* logged; // what the deferred switch or restart leaves in the log; null: nothing
    } rows[] = {
        {"meadow", true, 0, true, false, 0, "has no state; no level loads"},
        {"meadow", true, 0, false, false, 0, nullptr},
        {"meadow", false, 2, true, false, 1, nullptr},
        {"meadow", false, 0, true, false, 0, "There is no level Singleplayer.sp_forst_destructor: the level starts again"},
        {"meadow", true, 3, true, false, 2, "There is no level Singleplayer.sp_forst_destructor: the level starts again"},
        {"sp_forst_tutorial", true, 3, true, true, 2, "There is no level Singleplayer.sp_forst_tutorial: the level starts again"},
        {"sp_forst_tutorial", true, 3, true, false, 2, "There is no level Singleplayer.sp_forst_destructor: the level starts again"},
    };
    // One node serves all rows and is merely switched on or off. The last two rows differ in
    // nothing else: with the node active the tutorial starts again, with it inactive the
    // destructor level is asked for, so the level's name alone does not decide.
    Node* tutorial = node(R"(<node name="tutorialRespawnPosition" position="3 4"/>)");
    int rounds = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.level) + " lives " + std::to_string(row.lives));
        // The log grows over the whole test. The length noted here lets the row look at its own
        // lines, so a message from an earlier row can't satisfy it.
        const size_t logStart = logSince().size();
        setHardMode(row.hard);
        tutorial->setActive(row.tutorialNode);
        SingleplayerSession::progressData.lives = row.lives;
        SingleplayerSession::progressData.playerPosition = V2f(0.0f, 0.0f);
        // The previous row may have left the health at 100. It goes back to 40 each time, or the
        // check for 100 would pass without a refill.
        float hurt = 40.0f;
        thePlayer->setPropertyValue("Health", "health", &hurt);
        // An empty user stands for edit mode. Rows one and two differ in this alone: both clear
        // the session, but without a user nothing about a level is logged.
        Singleton<SavegameManager>::instance()->setUser(row.saveUser ? FixedSymbolize("tester") : FixedSymbol());
        // The level is declared inside the loop, so it is still alive when endFrame() runs
        // whatever onDeath() put off.
        SinglePlayerLevel level({});
        level.setLevelName(FixedSymbolize(row.level));
        level.onDeath(nullptr);
        EXPECT_EQ(SingleplayerSession::progressData.lives, row.livesAfter);
        // This is the one combination that ends the session. There is no player node to read a
        // health from afterwards, so the two branches check different things.
        const bool cleared = row.hard && row.lives == 0;
        if (cleared) {
            EXPECT_EQ(SingleplayerSession::getPlayerNode(), nullptr) << "the session is cleared";
        } else {
            EXPECT_FLOAT_EQ(health(), 100.0f);
        }
        // Lives and health are checked before this call and the log after it: the counters must
        // change within onDeath() itself, while the switch or restart waits for the task manager.
        endFrame();
        const std::string log = logSince().substr(logStart);
        if (row.logged) {
            EXPECT_NE(log.find(row.logged), std::string::npos) << log;
        } else {
            // Both kinds of message contain "no level" ("no state; no level loads" and "There is
            // no level ..."), so this one search rules out either.
            EXPECT_EQ(log.find("no level"), std::string::npos) << log;
        }
        // The next row starts with the player driven again.
        if (cleared) {
            // The counter keeps node names apart: the two clearing rows make "again1" and
            // "again2". No health is given, as the next row sets it to 40 before the death.
            const std::string again = "<node name=\"again" + std::to_string(++rounds) +
                                      "\"><PlayableCharacter characterID=\"0\"/><Health healthMax=\"100\"/></node>";
            thePlayer = player(again.c_str());
            ASSERT_NE(thePlayer, nullptr);
        }
    }
}

TEST_F(SinglePlayerLevelTest, HeartsCentreOnTheLivesThirtySevenApartAndHideInHardMode)
{
    // A level without the HUD first: one log line, no crash.
    SinglePlayerLevel bare({});
    // findHUD() is called twice to show that the missing node is reported once. The three show
    // calls then have no HUD to work on and must return without touching one.
    bare.findHUD();
    bare.findHUD();
    bare.showLifeHUD();
    bare.showSliverHUD();
    bare.showShardHUD();
    const std::string log = logSince();
    const size_t first = log.find("has no node modeHUD.HUD");
    ASSERT_NE(first, std::string::npos);
    // Searching from one character past the first hit finds a second line if there is one; npos
    // means the first was the last.
    EXPECT_EQ(log.find("has no node modeHUD.HUD", first + 1), std::string::npos);

    std::string xml = R"(<node name="modeHUD"><node name="HUD" active="false"><node name="lives">)";
    // The names run from heart_000 to heart_009; the fixed "00" works for single digits only.
    // Every heart starts at x 5, a value that none of the expected places has, so a heart left
    // unmoved shows up.
    for (int i = 0; i < 10; ++i)
        xml += "<node name=\"heart_00" + std::to_string(i) + "\" position=\"5 2\"/>";
    xml += R"(</node></node><node name="HUDDebugLabel"/></node>)";
    Node* mode = node(xml.c_str());
    SinglePlayerLevel level({});
    level.findHUD();
    ASSERT_EQ(level.hudNode(), mode->getChildByPath("HUD"));
    // The node is inactive in the XML, so it is findHUD() that has switched it on.
    EXPECT_TRUE(level.hudNode()->active());
    auto heart = [&](int i) { return mode->getChildByPath(("HUD.lives.heart_00" + std::to_string(i)).c_str()); };

    SingleplayerSession::progressData.lives = 3;
    level.showLifeHUD();
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(heart(i)->active(), i < 3) << i;
    // Heart i stands at (i - (lives - 1) / 2) * 37. With 3 lives the middle is 1, which gives -37,
    // 0 and 37. The y of 2 from the XML is kept.
    EXPECT_FLOAT_EQ(heart(0)->position().x, -37.0f);
    EXPECT_FLOAT_EQ(heart(1)->position().x, 0.0f);
    EXPECT_FLOAT_EQ(heart(2)->position().x, 37.0f);
    EXPECT_FLOAT_EQ(heart(2)->position().y, 2.0f);

    // The lives are still 3 here, so it is the mode and not an empty count that hides the hearts.
    setHardMode(true);
    level.showLifeHUD();
    for (int i = 0; i < 10; ++i)
        EXPECT_FALSE(heart(i)->active()) << i;
}

// The steps build on one another: saved place, transition record and user carry over from one
// respawn() to the next, so their order matters. Each later source is set while the earlier ones
// are still there, which shows the precedence and not just that a source works.
TEST_F(SinglePlayerLevelTest, RespawnTakesTheTransitionThenTheSavedPlaceThenTheStartNode)
{
    node(R"(<node name="player1startPosition" position="2 3"/>)");
    node(R"(<node name="gateOfMeadow" position="-8 1"/>)");
    SinglePlayerLevel level({});
    level.setLevelName(FixedSymbolize("meadow"));

    // A saved place with a coordinate of exactly 0 is none.
    SingleplayerSession::progressData.playerPosition = V2f(125.0f, 0.0f);
    SingleplayerSession::progressData.health = 70.0f;
    // The listener stays connected for the whole test, but its list is compared right after the
    // first respawn, before later ones can add to it.
    HeardEvents heard;
    heard.listen(thePlayer, {"revive"});
    level.respawn();
    EXPECT_EQ(thePlayer->position(), V2f(2.0f, 3.0f));
    EXPECT_EQ(heard.names, std::vector<std::string>{"revive"}) << "at the start node the player is revived";

    // The file is the user's: a place no level reaches is none either.
    SingleplayerSession::progressData.playerPosition = V2f(1e30f, 7.0f);
    // Both coordinates of (1e30, 7) are non-zero, so the test for 0 lets this place through. It is
    // its size that has to send the player to the start node.
    level.respawn();
    EXPECT_EQ(thePlayer->position(), V2f(2.0f, 3.0f));

    SingleplayerSession::progressData.playerPosition = V2f(125.0f, 7.0f);
    // Now both coordinates are non-zero and within reach, so the saved place wins over the start
    // node. The health of 70 stored further up comes with it.
    level.respawn();
    EXPECT_EQ(thePlayer->position(), V2f(125.0f, 7.0f));
    EXPECT_FLOAT_EQ(health(), 70.0f) << "the saved health";

    // A transition whose node exists: health at most healthMax, the record used once.
    SingleplayerSession::LevelTransitionInfo transition;
    transition.targetTriggerName = FixedSymbolize("gateOfMeadow");
    transition.health = 250;
    SingleplayerSession::setLevelTransitionInfo(transition);
    // The saved place (125, 7) is still set, so arriving at (-8, 1) shows that the transition goes
    // first. Its health of 250 is cut to the player's healthMax of 100.
    level.respawn();
    EXPECT_EQ(thePlayer->position(), V2f(-8.0f, 1.0f));
    EXPECT_FLOAT_EQ(health(), 100.0f);
    // An emptied trigger name marks the record as used. Were it kept, the next death in this level
    // would send the player back to the gate.
    EXPECT_TRUE(SingleplayerSession::levelTransitionInfo().targetTriggerName.empty());

    // One naming no node is ignored and stays; the saved place is the one
    // the arrival saved.
    transition.targetTriggerName = FixedSymbolize("elsewhere");
    SingleplayerSession::setLevelTransitionInfo(transition);
    level.respawn();
    EXPECT_EQ(thePlayer->position(), V2f(-8.0f, 1.0f));
    EXPECT_STREQ(SingleplayerSession::levelTransitionInfo().targetTriggerName.c_str(), "elsewhere");

    // Edit mode: the start node.
    Singleton<SavegameManager>::instance()->setUser(FixedSymbol());
    // A saved place and an unused record both still exist at this point. Without a user neither
    // counts, and the start node is taken.
    level.respawn();
    EXPECT_EQ(thePlayer->position(), V2f(2.0f, 3.0f));
}

// The object carried through the exit arrives beside the player at the
// transition's offset, moving with the transition's velocity (the player's
// at the exit), and is no longer marked as transcending.
TEST_F(SinglePlayerLevelTest, ACarriedObjectArrivesAtItsOffsetWithTheTransitionsVelocity)
{
    // The physics must be up before a node with a Box2dBody is made. At the end the order is
    // reversed: components are released first, so no body outlives the world it belongs to.
    Box2dManager::init();
    node(R"(<node name="gateOfMeadow" position="-8 1"/>)");
    // The vase starts at (50, 50), far from the gate, so it can't be found at the expected place
    // unless respawn() moved it.
    Node* vase = node(R"(<node name="vase" position="50 50" transcending="true"><UniqueObject/><Box2dBody/></node>)");
    ASSERT_NE(vase, nullptr);
    ASSERT_TRUE(vase->transcending());
    SinglePlayerLevel level({});
    level.setLevelName(FixedSymbolize("meadow"));
    SingleplayerSession::LevelTransitionInfo transition;
    transition.targetTriggerName = FixedSymbolize("gateOfMeadow");
    transition.health = 80;
    transition.velocity = V2f(3.0f, -2.0f);
    transition.carriedOffset = V2f(1.5f, 0.5f);
    SingleplayerSession::setLevelTransitionInfo(transition);
    level.respawn();
    EXPECT_EQ(thePlayer->position(), V2f(-8.0f, 1.0f));
    const Box2dBody* body = vase->getComponent<Box2dBody>();
    // The gate's place plus the carried offset: -8 + 1.5 = -6.5 and 1 + 0.5 = 1.5.
    EXPECT_NEAR(body->position().x, -6.5f, 1e-4f);
    EXPECT_NEAR(body->position().y, 1.5f, 1e-4f);
    // Taking the offset off the velocity would give (1.5, -2.5), so the values chosen tell the two
    // apart.
    EXPECT_NEAR(body->velocity().x, 3.0f, 1e-4f) << "the transition's velocity, not it minus the offset";
    EXPECT_NEAR(body->velocity().y, -2.0f, 1e-4f);
    EXPECT_FALSE(vase->transcending());
    KRN::Test::releaseComponents();
    Box2dManager::shutdown();
}

// Carrying a shard slows the bird by factors of its saved speeds; all
// factors 1, like the reset, give the saved speeds back. A node without the
// flying movement is left alone.
TEST_F(SinglePlayerLevelTest, TheBirdsFlyingSpeedsFollowTheFactorsOfItsSavedOnes)
{
    Node* bird = node(R"(<node name="bird"><BirdFlyingMovement maxVelocity="80" maxGlideVelocity="50" impulse="60"/>
        </node>)");
    ASSERT_NE(bird, nullptr);
    const BirdFlyingMovement* flying = bird->getComponent<BirdFlyingMovement>();
    ASSERT_NE(flying, nullptr);
    SinglePlayerLevel level({});
    // The first row gives 80 * 0.5 = 40, 50 * 0.25 = 12.5 and 60 * 2 = 120. The order matters: if
    // the factors were applied to the current speeds, the second row would stay at 40 and the zero
    // row could not be undone.
    struct Row {
        float v, g, i;
        float maxVelocity, maxGlideVelocity, impulse;
    } rows[] = {
        {0.5f, 0.25f, 2.0f, 40.0f, 12.5f, 120.0f},
        {1.0f, 1.0f, 1.0f, 80.0f, 50.0f, 60.0f},
        {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
    };
    for (const Row& row : rows) {
        // The last argument is the fold factor. This bird has no fold movement, so it changes
        // nothing here.
        level.adaptBirdSpeed(bird, row.v, row.g, row.i, 0.5f);
        EXPECT_FLOAT_EQ(flying->maxVelocity(), row.maxVelocity) << row.v;
        EXPECT_FLOAT_EQ(flying->maxGlideVelocity(), row.maxGlideVelocity) << row.g;
        EXPECT_FLOAT_EQ(flying->impulse(), row.impulse) << row.i;
        EXPECT_FLOAT_EQ(flying->savedMaxVelocity(), 80.0f) << "the saved values stay";
    }
    // The speeds are 0 after the last row. Half speed is set first so that the reset has something
    // to undo.
    level.adaptBirdSpeed(bird, 0.5f, 0.5f, 0.5f, 0.5f);
    level.resetBirdSpeed(bird);
    EXPECT_FLOAT_EQ(flying->maxVelocity(), 80.0f);
    EXPECT_FLOAT_EQ(flying->maxGlideVelocity(), 50.0f);
    EXPECT_FLOAT_EQ(flying->impulse(), 60.0f);
    // The player has no flying movement and the second call has no node at all. Nothing is
    // compared: returning without a crash is the whole check.
    level.adaptBirdSpeed(thePlayer, 0.5f, 0.5f, 0.5f, 0.5f);
    level.adaptBirdSpeed(nullptr, 0.5f, 0.5f, 0.5f, 0.5f);
}

// The fold factor scales the fold movement's downward force and maximum
// speed, also on a bird without the flying movement; a save restores them.
TEST_F(SinglePlayerLevelTest, TheFoldFactorScalesTheFoldMovementsCurrentSpeeds)
{
    Node* bird = node(R"(<node name="diver"><BirdFoldMovement downwardForce="2" maxSpeed="40"/></node>)");
    ASSERT_NE(bird, nullptr);
    const BirdFoldMovement* fold = bird->getComponent<BirdFoldMovement>();
    ASSERT_NE(fold, nullptr);
    SinglePlayerLevel level({});
    // Fold factor 0.25 gives 2 * 0.25 = 0.5 and 40 * 0.25 = 10. The three factors before it have
    // no flying movement to act on, so they must not keep the fold factor from being applied.
    level.adaptBirdSpeed(bird, 0.5f, 0.5f, 0.5f, 0.25f);
    EXPECT_FLOAT_EQ(fold->downwardForce(), 0.5f);
    EXPECT_FLOAT_EQ(fold->maxSpeed(), 10.0f);
    EXPECT_FLOAT_EQ(fold->savedMaxSpeed(), 40.0f);
    level.resetBirdSpeed(bird);
    EXPECT_FLOAT_EQ(fold->downwardForce(), 2.0f);
    EXPECT_FLOAT_EQ(fold->maxSpeed(), 40.0f);
    // This brings the maximum speed down to 20, so the 40 read after the event can only come from
    // the event's handler.
    level.adaptBirdSpeed(bird, 1.0f, 1.0f, 1.0f, 0.5f);
    Singleton<EventManager>::instance()->getEvent(Symbolize("userDataSaved"))->emit(nullptr);
    EXPECT_FLOAT_EQ(fold->maxSpeed(), 40.0f);
}

// The charge has to lie above 0 and below 7: both 7 and 0 grant nothing, 6 does.
TEST_F(SinglePlayerLevelTest, QuittingTheDestructorWithAKillChargeBelowSevenGrantsTheDeserter)
{
    KRN::Test::FakeStore* fake = KRN::Test::FakeStore::install();
    // The fake store is installed first, then any existing client is dropped, so the new one
    // connects to the fake when init() runs.
    Singleton<SteamClient>::destroyInstance();
    Singleton<SteamClient>::instance()->init();
    fake->sendStatsReceived();
    // The stats reply is handled in update(), so the client has its stats before the first quit
    // asks for an achievement.
    Singleton<SteamClient>::instance()->update();
    Node* director = node(R"(<node name="destructionDirector"><Capacitor name="killCounter"/></node>)");
    SinglePlayerLevel level({});
    level.setLevelName(FixedSymbolize("sp_forst_destructor"));
    // The granting charge comes last. Were it first, a client that remembers what it has granted
    // could stay silent for 7 and 0 and hide a wrong limit.
    for (float charge : {7.0f, 0.0f, 6.0f}) {
        fake->calls.clear();
        director->setPropertyValue("Capacitor", "killCounter", "charge", &charge);
        level.onQuit();
        EXPECT_EQ(fake->callsStartingWith("SetAchievement ACH_DESERTER").size(), charge == 6.0f ? 1u : 0u) << charge;
    }
    // The client is shut down and destroyed while the fake is still installed, because its last
    // calls still go to the fake.
    Singleton<SteamClient>::instance()->shutdown();
    Singleton<SteamClient>::destroyInstance();
    KRN::Test::FakeStore::uninstall();
}

TEST(DuskraceLevelWind, AtRestOutOfTheWindTheLoopsSettleAtAFifteenthOfAPercentAndSilence)
{
    DuskraceLevel::WindSound wind;
    // 120 steps of a sixtieth are two seconds, enough to settle. The wind loop rests at 0.015 and
    // not at 0, while the flight loop and the filter go down to 0.
    for (int frame = 0; frame < 120; ++frame)
        wind.step(1.0f / 60.0f, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ(wind.windVolume, 0.015f);
    EXPECT_FLOAT_EQ(wind.flightVolume, 0.0f);
    EXPECT_FLOAT_EQ(wind.filterValue, 0.0f);
    // Paused (no time step): nothing moves.
    wind.step(0.0f, 400.0f, 3600.0f);
    EXPECT_FLOAT_EQ(wind.windVolume, 0.015f);
    // Strong wind and full speed: 0.3 and 0.55, each at most 2/3 per second.
    wind.step(0.1f, 400.0f, 3600.0f);
    // A step of 0.1 s may move a volume by 0.1 * 2/3 = 0.0667, so it reaches about 0.0817 and not
    // the target of 0.3.
    EXPECT_NEAR(wind.windVolume, 0.015f + 0.2f / 3.0f, 1e-6f);
    // Two more seconds allow a change of 1.33, more than either target needs, so the exact end
    // values can be compared.
    for (int frame = 0; frame < 120; ++frame)
        wind.step(1.0f / 60.0f, 400.0f, 3600.0f);
    EXPECT_FLOAT_EQ(wind.windVolume, 0.3f);
    EXPECT_FLOAT_EQ(wind.flightVolume, 0.55f);
    EXPECT_FLOAT_EQ(wind.filterValue, 1.0f);
}

TEST_F(SinglePlayerLevelTest, AreaZoomWithoutAZoomRangeIsZeroNeverNaN)
{
    Camera2D camera("zoomTest");
    camera.setSize(V2f(16.0f, 9.0f));
    DuskraceLevel level({});
    Node* far = node(R"(<node name="far" position="30 0"/>)");
    Node* near = node(R"(<node name="near" position="0 0"/>)");
    EXPECT_EQ(level.getAreaZoom(&camera, {}, {}, 1.0f), 0.0f) << "nothing to show";
    // Both ends of the range are equal here, so a division by its width would give NaN or
    // infinity. EXPECT_EQ catches NaN too, since NaN equals nothing, not even itself.
    camera.setZoomRange(V2f(0.0f, 0.0f));
    EXPECT_EQ(level.getAreaZoom(&camera, {}, {far, near}, 1.0f), 0.0f);
    camera.setZoomRange(V2f(1.0f, 0.5f));
    const float zoom = level.getAreaZoom(&camera, {}, {far, near}, 1.0f);
    // The two nodes are 30 apart before a camera 16 wide. Only the bounds are checked, and a NaN
    // would fail both comparisons.
    EXPECT_GT(zoom, 0.0f);
    EXPECT_LE(zoom, 1.0f);
}

namespace {
// Counts calls of one event. The void* parameter is the event's argument, which this test has no
// use for.
struct FinishedHeard {
    int count = 0;
    void on(void*) { ++count; }
};
} // namespace

TEST_F(SinglePlayerLevelTest, EnteringTheCreditsFinishesTheGameOutsideEditModeOnly)
{
    FinishedHeard heard;
    the<EventManager>()->getEvent(Symbolize("hasFinishedGame"))->connectMethod<FinishedHeard, &FinishedHeard::on>(&heard);
    // The event follows the flag and not the mode: it is sent in the rows where the game counts as
    // finished afterwards. Edit mode leaves the flag as it was, so an unfinished game stays
    // unfinished there and a finished one still sends the event.
    struct Row {
        bool editMode;
        bool finishedBefore;
        bool finishedAfter;
        int sent;
    } rows[] = {{false, false, true, 1}, {true, false, false, 0}, {true, true, true, 1}};
    for (const Row& row : rows) {
        heard.count = 0;
        SingleplayerSession::progressData.hasFinishedGame = row.finishedBefore;
        Singleton<SavegameManager>::instance()->setUser(row.editMode ? FixedSymbol() : FixedSymbolize("tester"));
        GameLevel level({});
        // The level's name makes these the credits; the class is a plain GameLevel.
        level.setLevelName(FixedSymbolize("sp_credits"));
        level.startMenus();
        EXPECT_EQ(SingleplayerSession::progressData.hasFinishedGame, row.finishedAfter) << row.editMode;
        EXPECT_EQ(heard.count, row.sent) << row.editMode;
        if (!row.editMode) {
            // The flag must be in the progress file as soon as startMenus() returns, without a
            // separate save.
            EXPECT_NE(readProgress().find("hasFinishedGame=\"true\""), std::string::npos) << readProgress();
        }
        // Pairs with startMenus() above, before the level goes out of scope at the end of the row.
        level.stopMenus();
    }
}
