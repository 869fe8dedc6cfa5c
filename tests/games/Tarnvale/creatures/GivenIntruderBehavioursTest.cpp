// Approach and flight with a node the level gives: by full name, the
// spawner, or the player; how often each steers; a given node destroyed.
#include "games/Tarnvale/creatures/CreaturesFixture.h"

#include "Tarnvale/behaviours/ApproachGivenIntruderBehaviour.h"
#include "Tarnvale/behaviours/FleeGivenIntruderBehaviour.h"
#include "components/ai/Navigate.h"

#include <cmath>

using namespace KRN;
using namespace KRN::Test;

namespace KorrinGames::Test {

namespace {

// Runs the same tests over two behaviours that differ in class and property name but take their
// node in the same ways. A test makes the creature with one of them, gives it a node by name or
// event, and reads it back through given() or through the navigation's target.
class GivenIntruderTest : public CreaturesTest {
protected:
    // A creature at the origin with a brain in routine and the behaviour of
    // that class, with those attributes, bound to routine.
    Node* creature(const char* behaviourClass, const std::string& attributes)
    {
        // The pathfinder is switched off for the navigation, so a target is taken straight and the
        // missing grid does not matter. The creature has no position set and stands at the origin.
        m_node = level(std::string(R"(<node name="hare"><Brain/><WorldView/><PilotGround/>)"
                                   R"(<Navigate usePathFinder="false"/><Pathfinder/><)") +
                       behaviourClass + " state=\"routine\" " + attributes + "/></node>");
        return m_node;
    }
    Node* given() const
    {
        // A creature carries exactly one of the two behaviours. If it is not the approach it must
        // be the flight, as that pointer is used without a check.
        if (auto* a = get<ApproachGivenIntruderBehaviour>(m_node))
            return a->target();
        return get<FleeGivenIntruderBehaviour>(m_node)->intruder();
    }
    // Updates every component in that stage, not just the behaviour under test, as a tick of the
    // engine does.
    static void tickLogic() { ComponentManager::updateComponents(UpdateStage::TickLogic); }

