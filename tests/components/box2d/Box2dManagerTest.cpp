// The physics world: its settings and their configuration, the step, the
// collision categories and groups, the world body.
#include "components/box2d/PhysicsFixture.h"

#include "core/PropertyManager.h"

#include <cmath>
#include <functional>
#include <limits>

using namespace KRN;
using namespace KRN::Test;

namespace {

using Box2dManagerTest = PhysicsTest;

// Compares each axis with a tolerance because world values pass through the physics scale and
// back: -9.81 / 0.3 gives -32.7 only to within float rounding.
void expectWorldNear(V2f actual, V2f expected, float tolerance = 1e-4f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
}

} // namespace

// Nothing is configured here, so the numbers below are the defaults. Later tests start from them,
// above all from scale 0.3, gravity -32.7 and 6 iterations, and expect them back when a value is
// refused.
TEST_F(Box2dManagerTest, UnconfiguredInitGivesItsOwnSettings)
{
    b2World* world = Box2dManager::world();
    ASSERT_NE(world, nullptr);
    EXPECT_FLOAT_EQ(Box2dManager::physicsScale(), 0.3f);
    EXPECT_NEAR(Box2dManager::INV_PHYSICS_SCALE, 3.3333333f, 1e-6);
    EXPECT_EQ(world->GetGravity(), b2Vec2(0.0f, -9.81f));
    // One gravity seen in two units: Box2D holds -9.81 in physics units, and gravity() reports it
    // in world units, -9.81 / 0.3 = -32.7.
    expectWorldNear(Box2dManager::gravity(), V2f(0.0f, -32.7f));
    EXPECT_EQ(Box2dManager::velocityIterations(), 6);
    EXPECT_EQ(Box2dManager::positionIterations(), 6);
    EXPECT_EQ(Box2dManager::debugDrawFlags(), 0);
    // The world's own switches stay as Box2D makes them.
    EXPECT_TRUE(Box2dManager::continuousPhysics());
    EXPECT_FALSE(Box2dManager::subStepping());
    EXPECT_TRUE(world->GetAllowSleeping());

    // Every setting is a property bound to its configuration key.
    ConfigurationManager* config = Singleton<ConfigurationManager>::instance();
    PropertyManager* properties = Singleton<PropertyManager>::instance();
    const std::pair<const char*, const char*> keys[] = {
        {"drawShapes", "debugDraw"}, {"drawJoints", "debugDraw"},      {"drawCenterOfMass", "debugDraw"},
        {"gravity", "physics"},      {"continuousPhysics", "physics"}, {"subStepping", "physics"},
        {"positionIterations", "physics"}, {"velocityIterations", "physics"}, {"physicsScale", "physics"}};
    // The binding is compared by pointer, so the configuration entry must lead to the very
    // property registered under "Box2dManager", not merely to one with the same name.
    for (const auto& [key, group] : keys) {
        SCOPED_TRACE(key);
        PropertyBase* property = properties->get("Box2dManager", key);
        ASSERT_NE(property, nullptr);
        const ConfigurationManager::Entry* entry = config->getEntry(key, group);
        ASSERT_NE(entry, nullptr);
        ASSERT_NE(entry->binding(), nullptr);
        EXPECT_EQ(entry->binding()->property, property);
    }
    // The default can be read through the configuration entry too, although this test never set a
    // value there.
    EXPECT_EQ(config->getValue<float>(config->getEntry("physicsScale", "physics")), 0.3f);
}

// Gravity is meant in world units. A new scale must therefore change what Box2D is given and leave
// what gravity() reports alone.
TEST_F(Box2dManagerTest, GravityKeepsItsWorldValueWhenTheScaleChanges)
{
    // The factor goes from 0.3 to 0.5 and its inverse must follow, 1 / 0.5 = 2. An inverse left at
    // 3.33 would make conversions back to world units disagree with those into physics units.
    Box2dManager::setPhysicsScale(0.5f);
    EXPECT_FLOAT_EQ(Box2dManager::INV_PHYSICS_SCALE, 2.0f);
    expectWorldNear(Box2dManager::gravity(), V2f(0.0f, -32.7f));

    Box2dManager::setPhysicsScale(0.3f);
    Box2dManager::setGravity(V2f(0.0f, -10.0f));
    // -10 world units times 0.3 is -3 inside the Box2D world, and gravity() turns that back into
    // -10.
    EXPECT_NEAR(Box2dManager::world()->GetGravity().y, -3.0f, 1e-6f);
    expectWorldNear(Box2dManager::gravity(), V2f(0.0f, -10.0f));
}

