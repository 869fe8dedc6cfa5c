#pragma once

// Bolts over real ground in a world without gravity: a test frame is one
// tick of 1/180 s (stage TickLogic, the step, TickPostPhysics, the actions,
// the due tasks), as the main loop runs them.
#include "games/Tarnvale/GameFixture.h"

#include "Korrin/Korrin.h"
#include "Tarnvale/environment/Lightning.h"
#include "actions/ActionManager.h"
#include "components/box2d/Box2dManager.h"
#include "core/Notices.h"
#include "core/TemplateManager.h"

#include <cstdlib>
#include <string>

namespace KorrinGames::Test {

// A bolt's node as its template lays it out: a kinematic body whose sensor
// box lies about the end of the bolt, 125 below the node; the lightning
// sprite 6 wide.
inline std::string boltXml(const std::string& nodeAttributes, const std::string& lightningAttributes)
{
    return "<node " + nodeAttributes +
           R"(><Box2dBody bodyType="kinematic" allowSleep="false"/><Path points="-4 -129, 4 -129, 4 -121, -4 -121"/>)"
           R"(<Box2dFixture collisionCategory="dynamic" collisionMask="dynamic,player"/><Trigger/>)"
           "<Lightning " +
           lightningAttributes +
           R"(/><node name="graphics"><node name="impact"><SpriteRenderer needsCamera="false"/></node>)"
           R"(<node name="impactParticles" active="false"/><node name="preview"><SpriteRenderer needsCamera="false"/></node>)"
           R"(<node name="lightning"><SpriteRenderer needsCamera="false" size="6 1"/></node></node></node>)";
}

inline int lightningNotices = 0;
inline void countLightningNotice(KRN::WarnLevel::Levels, const char*, KRN::Node*) { ++lightningNotices; }

class LightningTest : public GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        KRN::Box2dManager::init();
        KRN::Box2dManager::setGravity(KRN::V2f(0.0f, 0.0f));
        the<KRN::ActionManager>()->init();
        lightningNotices = 0;
        m_previousNotices = KRN::Notices::subscribe(&countLightningNotice);
        std::srand(11);
    }
    void TearDown() override
    {
        KRN::Notices::subscribe(m_previousNotices);
        the<KRN::ActionManager>()->killAll();
        GameTest::TearDown();
        the<KRN::TemplateManager>()->clear();
        KRN::Box2dManager::shutdown();
    }

    // Static ground whose top edge is at y = top, from x = left to right.
    static KRN::Node* ground(float top, float left = -200.0f, float right = 200.0f, const char* name = "ground")
    {
        const std::string xml = std::string("<node name=\"") + name + "\" position=\"0 " + std::to_string(top - 10.0f) +
                                "\"><Box2dBody bodyType=\"static\"/><Path points=\"" + std::to_string(left) +
                                " -10, " + std::to_string(right) + " -10, " + std::to_string(right) + " 10, " +
                                std::to_string(left) +
                                " 10\"/><Box2dFixture collisionCategory=\"environment\" "
                                "collisionMask=\"dynamic,player\"/></node>";
        KRN::Node* node = load(xml.c_str());
        start();
        return node;
    }
    static Lightning* bolt(const std::string& attributes = "", const char* name = "bolt")
    {
        KRN::Node* node = load(boltXml(std::string("name=\"") + name + "\"", attributes).c_str());
        start();
        return node->getComponent<Lightning>();
    }
    static KRN::Node* part(Lightning* bolt, const char* path)
    {
        return bolt->owner()->getChildByPath(path);
    }
    static KRN::AxisAlignedBox2<float> box(float minX, float minY, float maxX, float maxY)
    {
        KRN::AxisAlignedBox2<float> b;
        b.min = KRN::V2f(minX, minY);
        b.max = KRN::V2f(maxX, maxY);
        return b;
    }
    // One tick as the main loop runs it.
    static void tick()
    {
        const float dt = float(KRN::Korrin::TICK_DURATION);
        KRN::ComponentManager::updateComponents(KRN::UpdateStage::TickLogic);
        KRN::Box2dManager::update(dt);
        KRN::ComponentManager::updateComponents(KRN::UpdateStage::TickPostPhysics);
        the<KRN::ActionManager>()->advance(dt, dt);
        endFrame(dt);
    }
    static double now() { return the<KRN::GameClock>()->gameTime(); }

    KRN::Notices::Subscriber m_previousNotices = nullptr;
};

} // namespace KorrinGames::Test
