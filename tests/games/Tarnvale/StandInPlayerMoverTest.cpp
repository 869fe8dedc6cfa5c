// The demo's stopgap mover: it makes its node player 0 and puts it where the
// progress file says, refusing a place no level reaches.
#include "SessionFixture.h"

#include "Tarnvale/debug/StandInPlayerMover.h"
#include "common/ComponentSupport.h"
#include "core/Node.h"
#include "core/NodeManager.h"

#include <filesystem>
#include <string>

using namespace KRN;
using KorrinGames::SingleplayerSession;
using KorrinGames::StandInPlayerMover;
using KorrinGames::Test::SessionTest;

namespace {

// One node definition is played against three progress files in a row. Each round releases the
// components, starts the session, puts the file in place, loads the progress and only then creates
// the node, so the saved values are there before the player is. Being player 0 is checked at once,
// while place, health and force field are checked after the LevelStarted init. The node's own
// position and healthMax are what a round falls back on.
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
    // A refused place costs only the place: the 1e30 row still expects the saved health of 30 at
    // the level's (-5, 4).
    const Case cases[] = {
        {R"(playerPosition="7.5 -2" health="30" incals="true")", {7.5f, -2.0f}, 30.0f, true, nullptr},
        {R"(playerPosition="1e30 0" health="30")", {-5.0f, 4.0f}, 30.0f, false,
         "The saved player position (1e+30 0) lies outside the world; 'thePlayer' stays where the level put it"},
        {"", {-5.0f, 4.0f}, 100.0f, false, nullptr}, // no file: the level's place
    };
    for (const Case& c : cases) {
        KRN::Test::releaseComponents();
        SingleplayerSession::init();
        // The file of the round before would still lie there, so the round without one has to
        // remove it.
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
        // Rows without a text leave the log unchecked; they do not assert that it is empty.
        if (c.logged) {
            EXPECT_NE(logSince().find(c.logged), std::string::npos) << c.file;
        }
    }
    // Gone with its level: the session no longer answers it.
    NodeManager::destroy(SingleplayerSession::getPlayerNode(), false);
    // No NodeManager::update comes in between: the session must forget the node during the destroy
    // itself.
    EXPECT_EQ(SingleplayerSession::getPlayerNode(), nullptr);
    EXPECT_EQ(SingleplayerSession::playerID(1), -1);
}