// Gravity and scale arrive together from the configuration here, so the result must not depend on
// which of the two is applied first.
TEST_F(Box2dManagerTest, ConfiguredGravityKeepsItsValueWhateverScaleFollows)
{
    // The configuration files are read before the world starts.
    Box2dManager::shutdown();
    // Dropping the singleton after the shutdown discards its entries, and the next instance() call
    // starts a new one. The values have to be in place before init(), which is where the manager
    // takes them up.
    Singleton<ConfigurationManager>::destroyInstance();
    ConfigurationManager* config = Singleton<ConfigurationManager>::instance();
    config->setValue("gravity", "0 -10", "physics", FixedSymbolize("project"));
    config->setValue("physicsScale", "0.5", "physics", FixedSymbolize("project"));
    config->setValue("velocityIterations", "8", "physics", FixedSymbolize("project"));
    config->setValue("drawJoints", "true", "debugDraw", FixedSymbolize("project"));
    Box2dManager::init();
    EXPECT_FLOAT_EQ(Box2dManager::physicsScale(), 0.5f);
    expectWorldNear(Box2dManager::gravity(), V2f(0.0f, -10.0f));
    // -10 times the configured 0.5 is -5. Gravity converted with the default 0.3 and then left
    // alone would show as -3 here.
    EXPECT_NEAR(Box2dManager::world()->GetGravity().y, -5.0f, 1e-5f);
    EXPECT_EQ(Box2dManager::velocityIterations(), 8);
    // Not configured above, so it keeps its default beside the configured velocity iterations.
    EXPECT_EQ(Box2dManager::positionIterations(), 6);
    EXPECT_EQ(Box2dManager::debugDrawFlags(), 2);
}

// Values outside a setting's range are logged and refused: the one set
// before stands, however the setter is reached.
TEST_F(Box2dManagerTest, SettingsOutsideTheirRangesAreRefusedAndLogged)
{
    // NaN compares false with any bound, so a check of the form "below minimum or above maximum"
    // lets it through. It needs its own cases for the scale and for gravity.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        std::function<void()> set;
        const char* logged;
    };
    // The expected texts are searched for as substrings. Some cases spell out the whole message
    // with range and kept value, the others only its beginning. The gravity message is in world
    // units: it keeps -32.7, not Box2D's -9.81.
    const Case cases[] = {
        {"scale 0", [] { Box2dManager::setPhysicsScale(0.0f); }, "physicsScale 0 is outside 0.01 .. 100; keeping 0.3"},
        {"scale -0.3", [] { Box2dManager::setPhysicsScale(-0.3f); }, "physicsScale -0.3 is outside"},
        {"scale 1e-30", [] { Box2dManager::setPhysicsScale(1e-30f); }, "physicsScale 1e-30 is outside"},
        {"scale 1000", [] { Box2dManager::setPhysicsScale(1000.0f); }, "physicsScale 1000 is outside"},
        {"scale nan", [nan] { Box2dManager::setPhysicsScale(nan); }, "physicsScale nan is outside"},
        {"scale inf", [inf] { Box2dManager::setPhysicsScale(inf); }, "physicsScale inf is outside"},
        {"velocity 200000000", [] { Box2dManager::setVelocityIterations(200000000); },
         "velocityIterations 200000000 is outside 1 .. 100; keeping 6"},
        {"velocity 0", [] { Box2dManager::setVelocityIterations(0); }, "velocityIterations 0 is outside"},
        {"position 101", [] { Box2dManager::setPositionIterations(101); },
         "positionIterations 101 is outside 1 .. 100; keeping 6"},
        {"position -5", [] { Box2dManager::setPositionIterations(-5); }, "positionIterations -5 is outside"},
        {"gravity nan", [nan] { Box2dManager::setGravity(V2f(nan, 0.0f)); }, "gravity x nan is outside"},
        {"gravity 1e30", [] { Box2dManager::setGravity(V2f(0.0f, -1e30f)); },
         "gravity y -1e+30 is outside -10000 .. 10000; keeping -32.7"},
    };
    // The same checks follow each case, so a refused value must leave the other settings untouched
    // as well as its own. No case resets anything, which means a value that slipped through would
    // also fail the cases after it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mark();
        c.set();
        EXPECT_FLOAT_EQ(Box2dManager::physicsScale(), 0.3f);
        EXPECT_NEAR(Box2dManager::INV_PHYSICS_SCALE, 3.3333333f, 1e-6);
        expectWorldNear(Box2dManager::gravity(), V2f(0.0f, -32.7f));
        EXPECT_EQ(Box2dManager::velocityIterations(), 6);
        EXPECT_EQ(Box2dManager::positionIterations(), 6);
        EXPECT_NE(logged().find(c.logged), std::string::npos) << logged();
    }

    // The ends of the ranges are taken.
    Box2dManager::setVelocityIterations(100);
    Box2dManager::setPositionIterations(1);
    // 0.01 is the lower end of the scale's range, as 100 and 1 are the upper and lower ends for
    // the iterations, so the bounds themselves are valid values.
    Box2dManager::setPhysicsScale(0.01f);
    EXPECT_EQ(Box2dManager::velocityIterations(), 100);
    EXPECT_EQ(Box2dManager::positionIterations(), 1);
    EXPECT_FLOAT_EQ(Box2dManager::physicsScale(), 0.01f);

    // From the configuration as well.
    Box2dManager::shutdown();
    // A new, empty configuration receives only the bad scale. After init() the default 0.3 must
    // stand, and gravity with it, just as when the setter is called directly.
    Singleton<ConfigurationManager>::destroyInstance();
    Singleton<ConfigurationManager>::instance()->setValue("physicsScale", "0", "physics", FixedSymbolize("project"));
    Box2dManager::init();
    EXPECT_FLOAT_EQ(Box2dManager::physicsScale(), 0.3f);
    expectWorldNear(Box2dManager::gravity(), V2f(0.0f, -32.7f));
}

