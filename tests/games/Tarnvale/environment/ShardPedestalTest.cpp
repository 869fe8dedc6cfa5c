// The shard pedestal: the progress circle's ring and fill, the drop zone's
// pull, passing, storing, leaving, overlay and its broken layouts.
#include "games/Tarnvale/environment/EnvironmentFixture.h"

#include "Tarnvale/bird/Grabber.h"
#include "Tarnvale/environment/Grabable.h"
#include "Tarnvale/environment/ShardDropZone.h"
#include "Tarnvale/environment/ShardProgressCircle.h"
#include "components/animation/AnimationStateMachine.h"
#include "components/animation/NodeAnimator.h"
#include "components/flow/UniqueObject.h"
#include "components/rendering/SpriteRenderer.h"
#include "core/TemplateManager.h"
#include "gameflow/UniqueObjectManager.h"

#include <tinyxml.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace KorrinGames::Test {

namespace {

constexpr float pedestalPi = std::numbers::pi_v<float>;
// Must stay equal to the rotation written in the progressTriangle template below, since the ring
// test compares against it.
constexpr float templateTurn = 0.25f;

// The triangle's states sit on a child called animation, which the circle looks for by that name.
// The shard's linearDamping of 0.5 is the value the damping tests expect back once the zone stops
// pulling.
const char* const pedestalTemplates = R"(<root>
    <node templateName="progressTriangle" rotation="0.25"><node name="animation">
        <AnimationStateMachine useDynamicStates="true" allStates="empty, full" defaultState="empty"/>
        <TransformationAnimator/></node></node>
    <node templateName="shard"><Box2dBody gravityScale="0" linearDamping="0.5"/>
        <Path points="-0.3 -0.3, 0.3 -0.3, 0.3 0.3, -0.3 0.3"/>
        <Box2dFixture collisionCategory="dynamic" collisionMask="environment,grabber"/>
        <Grabable/><Shard/><UniqueObject/></node>
</root>)";

// The defaults describe a complete pedestal, and a test names just what it leaves out. Keep the
// order of the fields: designated initializers such as enabled followed by overlay must follow the
// order of declaration.
struct PedestalLayout {
    bool enabled = true;
    bool overlay = true;
    bool trigger = false;
    bool uniqueObject = true;
    bool attract = true;
    // Has an effect only together with attract, because the circle is nested inside the attractTo
    // node.
    bool circle = true;
};

std::string pedestalXml(const PedestalLayout& l)
{
    // The pedestal stands at (0, -1) and attractTo sits 1 above it, so the attraction point is the
    // world origin. With radius 2 the three triangles stand at about (0, 2), (1.73, -1) and
    // (-1.73, -1). The distances in the tests rely on these numbers.
    std::string xml = R"(<node name="pedestal" position="0 -1">)";
    if (l.uniqueObject)
        xml += "<UniqueObject/>";
    if (l.trigger)
        xml += R"(<Box2dBody bodyType="static"/><Path points="-8 -8, 8 -8, 8 8, -8 8"/>
            <Box2dFixture collisionCategory="environment" collisionMask="dynamic"/><Trigger name="attractTo"/>)";
    xml += std::string(R"(<ShardDropZone enabled=")") + (l.enabled ? "true" : "false") + R"("/>)";
    if (l.attract) {
        xml += R"(<node name="attractTo" position="0 1">)";
        if (l.circle)
            xml += R"(<node name="progressCircle"><ShardProgressCircle radius="2"/></node>)";
        xml += "</node>";
    }
    if (l.overlay)
        xml += R"(<node name="overlay"><SpriteRenderer size="3 3" blendColor="1 1 1 0.7"/></node>)";
    return xml + "</node>";
}

// A bare shard of the given density, without a UniqueObject.
std::string plainShardXml(const char* name, float density)
{
    return std::string(R"(<node name=")") + name + R"("><Box2dBody gravityScale="0" linearDamping="0.5"/>
        <Path points="-0.3 -0.3, 0.3 -0.3, 0.3 0.3, -0.3 0.3"/>
        <Box2dFixture density=")" + std::to_string(density) +
           R"(" collisionCategory="dynamic" collisionMask="environment"/><Grabable/><Shard/></node>)";
}

} // namespace

