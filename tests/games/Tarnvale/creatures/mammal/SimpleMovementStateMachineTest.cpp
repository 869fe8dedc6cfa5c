// The four-state machine of simple walkers, driven by a real ground pilot.
#include "games/Tarnvale/creatures/mammal/MammalFixture.h"

#include "Tarnvale/creatures/mammal/SimpleMovementStateMachine.h"

#include <string>
#include <vector>

namespace KorrinGames::Test {

namespace {

// Tests set the pilot's flags and direction by hand, then call step() for one logic update and
// compare the state it ends in. The machine reads the pilot on the same node, so both components
// are in the XML.
class SimpleMachineTest : public MammalTest {
protected:
    void SetUp() override
    {
        MammalTest::SetUp();
        walker = load(R"(<node name="walker"><PilotGround/><SimpleMovementStateMachine/></node>)");
        machine = walker->getComponent<SimpleMovementStateMachine>();
        pilot = walker->getComponent<KRN::PilotGround>();
        pilot->setEnabled(true);
    }
    std::string step()
    {
        // Only the logic stage is run, so one call allows one transition and intermediate states
        // can be seen.
        KRN::ComponentManager::updateComponents(KRN::UpdateStage::TickLogic);
        return machine->currentStateName().c_str();
    }
    KRN::Node* walker = nullptr;
    SimpleMovementStateMachine* machine = nullptr;
    KRN::PilotGround* pilot = nullptr;
};

} // namespace

TEST_F(SimpleMachineTest, ItStartsIdleAndATurnPassesThroughIdle)
{
    EXPECT_STREQ(machine->currentStateName().c_str(), "idle");
    EXPECT_EQ(machine->allStates(), (std::vector<KRN::Symbol>{KRN::Symbolize("idle"), KRN::Symbolize("jump"),
                                                              KRN::Symbolize("moveLeft"),
                                                              KRN::Symbolize("moveRight")}));
    pilot->setDirection(KRN::V2f(-1.0f, 0.0f));
    EXPECT_EQ(step(), "moveLeft");
    pilot->setDirection(KRN::V2f(1.0f, 0.0f));
    // Turning round takes two updates, moveLeft to idle and then idle to moveRight. A direct
    // change would fail here.
    EXPECT_EQ(step(), "idle");
    EXPECT_EQ(step(), "moveRight");
    // The direction still points right, so only the enabled flag can bring the walker back to
    // idle.
    pilot->setEnabled(false);
    EXPECT_EQ(step(), "idle") << "a disabled pilot moves nowhere";
    EXPECT_EQ(step(), "idle");
}

// The grab flag starts "jump" from any state and outranks moving; "jump"
// lasts as long as the flag and always ends in "idle".
TEST_F(SimpleMachineTest, TheGrabFlagJumpsAndEndsInIdle)
{
    for (const float x : {-1.0f, 0.0f, 1.0f}) {
        SCOPED_TRACE(x);
        pilot->setIsGrabbing(false);
        pilot->setDirection(KRN::V2f(x, 0.0f));
        // This update brings the walker into moveLeft, idle or moveRight, so the jump starts from
        // a different state in each round.
        step();
        pilot->setIsGrabbing(true);
        EXPECT_EQ(step(), "jump");
        EXPECT_EQ(step(), "jump");
        pilot->setIsGrabbing(false);
        EXPECT_EQ(step(), "idle");
        EXPECT_EQ(step(), x < 0.0f ? "moveLeft" : x > 0.0f ? "moveRight" : "idle");
    }
}

TEST_F(SimpleMachineTest, WithoutAPilotItIsReportedOnceAndHasNoStates)
{
    const size_t before = noticeMark();
    KRN::Node* bare = load(R"(<node name="bare"><SimpleMovementStateMachine/></node>)");
    auto* m = bare->getComponent<SimpleMovementStateMachine>();
    EXPECT_TRUE(m->allStates().empty());
    // The missing pilot is reported once, while the node is loaded and before any update has run.
    ASSERT_EQ(noticeMark(), before + 1);
    EXPECT_NE(notifications().back().text.find("PilotGround"), std::string::npos);
    KRN::ComponentManager::updateComponents(KRN::UpdateStage::TickLogic);
    // An update without states must pass without effect and leave the state name empty.
    EXPECT_TRUE(m->currentStateName().empty());
}

} // namespace KorrinGames::Test
