#pragma once
// Collectibles over a real physics world without gravity: a registered
// player bird (a solid circle of radius 0.5 and a pick-up sensor of radius
// 3, category "player") and items with their body and "environment" fixture,
// ticked as the main loop ticks them (TickLogic before the step). Play mode
// unless a test switches edit mode on.
#include "games/Tarnvale/environment/EnvironmentFixture.h"

#include "Tarnvale/GameStructs.h"
#include "Tarnvale/gameplay/Dispensible.h"
#include "Tarnvale/gameplay/Health.h"
#include "Tarnvale/player/PlayableCharacter.h"
#include "components/box2d/Box2dFixture.h"
#include "core/EditMode.h"

#include <string>

namespace KorrinGames::Test {

class DispensibleTest : public EnvironmentTest {
protected:
    void SetUp() override
    {
        EnvironmentTest::SetUp();
        KRN::Box2dManager::setGravity(KRN::V2f(0.0f, 0.0f));
        KRN::EditMode::setQuery(+[] { return false; });
    }
    void TearDown() override
    {
        KRN::EditMode::setQuery(m_installedQuery);
        EnvironmentTest::TearDown();
    }

    // The player at the origin, registered with the session, at that health
    // of 100. Like the game's bird, its body never sleeps.
    KRN::Node* makePlayer(float health = 50.0f, const std::string& extra = "")
    {
        KRN::Node* player = load(R"(<node name="thePlayer"><Box2dBody gravityScale="0" allowSleep="false"/>
            <Path points="0.5 0, 0 0.5, -0.5 0, 0 -0.5"/>
            <Box2dFixture shapeType="circle" density="1" collisionCategory="player" collisionMask="environment"/>
            <Box2dFixture name="pickup" shapeType="circle" pathNode="pickupRadius" sensor="true"
                collisionCategory="player" collisionMask="dynamic"/>
            <PlayableCharacter characterID="0"/><Health healthMax="100"/>)" +
                                 extra + R"(<node name="pickupRadius"><Path points="3 0, 0 3, -3 0, 0 -3"/></node></node>)");
        EXPECT_TRUE(SingleplayerSession::registerPlayableCharacter(player->getComponent<PlayableCharacter>()));
        SingleplayerSession::setPlayerCharacter(0, 0);
        setHealth(player, health);
        return player;
    }
    static void setHealth(KRN::Node* player, float health)
    {
        EXPECT_TRUE(player->setPropertyValue("Health", "health", &health));
    }
    static float healthOf(KRN::Node* player)
    {
        float health = -1.0f;
        player->getPropertyValue("Health", "health", &health);
        return health;
    }

    // An item at x, y: a circle of radius 0.2 in the categories "environment"
    // and "dynamic" that touches the player (and what `mask` adds).
    static KRN::Node* makeItem(float x, float y, const std::string& attributes = "",
                               const char* mask = "player", const char* className = "Dispensible",
                               const std::string& extra = "")
    {
        return load("<node name=\"orb\" position=\"" + std::to_string(x) + " " + std::to_string(y) +
                    R"("><Box2dBody gravityScale="0"/><Path points="0.2 0, 0 0.2, -0.2 0, 0 -0.2"/>
            <Box2dFixture name="environment" shapeType="circle" density="1"
                collisionCategory="environment,dynamic" collisionMask=")" +
                    mask + "\"/><" + className + " " + attributes + "/>" + extra + "</node>");
    }
    static Dispensible* dispensibleOf(const KRN::Node* node)
    {
        return static_cast<Dispensible*>(node->getComponentByType(Dispensible::_info.type, true));
    }
    static KRN::Box2dFixture* fixtureOf(const KRN::Node* node)
    {
        return node->getComponent<KRN::Box2dFixture>(KRN::Symbolize("environment"));
    }

    // A tick as the main loop runs it, TickLogic included.
    static void gameTick()
    {
        KRN::ComponentManager::updateComponents(KRN::UpdateStage::TickLogic);
        tick();
    }
    static void gameTicks(int n)
    {
        for (int i = 0; i < n; ++i)
            gameTick();
    }
    // Whether the two nodes' bodies have a touching contact.
    static bool touching(const KRN::Node* a, const KRN::Node* b)
    {
        const b2Body* other = bodyOf(b)->body();
        for (const b2ContactEdge* e = bodyOf(a)->body()->GetContactList(); e; e = e->next)
            if (e->other == other && e->contact->IsTouching())
                return true;
        return false;
    }
    // Notices about the class.
    static size_t noticesAbout(const char* className)
    {
        size_t n = 0;
        for (const auto& notice : notifications())
            n += (notice.text.rfind(std::string(className) + ": ", 0) == 0) ? notice.count : 0;
        return n;
    }

private:
    // The save games' answer, which later cases rely on.
    const KRN::EditMode::Query m_installedQuery = KRN::EditMode::query();
};

} // namespace KorrinGames::Test