// The tests play the trigger's part themselves: they send the enter and exit events, put the shard
// at an exact place and speed, and then run either one zone update or a whole frame. A shard's
// record goes from being pulled to the attraction point, to settling at a triangle, to stored, and
// the tests check the border of each change.
class ShardPedestalTest : public EnvironmentTest {
protected:
    void SetUp() override
    {
        EnvironmentTest::SetUp();
        // The registry and the template manager are shared by all tests. Shards stored in one test
        // would otherwise count as earlier visits in the next, so the registry is emptied before
        // and after each test.
        the<KRN::UniqueObjectManager>()->reset();
        TiXmlDocument document;
        document.Parse(pedestalTemplates);
        // The templates have to be known before any node is loaded, because the circle builds its
        // triangles and a shard resolves its ref while loading.
        Singleton<KRN::TemplateManager>::instance()->parseScene(document.RootElement()->FirstChildElement(),
                                                                KRN::FixedSymbolize("level"));
    }
    void TearDown() override
    {
        EnvironmentTest::TearDown();
        Singleton<KRN::TemplateManager>::instance()->clear();
        the<KRN::UniqueObjectManager>()->reset();
    }

    static void setShardsInArea(unsigned n)
    {
        // Call this before loading the pedestal. The ring has its triangles as soon as the node is
        // loaded, so a later change would not alter their number.
        Singleton<KRN::ConfigurationManager>::instance()->setValue("shardsInArea", uint32_t(n), "game");
    }
    // The tick as the main loop runs it, the zone's logic included.
    static void frame()
    {
        control();
        // The zone's logic runs before the physics step, so a pull it applies moves the shard
        // within the same frame.
        KRN::ComponentManager::updateComponents(KRN::UpdateStage::TickLogic);
        step();
        postPhysics();
    }

