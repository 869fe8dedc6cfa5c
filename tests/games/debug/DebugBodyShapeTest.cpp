// The demo level's stand-in shapes for physics bodies.
#include "Tarnvale/debug/DebugBodyShape.h"

#include "components/box2d/PhysicsFixture.h"

using KorrinGames::DebugBodyShape;
using namespace KRN;
using namespace KRN::Test;

namespace {

using DebugBodyShapeTest = PhysicsTest;

} // namespace

// Loads one box and one circle and checks their fixtures in Box2D's units, which are 0.3 of a
// world unit. The crate lists its shape before its body and the ball the other way round, so the
// fixture has to come out right in either order.
TEST_F(DebugBodyShapeTest, GivesTheBodyABoxOrACircleInWorldUnits)
{
    Node* crate = load(R"(<node name="crate"><DebugBodyShape size="4 2" density="2" friction="0.7" />
                          <Box2dBody /></node>)");
    b2Fixture* box = crate->getComponent<DebugBodyShape>()->fixture();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetType(), b2Shape::e_polygon);
    const auto* polygon = static_cast<const b2PolygonShape*>(box->GetShape());
    ASSERT_EQ(polygon->m_count, 4);
    // The component-wise maximum over the four vertices is the box's upper right corner. It equals
    // the half extents only because the box is centred on the body.
    b2Vec2 corner(0.0f, 0.0f);
    for (int i = 0; i < polygon->m_count; ++i)
        corner = b2Max(corner, polygon->m_vertices[i]);
    EXPECT_NEAR(corner.x, 0.6f, 1e-5f); // half of 4 world units at scale 0.3
    EXPECT_NEAR(corner.y, 0.3f, 1e-5f);
    EXPECT_FLOAT_EQ(box->GetFriction(), 0.7f);
    Box2dBody* body = crate->getComponent<Box2dBody>();
    // Density times the scaled area: 4 x 0.3 = 1.2 by 2 x 0.3 = 0.6, so 1.44.
    EXPECT_NEAR(body->mass(), 2.0f * 1.2f * 0.6f, 1e-5f);
    EXPECT_NEAR(body->modelMass(), body->mass(), 1e-6f);
    // Made before the scene's objects were loaded: the model got its group.
    EXPECT_EQ(body->uniqueCollisionGroup(), 1);

    Node* ball = load(R"(<node name="ball"><Box2dBody /><DebugBodyShape radius="2" restitution="0.5" /></node>)");
    b2Fixture* circle = ball->getComponent<DebugBodyShape>()->fixture();
    ASSERT_NE(circle, nullptr);
    EXPECT_EQ(circle->GetType(), b2Shape::e_circle);
    // The radius is scaled but not halved: 2 x 0.3 = 0.6.
    EXPECT_NEAR(circle->GetShape()->m_radius, 0.6f, 1e-6f);
    EXPECT_FLOAT_EQ(circle->GetRestitution(), 0.5f);

    // Removing the component takes its fixture; the body stays.
    crate->removeComponent(crate->getComponent<DebugBodyShape>(), true);
    EXPECT_EQ(body->body()->GetFixtureList(), nullptr);
    // Going with its body leaves nothing to remove.
    NodeManager::destroy(ball, false);
    // The one body left is the crate's, which outlived its shape.
    EXPECT_EQ(Box2dManager::world()->GetBodyCount(), 1);
}

TEST_F(DebugBodyShapeTest, WithoutABodyOrASizeItSaysSo)
{
    load(R"(<node name="lonely"><DebugBodyShape /></node>)");
    // A width of zero counts as no size, even with a height of 1.
    load(R"(<node name="flat"><Box2dBody /><DebugBodyShape size="0 1" /></node>)");
    const auto& notes = Singleton<GUIManager>::instance()->notifications();
    // One notice for each node, in load order: the lonely one gives no size either, but reports
    // just the missing body. The assertion also guards the indexing below.
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0].text, "DebugBodyShape: needs a Box2dBody on its node");
    EXPECT_EQ(notes[1].text, "DebugBodyShape: has neither a size nor a radius");
}
