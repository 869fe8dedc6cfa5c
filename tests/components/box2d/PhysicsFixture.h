#pragma once

// A physics world without a level load: registrations, pools, a node pool,
// the collision categories as the game registers them, and the world; the
// log is read back from a mark.

#include "Korrin/Korrin.h"
#include "common/ComponentSupport.h"
#include "common/LevelSetup.h"
#include "common/TestSupport.h"
#include "componentsystem/ComponentManager.h"
#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dListener.h"
#include "components/box2d/Box2dManager.h"
#include "core/ConfigurationManager.h"
#include "core/Enum.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/NodeManager.h"
#include "core/SceneManager.h"
#include "platform/os/Logger.h"

#include <box2d/box2d.h>
#include <gtest/gtest.h>
#include <tinyxml.h>

#include <string>

namespace KRN::Test {

// The game's categories (the engine registers none of its own).
inline void registerCollisionCategories()
{
    Enum* e = Enum::getOrCreate("CollisionCategory", 71);
    e->add("none", 0).add("player", 1).add("environment", 2).add("grabber", 4).add("creature", 8).add("dynamic", 32);
}

// Records every payload of the events it is connected to.
struct EventRecorder {
    int calls = 0;
    void* last = nullptr;
    void on(void* payload)
    {
        ++calls;
        last = payload;
    }
    void listen(Node* node, const char* name)
    {
        Singleton<EventManager>::instance()->getEvent(node, name)->connectMethod<EventRecorder, &EventRecorder::on>(this);
    }
};

class PhysicsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!logger.started())
            logger.start(true);
        startComponents(512);
        // Stages Created and SceneLoaded run for nodes made in a test.
        Singleton<SceneManager>::instance()->setSceneState(SceneManager::SceneObjectsLoaded);
        registerCollisionCategories();
        Box2dManager::init();
        mark();
    }

    void TearDown() override
    {
        releaseComponents();
        Box2dManager::shutdown();
        Box2dManager::setPhysicsScale(1.0f);
        Singleton<SceneManager>::instance()->setSceneState(SceneManager::SceneLoading);
        Singleton<ConfigurationManager>::destroyInstance();
        Singleton<EventManager>::destroyInstance();
        dropEditor();
        Singleton<Korrin>::destroyInstance();
    }

    // A node from XML, its init stages run.
    static Node* load(const char* xml)
    {
        return KRN::Test::createNode(xml);
    }

    static Box2dBody* bodyOf(const Node* node) { return node->getComponent<Box2dBody>(); }

    // A box of the given full size in world units, centred on the body.
    static b2Fixture* box(Box2dBody* body, V2f size, float density = 1.0f)
    {
        const float s = Box2dManager::PHYSICS_SCALE;
        b2PolygonShape shape;
        shape.SetAsBox(0.5f * size.x * s, 0.5f * size.y * s);
        b2Fixture* f = body->body()->CreateFixture(&shape, density);
        body->resetMassData();
        return f;
    }

    // Ticks as the main loop runs them: the step, then stage TickPostPhysics.
    static void ticks(int n)
    {
        for (int i = 0; i < n; ++i) {
            Box2dManager::update(float(Korrin::TICK_DURATION));
            ComponentManager::updateComponents(UpdateStage::TickPostPhysics);
        }
    }

    void mark() { m_logStart = readFile(logger.path()).size(); }
    // What the log received since the last mark.
    std::string logged() const { return readFile(logger.path()).substr(m_logStart); }

private:
    size_t m_logStart = 0;
};

} // namespace KRN::Test