    KRN::Node* loadPedestal(const PedestalLayout& layout = {})
    {
        // Replaces the three members that the other helpers read. For a layout without a circle
        // the circle pointer is null, so triangle, animationOf and stateOf can't be used then.
        pedestal = load(pedestalXml(layout));
        zone = pedestal->getComponent<ShardDropZone>();
        KRN::Node* attract = pedestal->getChild(KRN::Symbolize("attractTo"), false);
        KRN::Node* circleNode = attract ? attract->getChild(KRN::Symbolize("progressCircle"), false) : nullptr;
        circle = circleNode ? circleNode->getComponent<ShardProgressCircle>() : nullptr;
        return pedestal;
    }
    // The default place is 20 from the attraction point, well outside the distance of 5 at which a
    // shard may pass on, so a test has to bring it closer on purpose.
    KRN::Node* shard(const char* name, KRN::V2f at = {20.0f, 0.0f})
    {
        KRN::Node* node = load(std::string(R"(<node name=")") + name + R"(" ref="shard"/>)");
        place(node, at, {0.0f, 0.0f});
        return node;
    }
    static void place(KRN::Node* node, KRN::V2f at, KRN::V2f velocity)
    {
        KRN::Box2dBody* body = bodyOf(node);
        body->setPosition(at);
        body->setVelocity(velocity);
        // Brings the node up to date with its body at once, so a zone update can follow directly
        // without a physics step in between.
        body->updateNodeTransformation();
    }
    KRN::V2f attractPoint() const { return pedestal->getChild(KRN::Symbolize("attractTo"), false)->worldPosition(); }
    // The circle adds its triangles as children of its own node in slot order, so the child index
    // is the slot number. The index is not checked.
    KRN::Node* triangle(unsigned i) const { return circle->owner()->children()[i]; }
    KRN::Node* animationOf(unsigned i) const { return triangle(i)->getChild(KRN::Symbolize("animation"), false); }
    std::string stateOf(unsigned i) const
    {
        // The animation child is used without a null test, so this must not be asked of a triangle
        // whose child was destroyed.
        return animationOf(i)->getComponent<KRN::AnimationStateMachine>()->currentStateName().c_str();
    }
    // The event name is the trigger's name followed by _onEnter or _onExit. Sending it directly
    // lets the default layout do without a trigger body and makes the moment of entry exact.
    void enter(KRN::Node* node) { send(pedestal, "attractTo_onEnter", node); }
    void leave(KRN::Node* node) { send(pedestal, "attractTo_onExit", node); }
    // Brings an entered shard to the attraction point and then to target,
    // slow and free: one zone update each.
    void passAndSettle(KRN::Node* node, KRN::V2f target)
    {
        // Two updates are needed because the shard first has to become a settling one. The first
        // update hands it a triangle, and the second finds it at its target and stores it.
        place(node, attractPoint(), {0.0f, 0.0f});
        zone->update(KRN::UpdateStage::TickLogic);
        place(node, target, {0.0f, 0.0f});
        zone->update(KRN::UpdateStage::TickLogic);
    }
    static KRN::Node* grabberFor(KRN::Node* node)
    {
        KRN::Node* bird = load(R"(<node name="bird"><Box2dBody gravityScale="0"/><Grabber/></node>)");
        // The grab is made by a direct call and not by contact, so it works wherever the shard is.
        // The shard counts as held until the bird lets go or is destroyed.
        bird->getComponent<Grabber>()->grabTarget(node->getComponent<Grabable>(), KRN::V2f(0.0f, 0.0f), true);
        return bird;
    }
    unsigned warnings() const
    {
        unsigned n = 0;
        // Adds up the counts and not the entries, so a warning that was raised several times and
        // kept as one notice still counts each time.
        for (const auto& notice : notifications())
            n += notice.level == KRN::WarnLevel::Warning ? notice.count : 0;
        return n;
    }

    // These point into the loaded tree and are not cleared when it is destroyed. Tests that loop
    // over layouts load a new pedestal before they use them again.
    KRN::Node* pedestal = nullptr;
    ShardDropZone* zone = nullptr;
    ShardProgressCircle* circle = nullptr;
};

// ---- The progress circle

TEST_F(ShardPedestalTest, TheRingStandsClockwiseFromTheTopSwitchedOffAndOnlyThreeKeepTheTemplatesTurn)
{
    struct Case {
        unsigned configured; // 0: no entry
        std::vector<KRN::V2f> positions;
        std::vector<float> rotations;
    };
    // Triangle i stands i times 120 degrees clockwise from the top. For the second one x is 5
    // times the sine of 120 degrees, about 4.33, and y is 5 times the cosine, -2.5.
    const float s = 5.0f * std::sqrt(3.0f) / 2.0f;
    // Without an entry the ring has three triangles, and each keeps the template's turn of 0.25.
    // With four, triangle i is turned by -i times a quarter circle, and the template's turn is
    // replaced: the first one reads 0 and not 0.25.
    const Case cases[] = {
        {0, {{0, 5}, {s, -2.5f}, {-s, -2.5f}}, {templateTurn, templateTurn, templateTurn}},
        {4, {{0, 5}, {5, 0}, {0, -5}, {-5, 0}}, {0.0f, -pedestalPi / 2, -pedestalPi, -3 * pedestalPi / 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.configured);
        if (c.configured)
            setShardsInArea(c.configured);
        KRN::Node* node = load(R"(<node name="ring"><ShardProgressCircle radius="5"/></node>)");
        const auto& children = node->children();
        ASSERT_EQ(children.size(), c.positions.size());
        for (size_t i = 0; i < children.size(); ++i) {
            EXPECT_NEAR(children[i]->position().x, c.positions[i].x, 1e-3f) << i;
            EXPECT_NEAR(children[i]->position().y, c.positions[i].y, 1e-3f) << i;
            EXPECT_NEAR(children[i]->rotation(), c.rotations[i], 1e-5f) << i;
            EXPECT_FALSE(children[i]->active()) << i;
            EXPECT_FALSE(children[i]->getChild(KRN::Symbolize("animation"), false)->active()) << i;
        }
        KRN::NodeManager::destroy(node, false);
        KRN::NodeManager::update();
    }
}

TEST_F(ShardPedestalTest, NoTemplateOrNoShardsPerAreaBuildsNoTriangles)
{
    KRN::Node* missing = load(R"(<node name="a"><ShardProgressCircle elementTemplate="noSuchTriangle"/></node>)");
    EXPECT_TRUE(missing->children().empty());
    setShardsInArea(0);
    KRN::Node* none = load(R"(<node name="b"><ShardProgressCircle/></node>)");
    EXPECT_TRUE(none->children().empty());
    // The index 0 is out of range for an empty ring, so this call and the frame after it must pass
    // without touching a triangle.
    none->getComponent<ShardProgressCircle>()->setTriangleFull(0); // nothing to fill
    frame();
}

TEST_F(ShardPedestalTest, AFilledTriangleTakesTheStateFullAndPlaysInPhaseWithTriangleZeroOrOne)
{
    loadPedestal();
    auto startOf = [this](unsigned i) { return animationOf(i)->getComponent<KRN::NodeAnimator>()->startTime(); };
    // Forwarding by 1, 2 and 3 gives the triangles the start times -1, -2 and -3. As all three
    // differ, the start found after filling tells which triangle it was copied from.
    for (unsigned i = 0; i < 3; ++i)
        animationOf(i)->getComponent<KRN::NodeAnimator>()->forwardTo(float(i + 1));
    circle->setTriangleFull(0);
    EXPECT_EQ(startOf(0), -2.0f) << "triangle 1's start";
    EXPECT_EQ(stateOf(0), "full");
    circle->setTriangleFull(2);
    // Triangle 2 began at -3 and takes the start of triangle 0, which was -1 before its own
    // filling changed it to -2. Filling them in the other order would give -1 here.
    EXPECT_EQ(startOf(2), -2.0f) << "triangle 0's start, itself taken from 1";
    EXPECT_EQ(stateOf(2), "full");
    EXPECT_EQ(stateOf(1), "empty");
    EXPECT_FALSE(triangle(0)->active()) << "the circle never switches a triangle on";
}

// A triangle whose "animation" child is gone is left as it is; the others
// still fill, in phase with a reference that may be the one gone.
TEST_F(ShardPedestalTest, ATriangleWithoutItsAnimationChildIsLeftAsItIs)
{
    // Triangle 0 takes its phase from 1, and the others take theirs from 0. Removing child 1
    // therefore removes the reference of triangle 0, and removing child 0 that of the other two.
    for (unsigned gone : {0u, 1u, 2u}) {
        SCOPED_TRACE(gone);
        loadPedestal();
        KRN::NodeManager::destroy(animationOf(gone), false);
        ASSERT_EQ(animationOf(gone), nullptr);
        for (unsigned i = 0; i < 3; ++i)
            circle->setTriangleFull(i);
        for (unsigned i = 0; i < 3; ++i) {
            if (i != gone) {
                EXPECT_EQ(stateOf(i), "full") << i;
            }
        }
        KRN::NodeManager::destroy(pedestal, false);
    }
}

TEST_F(ShardPedestalTest, ShardsStoredOnEarlierVisitsFillTheirTrianglesOnTheFirstTick)
{
    struct Case {
        unsigned triangles;
        unsigned stored;
        unsigned full;
    };
    // The second and third rows store more shards than there are triangles, 4 for 3 and 2 for 1.
    // The surplus must be ignored and not run past the end of the ring.
    const Case cases[] = {{3, 2, 2}, {3, 4, 3}, {1, 2, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        setShardsInArea(c.triangles);
        loadPedestal();
        KRN::UniqueObjectManager* registry = the<KRN::UniqueObjectManager>();
        // Stored objects are filed under the pedestal's own identity, so the pedestal has to be
        // loaded first. They must also be in place before the first frame, because the circle
        // restores once and then switches itself off.
        const KRN::UniqueObjectInfo own = pedestal->getComponent<KRN::UniqueObject>()->info();
        for (unsigned i = 0; i < c.stored; ++i)
            registry->storeTemplateObject(
                own, KRN::UniqueObjectInfo(own.level, KRN::FixedSymbolize(("earlier" + std::to_string(i)).c_str()),
                                           KRN::FixedSymbolize("shard")));
        EXPECT_EQ(zone->numShardsStored(), c.stored);
        frame();
        ASSERT_EQ(circle->numTriangles(), c.triangles);
        for (unsigned i = 0; i < c.triangles; ++i)
            EXPECT_EQ(stateOf(i), i < c.full ? "full" : "empty") << i;
        EXPECT_TRUE(circle->restored());
        EXPECT_FALSE(circle->active()) << "it takes no further part in updates";
        KRN::NodeManager::destroy(pedestal, false);
        KRN::NodeManager::update();
        // Every case loads a pedestal with the same name, so shards left in the registry would be
        // added to the next case's count.
        registry->reset();
    }
}

TEST_F(ShardPedestalTest, ACircleWithoutAPedestalIdentityRestoresNothing)
{
    // Without a UniqueObject there is no identity to look stored shards up by. The circle still
    // switches itself off after the first frame and does not keep trying.
    loadPedestal({.uniqueObject = false});
    frame();
    EXPECT_EQ(stateOf(0), "empty");
    EXPECT_FALSE(circle->active());
}

// ---- Pulling

TEST_F(ShardPedestalTest, ThePullDampsByDistanceAndLeavesTheConfiguredDampingAlone)
{
    loadPedestal();
    KRN::Node* node = shard("s");
    KRN::Box2dBody* body = bodyOf(node);
    // The damping is 5 up to a distance of 3 and 1 from 15 on. The value at 9, halfway between, is
    // 3, halfway between 5 and 1.
    const struct {
        float distance, damping;
    } cases[] = {{20, 1}, {15, 1}, {9, 3}, {3, 5}, {1, 5}};
    for (const auto& c : cases) {
        place(node, {c.distance, 0.0f}, {0.0f, 0.0f});
        // The call returns the distance to the target, which is the shard's x here because the
        // target is the origin.
        EXPECT_FLOAT_EQ(zone->moveShardTo(body, {0.0f, 0.0f}, 1.0f), c.distance);
        EXPECT_NEAR(body->linearDamping(), c.damping, 1e-5f) << c.distance;
    }
    zone->onLeave(node); // no record: nothing to give back
    // The pull has changed the body's current damping and not its configured one, so resetting
    // brings back the template's 0.5.
    body->resetLinearDamping();
    EXPECT_FLOAT_EQ(body->linearDamping(), 0.5f) << "the configured damping stayed";
}

TEST_F(ShardPedestalTest, UnequalMassesGainEqualSpeedPerTick)
{
    loadPedestal();
    KRN::Node* light = load(plainShardXml("light", 1.0f));
    KRN::Node* heavy = load(plainShardXml("heavy", 4.0f));
    place(light, {6.0f, 3.0f}, {0.0f, 0.0f});
    place(heavy, {6.0f, -3.0f}, {0.0f, 0.0f});
    // Guards the comparison that follows: if the density did not reach the fixture, both masses
    // would be equal and the speeds would match for the wrong reason.
    ASSERT_GT(bodyOf(heavy)->mass(), 3.0f * bodyOf(light)->mass());
    // Both shards are 6 away from their own targets, so they get the same distance damping and
    // differ in mass alone. Equal speeds then mean that the force grows with the mass.
    zone->moveShardTo(bodyOf(light), {0.0f, 3.0f}, 100.0f);
    zone->moveShardTo(bodyOf(heavy), {0.0f, -3.0f}, 100.0f);
    step();
    EXPECT_GT(bodyOf(light)->velocityLength(), 0.1f);
    EXPECT_NEAR(bodyOf(heavy)->velocityLength(), bodyOf(light)->velocityLength(), 1e-4f);
    EXPECT_LT(bodyOf(light)->velocity().x, 0.0f) << "towards the target";
}

TEST_F(ShardPedestalTest, AShardUnderAMovedParentIsPulledByItsWorldPosition)
{
    loadPedestal();
    // A shard passes when its speed is strictly below this value, and no speed is below 0.
    zone->velocityThresholds.x = 0.0f; // it never passes on: the point is the end
    KRN::Node* parent = load(R"(<node name="holder" position="10 0">)" + plainShardXml("child", 1.0f) + "</node>");
    KRN::Node* child = parent->children()[0];
    // The parent stands at x 10, so the child at world x 7 has the local x -3. A pull worked out
    // from the local position would point to the right, away from the attraction point at 0.
    place(child, {7.0f, 0.0f}, {0.0f, 0.0f});
    enter(child);
    for (int i = 0; i < 300; ++i)
        frame();
    EXPECT_LT(glm::length(child->worldPosition() - attractPoint()), 0.5f);
}

// ---- Passing and storing

TEST_F(ShardPedestalTest, AShardPassesToItsTriangleOnlyCloseSlowFreeAndSwitchedOnAllStrict)
{
    enum Spoil { None, Held, Off };
    const struct Case {
        // The first row is just inside the borders of 5 for distance and 2 for speed. Each other
        // row breaks a single condition, and the exact values 5.0 and 2.0 already fail.
        float distance, speed;
        Spoil spoil;
        bool passes;
    } cases[] = {{4.99f, 1.99f, None, true}, {5.0f, 0.0f, None, false}, {0.0f, 2.0f, None, false},
                 {0.0f, 0.0f, Held, false},  {0.0f, 0.0f, Off, false}};
    loadPedestal();
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(n);
        KRN::Node* node = shard(("p" + std::to_string(n++)).c_str());
        enter(node);
        if (c.spoil == Held)
            grabberFor(node);
        // The shard is placed after the grab, so its distance and speed are those of the row
        // whatever the grab did to it.
        place(node, attractPoint() + KRN::V2f(0.0f, c.distance), {c.speed, 0.0f});
        if (c.spoil == Off)
            node->setActive(false);
        zone->update(KRN::UpdateStage::TickLogic);
        // The shard of each earlier row has left by now, so the last record belongs to this one.
        const auto& record = zone->droppedShards().back();
        EXPECT_EQ(record.state == ShardDropZone::ShardState::Settling, c.passes);
        if (c.passes) {
            EXPECT_EQ(record.slot, 0u);
        }
        leave(node);
    }
}

TEST_F(ShardPedestalTest, ASettlingShardIsStoredOnlyCloseSlowAndFree)
{
    // Storing shares the distance border of 5 with passing, but the speed must be below 0.5 where
    // passing allows anything below 2.
    const struct Case {
        float distance, speed;
        bool held, stored;
    } cases[] = {{4.99f, 0.49f, false, true}, {4.99f, 0.5f, false, false}, {5.0f, 0.0f, false, false},
                 {0.0f, 0.0f, true, false}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(n);
        loadPedestal();
        KRN::Node* node = shard(("q" + std::to_string(n++)).c_str());
        enter(node);
        place(node, attractPoint(), {0.0f, 0.0f});
        zone->update(KRN::UpdateStage::TickLogic);
        // If the shard had not passed to its triangle first, the rows that expect no storing would
        // succeed without testing anything.
        ASSERT_EQ(zone->droppedShards()[0].state, ShardDropZone::ShardState::Settling);
        if (c.held)
            grabberFor(node);
        // The distance is measured from triangle 0 and no longer from the attraction point. The
        // offset runs along x and the speed along y, so each can be set on its own.
        place(node, triangle(0)->worldPosition() + KRN::V2f(c.distance, 0.0f), {0.0f, c.speed});
        zone->update(KRN::UpdateStage::TickLogic);
        EXPECT_EQ(zone->numShardsStored(), c.stored ? 1u : 0u);
        EXPECT_EQ(node->active(), !c.stored);
        KRN::NodeManager::destroy(pedestal, false);
        KRN::NodeManager::update();
        the<KRN::UniqueObjectManager>()->reset();
    }
}

TEST_F(ShardPedestalTest, StoringAnnouncesSwitchesOffFillsCountsAndAFullPedestalReportsLater)
{
    loadPedestal();
    EnvironmentEars ears;
    ears.listenGlobal("shardReturned");
    ears.listenGlobal("pedestalFull");
    std::vector<KRN::Node*> shards;
    // Four shards for three triangles: the last one shows that storing, announcing and counting go
    // on when no triangle is left to fill.
    for (unsigned i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        KRN::Node* node = shard(("r" + std::to_string(i)).c_str());
        shards.push_back(node);
        ears.listen(node, {"shardReturned"});
        ears.clear();
        enter(node);
        // A fourth has no triangle: it goes to the attraction point.
        passAndSettle(node, i < 3 ? triangle(i)->worldPosition() : attractPoint());
        EXPECT_EQ(ears.names, (std::vector<std::string>{"shardReturned", "shardReturned"})) << "global, then node";
        EXPECT_EQ(ears.payloads, (std::vector<void*>{zone, zone}));
        EXPECT_FALSE(node->active());
        if (i < 3) {
            EXPECT_EQ(stateOf(i), "full");
        }
        uint32_t stored = 0;
        ASSERT_TRUE(pedestal->getPropertyValue("ShardDropZone", "numShardsStored", &stored));
        EXPECT_EQ(stored, i + 1);
        // The record goes when the shard leaves the area and not when it is stored, so the exit
        // event is needed for the zone to come to rest at the end.
        leave(node);
        // Drops the messages of the storing itself, so that what is heard below comes from the
        // delayed report.
        ears.clear();
        // The report is due after a delay of 2: at 1.99 it is still outstanding, and with 0.02
        // more the sum of 2.01 is past it.
        endFrame(1.99);
        EXPECT_TRUE(ears.names.empty());
        endFrame(0.02);
        // The pedestal is full from the third shard on. The fourth sends the report once more,
        // since each shard stored on a full pedestal starts its own.
        EXPECT_EQ(ears.names, (i < 2 ? std::vector<std::string>{} : std::vector<std::string>{"pedestalFull"}));
    }
    EXPECT_TRUE(zone->droppedShards().empty());
    EXPECT_FALSE(zone->active());
    ears.clear();
    ASSERT_TRUE(pedestal->triggerPropertyCallback("ShardDropZone", "debugMerge"));
    EXPECT_EQ(ears.names, std::vector<std::string>{"pedestalFull"}) << "at once";
}

TEST_F(ShardPedestalTest, AShardWithoutIdentityFillsItsTriangleAndVanishesUncounted)
{
    // One triangle would make the pedestal full with a single counted shard, so the silence at the
    // end shows that this one did not count.
    setShardsInArea(1);
    loadPedestal();
    EnvironmentEars ears;
    ears.listenGlobal("pedestalFull");
    KRN::Node* node = load(plainShardXml("plain", 1.0f));
    enter(node);
    passAndSettle(node, triangle(0)->worldPosition());
    EXPECT_FALSE(node->active());
    EXPECT_EQ(stateOf(0), "full");
    EXPECT_EQ(zone->numShardsStored(), 0u);
    // Well past the delay of 2 after which a full pedestal reports.
    endFrame(5.0);
    EXPECT_TRUE(ears.names.empty());
}

// ---- Entering and leaving

TEST_F(ShardPedestalTest, LeavingGivesTheDampingBackAndOnlyAHeldShardSendsInactive)
{
    // The same steps run with and without a grabber, so the one difference is whether the shard is
    // held as it leaves.
    for (bool held : {true, false}) {
        SCOPED_TRACE(held);
        loadPedestal();
        EnvironmentEars ears;
        ears.listenGlobal("pedestalActive");
        ears.listenGlobal("pedestalInactive");
        KRN::Node* node = shard(held ? "held" : "free", {1.0f, 0.0f});
        enter(node);
        EXPECT_EQ(ears.names, std::vector<std::string>{"pedestalActive"});
        EXPECT_TRUE(zone->active());
        if (held)
            grabberFor(node);
        zone->update(KRN::UpdateStage::TickLogic);
        // At a distance of 1 the damping is the maximum of 5, clearly apart from the shard's own
        // 0.5, so the check after leaving can tell whether it was given back.
        EXPECT_FLOAT_EQ(bodyOf(node)->linearDamping(), 5.0f) << "pulled from close by";
        leave(node);
        EXPECT_FLOAT_EQ(bodyOf(node)->linearDamping(), 0.5f) << "its own damping";
        EXPECT_EQ(ears.names.size(), held ? 2u : 1u);
        if (held) {
            EXPECT_EQ(ears.names.back(), "pedestalInactive");
        }
        EXPECT_FALSE(zone->active()) << "nothing left in the area";
        ears.clear();
        leave(node); // no record: only the empty check
        EXPECT_TRUE(ears.names.empty());
        KRN::NodeManager::destroy(pedestal, false);
        KRN::NodeManager::update();
    }
}

TEST_F(ShardPedestalTest, ADisabledZoneRecordsAndAnnouncesButNeverPullsAndEnablingDoesNotWakeIt)
{
    loadPedestal({.enabled = false});
    EnvironmentEars ears;
    ears.listenGlobal("pedestalActive");
    KRN::Node* node = shard("s", {3.0f, 0.0f});
    enter(node);
    EXPECT_EQ(zone->droppedShards().size(), 1u);
    EXPECT_EQ(ears.names, std::vector<std::string>{"pedestalActive"});
    EXPECT_FALSE(zone->active());
    zone->setEnabled(true);
    // The zone is activated by a shard entering while it is enabled. One that entered earlier
    // keeps its record but does not start the zone afterwards.
    EXPECT_FALSE(zone->active());
    for (int i = 0; i < 10; ++i)
        frame();
    // The shard has no gravity and was placed at rest, so any pull at all would show as a speed
    // other than exactly 0.
    EXPECT_EQ(bodyOf(node)->velocityLength(), 0.0f) << "nothing pulled it";
}

TEST_F(ShardPedestalTest, EnablingShapesTheOverlayAndWithoutOneOnlyTheFlagChanges)
{
    loadPedestal({.enabled = false});
    KRN::Node* overlayNode = pedestal->getChild(KRN::Symbolize("overlay"), false);
    auto* sprite = overlayNode->getComponent<KRN::SpriteRenderer>();
    EXPECT_EQ(sprite->size(), KRN::V2f(3.0f, 3.0f)) << "the level's look until the flag changes";
    // The zone starts disabled, so the first row switches it on and the second off again, and each
    // row is a real change of the flag.
    const struct {
        bool enabled;
        KRN::V2f size;
        float alpha;
    } cases[] = {{true, {80, 80}, 0.2f}, {false, {1, 1}, 0.0f}};
    for (const auto& c : cases) {
        zone->setEnabled(c.enabled);
        EXPECT_EQ(overlayNode->active(), c.enabled);
        EXPECT_EQ(sprite->size(), c.size);
        EXPECT_FLOAT_EQ(sprite->blendColor().a, c.alpha);
    }
    KRN::Node* bare = load(pedestalXml({.enabled = false, .overlay = false}));
    auto* bareZone = bare->getComponent<ShardDropZone>();
    bareZone->setEnabled(true);
    EXPECT_TRUE(bareZone->enabled());
}

// ---- Broken layouts and lost pieces

TEST_F(ShardPedestalTest, AZoneMissingAPieceWarnsOnceAndNeverActivates)
{
    // Each layout lacks one piece the zone needs: its identity, the attraction point, or the
    // circle inside it.
    const PedestalLayout layouts[] = {{.uniqueObject = false}, {.attract = false}, {.circle = false}};
    int n = 0;
    for (const PedestalLayout& layout : layouts) {
        SCOPED_TRACE(n++);
        // Notices add up over the loop, so each layout is compared with the count taken just
        // before it was loaded.
        const unsigned before = warnings();
        loadPedestal(layout);
        EXPECT_EQ(warnings(), before + 1);
        KRN::Node* node = shard("s", {1.0f, 0.0f});
        enter(node);
        EXPECT_FALSE(zone->active());
        // Calls the update by hand, since an inactive zone would not get one from a frame. It must
        // cope with the missing piece.
        zone->update(KRN::UpdateStage::TickLogic); // nothing to pull towards
        EXPECT_EQ(zone->numShardsStored(), 0u);
        KRN::NodeManager::destroy(pedestal, false);
        KRN::NodeManager::destroy(node, false);
        KRN::NodeManager::update();
    }
}

TEST_F(ShardPedestalTest, ANodeThatIsNoShardIsAnnouncedButNotRecorded)
{
    loadPedestal();
    EnvironmentEars ears;
    ears.listenGlobal("pedestalActive");
    KRN::Node* crate = load(R"(<node name="crate"><Box2dBody gravityScale="0"/><Grabable/></node>)");
    enter(crate);
    // This node has neither a body nor a Grabable, so the zone has to find out that it is no shard
    // before it uses either.
    enter(load(R"(<node name="ghost"/>)"));
    EXPECT_TRUE(zone->droppedShards().empty());
    EXPECT_FALSE(zone->active());
    EXPECT_EQ(ears.names.size(), 2u);
}

TEST_F(ShardPedestalTest, TwoShardsPassingTogetherTakeSlotsZeroAndOne)
{
    loadPedestal();
    KRN::Node* a = shard("a");
    KRN::Node* b = shard("b");
    enter(a);
    enter(b);
    // Both shards are within 5 of the attraction point and at rest, so they pass in the same
    // update. The second must see that the first has just taken slot 0.
    place(a, attractPoint() + KRN::V2f(0.5f, 0.0f), {0.0f, 0.0f});
    place(b, attractPoint() - KRN::V2f(0.5f, 0.0f), {0.0f, 0.0f});
    zone->update(KRN::UpdateStage::TickLogic);
    ASSERT_EQ(zone->droppedShards().size(), 2u);
    EXPECT_EQ(zone->droppedShards()[0].slot, 0u);
    EXPECT_EQ(zone->droppedShards()[1].slot, 1u);
    // Six below the attraction point is 8 away from triangle 0 at (0, 2), too far to be stored.
    // Triangle 1 is then filled first, which shows that filling goes by the shard's slot and not
    // by the order of storing.
    place(a, attractPoint() - KRN::V2f(0.0f, 6.0f), {0.0f, 0.0f}); // a keeps away from its triangle
    place(b, triangle(1)->worldPosition(), {0.0f, 0.0f});
    zone->update(KRN::UpdateStage::TickLogic);
    EXPECT_EQ(stateOf(1), "full");
    EXPECT_EQ(stateOf(0), "empty");
}

TEST_F(ShardPedestalTest, AShardDestroyedWhilePulledDropsItsRecordAndAZoneGoneSendsNoPendingFull)
{
    setShardsInArea(1);
    loadPedestal();
    EnvironmentEars ears;
    ears.listenGlobal("pedestalFull");
    ears.listenGlobal("pedestalInactive");
    KRN::Node* doomed = shard("doomed", {3.0f, 0.0f});
    enter(doomed);
    // Lets the zone pull the shard for one frame, so that it holds a record of a live shard when
    // the node is destroyed. The next frame must drop that record without using the node.
    frame();
    KRN::NodeManager::destroy(doomed, false);
    KRN::NodeManager::update();
    frame();
    EXPECT_TRUE(zone->droppedShards().empty());
    EXPECT_FALSE(zone->active());

    KRN::Node* last = shard("last");
    enter(last);
    passAndSettle(last, triangle(0)->worldPosition());
    // One shard fills this pedestal, so the delayed report is pending at this point. Destroying
    // the zone has to cancel it, or it would be sent on behalf of a freed component.
    ASSERT_EQ(zone->numShardsStored(), 1u);
    KRN::NodeManager::destroy(pedestal, false);
    KRN::NodeManager::update();
    endFrame(5.0);
    // The silence covers both halves of the test: no inactive message for the destroyed shard and
    // no full message from the destroyed zone.
    EXPECT_TRUE(ears.names.empty());
}

} // namespace KorrinGames::Test
