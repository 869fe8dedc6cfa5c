// The demo's stopgap mover: it makes its node player 0 and puts it where the
// progress file says, refusing a place no level reaches, and steers the
// bird's pilot.
#include "SessionFixture.h"

#include "Tarnvale/bird/Pilot.h"
#include "Tarnvale/debug/StandInPlayerMover.h"
#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dManager.h"
#include "common/ComponentSupport.h"
#include "core/Node.h"
#include "core/NodeManager.h"
#include "input/InputManager.h"

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

using namespace KRN;
using KorrinGames::SingleplayerSession;
using KorrinGames::StandInPlayerMover;
using KorrinGames::Test::SessionTest;

namespace {

const char* const standInPlayerXml = R"(<node name="thePlayer" position="-5 4">
    <PlayableCharacter characterID="1"/><Health healthMax="100"/><StoreBool name="hasForceField"/>
    <StandInPlayerMover/></node>)";

} // namespace

TEST_F(SessionTest, TheStandInIsPlayerZeroAndTakesItsSavedPlaceUnlessNoLevelReachesIt)
{
    struct Case {
        const char* file;
        V2f position;
        float health;
        bool forceField;
        const char* logged;
    };
    const Case cases[] = {
        {R"(playerPosition="7.5 -2" health="30" incals="true")", {7.5f, -2.0f}, 30.0f, true, nullptr},
        {R"(playerPosition="1e30 0" health="30")", {-5.0f, 4.0f}, 30.0f, false,
         "The saved player position (1e+30 0) lies outside the world; 'thePlayer' stays where the level put it"},
        {"", {-5.0f, 4.0f}, 100.0f, false, nullptr}, // no file: the level's place
    };
    for (const Case& c : cases) {
        KRN::Test::releaseComponents();
        SingleplayerSession::init();
        if (*c.file)
            writeProgress(c.file);
        else
            std::filesystem::remove(progressPath());
        SingleplayerSession::onLoadProgress();
        Node* player = node(standInPlayerXml);
        ASSERT_NE(player, nullptr);
        EXPECT_EQ(SingleplayerSession::getPlayerNode(), player) << c.file;
        EXPECT_EQ(SingleplayerSession::characterID(0), 1);
        EXPECT_EQ(SingleplayerSession::inputID(0), 0);
        EXPECT_EQ(SingleplayerSession::sessionData.numPlayers, 1u);
        player->callInit(nullptr, InitStage::LevelStarted, true);
        EXPECT_EQ(player->position(), c.position) << c.file;
        float health = 0.0f;
        bool forceField = false;
        player->getPropertyValue("Health", "health", &health);
        player->getPropertyValue("StoreBool", "hasForceField", "value", &forceField);
        EXPECT_EQ(health, c.health) << c.file;
        EXPECT_EQ(forceField, c.forceField) << c.file;
        if (c.logged) {
            EXPECT_NE(logSince().find(c.logged), std::string::npos) << c.file;
        }
    }
    // Gone with its level: the session no longer answers it.
    NodeManager::destroy(SingleplayerSession::getPlayerNode(), false);
    EXPECT_EQ(SingleplayerSession::getPlayerNode(), nullptr);
    EXPECT_EQ(SingleplayerSession::playerID(1), -1);
}

TEST_F(SessionTest, TheStandInSteersByArrowsAndStickNoFasterThanFullTilt)
{
    struct Case {
        std::vector<Key::Code> keys;
        V2f steering;
    };
    const float diagonal = 1.0f / std::sqrt(2.0f);
    const Case cases[] = {
        {{}, {0.0f, 0.0f}},
        {{Key::RIGHT}, {1.0f, 0.0f}},
        {{Key::LEFT, Key::DOWN}, {-diagonal, -diagonal}},
        {{Key::LEFT, Key::RIGHT}, {0.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        for (Key::Code key : c.keys)
            InputManager::setKeyDown(key, true);
        const V2f steering = StandInPlayerMover::steering();
        for (Key::Code key : c.keys)
            InputManager::setKeyDown(key, false);
        EXPECT_NEAR(steering.x, c.steering.x, 1e-6f) << c.keys.size();
        EXPECT_NEAR(steering.y, c.steering.y, 1e-6f) << c.keys.size();
    }
}

TEST_F(SessionTest, TheStandInWritesThePilotAndLeavesTheBodyToTheBird)
{
    Box2dManager::init();
    Node* player = KRN::Test::createNode(R"(<node name="thePlayer"><PlayableCharacter characterID="0"/>
        <Box2dBody gravityScale="0"/><Path points="-0.5 -0.5, 0.5 -0.5, 0.5 0.5, -0.5 0.5"/>
        <Box2dFixture density="1"/><Pilot/><StandInPlayerMover/></node>)");
    ASSERT_NE(player, nullptr);
    auto* mover = player->getComponent<StandInPlayerMover>();
    auto* pilot = player->getComponent<KorrinGames::Pilot>();
    struct Row {
        std::vector<Key::Code> keys;
        V2f direction;
        bool enabled;
    };
    for (const Row& row : {Row{{Key::UP}, {0.0f, 1.0f}, true}, Row{{}, {0.0f, 0.0f}, false},
                           Row{{Key::RIGHT}, {1.0f, 0.0f}, true}}) {
        for (Key::Code key : row.keys)
            InputManager::setKeyDown(key, true);
        mover->update(UpdateStage::TickControl);
        for (Key::Code key : row.keys)
            InputManager::setKeyDown(key, false);
        EXPECT_EQ(pilot->enabled(), row.enabled) << row.keys.size();
        pilot->setEnabled(true); // the stored direction, whatever the flag
        EXPECT_EQ(pilot->direction(), row.direction) << row.keys.size();
        EXPECT_EQ(player->getComponent<Box2dBody>()->velocity(), V2f(0.0f, 0.0f)) << "the stand-in no longer moves it";
    }
    NodeManager::destroy(player, false);
    Box2dManager::shutdown();
}