// The getters and the flag word are two views of the same bits: shapes 1, joints 2, centre of mass
// 16. Setting one must not disturb the others, for instance 1 + 2 = 3, then 1 without joints, then
// 1 + 16 = 17.
TEST_F(Box2dManagerTest, DrawBitsMakeOneFlagWord)
{
    Box2dManager::setDrawJoints(true);
    Box2dManager::setDrawShapes(true);
    EXPECT_EQ(Box2dManager::debugDrawFlags(), 3);
    Box2dManager::setDrawJoints(false);
    EXPECT_EQ(Box2dManager::debugDrawFlags(), 1);
    Box2dManager::setDrawCenterOfMass(true);
    EXPECT_EQ(Box2dManager::debugDrawFlags(), 17);
    EXPECT_TRUE(Box2dManager::drawShapes());
    EXPECT_FALSE(Box2dManager::drawJoints());
    EXPECT_TRUE(Box2dManager::drawCenterOfMass());
    Box2dManager::setContinuousPhysics(true);
    Box2dManager::setSubStepping(true);
    // Read from the b2World itself, which shows that the setter reaches the world and not just a
    // copy in the manager.
    EXPECT_TRUE(Box2dManager::world()->GetContinuousPhysics());
    EXPECT_TRUE(Box2dManager::subStepping());
}

TEST_F(Box2dManagerTest, ABodyDroppedFromAHundredFallsAsGravitySays)
{
    Node* node = load(R"(<node name="stone" position="0 100"><Box2dBody /></node>)");
    box(bodyOf(node), V2f(1.0f, 1.0f));
    // The 180 ticks make up one second, so the speed ends at gravity times 1, -32.7. The fall is
    // about 32.7 / 2 = 16.4, which takes the stone from 100 to 83.6. The tolerance of 0.2 covers
    // the small error of stepping in discrete ticks.
    ticks(180);
    EXPECT_NEAR(node->position().y, 83.6f, 0.2f);
    EXPECT_NEAR(bodyOf(node)->velocity().y, -32.7f, 1e-2f);

    // The stone is still falling at full speed here, so an exactly equal position shows that the
    // zero step added no motion.
    const V2f before = bodyOf(node)->position();
    Box2dManager::update(0.0f); // paused: a step of zero moves nothing
    EXPECT_EQ(bodyOf(node)->position(), before);
}

// A category is a bit, and a list of names gives the bits combined: player 1 and environment 2
// make 3. An unknown name and an empty list both give 0, which matches no category.
TEST_F(Box2dManagerTest, CollisionCategoriesByName)
{
    const FixedSymbol player = FixedSymbolize("player"), environment = FixedSymbolize("environment");
    EXPECT_EQ(Box2dManager::collisionCategory(player), 1);
    EXPECT_EQ(Box2dManager::collisionCategory(FixedSymbolize("creature")), 8);
    EXPECT_EQ(Box2dManager::collisionCategory(FixedSymbolize("noSuchCategory")), 0);
    EXPECT_EQ(Box2dManager::collisionCategory(std::vector<FixedSymbol>{player, environment}), 3);
    EXPECT_EQ(Box2dManager::collisionCategory(std::vector<FixedSymbol>{}), 0);

    std::vector<FixedSymbol> out;
    Box2dManager::collisionCategories(&out, 0);
    EXPECT_TRUE(out.empty());
    // The reverse direction: 1 and 8 have names, while 0x4000 adds none to the result and is
    // passed over, leaving two entries.
    Box2dManager::collisionCategories(&out, 1 | 8 | 0x4000);
    ASSERT_EQ(out.size(), 2u);
    // In the enum's own order; "none" (0) never shares a bit.
    std::vector<FixedSymbol> expected;
    for (const auto& [label, value] : Enum::get(71)->labels())
        if (value == 1 || value == 8)
            expected.push_back(label);
    EXPECT_EQ(out, expected);
}

