#pragma once
// A walking mammal over a real physics world (scale 1): the fox rig of the
// walking components (root body with "torsoMain", two suspensions with a
// wheel each, the ground pilot, a mammal state machine of plain data states,
// animation controller and physics animator), ground boxes and the ticks
// of the main loop (TickControl, TickLogic, the step, TickPostPhysics).
#include "games/Tarnvale/environment/EnvironmentFixture.h"

#include "Tarnvale/creatures/mammal/MammalMovement.h"
#include "Tarnvale/creatures/mammal/WalkToPosition.h"
#include "components/ai/PilotGround.h"
#include "components/animation/AnimationController.h"
#include "components/animation/AnimationStateMachine.h"
#include "components/box2d/Box2dFixture.h"
#include "components/box2d/Box2dRevoluteJoint.h"
#include "components/box2d/SoftCollision.h"

#include <string>

namespace KorrinGames::Test {

class MammalTest : public EnvironmentTest {
protected:
    // The game's physics scale while it lives, where the rig turns easily
    // beside its posture's torque and world and physics units differ.
    struct GamePhysicsScale {
        float saved = KRN::Box2dManager::physicsScale();
        GamePhysicsScale() { KRN::Box2dManager::setPhysicsScale(0.3f); }
        ~GamePhysicsScale() { KRN::Box2dManager::setPhysicsScale(saved); }
    };

    void SetUp() override
    {
        EnvironmentTest::SetUp();
        KRN::Box2dManager::setGravity(KRN::V2f(0.0f, -32.7f));
    }

    // A static box from (x0, y0) to (x1, y1); tags are added on the node.
    static KRN::Node* box(const char* name, float x0, float y0, float x1, float y1, const std::string& extra = "",
                          const char* body = R"(bodyType="static")")
    {
        const std::string points = std::to_string(x0) + " " + std::to_string(y0) + ", " + std::to_string(x1) + " " +
                                   std::to_string(y0) + ", " + std::to_string(x1) + " " + std::to_string(y1) + ", " +
                                   std::to_string(x0) + " " + std::to_string(y1);
        return load(std::string("<node name=\"") + name + "\"><Box2dBody " + body + "/><Path points=\"" + points +
                    "\"/><Box2dFixture collisionCategory=\"environment\" collisionMask=\"creature,dynamic\" " + extra +
                    "/></node>");
    }

