// Diving with a grabbed victim: where dive targets lie, turns by time, by
// contact and by shallow targets, the rise, the bounded search, and missing
// siblings.
#include "games/Tarnvale/creatures/FishFixture.h"

#include "Tarnvale/creatures/CreatureBrain.h"
#include "Tarnvale/creatures/DiveOnGrabbed.h"
#include "Tarnvale/environment/Buoyancy.h"
#include "components/box2d/Box2dContact.h"
#include "components/box2d/Box2dFixture.h"
#include "components/logic/AStar.h"
#include "components/logic/Pathfinder.h"
#include "components/spatial/CollisionGrid.h"
#include "graphics/Camera2D.h"
#include "graphics/RenderManager.h"
#include "platform/window/RenderContext.h"

#include <cmath>

namespace KorrinGames::Test {

namespace {

// Builds a fish with a brain and a DiveOnGrabbed, then drives it by events and single steps.
// grab() sends the event and lets the brain take one step, which leads from routine to zigZag; a
// release leads on to accomplished and, near the surface, back to routine. The search for a target
// runs within grab(), so a test that expects one has to call diveGrid() before it.
class DiveTest : public SmallFishTest {
protected:
    void TearDown() override
    {
        // The render manager is a singleton and not part of the fixture, so the camera that
        // diveGrid() adds is dropped here. Tests without a grid may have no manager at all.
        if (Singleton<KRN::RenderManager>::exists())
            Singleton<KRN::RenderManager>::instance()->unloadCameras();
        SmallFishTest::TearDown();
    }
    // "collisionGrid": 40 x 20 cells of 10 units around (0, -15), all passable.
    static void diveGrid()
    {
        KRN::RenderContext* window = Singleton<KRN::RenderContext>::instance();
        window->setHeadless(true);
        window->setWindowSize(KRN::V2u(100, 80));
        KRN::Camera2D* c = Singleton<KRN::RenderManager>::instance()->addCamera("camera1", true);
        c->setWorldFrame(KRN::V4f(-60.0f, -40.0f, 60.0f, 10.0f));
        c->setSize(KRN::V2f(100.0f, 80.0f));
        c->setPosition(KRN::V2f(0.0f, -15.0f));
        KRN::Node* n = load(R"(<node name="collisionGrid" position="0 -15"><CollisionGrid cellSize="10" collisionCategory="environment"/><AStar/></node>)");
        // One value per cell, 40 times 20 being 800. A cell of 100 can be passed; the wall test
        // writes 255 for rock.
        n->getComponent<KRN::CollisionGrid>()->setCells(40, 20, std::vector<u8>(800, 100));
    }
    // A grabbable fish at (0, y), in the pond when wet.
    KRN::Node* diver(float y, const std::string& dive = "", const std::string& pilot = R"(enabled="true" direction="1 0")",
                     bool wet = true, const std::string& omit = "")
    {
        std::string extra;
        if (omit != "FlyToPosition")
            extra += R"(<FlyToPosition useRouter="false"/>)";
        if (omit != "Pathfinder")
            extra += "<Pathfinder/>";
        extra += R"(<Buoyancy splashImpulse="0" maxBuoyancyDepth="15"/><CreatureBrain/><DiveOnGrabbed )" + dive + "/>";
        KRN::Node* node = swimmingFish(0.0f, y, R"(flipThreshold="0.7")", extra, pilot);
        // A dry fish leaves the water member as an earlier call set it, so a caller may use it
        // only after asking for a wet one.
        if (wet) {
            water = surfacePond();
            floatIn(node, water);
        }
        return node;
    }
    static DiveOnGrabbed* diveOf(KRN::Node* node) { return node->getComponent<DiveOnGrabbed>(); }
    static CreatureBrain* brainOf(KRN::Node* node) { return node->getComponent<CreatureBrain>(); }
    static std::string brainState(KRN::Node* node) { return brainOf(node)->currentStateName().c_str(); }
    static void think(KRN::Node* node) { brainOf(node)->update(KRN::UpdateStage::TickLogic); }
    static void grab(KRN::Node* node)
    {
        send(node, "onFishGrabbed", nullptr);
        think(node);
    }
    static KRN::Node* block(const char* name, const std::string& extra = "")
    {
        // The square starts 20 units to the right of a fish at (0, -20) and 15 below it, so the
        // two do not meet at the start and the contacts come from touch().
        return load(std::string("<node name=\"") + name +
                    R"("><Box2dBody bodyType="static"/><Path points="20 -40, 25 -40, 25 -35, 20 -35"/>
            <Box2dFixture collisionCategory="environment"/>)" + extra + "</node>");
    }
    // A contact record without a manifold: its normal reads (0, 0), a side wall.
    static void touch(KRN::Node* node, KRN::Node* other)
    {
        // The record lives on the stack and is valid only while send() runs. The other node needs
        // at least one Box2D fixture for front() to return.
        KRN::Box2dContact contact;
        contact.otherFixture = other->getComponent<KRN::Box2dFixture>();
        contact.otherB2Fixture = contact.otherFixture->fixtures().front();
        send(node, "onBeginContact", &contact);
    }
    Water* water = nullptr;
};

TEST_F(DiveTest, RegistersItsProperties)
{
    const std::vector<std::string> expected{"horizontalDistanceRange", "interpolationFactor", "turnAroundPause",
                                            "newTargetDistance",       "lookDownAngle",       "zigZagSpeedFactor",
                                            "groundBuffer",            "minDiveDepth"};
    // The lists are compared in order, so a property added, removed or moved fails here, and so
    // does a Def that differs from its component.
    EXPECT_EQ(classPropertyNames("DiveOnGrabbed"), expected);
    EXPECT_EQ(classPropertyNames("DiveOnGrabbed::Def"), expected);
}

TEST_F(DiveTest, TheGrabberFindsItByName)
{
    KRN::Node* node = diver(-20.0f);
    // The lookup goes by the symbol of the class name and not by type, so a changed registration
    // name would fail here while the typed lookup in diveOf() still worked.
    EXPECT_EQ(KRN::ComponentManager::getComponent(KRN::FindFixedSymbol("DiveOnGrabbed"), node->components()),
              diveOf(node));
}

TEST_F(DiveTest, TargetsLieFiveToTenUnitsAwayTwentyDegreesDown)
{
    KRN::Node* node = diver(-20.0f);
    DiveOnGrabbed* dive = diveOf(node);
    struct Case {
        int side;
        double r;
        KRN::V2f offset;
    };
    // The distance grows from 5 at r = 0 to 10 at r = 1 while the angle stays: 5 cos 20 = 4.6985
    // and 5 sin 20 = 1.7101, and twice that at r = 1. The side mirrors x only, so a dive to the
    // left goes down as well. candidate() adds the offset to the fish's position, hence the -20
    // below.
    const Case cases[] = {{1, 0.0, {4.6985f, -1.7101f}}, {1, 1.0, {9.3969f, -3.4202f}}, {-1, 0.0, {-4.6985f, -1.7101f}}};
    for (const Case& c : cases) {
        dive->setSide(c.side);
        const KRN::V2f t = dive->candidate(c.r);
        EXPECT_NEAR(t.x, c.offset.x, 1e-3f);
        EXPECT_NEAR(t.y, -20.0f + c.offset.y, 1e-3f);
    }
}

TEST_F(DiveTest, AGrabbedFishDivesTowardsTheSideItWasHeading)
{
    diveGrid();
    struct Case {
        const char* pilot;
        int side;
    };
    // The side follows the sign of the pilot's x direction, whatever its y. A disabled pilot's
    // direction does not count: the third fish points left and still dives to side 1.
    const Case cases[] = {{R"(enabled="true" direction="-1 0.2")", -1},
                          {R"(enabled="true" direction="1 0")", 1},
                          {R"(enabled="false" direction="-1 0")", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pilot);
        KRN::Node* node = diver(-20.0f, "", c.pilot);
        grab(node);
        ASSERT_EQ(brainState(node), "zigZag");
        DiveOnGrabbed* dive = diveOf(node);
        EXPECT_TRUE(dive->active());
        EXPECT_EQ(dive->side(), c.side);
        ASSERT_TRUE(dive->hasTarget());
        const KRN::V2f t = dive->currentTarget();
        // The distance drawn is not known, so the whole range is allowed with about a hundredth to
        // spare: x from 4.6985 to 9.3969 on the chosen side, y from -20 - 1.7101 = -21.7101 down
        // to -20 - 3.4202 = -23.4202.
        EXPECT_GE(t.x * float(c.side), 4.69f);
        EXPECT_LE(t.x * float(c.side), 9.41f);
        EXPECT_LE(t.y, -21.70f);
        EXPECT_GE(t.y, -23.43f);
        FlyToPosition* flight = node->getComponent<FlyToPosition>();
        EXPECT_TRUE(flight->active());
        EXPECT_EQ(flight->target(), t);
        EXPECT_FLOAT_EQ(flight->speedFactor(), 3.0f);
        KRN::NodeManager::destroy(node, false);
        KRN::NodeManager::destroy(water->owner(), false);
    }
}

TEST_F(DiveTest, TimedTurnsOnlyWithAPauseAboveThreeTenths)
{
    diveGrid();
    struct Case {
        const char* pause;
        int sideAfter;
    };
    // With 3 to 5 s between turns, 5.01 s has room for exactly one: the first is due by 5 s, the
    // second not before 6 s. A lower bound of 0.3 is not above the limit, so that fish keeps its
    // side although its upper bound of 2 s has passed.
    const Case cases[] = {{"3 5", -1}, {"0.3 2", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pause);
        KRN::Node* node = diver(-20.0f, std::string("turnAroundPause=\"") + c.pause + "\"");
        grab(node);
        endFrame(5.01);
        EXPECT_EQ(diveOf(node)->side(), c.sideAfter);
        KRN::NodeManager::destroy(node, false);
        KRN::NodeManager::destroy(water->owner(), false);
    }
}

TEST_F(DiveTest, ContactsTurnAtMostOncePerFifthOfASecondAndNotForThePlayerOrWater)
{
    diveGrid();
    struct Case {
        const char* other;
        std::string extra;
        int sideAfter;
    };
    const Case cases[] = {{"rock", "", -1}, {"player", "<Grabber/>", 1}, {"lake", "<Water/>", 1}, {"reeds", "<Trigger/>", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.other);
        // This pause rules out timed turns, which leaves contacts as the only cause of a new side.
        KRN::Node* node = diver(-20.0f, R"(turnAroundPause="0.3 2")");
        KRN::Node* other = block(c.other, c.extra);
        endFrame(1.0);
        touch(node, other);
        EXPECT_EQ(diveOf(node)->side(), 1) << "only while zig-zagging";
        grab(node);
        touch(node, other);
        EXPECT_EQ(diveOf(node)->side(), c.sideAfter);
        endFrame(0.1);
        // For the rock, the contact before this turned the side from 1 to -1; this one, 0.1 s
        // later, would turn it back to 1 if the limit did not hold.
        touch(node, other);
        EXPECT_EQ(diveOf(node)->side(), c.sideAfter) << "within 0.2 s";
        KRN::NodeManager::destroy(node, false);
        KRN::NodeManager::destroy(other, false);
        KRN::NodeManager::destroy(water->owner(), false);
    }
}

TEST_F(DiveTest, DivingAndRisingMirrorOnlyAboveSpeedFiveThenItsOwnThresholdIsBack)
{
    diveGrid();
    KRN::Node* node = diver(-20.0f);
    FishMovement* movement = movementOf(node);
    EXPECT_FLOAT_EQ(movement->flipThreshold(), 0.7f);
    grab(node);
    // The fish's own 0.7 has to be kept through two states, zigZag and accomplished, and is put
    // back only on the return to routine.
    EXPECT_FLOAT_EQ(movement->flipThreshold(), 5.0f);
    send(node, "onFishReleased", nullptr);
    think(node);
    ASSERT_EQ(brainState(node), "accomplished");
    EXPECT_FALSE(node->getComponent<FlyToPosition>()->active());
    EXPECT_FLOAT_EQ(node->getComponent<FlyToPosition>()->speedFactor(), 1.0f);
    EXPECT_FLOAT_EQ(movement->flipThreshold(), 5.0f);
    // Rising: the pilot turns towards straight up by twice the interpolation factor.
    pilotOf(node)->setDirection(KRN::V2f(1.0f, 0.0f));
    diveOf(node)->update(KRN::UpdateStage::TickLogic);
    // The direction (1, 0) moved by 0.02 towards (0, 1) gives (0.98, 0.02), so the default
    // interpolation factor is 0.01. The result is not brought back to unit length, which would
    // make x about 0.9998.
    EXPECT_NEAR(pilotOf(node)->direction().x, 0.98f, 1e-6f);
    EXPECT_NEAR(pilotOf(node)->direction().y, 0.02f, 1e-6f);
    // Back within its buoyancy depth it returns to its routine.
    bodyOf(node)->setPosition(KRN::V2f(0.0f, -5.0f));
    // Buoyancy is stepped by hand before the brain, so that the brain decides by the new depth and
    // not by the one before the body was moved.
    node->getComponent<Buoyancy>()->update(KRN::UpdateStage::TickLogic);
    think(node);
    EXPECT_EQ(brainState(node), "routine");
    EXPECT_FLOAT_EQ(movement->flipThreshold(), 0.7f);
    EXPECT_FALSE(diveOf(node)->active());
}

TEST_F(DiveTest, ThePlayerLettingGoEndsTheDive)
{
    diveGrid();
    KRN::Node* player = load(R"(<node name="thePlayer"><Pilot/></node>)");
    player->getComponent<KRN::PilotBase>()->setIsGrabbing(true);
    KRN::Node* node = diver(-20.0f);
    grab(node);
    // This step shows that the dive goes on while the player holds. No onFishReleased is sent in
    // this test, so the change below comes from the player's grabbing flag alone.
    think(node);
    EXPECT_EQ(brainState(node), "zigZag");
    player->getComponent<KRN::PilotBase>()->setIsGrabbing(false);
    think(node);
    EXPECT_EQ(brainState(node), "accomplished");
}

// Without the bounds each of these searches runs for ever.
TEST_F(DiveTest, ASearchWithoutAReachableOrDeepEnoughTargetEnds)
{
    struct Case {
        const char* name;
        bool grid;
        bool wet;
        const char* groundBuffer;
        float y;
        int sideAfter;
    };
    // The grid comes last: it stays for the rest of the test.
    const Case cases[] = {{"no grid, raised above the surface", false, true, "6", -20.0f, 1},
                          {"no grid, no water, no raise", false, false, "0", -20.0f, 1},
                          {"both sides too shallow", true, true, "6", -2.0f, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.grid)
            diveGrid();
        KRN::Node* node = diver(c.y, std::string("groundBuffer=\"") + c.groundBuffer + "\"",
                                R"(enabled="true" direction="1 0")", c.wet);
        grab(node);
        ASSERT_EQ(brainState(node), "zigZag");
        DiveOnGrabbed* dive = diveOf(node);
        EXPECT_FALSE(dive->hasTarget()) << "nothing handed over";
        // In the shallow row the deepest candidate from y = -2 lies at -2 - 3.42 = -5.42, which is
        // too shallow on either side, and the search ends with the fish turned left.
        EXPECT_EQ(dive->side(), c.sideAfter);
        dive->newTarget();
        EXPECT_FALSE(dive->hasTarget());
        KRN::NodeManager::destroy(node, false);
        // The dry row has no pond of its own, and water still points to the one that the row
        // before it destroyed.
        if (c.wet)
            KRN::NodeManager::destroy(water->owner(), false);
    }
}

// A target behind a wall that stands above the water is raised out of the
// water, which makes it too shallow: the dive turns to the other side.
TEST_F(DiveTest, ATargetBehindAWallTurnsTheDiveToTheOtherSide)
{
    diveGrid();
    auto* grid = KRN::Node::find(KRN::FindSymbol("collisionGrid"))->getComponent<KRN::CollisionGrid>();
    struct Case {
        const char* name;
        int rockFrom; // the columns from the fish's one plus this on are rock
        bool wet;
        const char* groundBuffer;
        bool target;
        int sideAfter;
    };
    const Case cases[] = {{"rock to the right", -1, true, "6", true, -1},
                          {"rock on both sides", -40, true, "6", false, -1},
                          {"rock and no water, no raise", -40, false, "0", false, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<u8> cells(800, 100);
        grid->setCells(40, 20, cells);
        // Targets to the left lie in the column before the fish's, to the right in its own.
        const int fishColumn = int(grid->gridPoint(KRN::V2f(0.0f, -20.0f)).x);
        // The cells run row by row, so i % 40 is the column. With -40 the limit is below 0 for any
        // fish column up to 39, and every cell becomes rock.
        for (size_t i = 0; i < cells.size(); ++i)
            if (int(i % 40) >= fishColumn + c.rockFrom)
                cells[i] = 255;
        grid->setCells(40, 20, cells);
        KRN::Node* node = diver(-20.0f, std::string("groundBuffer=\"") + c.groundBuffer + "\"",
                                R"(enabled="true" direction="1 0")", c.wet);
        grab(node);
        ASSERT_EQ(brainState(node), "zigZag");
        DiveOnGrabbed* dive = diveOf(node);
        EXPECT_EQ(dive->hasTarget(), c.target);
        EXPECT_EQ(dive->side(), c.sideAfter);
        if (c.target) {
            EXPECT_GE(dive->currentTarget().x, -9.41f);
            EXPECT_LE(dive->currentTarget().x, -4.69f);
            // The shallowest candidate from y = -20 lies at -21.71, so a raised target would show
            // as a higher y.
            EXPECT_LE(dive->currentTarget().y, -21.70f) << "not raised";
        }
        KRN::NodeManager::destroy(node, false);
        if (c.wet)
            KRN::NodeManager::destroy(water->owner(), false);
    }
}

// A missing sibling is the level's to get right: nothing is reported.
TEST_F(DiveTest, AMissingSiblingLeavesItInertWithoutAReport)
{
    for (const char* omitted : {"Pathfinder", "FlyToPosition"}) {
        SCOPED_TRACE(omitted);
        // The mark is taken before the load, so only notices from this fish onwards are read. The
        // search with rfind at position 0 matches a prefix only, so notices that begin otherwise
        // are allowed.
        const size_t before = noticeMark();
        KRN::Node* node = diver(-20.0f, "", R"(enabled="true" direction="1 0")", true, omitted);
        for (const auto& n : noticesSince(before))
            EXPECT_NE(n.text.rfind("DiveOnGrabbed:", 0), 0u) << n.text;
        EXPECT_TRUE(diveOf(node)->inert());
        grab(node);
        EXPECT_EQ(brainState(node), "routine");
        // An inert dive gives the brain no zigZag state and refuses to be activated, so the grab
        // above leaves the fish in its routine.
        EXPECT_EQ(brainOf(node)->state("zigZag"), nullptr);
        diveOf(node)->setActive(true);
        EXPECT_FALSE(diveOf(node)->active());
        KRN::NodeManager::destroy(node, false);
        KRN::NodeManager::destroy(water->owner(), false);
    }
}

} // namespace

} // namespace KorrinGames::Test
