// The creature brain: three flat states, the creature tag, "currentState",
// and the transitions its companions add, evaluated every tick.
#include "games/Tarnvale/creatures/CreaturesFixture.h"

#include "Tarnvale/creatures/CreatureBrain.h"
#include "core/stateMachine/Transition.h"

using namespace KRN;
using namespace KRN::Test;

namespace KorrinGames::Test {

namespace {

// Runs a creature brain inside a started level and checks its states through the events the node
// hears and the "currentState" property. creature() loads the node, hooks m_heard onto it and only
// then starts the level, so the first enter event is recorded too. After that a state changes
// either by a write to the property or by a transition that tickLogic() evaluates. m_heard
// collects the names until take() hands them over, which is why tests call take() before the step
// they want to look at alone.
class CreatureBrainTest : public CreaturesTest {
protected:
    Node* creature(const char* extra = "")
    {
        m_node = load(std::string(R"(<node name="dweller"><CreatureBrain/>)") + extra +
                      R"(<node name="child"/></node>)");
        m_heard.listen(m_node, {"enterRoutine", "exitRoutine", "enterAlarm", "exitAlarm", "enterAccomplished",
                                "exitAccomplished", "enterFollow", "exitFollow"});
        start();
        startLevel();
        return m_node;
    }
    CreatureBrain* brain() const { return get<CreatureBrain>(m_node); }
    std::string state() const { return brain()->currentStateName().c_str(); }
    static void tickLogic() { ComponentManager::updateComponents(UpdateStage::TickLogic); }

    Node* m_node = nullptr;
    BrainHeard m_heard;
};

} // namespace

TEST_F(CreatureBrainTest, StartsInRoutineTagsItsNodeOnlyAndStaysWithoutWiring)
{
    creature();
    EXPECT_EQ(m_heard.take(), (std::vector<std::string>{"enterRoutine"}));
    // An enter event carries the state that was left; at the start there is none, so the payload
    // is null.
    EXPECT_EQ(m_heard.payloads, (std::vector<void*>{nullptr}));
    EXPECT_TRUE(m_node->hasAllTags(GameTags::creature));
    EXPECT_FALSE(m_node->getChild(Symbolize("child"), false)->hasAnyTags(GameTags::creature));
    for (const char* name : {"routine", "alarm", "accomplished"}) {
        ASSERT_NE(brain()->state(name), nullptr) << name;
        EXPECT_EQ(brain()->state(name)->parent(), nullptr);
        EXPECT_TRUE(brain()->state(name)->transitions().empty());
    }
    // The states have no transitions of their own, so however many ticks run, nothing may move the
    // brain or send an event.
    for (int i = 0; i < 50; ++i)
        tickLogic();
    EXPECT_EQ(state(), "routine");
    EXPECT_TRUE(m_heard.take().empty());
}

TEST_F(CreatureBrainTest, WritingCurrentState)
{
    struct Case {
        const char* name;
        std::vector<std::string> events;
        const char* after;
    };
    // An unknown name such as "nowhere" is dropped without an event. Writing the state the brain
    // is already in is not dropped: routine is left and entered again.
    const Case cases[] = {
        {"nowhere", {}, "routine"},
        {"", {}, "routine"},
        {"routine", {"exitRoutine", "enterRoutine"}, "routine"},
        {"alarm", {"exitRoutine", "enterAlarm"}, "alarm"},
        {"accomplished", {"exitRoutine", "enterAccomplished"}, "accomplished"},
    };
    for (const Case& c : cases) {
        creature();
        // Discards the enterRoutine of the start, so the next take() holds only what the write
        // caused.
        m_heard.take();
        write(brain(), "currentState", Symbolize(c.name));
        EXPECT_EQ(m_heard.take(), c.events) << c.name;
        EXPECT_EQ(read<Symbol>(brain(), "currentState"), Symbolize(c.after)) << c.name;
        NodeManager::destroy(m_node, false);
    }
}

TEST_F(CreatureBrainTest, ARegisteredFollowStateIsValidAndCompanionTransitionsRunEachTick)
{
    creature("<BrainTestSwitch/>");
    auto* follow = new State("follow", true, m_node);
    brain()->registerState(follow);
    EXPECT_EQ(brain()->state("follow"), follow);
    auto* t = new PropertyTransition(brain()->alarmState());
    t->addProperty("BrainTestSwitch", "on", true, m_node);
    brain()->routineState()->addTransition(t);
    // The same write that is refused for an unregistered name succeeds once registerState() has
    // added it.
    write(brain(), "currentState", Symbolize("follow"));
    EXPECT_EQ(state(), "follow");
    write(brain(), "currentState", Symbolize("routine"));
    m_heard.take();
    // The flag alone changes nothing; the transition reads it when the next logic tick evaluates
    // the current state.
    get<BrainTestSwitch>(m_node)->on = true;
    tickLogic();
    EXPECT_EQ(state(), "alarm");
    EXPECT_EQ(m_heard.take(), (std::vector<std::string>{"exitRoutine", "enterAlarm"}));
    // The last payload belongs to enterAlarm and names the state that was left, routine.
    EXPECT_EQ(m_heard.payloads.back(), brain()->routineState());
    // The brain gives the state up without freeing it, so the test deletes it, and only after
    // removal, or the brain would keep a dangling pointer.
    brain()->removeState("follow");
    EXPECT_EQ(brain()->state("follow"), nullptr);
    delete follow;
}

TEST_F(CreatureBrainTest, TheDefsStateIsLeftWhenTheLevelStarts)
{
    m_node = load(R"(<node name="dweller"><CreatureBrain currentState="alarm"/></node>)");
    // Listening starts after the load. enterAlarm is in the list to show that it is not sent from
    // here on: the level start only leaves alarm and enters routine.
    m_heard.listen(m_node, {"enterRoutine", "exitAlarm", "enterAlarm"});
    start();
    startLevel();
    EXPECT_EQ(m_heard.take(), (std::vector<std::string>{"exitAlarm", "enterRoutine"}));
    EXPECT_EQ(state(), "routine");
}

} // namespace KorrinGames::Test
