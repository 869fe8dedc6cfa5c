// Joints made strong on demand: which joints are collected, when the force
// is written and what stays after switching off.
#include "games/Tarnvale/creatures/mammal/MammalFixture.h"

#include "Tarnvale/creatures/mammal/SuperMusclePower.h"

namespace KorrinGames::Test {

namespace {
// Each test builds a gate whose SuperMusclePower lists joints by node path, then runs logic
// updates and reads the joints' motor force. A joint starts at 5 and a driven one gets 1000, so
// the value shows whether it was written.
class SuperMusclePowerTest : public MammalTest {
protected:
    // A gate post with a hinged wing ("hinge") and a child below the wing
    // ("hinge.latch") with a hinge of its own, which only a path names.
    KRN::Node* makeGate(const char* names)
    {
        // The names are pasted into the attribute as a comma-separated list. Paths are relative to
        // the gate, so the latch is "hinge.latch" and not "latch".
        return load(std::string(R"(<node name="gate" position="0 10"><Box2dBody bodyType="static"/>
            <Path points="-0.5 -0.5, 0.5 -0.5, 0.5 0.5, -0.5 0.5"/><Box2dFixture/>
            <SuperMusclePower muscleNodeNames=")") +
                    names + R"(" force="1000"/>
            <node name="hinge" position="2 0"><Box2dBody/><Path points="-1 -0.2, 1 -0.2, 1 0.2, -1 0.2"/>
                <Box2dFixture density="1"/><Box2dRevoluteJoint maxMotorForce="5"/>
                <node name="latch" position="1 0"><Box2dBody/><Path points="-0.2 -0.2, 0.2 -0.2, 0.2 0.2, -0.2 0.2"/>
                    <Box2dFixture density="1"/><Box2dRevoluteJoint maxMotorForce="5"/></node></node></node>)");
    }
    static void logicTick() { KRN::ComponentManager::updateComponents(KRN::UpdateStage::TickLogic); }
};
} // namespace

TEST_F(SuperMusclePowerTest, OnlyTheNamedNodesJointsAreDriven)
{
    // Naming "hinge" does not include the latch below it, and names that match no node are passed
    // over without stopping the rest of the list.
    const struct {
        const char* names;
        size_t joints;
        float hinge;
        float latch;
    } cases[] = {
        {"", 0, 5.0f, 5.0f},
        {"nothing,alsoNothing", 0, 5.0f, 5.0f},
        {"hinge", 1, 1000.0f, 5.0f},
        {"hinge.latch", 1, 5.0f, 1000.0f},
        {"nothing,hinge,hinge.latch", 2, 1000.0f, 1000.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.names);
        KRN::Node* gate = makeGate(c.names);
        auto* muscles = gate->getComponent<SuperMusclePower>();
        EXPECT_FALSE(muscles->active());
        // The joints are already collected after loading, before the component is made active.
        EXPECT_EQ(muscles->joints().size(), c.joints);
        muscles->setActive(true);
        logicTick();
        EXPECT_FLOAT_EQ(gate->getChildByPath("hinge")->getComponent<KRN::Box2dRevoluteJoint>()->maxMotorForce(),
                        c.hinge);
        EXPECT_FLOAT_EQ(
            gate->getChildByPath("hinge.latch")->getComponent<KRN::Box2dRevoluteJoint>()->maxMotorForce(), c.latch);
        KRN::NodeManager::destroy(gate, false);
    }
}

TEST_F(SuperMusclePowerTest, ANewForceTakesEffectNextTickAndStaysAfterDeactivation)
{
    KRN::Node* gate = makeGate("hinge");
    auto* muscles = gate->getComponent<SuperMusclePower>();
    auto* joint = gate->getChildByPath("hinge")->getComponent<KRN::Box2dRevoluteJoint>();
    logicTick();
    EXPECT_FLOAT_EQ(joint->maxMotorForce(), 5.0f); // inactive after init
    muscles->setActive(true);
    logicTick();
    EXPECT_FLOAT_EQ(joint->maxMotorForce(), 1000.0f);
    const float stronger = 2500.0f;
    // Setting the property changes only the component. The joint keeps 1000 until the next logic
    // update writes 2500.
    gate->setPropertyValue("SuperMusclePower", "force", &stronger);
    EXPECT_FLOAT_EQ(joint->maxMotorForce(), 1000.0f);
    logicTick();
    EXPECT_FLOAT_EQ(joint->maxMotorForce(), 2500.0f);
    // Switching off stops the writing but restores nothing: the joint keeps 2500 and does not
    // return to its own 5.
    muscles->setActive(false);
    logicTick();
    EXPECT_FLOAT_EQ(joint->maxMotorForce(), 2500.0f);
}

TEST_F(SuperMusclePowerTest, AJointWhoseNodeWentIsSkipped)
{
    KRN::Node* gate = makeGate("hinge,hinge.latch");
    auto* muscles = gate->getComponent<SuperMusclePower>();
    // The latch is destroyed after its joint was collected and before the first write, so the
    // update has to notice that the joint is gone and still drive the hinge.
    KRN::NodeManager::destroy(gate->getChildByPath("hinge.latch"), false);
    muscles->setActive(true);
    logicTick();
    EXPECT_FLOAT_EQ(gate->getChildByPath("hinge")->getComponent<KRN::Box2dRevoluteJoint>()->maxMotorForce(), 1000.0f);
}

} // namespace KorrinGames::Test