// Ids come from a pool. One that is given back is handed out again before a fresh number is used,
// so 3 returns before 4 appears.
TEST_F(Box2dManagerTest, GroupIdsStartAtTwoAndAGivenBackIdComesNext)
{
    EXPECT_EQ(Box2dManager::getCollisionGroup(), 2);
    EXPECT_EQ(Box2dManager::getCollisionGroup(), 3);
    Box2dManager::freeCollisionGroup(3);
    EXPECT_EQ(Box2dManager::getCollisionGroup(), 3);
    // Neither of these two values may enter the pool. If one did, the next call would return it
    // instead of 4.
    Box2dManager::freeCollisionGroup(0); // no group: nothing to give back
    Box2dManager::freeCollisionGroup(Box2dManager::ReservedCollisionGroup); // never handed out
    EXPECT_EQ(Box2dManager::getCollisionGroup(), 4);

    // Ids 2, 3 and 4 are still out at this point. The reset forgets them without their being
    // freed, and counting starts at 2 again.
    Box2dManager::reset();
    EXPECT_EQ(Box2dManager::getCollisionGroup(), 2);
    // With the 2 taken just above, this draws ids up to a total of 9998 live groups, the most that
    // fit. None may fall on the reserved value or below it.
    for (int i = 3; i <= 9999; ++i)
        ASSERT_GT(Box2dManager::getCollisionGroup(), Box2dManager::ReservedCollisionGroup);
}

TEST_F(Box2dManagerTest, MoreThan9998LiveGroupsStopTheProgram)
{
    // EXPECT_DEATH runs the block in a child process, so the pool of this process is not used up.
    // Ids start at 2, which leaves 9998 of the 10000 places in the message, and the loop's 10000
    // calls are sure to overrun them. The pattern is a regular expression, hence the escaped
    // brackets.
    EXPECT_DEATH(
        {
            for (int i = 0; i < 10000; ++i)
                Box2dManager::getCollisionGroup();
        },
        "Pool is full \\(size: 10000\\)");
}

// The body is made on the first call, together with a node named "worldBody" that owns it. Later
// calls return the same pointer until the scene is cleared.
TEST_F(Box2dManagerTest, TheWorldBodyIsMadeOncePerScene)
{
    b2Body* ground = Box2dManager::worldBody();
    ASSERT_NE(ground, nullptr);
    EXPECT_EQ(ground->GetType(), b2_staticBody);
    EXPECT_EQ(Box2dManager::worldBody(), ground);
    Node* node = NodeManager::getNode(Symbolize("worldBody"));
    ASSERT_NE(node, nullptr);
    // The user data of a b2Body holds its Box2dBody component, which is how code that starts from
    // a Box2D object finds its way back to the node.
    EXPECT_EQ(reinterpret_cast<Box2dBody*>(ground->GetUserData().pointer), bodyOf(node));

    // A scene load: the old node goes, the next call makes a new one.
    NodeManager::deleteAll();
    Box2dManager::reset();
    // The new pointer is not compared with the old one: Box2D may reuse the freed memory, so equal
    // addresses would prove nothing.
    b2Body* next = Box2dManager::worldBody();
    ASSERT_NE(next, nullptr);
    Node* again = NodeManager::getNode(Symbolize("worldBody"));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(bodyOf(again)->body(), next);
    // A count of one shows that the first ground body left the world with its node instead of
    // staying behind next to the new one.
    EXPECT_EQ(Box2dManager::world()->GetBodyCount(), 1);
}

// The node outlives the world its body was made in. Calls made without a world must do nothing or
// return an empty result, and the late destruction of the node must not reach into the world made
// next.
TEST_F(Box2dManagerTest, ShutdownDeletesTheWorldAndNothingBreaksAfterwards)
{
    Node* node = load(R"(<node name="stone"><Box2dBody /></node>)");
    Box2dManager::shutdown();
    EXPECT_EQ(Box2dManager::world(), nullptr);
    EXPECT_EQ(Box2dManager::gravity(), V2f(0.0f, 0.0f));
    // These two calls have no result to check. The test passes if they return at all while world()
    // is null.
    Box2dManager::update(0.01f);
    Box2dManager::drawDebug();
    EXPECT_EQ(Box2dManager::worldBody(), nullptr);
    // A body of the deleted world is not destroyed again, nor one of the next world.
    Box2dManager::init();
    NodeManager::destroy(node, false);
    EXPECT_EQ(Box2dManager::world()->GetBodyCount(), 0);
}
