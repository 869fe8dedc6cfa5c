// A level load asked from inside an action's update: the unload would kill
// every action under the action manager's pass, those the new level starts
// while it loads included, so the load waits for the end of the frame.
#include "gameflow/FlowFixture.h"

#include "actions/ActionManager.h"
#include "actions/CoreActions.h"
#include "core/tasks/TaskManager.h"

#include <functional>

namespace KRN::Test {

// What the actions of the test reached.
struct ActionLoadRecord {
    static inline int newLevelRuns = 0;
    static inline int oldSequenceEnds = 0;
};

class ActionLoadCall : public Actions::Oneshot {
public:
    explicit ActionLoadCall(std::function<void()> f) : m_f(std::move(f)) {}
    void trigger() override { m_f(); }

private:
    std::function<void()> m_f;
};

// Starts an action while its level loads, as menus and HUDs do.
class ActionLoadStarter : public Component {
    KRN_COMPONENT(ActionLoadStarter, Component, 0)
public:
    void init(void* data, InitStage::Enum stage) override
    {
        Super::init(data, stage);
        if (stage == InitStage::SceneLoaded)
            the<ActionManager>()->runAction(new ActionLoadCall([] { ++ActionLoadRecord::newLevelRuns; }));
    }
};

KRN_REGISTER_COMPONENT(ActionLoadStarter)

namespace {

using ActionLevelLoad = FlowTest;

TEST_F(ActionLevelLoad, ALoadAskedFromAnActionWaitsForTheEndOfTheFrame)
{
    writeLevel("alpha", "Level", R"(<node name="menu"/>)");
    writeLevel("beta", "Level", R"(<node name="hud"><ActionLoadStarter/></node>)");
    m_gameStates->loadGameStates();
    m_gameStates->loadLevel(FixedSymbolize("Level.alpha"));
    ASSERT_STREQ(m_gameStates->currentStateName().c_str(), "Level.alpha");
    ActionLoadRecord::newLevelRuns = 0;
    ActionLoadRecord::oldSequenceEnds = 0;

    ActionManager* actions = the<ActionManager>();
    GameStateManager* states = m_gameStates;
    actions->runSequence({new ActionLoadCall([states] { states->loadLevel(FixedSymbolize("Level.beta")); }),
                          new Actions::Delay(0.5f), new ActionLoadCall([] { ++ActionLoadRecord::oldSequenceEnds; })});
    actions->advance(0.1f, 0.1f);
    EXPECT_STREQ(m_gameStates->currentStateName().c_str(), "Level.alpha") << "not inside the pass";
    EXPECT_STREQ(m_gameStates->pendingLevel().c_str(), "Level.beta");

    the<TaskManager>()->update();
    EXPECT_STREQ(m_gameStates->currentStateName().c_str(), "Level.beta");
    EXPECT_EQ(actions->numActions(), 1u) << "the old sequence went with the old level; the new level's action waits";
    for (int frame = 0; frame < 10; ++frame)
        actions->advance(0.1f, 0.1f);
    EXPECT_EQ(ActionLoadRecord::newLevelRuns, 1);
    EXPECT_EQ(ActionLoadRecord::oldSequenceEnds, 0);

    // Outside the action pass a load is at once, as before.
    m_gameStates->loadLevel(FixedSymbolize("Level.alpha"));
    EXPECT_STREQ(m_gameStates->currentStateName().c_str(), "Level.alpha");
}

} // namespace

} // namespace KRN::Test
