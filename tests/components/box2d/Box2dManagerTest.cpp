#include "components/box2d/Box2dManager.h"

#include <box2d/box2d.h>
#include <gtest/gtest.h>

using namespace KRN;

namespace {

class Box2dManagerTest : public ::testing::Test {
protected:
    void SetUp() override { Box2dManager::init(); }
    void TearDown() override
    {
        Box2dManager::shutdown();
        Box2dManager::setPhysicsScale(1.0f);
    }
};

} // namespace

TEST_F(Box2dManagerTest, InitCreatesTheWorldWithItsSettings)
{
    b2World* world = Box2dManager::world();
    ASSERT_NE(world, nullptr);
    EXPECT_EQ(world->GetGravity(), b2Vec2(0.0f, -9.81f));
    EXPECT_TRUE(world->GetAllowSleeping());
    EXPECT_FLOAT_EQ(Box2dManager::physicsScale(), 0.3f);
    EXPECT_FLOAT_EQ(Box2dManager::PHYSICS_SCALE, 0.3f);
    EXPECT_NEAR(Box2dManager::INV_PHYSICS_SCALE, 3.3333333f, 1e-6);
    EXPECT_EQ(Box2dManager::velocityIterations(), 6);
    EXPECT_EQ(Box2dManager::positionIterations(), 6);
}

TEST_F(Box2dManagerTest, UpdateStepsTheWorldByTheGivenTime)
{
    b2BodyDef def;
    def.type = b2_dynamicBody;
    def.position.Set(0.0f, 10.0f);
    b2Body* body = Box2dManager::world()->CreateBody(&def);
    b2CircleShape shape;
    shape.m_radius = 1.0f;
    body->CreateFixture(&shape, 1.0f);
    for (int i = 0; i < 180; ++i)
        Box2dManager::update(1.0f / 180.0f);
    EXPECT_NEAR(body->GetLinearVelocity().y, -9.81f, 1e-3);
    EXPECT_LT(body->GetPosition().y, 10.0f - 4.8f);

    const b2Vec2 before = body->GetLinearVelocity();
    Box2dManager::update(0.0f); // paused: a step of zero moves nothing
    EXPECT_EQ(body->GetLinearVelocity(), before);
}

TEST_F(Box2dManagerTest, ChangingTheScaleKeepsGravityInWorldUnits)
{
    // (0, -9.81) Box2D units at scale 0.3 is (0, -32.7) in world units.
    Box2dManager::setPhysicsScale(0.5f);
    EXPECT_FLOAT_EQ(Box2dManager::INV_PHYSICS_SCALE, 2.0f);
    EXPECT_NEAR(Box2dManager::world()->GetGravity().y * Box2dManager::INV_PHYSICS_SCALE, -32.7f, 1e-4);
}

TEST_F(Box2dManagerTest, ShutdownDeletesTheWorld)
{
    Box2dManager::shutdown();
    EXPECT_EQ(Box2dManager::world(), nullptr);
    Box2dManager::update(0.01f); // nothing to step, nothing breaks
    Box2dManager::drawDebug();
}
