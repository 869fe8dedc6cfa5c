#pragma once

// Visibility, colour and camera effects without a GL context: nodes from XML
// in a running level, the application's clocks set by hand and the effects'
// update stages run as a frame would.
#include "RenderingTest.h"

#include "Korrin/Korrin.h"
#include "actions/ActionManager.h"
#include "core/EventManager.h"

namespace KRN::Test {

class EffectsTest : public RenderingTest {
protected:
    void SetUp() override
    {
        RenderingTest::SetUp();
        Singleton<ActionManager>::instance()->init();
        setClocks(10.0, 10.0, 0.0);
    }

    void TearDown() override
    {
        Singleton<ActionManager>::instance()->killAll();
        Korrin* app = Singleton<Korrin>::instance();
        app->setCurrentTime(0.0);
        app->setRealTime(0.0);
        app->setDt(0.0);
        RenderingTest::TearDown();
    }

    static void setClocks(double game, double real, double dt)
    {
        Korrin* app = Singleton<Korrin>::instance();
        app->setCurrentTime(game);
        app->setRealTime(real);
        app->setDt(dt);
    }
    static double gameTime() { return Singleton<Korrin>::instance()->currentTime(); }
    static double realTime() { return Singleton<Korrin>::instance()->realTime(); }

    // Moves both clocks on by s seconds; while paused only real time moves.
    static void advance(double s, bool paused = false)
    {
        setClocks(gameTime() + (paused ? 0.0 : s), realTime() + s, paused ? 0.0 : s);
    }

    // One frame of the given stage after moving the clocks.
    static void frame(double s, UpdateStage::Enum stage, bool paused = false)
    {
        advance(s, paused);
        ComponentManager::updateComponents(stage);
    }

    // The action manager's pass of a frame of s seconds (0 while paused).
    static void runActions(double s, bool paused = false)
    {
        advance(s, paused);
        Singleton<ActionManager>::instance()->advance(paused ? 0.0f : float(s), float(s));
    }

    static Node* node(const char* fullName) { return NodeManager::getNode(Symbolize(fullName)); }

    template <class T>
    static T* on(const char* fullName, const char* name = "")
    {
        Node* n = node(fullName);
        return n ? n->getComponent<T>(Symbolize(name)) : nullptr;
    }

    static void write(Component* component, const char* property, const char* text)
    {
        ASSERT_NE(component, nullptr);
        PropertyBase* p = component->getProperty(property);
        ASSERT_NE(p, nullptr) << property;
        p->setString(component, text);
    }
    static void call(Component* component, const char* property)
    {
        ASSERT_NE(component, nullptr);
        PropertyBase* p = component->getProperty(property);
        ASSERT_NE(p, nullptr) << property;
        p->call(component);
    }

    static void emitOn(Node* n, const char* event, void* payload)
    {
        Singleton<EventManager>::instance()->emitNodeEvent(n, event, payload);
    }
    static void emitGlobal(const char* event, void* payload)
    {
        if (Event* e = Singleton<EventManager>::instance()->findEvent(FindSymbol(event)))
            e->emit(payload);
    }
};

} // namespace KRN::Test
