#pragma once
// A small fish over a real physics world (scale 1, no gravity unless a test
// sets one): body, pilot, fish state machine, animation controller, physics
// animator, health, fish movement, and a child "torso" whose animator stands
// for the fin animation. Ticks run TickControl, TickLogic, the step and
// TickPostPhysics, as the main loop does.
#include "games/Tarnvale/environment/EnvironmentFixture.h"

#include "Tarnvale/bird/Pilot.h"
#include "Tarnvale/creatures/FishMovement.h"
#include "Tarnvale/creatures/FishStateMachine.h"
#include "Tarnvale/environment/Buoyancy.h"
#include "Tarnvale/environment/Water.h"
#include "Tarnvale/gameplay/Health.h"
#include "actions/ActionManager.h"
#include "components/animation/PhysicsAnimator.h"

#include <cstdlib>
#include <string>

namespace KorrinGames::Test {

class SmallFishTest : public EnvironmentTest {
protected:
    void SetUp() override
    {
        EnvironmentTest::SetUp();
        KRN::Box2dManager::setGravity(KRN::V2f(0.0f, 0.0f));
        the<KRN::ActionManager>()->init();
        std::srand(11);
    }
    void TearDown() override
    {
        the<KRN::ActionManager>()->killAll();
        EnvironmentTest::TearDown();
    }

    static void logic() { KRN::ComponentManager::updateComponents(KRN::UpdateStage::TickLogic); }
    static void fishTick()
    {
        control();
        logic();
        step();
        postPhysics();
    }
    static void fishTicks(int n)
    {
        for (int i = 0; i < n; ++i)
            fishTick();
    }

    // The fish at (x, y), its body of mass 0.4 undamped. `movement` goes
    // into FishMovement, `extra` into the node.
    static KRN::Node* fish(float x, float y, const std::string& movement = "", const std::string& extra = "",
                           const std::string& pilot = R"(enabled="true" direction="1 0")")
    {
        return load("<node name=\"fish\" position=\"" + std::to_string(x) + " " + std::to_string(y) + "\">" +
                    R"(<Box2dBody linearDamping="0" angularDamping="0" gravityScale="1"/>
            <Path points="-0.5 -0.2, 0.5 -0.2, 0.5 0.2, -0.5 0.2"/>
            <Box2dFixture density="1" collisionCategory="creature" collisionMask="environment"/>
            <Pilot )" + pilot +
                    R"(/><FishStateMachine/><AnimationController/><PhysicsAnimator/><Health health="3"/>
            <FishMovement )" +
                    movement + "/>" + extra + R"(<node name="torso"><TransformationAnimator/></node></node>)");
    }
    static FishMovement* movementOf(KRN::Node* node) { return node->getComponent<FishMovement>(); }
    static FishStateMachine* machineOf(KRN::Node* node) { return node->getComponent<FishStateMachine>(); }
    static KRN::PilotBase* pilotOf(KRN::Node* node) { return node->getComponent<KRN::PilotBase>(); }
    static KRN::PhysicsAnimator* animatorOf(KRN::Node* node) { return node->getComponent<KRN::PhysicsAnimator>(); }
    static KRN::NodeAnimator* torsoOf(KRN::Node* node)
    {
        return node->getChild(KRN::Symbolize("torso"), false)->getComponent<KRN::NodeAnimator>();
    }
    static std::string stateOf(KRN::Node* node) { return machineOf(node)->currentStateName().c_str(); }
    static void wet(KRN::Node* node, bool on)
    {
        if (on)
            node->addTags(Water::UnderwaterTag, false);
        else
            node->removeTags(Water::UnderwaterTag, false);
    }
    // Tagged "underwater" and moved to "swim" by one tick.
    static KRN::Node* swimmingFish(float x, float y, const std::string& movement = "",
                                   const std::string& extra = "",
                                   const std::string& pilot = R"(enabled="true" direction="1 0")")
    {
        KRN::Node* node = fish(x, y, movement, extra, pilot);
        wet(node, true);
        machineOf(node)->update(KRN::UpdateStage::TickLogic);
        return node;
    }
    // A pond 100 wide whose surface lies at y = 0, 30 deep.
    static Water* surfacePond()
    {
        return load(R"(<node name="pond"><Path points="-50 -30, 50 -30, 50 0, -50 0"/><Water/></node>)")
            ->getComponent<Water>();
    }
    // The node's buoyancy told of the water, its depth measured.
    static void floatIn(KRN::Node* node, Water* water)
    {
        send(node, "onWaterEntered", water);
        node->getComponent<Buoyancy>()->update(KRN::UpdateStage::TickLogic);
    }
    static void still(KRN::Node* node, KRN::V2f v = KRN::V2f(0.0f, 0.0f))
    {
        bodyOf(node)->setVelocity(v);
        bodyOf(node)->setAngularVelocity(0.0f);
    }
};

} // namespace KorrinGames::Test
