// Movement settings per brain state: the flight's speed factor and reach
// distance and the mammal's walk speed are the behaviour's while its state
// lasts, and every saved value is back when the state is left.
#include "games/Tarnvale/creatures/CreaturesFixture.h"

#include "Tarnvale/behaviours/ConfigureMovementBehaviours.h"
#include "Tarnvale/creatures/bird/FlyToPosition.h"
#include "Tarnvale/creatures/mammal/MammalMovement.h"

#include <cmath>

using namespace KRN;
using namespace KRN::Test;

namespace KorrinGames::Test {

namespace {

// Drives the configure behaviours by switching a brain's state and checks what the movement
// component on the same node then reports. A test first builds a node from XML, through flyer(),
// walker() or its own text, and keeps it in m_node; flight(), mammal() and enter() look their
// component up on that node, so the build has to come first. enter("alarm") makes a behaviour with
// that state lay its settings over the movement, and enter("routine") takes them off again. Loops
// destroy their node at the end of a round, and the next round's build sets m_node anew.
class ConfigureMovementTest : public CreaturesTest {
protected:
    // A bird whose saved speed factor is 1.5 and reach distance 4.
    Node* flyer(const std::string& behaviourAttributes)
    {
        // The behaviour's tag is still open where the first literal ends, so the case's attributes
        // land inside it and the closing text follows them.
        m_node = level(R"(<node name="bird"><Brain/><FlyToPosition speedFactor="1.5" targetReachedDistance="4"/>
            <ConfigureFlyToPositionBehaviour state="alarm" )" +
                       behaviourAttributes + "/></node>");
        return m_node;
    }
    Node* walker(const std::string& behaviourAttributes)
    {
        m_node = level(R"(<node name="hare"><Brain/><MammalMovement walkSpeed="7"/>
            <ConfigureMammalMovementBehaviour state="alarm" )" +
                       behaviourAttributes + "/></node>");
        return m_node;
    }
    FlyToPosition* flight() const { return get<FlyToPosition>(m_node); }
    MammalMovement* mammal() const { return get<MammalMovement>(m_node); }
    void enter(const char* state) { get<Brain>(m_node)->setCurrentStateName(Symbolize(state)); }

    Node* m_node = nullptr;
};

} // namespace

TEST_F(ConfigureMovementTest, TheFlightTakesTheSettingsOfZeroOrMoreInsideAndItsSavedOnesAfter)
{
    struct Case {
        const char* attributes;
        float speedInside;
        float reachInside;
    };
    // Each setting is judged by itself: speed="-0.5" is refused and leaves the saved 1.5, while
    // the 0 beside it is taken as the reach. Zero is therefore a real value, and a negative number
    // or NaN means "leave this one alone".
    for (const Case c : {Case{"", 1.5f, 4.0f}, Case{R"(speed="2" targetReachedDistance="-1")", 2.0f, 4.0f},
                         Case{R"(speed="-0.5" targetReachedDistance="0")", 1.5f, 0.0f},
                         Case{R"(speed="0" targetReachedDistance="9")", 0.0f, 9.0f},
                         Case{R"(speed="nan")", 1.5f, 4.0f}}) {
        flyer(c.attributes);
        auto* behaviour = get<ConfigureFlyToPositionBehaviour>(m_node);
        // The behaviour must have found the flight on its own node; the checks further down read
        // that same component.
        ASSERT_EQ(behaviour->flight(), flight());
        enter("alarm");
        EXPECT_TRUE(behaviour->active()) << c.attributes;
        EXPECT_EQ(flight()->speedFactor(), c.speedInside) << c.attributes;
        EXPECT_EQ(flight()->targetReachedDistance(), c.reachInside) << c.attributes;
        // Other values are laid over the flight while the state lasts. The exit has to clear them
        // as well, even in the NaN case, where the behaviour set nothing itself: 6 and 8 must fall
        // back to 1.5 and 4.
        write(flight(), "overrideSpeedFactor", 6.0f);
        write(flight(), "overrideTargetReachedDistance", 8.0f);
        enter("routine");
        EXPECT_FALSE(behaviour->active()) << c.attributes;
        EXPECT_EQ(flight()->speedFactor(), 1.5f) << "the exit resets, other overrides too: " << c.attributes;
        EXPECT_EQ(flight()->targetReachedDistance(), 4.0f) << c.attributes;
        NodeManager::destroy(m_node, false);
    }
}

