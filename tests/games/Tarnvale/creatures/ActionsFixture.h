#pragma once
// Creatures that grab, throw and bite on real bodies: a hunter with a brain,
// a pilot, a Grabber with a reach of 3 and the behaviours under test, and
// grabbable prey. Header only: the action behaviour tests share it.
#include "games/Tarnvale/environment/EnvironmentFixture.h"

#include "Tarnvale/behaviours/GrabBehaviour.h"
#include "Tarnvale/behaviours/GrabTargetBehaviour.h"
#include "Tarnvale/bird/Grabber.h"
#include "Tarnvale/environment/Grabable.h"
#include "components/ai/Brain.h"
#include "components/ai/PilotBase.h"
#include "components/ai/WorldView.h"

#include <string>

namespace KorrinGames::Test {

// A hunter at `at` with a brain in "routine", a reach trigger of radius 3 and
// the behaviour given, bound to "alarm".
inline std::string grabHunterXml(const std::string& behaviour, const char* name = "hunter", const char* at = "0 0")
{
    return std::string(R"(<node name=")") + name + R"(" position=")" + at +
           R"("><Brain/><WorldView/><Pilot/><Box2dBody gravityScale="0"/>
        <Path points="0.5 0, 0 0.5, -0.5 0, 0 -0.5"/>
        <Box2dFixture shapeType="circle" density="1" collisionCategory="player" collisionMask="environment"/>
        <Box2dFixture name="reach" shapeType="circle" pathNode="reachArea" density="0" collisionCategory="grabber" collisionMask="dynamic,creature"/>
        <Trigger name="grabberTrigger" fixture="reach"/><Grabber/>)" +
           behaviour + R"(<node name="reachArea"><Path points="3 0, 0 3, -3 0, 0 -3"/></node></node>)";
}

// A unit box at `at`, grabbable unless `extra` says otherwise.
inline std::string grabPreyXml(const char* name, const char* at, const std::string& extra = "<Grabable/>")
{
    return std::string(R"(<node name=")") + name + R"(" position=")" + at + R"("><Box2dBody gravityScale="0"/>
        <Path points="-0.5 -0.5, 0.5 -0.5, 0.5 0.5, -0.5 0.5"/>
        <Box2dFixture density="1" collisionCategory="dynamic" collisionMask="grabber"/>)" +
           extra + "</node>";
}

class ActionsTest : public EnvironmentTest {
protected:
    KRN::Node* hunter(const std::string& behaviour, const char* name = "hunter", const char* at = "0 0")
    {
        KRN::Node* n = load(grabHunterXml(behaviour, name, at));
        EXPECT_NE(n, nullptr);
        return n;
    }
    static void enter(KRN::Node* n, const char* state) { n->getComponent<KRN::Brain>()->setCurrentStateName(KRN::Symbolize(state)); }
    static bool grabbing(KRN::Node* n) { return n->getComponent<KRN::PilotBase>()->isGrabbing(); }
    static GrabTargetBehaviour* chaser(KRN::Node* n) { return n->getComponent<GrabTargetBehaviour>(); }
    static void setIntruder(KRN::Node* n, KRN::Node* intruder)
    {
        n->getComponent<KRN::WorldView>()->setIntruder(intruder, nullptr);
    }
    static void logic(KRN::Node* n)
    {
        if (auto* g = n->getComponent<GrabBehaviour>())
            g->update(KRN::UpdateStage::TickLogic);
        if (auto* c = n->getComponent<GrabTargetBehaviour>())
            c->update(KRN::UpdateStage::TickLogic);
    }
    // The chase of that intruder starts in "alarm" and looks once after a step.
    static void startChase(KRN::Node* h, KRN::Node* intruder)
    {
        setIntruder(h, intruder);
        enter(h, "alarm");
        endFrame(0.0);
        tick();
        logic(h);
    }
    // The hunter's Grabber takes what is in reach at once (the bird state
    // machine would, on the raised flag).
    static void grabNow(KRN::Node* n)
    {
        n->getComponent<Grabber>()->startGrabbing();
        control();
        control();
    }
};

} // namespace KorrinGames::Test