    Node* m_node = nullptr;
};

} // namespace

TEST_F(GivenIntruderTest, ByFullNameOnly)
{
    // The fox is nested inside the den so that its full name differs from its short one. For a
    // node at the top the two might be equal, and the test would prove nothing.
    Node* den = level(R"(<node name="den"><node name="fox"/></node>)");
    Node* fox = den->getChild(Symbolize("fox"), false);
    ASSERT_NE(fox->fullName(), Symbolize("fox"));
    struct Case {
        const char* behaviourClass;
        const char* property;
    };
    for (const Case c : {Case{"ApproachGivenIntruderBehaviour", "target"},
                         Case{"FleeGivenIntruderBehaviour", "intruder"}}) {
        creature(c.behaviourClass, std::string(c.property) + "=\"fox\"");
        EXPECT_EQ(given(), nullptr) << c.behaviourClass << ": a short name";
        // The class is known only as text here, so the component is looked up by its type name,
        // which lets one loop body serve both behaviours.
        Component* behaviour = m_node->getComponentByType(ComponentManager::typeSafe(c.behaviourClass), false);
        // Writing the property looks the name up at once, with no event or tick between. An
        // unknown name then clears the node found before instead of keeping it.
        write(behaviour, c.property, fox->fullName());
        EXPECT_EQ(given(), fox) << c.behaviourClass;
        write(behaviour, c.property, Symbolize("nobody"));
        EXPECT_EQ(given(), nullptr) << c.behaviourClass;
        NodeManager::destroy(m_node, false);
    }
}

TEST_F(GivenIntruderTest, SpawnerAndPlayerTheLastEventWins)
{
    struct Case {
        const char* behaviourClass;
        const char* flags;
    };
    for (const Case c : {Case{"ApproachGivenIntruderBehaviour", R"(setSpawnerAsTarget="true" setPlayerAsIntruder="true")"},
                         Case{"FleeGivenIntruderBehaviour", R"(setSpawnerAsIntruder="true" setPlayerAsIntruder="true")"}}) {
        SingleplayerSession::init();
        Node* player = makePlayer(V2f(30.0f, 0.0f));
        Node* spawner = level(R"(<node name="spawner"/>)");
        // Placed in the level: the players are loaded after it.
        creature(c.behaviourClass, c.flags);
        EXPECT_EQ(given(), nullptr);
        // Both flags are on, but no "spawned" event has been sent to this creature, so the player
        // is the one it gets.
        playersLoaded();
        EXPECT_EQ(given(), player) << c.behaviourClass;
        // The member is overwritten when the next creature is made, so the first one is kept here
        // to be destroyed at the end of the pass.
        const Node* placed = m_node;
        // Spawned later: only the spawner's "spawned" reaches it.
        creature(c.behaviourClass, c.flags);
        EXPECT_EQ(given(), nullptr) << c.behaviourClass << ": the players were loaded before it";
        send(m_node, "spawned", spawner);
        EXPECT_EQ(given(), spawner) << c.behaviourClass;
        Component* behaviour = m_node->getComponentByType(ComponentManager::typeSafe(c.behaviourClass), false);
        // Taking the spawner also updates the name property. It is called "target" for the
        // approach and "intruder" for the flight, and the first letter of the class name tells
        // them apart.
        EXPECT_EQ(read<Symbol>(behaviour, c.behaviourClass[0] == 'A' ? "target" : "intruder"), Symbolize("spawner"));
        NodeManager::destroy(m_node, false);
        // The pointer was made const only for keeping. The node itself is not const, so casting
        // that away is valid.
        NodeManager::destroy(const_cast<Node*>(placed), false);
        NodeManager::destroy(player, false);
        NodeManager::destroy(spawner, false);
    }
}

TEST_F(GivenIntruderTest, FlagsOffIgnoreSpawnerAndPlayersNoPlayerLeavesItIdle)
{
    creature("ApproachGivenIntruderBehaviour", R"(setPlayerAsIntruder="true" target="spawner")");
    Node* spawner = level(R"(<node name="spawner"/>)");
    EXPECT_EQ(given(), nullptr) << "with the player flag the name is not looked up";
    send(m_node, "spawned", spawner);
    EXPECT_EQ(given(), nullptr) << "the spawner flag is off";
    playersLoaded();
    EXPECT_EQ(given(), nullptr) << "no player in the level";
    const V2f before = get<Navigate>(m_node)->target();
    // The approach steers at every third tick, so nine ticks give it three chances to change the
    // target.
    for (int i = 0; i < 9; ++i)
        tickLogic();
    EXPECT_EQ(get<Navigate>(m_node)->target(), before) << "idle";
}

TEST_F(GivenIntruderTest, ApproachSteersEveryThirdTickFlightEveryTick)
{
    struct Case {
        const char* behaviourClass;
        const char* attributes;
        int fewest, most; // steering changes in 30 ticks
    };
    // Thirty ticks with one steering in three give ten changes, and nine is accepted too because
    // the first one may fall differently. The flight has no such leeway and must change at each of
    // the thirty ticks.
    for (const Case c : {Case{"ApproachGivenIntruderBehaviour", R"(target="wolf" newSearchFactor="0")", 9, 10},
                         Case{"FleeGivenIntruderBehaviour", R"(intruder="wolf" deviate="false")", 30, 30}}) {
        Node* wolf = level(R"(<node name="wolf" position="10 0"/>)");
        creature(c.behaviourClass, c.attributes);
        ASSERT_EQ(given(), wolf);
        Navigate* nav = get<Navigate>(m_node);
        int steered = 0;
        V2f last = nav->target();
        for (int i = 0; i < 30; ++i) {
            // The wolf circles the hare, 40 degrees a tick.
            const float a = float(i + 1) * 40.0f * 3.14159265f / 180.0f;
            // Each tick moves the wolf 40 degrees round the hare, about 6.8 units at a radius of
            // 10. Three ticks make 120 degrees, so the approach also finds it in a new place at
            // each of its turns, and a steering always shows as a changed target.
            wolf->setPosition(V2f(10.0f * std::cos(a), 10.0f * std::sin(a)));
            tickLogic();
            // The comparison adds 1 for a changed target and 0 otherwise, so this counts the ticks
            // with a visible change and not the calls to the navigation.
            steered += nav->target() != last;
            last = nav->target();
        }
        EXPECT_GE(steered, c.fewest) << c.behaviourClass;
        EXPECT_LE(steered, c.most) << c.behaviourClass;
        NodeManager::destroy(m_node, false);
        NodeManager::destroy(wolf, false);
    }
}

TEST_F(GivenIntruderTest, AGivenNodeDestroyedLeavesItIdle)
{
    for (const char* behaviourClass : {"ApproachGivenIntruderBehaviour", "FleeGivenIntruderBehaviour"}) {
        Node* wolf = level(R"(<node name="wolf" position="10 0"/>)");
        creature(behaviourClass, behaviourClass[0] == 'A' ? R"(target="wolf")" : R"(intruder="wolf")");
        const V2f before = get<Navigate>(m_node)->target();
        // Six ticks give the slower approach two turns, enough to prove that it steers before the
        // wolf is taken away. Without that proof the unchanged target at the end would mean
        // little.
        for (int i = 0; i < 6; ++i)
            tickLogic();
        const V2f steered = get<Navigate>(m_node)->target();
        ASSERT_NE(steered, before) << behaviourClass;
        NodeManager::destroy(wolf, false);
        EXPECT_EQ(given(), nullptr) << behaviourClass;
        // With the node gone the behaviour stops steering but does not clear the navigation, so
        // the last target must still be there after nine ticks.
        for (int i = 0; i < 9; ++i)
            tickLogic();
        EXPECT_EQ(get<Navigate>(m_node)->target(), steered) << behaviourClass;
        NodeManager::destroy(m_node, false);
    }
}

} // namespace KorrinGames::Test