TEST_F(ConfigureMovementTest, TheWalkerTakesItsSpeedInsideAndItsSavedOneAfter)
{
    struct Case {
        const char* attributes;
        float inside;
    };
    for (const Case c : {Case{"", 7.0f}, Case{R"(walkSpeed="0")", 0.0f}, Case{R"(walkSpeed="2.5")", 2.5f}}) {
        walker(c.attributes);
        auto* behaviour = get<ConfigureMammalMovementBehaviour>(m_node);
        ASSERT_EQ(behaviour->walker(), mammal());
        enter("alarm");
        EXPECT_EQ(mammal()->walkSpeed(), c.inside) << c.attributes;
        // The behaviour changes the current speed only. The saved 7 must survive the entry, since
        // the exit restores from it.
        EXPECT_EQ(mammal()->savedWalkSpeed(), 7.0f) << c.attributes;
        // A speed written by someone else during the state is lost at the exit: 11 goes back to
        // the saved 7, not to the value the behaviour had set.
        mammal()->setCurrentWalkSpeed(11.0f);
        enter("routine");
        EXPECT_EQ(mammal()->walkSpeed(), 7.0f) << c.attributes;
        NodeManager::destroy(m_node, false);
    }
}

TEST_F(ConfigureMovementTest, ASettingChangedInsideCountsFromTheNextEntry)
{
    flyer(R"(speed="1")");
    auto* behaviour = get<ConfigureFlyToPositionBehaviour>(m_node);
    enter("alarm");
    EXPECT_EQ(flight()->speedFactor(), 1.0f);
    // The setting is read at the entry, so the 3 written during alarm leaves the 1 in force; only
    // leaving and entering again brings it in.
    write(behaviour, "speed", 3.0f);
    EXPECT_EQ(flight()->speedFactor(), 1.0f);
    enter("routine");
    enter("alarm");
    EXPECT_EQ(flight()->speedFactor(), 3.0f);
}

TEST_F(ConfigureMovementTest, TwoBehavioursOnConsecutiveStatesHandOver)
{
    // Both behaviours write to the same flight, so the order at a switch matters: the reset of the
    // state left must come before the entry of the next. The other way round, entering alarm would
    // end at the saved 1 instead of 4.
    m_node = level(R"(<node name="bird"><Brain/><FlyToPosition speedFactor="1"/>
        <ConfigureFlyToPositionBehaviour name="calm" state="routine" speed="0.5"/>
        <ConfigureFlyToPositionBehaviour name="hurry" state="alarm" speed="4"/></node>)");
    // No enter() was needed: routine is the brain's first state, so its behaviour has already been
    // applied.
    EXPECT_EQ(flight()->speedFactor(), 0.5f) << "routine at the start";
    enter("alarm");
    EXPECT_EQ(flight()->speedFactor(), 4.0f);
    enter("routine");
    EXPECT_EQ(flight()->speedFactor(), 0.5f);
}

TEST_F(ConfigureMovementTest, WithoutTheMovementOnlyTheSwitchMoves)
{
    // The node has neither movement component, so the behaviours have nothing to set, yet their
    // active flags must still follow the brain.
    m_node = level(R"(<node name="stone"><Brain/><ConfigureFlyToPositionBehaviour state="alarm" speed="2"/>
        <ConfigureMammalMovementBehaviour state="alarm" walkSpeed="2"/></node>)");
    enter("alarm");
    EXPECT_TRUE(get<ConfigureFlyToPositionBehaviour>(m_node)->active());
    EXPECT_TRUE(get<ConfigureMammalMovementBehaviour>(m_node)->active());
    enter("routine");
    EXPECT_FALSE(get<ConfigureMammalMovementBehaviour>(m_node)->active());
    // The comparison covers names and order, so another property marked as saved, or a lost one,
    // fails here.
    EXPECT_EQ(propertiesWithSavedMark("ConfigureFlyToPositionBehaviour"),
              (std::vector<std::string>{"speed", "targetReachedDistance"}));
}

} // namespace KorrinGames::Test