    // The fox rig standing on y = 0 when settled: the wheels (radius 0.5)
    // hang 1.2 below the root at x +-1.2. `children` go into the root element.
    // With torsoBack the back suspension hangs from a rear torso ("torsoBack",
    // its fixture and node filter of that name) hinged to the root.
    // `machine` replaces the machine of plain data states that tests switch by hand.
    static std::string foxXml(float x, float y, const std::string& movement = "", const std::string& children = "",
                              bool torsoBack = false, const std::string& machine = "")
    {
        const char* wheel = R"(<node name="wheel" position="0 -0.6"><Box2dBody/>
                <Path points="-0.5 0, 0 -0.5, 0.5 0, 0 0.5"/>
                <Box2dFixture name="wheel" shapeType="0" density="1" collisionCategory="creature"
                    collisionMask="environment,dynamic"/>
                <NodeFilter name="wheel"/>
                <Box2dRevoluteJoint motorEnabled="false"/>
                <Box2dRevoluteJoint name="stickyJoint" autoCreate="false" attachToParent="false"
                    motorEnabled="false"/></node>)";
        auto suspension = [&](const char* name, float sx) {
            return std::string("<node name=\"") + name + "\" position=\"" + std::to_string(sx) +
                   " -0.6\"><Box2dBody/><Path points=\"-0.1 -0.1, 0.1 -0.1, 0.1 0.1, -0.1 0.1\"/>"
                   "<Box2dFixture density=\"20\" collisionCategory=\"creature\" collisionMask=\"environment\"/>"
                   "<Box2dRevoluteJoint limitEnabled=\"true\" motorEnabled=\"false\"/>" +
                   wheel + "</node>";
        };
        return std::string("<node name=\"fox\" position=\"") + std::to_string(x) + " " + std::to_string(y) + "\">" +
               children + R"(<Box2dBody/>
            <node name="torsoShape"><Path points="-1.5 -0.4, 1.5 -0.4, 1.5 0.4, -1.5 0.4"/></node>
            <Box2dFixture name="torsoMain" pathNode="torsoShape" density="1" collisionCategory="creature"
                collisionMask="environment,dynamic,water"/>
            <NodeFilter name="torsoMain"/>
            <PilotGround/>)" +
               (machine.empty() ? R"(<MammalStateMachine useDynamicStates="true"
                allStates="idle,walk,run,jump,fall,land,swim,dead,grabbed,eating,sit,duck,stunned"
                defaultState="idle"/>)"
                                : machine) +
               R"(<AnimationController/><PhysicsAnimator/>
            <MammalMovement )" +
               movement + "/>" + suspension("suspensionFront", 1.2f) +
               (torsoBack ? R"(<node name="torsoBack" position="-1 0"><Box2dBody/>
                    <Path points="-0.4 -0.3, 0.4 -0.3, 0.4 0.3, -0.4 0.3"/>
                    <Box2dFixture name="torsoBack" density="5" collisionCategory="creature"
                        collisionMask="environment,dynamic"/>
                    <NodeFilter name="torsoBack"/>
                    <Box2dRevoluteJoint limitEnabled="true" motorEnabled="false"/>)" +
                                suspension("suspensionBack", -0.2f) + "</node>"
                          : suspension("suspensionBack", -1.2f)) +
               "</node>";
    }

    KRN::Node* makeFox(float x = 0.0f, float y = 1.7f, const std::string& movement = "",
                       const std::string& children = "")
    {
        fox = load(foxXml(x, y, movement, children, withTorsoBack, machineXml));
        return fox;
    }

    MammalMovement* movement() const { return fox->getComponent<MammalMovement>(); }
    KRN::PilotGround* pilotOf() const { return fox->getComponent<KRN::PilotGround>(); }
    KRN::Box2dBody* root() const { return bodyOf(fox); }
    KRN::Node* wheelNode(MammalMovement::Side side) const
    {
        if (side == MammalMovement::Front)
            return fox->getChildByPath("suspensionFront.wheel");
        return fox->getChildByPath(withTorsoBack ? "torsoBack.suspensionBack.wheel" : "suspensionBack.wheel");
    }
    KRN::Box2dRevoluteJoint* stickyJoint(MammalMovement::Side side) const
    {
        return wheelNode(side)->getComponent<KRN::Box2dRevoluteJoint>(KRN::Symbolize("stickyJoint"));
    }
    void setState(const char* state) const
    {
        fox->getComponent<KRN::AnimationStateMachine>()->changeState(KRN::Symbolize(state));
    }

    // One tick as the main loop runs it.
    static void mammalTick()
    {
        KRN::ComponentManager::updateComponents(KRN::UpdateStage::TickControl);
        KRN::ComponentManager::updateComponents(KRN::UpdateStage::TickLogic);
        step();
        postPhysics();
        KRN::GameClock* clock = the<KRN::GameClock>();
        clock->setTickTime(clock->tickTime() + KRN::Korrin::TICK_DURATION);
    }
    static void mammalTicks(int n)
    {
        for (int i = 0; i < n; ++i)
            mammalTick();
    }
    // Flat ground under x -200 .. 200 and a fox settled on it.
    void foxOnFlatGround(const std::string& movement = "")
    {
        ground = box("ground", -200.0f, -2.0f, 200.0f, 0.0f);
        makeFox(0.0f, 1.7f, movement);
        mammalTicks(90);
    }

    KRN::Node* fox = nullptr;
    KRN::Node* ground = nullptr;
    bool withTorsoBack = false;
    std::string machineXml; // empty: the machine of plain data states
};

} // namespace KorrinGames::Test
