// Areas: the shaker that makes the scenery in front tremble, the area that
// slows intruders down, and the skydive areas at the top of the sky.
#include "games/Tarnvale/environment/EnvironmentFixture.h"

#include "Tarnvale/bird/Pilot.h"
#include "Tarnvale/environment/Shaker.h"
#include "Tarnvale/environment/SkydiveTrigger.h"
#include "Tarnvale/environment/SlowDownIntruder.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace KorrinGames::Test {

// ---- Shaker

class ShakerTest : public EnvironmentTest {
protected:
    // With renderer set to false the node gets a one-by-one Path instead of a SpriteRenderer, so
    // it has an outline but nothing that draws it. That lets a test separate being in the right
    // place from being drawn.
    static KRN::Node* sprite(const char* name, const char* layer, KRN::V2f at, bool renderer = true)
    {
        KRN::Node* node = load(std::string("<node name=\"") + name + "\" layer=\"" + layer + "\">" +
                               (renderer ? R"(<SpriteRenderer needsCamera="false" size="1 1"/>)"
                                         : R"(<Path points="-0.5 -0.5, 0.5 -0.5, 0.5 0.5, -0.5 0.5"/>)") +
                               "</node>");
        node->setPosition(at);
        return node;
    }
    // The scenery first, then the shaker (it collects at SceneLoaded).
    static Shaker* scene(const char* amount = "1")
    {
        // Bush and fern are the two that should be collected. The other four miss one condition
        // apiece: grass is on the main layer, tree is behind it, far lies at x = 10, outside the
        // mud's square from -2 to 2, and bare has no renderer.
        sprite("bush", "front01", KRN::V2f(1.0f, 0.0f));
        sprite("fern", "front", KRN::V2f(-1.5f, 1.5f));
        sprite("grass", "main", KRN::V2f(0.0f, 0.5f));
        sprite("tree", "back01", KRN::V2f(0.5f, 0.0f));
        sprite("far", "front01", KRN::V2f(10.0f, 0.0f));
        sprite("bare", "front01", KRN::V2f(-1.0f, -1.0f), false);
        KRN::Node* mud = load(std::string(R"(<node name="mud" layer="front01">
            <Path points="-2 -2, 2 -2, 2 2, -2 2"/><SpriteRenderer needsCamera="false" size="4 4"/>
            <Shaker amount=")") + amount + R"("/></node>)");
        return mud->getComponent<Shaker>();
    }
    static KRN::Node* node(const char* name) { return KRN::NodeManager::getNode(KRN::Symbolize(name)); }
    // Runs the FrameAnimate stage alone with the given step on the game clock. Physics does not
    // advance, so a change of position seen after this call comes from components updated in that
    // stage.
    static void frame(double dt)
    {
        the<KRN::GameClock>()->setDt(dt);
        KRN::ComponentManager::updateComponents(KRN::UpdateStage::FrameAnimate);
    }
};

TEST_F(ShakerTest, RegistersItsAmount)
{
    EXPECT_EQ(classPropertyNames("Shaker"), std::vector<std::string>{"amount"});
    EXPECT_EQ(classPropertyNames("Shaker::Def"), std::vector<std::string>{"amount"});
    EXPECT_EQ(Shaker::Def().amount, 1.0f);
}

TEST_F(ShakerTest, CollectsOnlyDrawnNodesInFrontOfTheMainLayerAroundIt)
{
    Shaker* shaker = scene();
    // A set leaves the order of collection out of the comparison.
    std::set<std::string> names;
    for (const KRN::PoolHandle target : shaker->targets())
        names.insert(KRN::Node::get(target)->name().c_str());
    // The mud is itself a drawn node on front01 in the middle of its own area, so its absence from
    // this set also shows that the shaker leaves its owner out.
    EXPECT_EQ(names, (std::set<std::string>{"bush", "fern"}));
    EXPECT_FALSE(shaker->shaking());
}

TEST_F(ShakerTest, JittersSidewaysWithinHalfTheAmountTimesTheStepAndPutsThingsBack)
{
    struct Case {
        const char* amount;
        double dt;
        // The largest offset to either side, amount * dt / 2. Amount 1 at 1/60 s gives 1/120,
        // amount 4 at 0.05 s gives 0.1, and a step of zero gives no movement at all.
        float bound;
    };
    for (const Case& c : {Case{"1", 1.0 / 60.0, 1.0f / 120.0f}, Case{"4", 0.05, 0.1f}, Case{"1", 0.0, 0.0f}}) {
        SCOPED_TRACE(std::string(c.amount) + " at " + std::to_string(c.dt));
        // A fixed seed before each case makes draws from rand repeatable, so the spread checked
        // below does not vary from run to run.
        std::srand(7);
        scene(c.amount);
        KRN::Node* bush = node("bush");
        KRN::Node* grass = node("grass");
        send(node("mud"), "onEnter", bush);
        // Both extremes start at the bush's resting x of 1, so the measured range includes the
        // resting place even if no frame lands on it.
        float low = 1.0f;
        float high = 1.0f;
        for (int i = 0; i < 200; ++i) {
            frame(c.dt);
            low = std::min(low, bush->position().x);
            high = std::max(high, bush->position().x);
            ASSERT_EQ(bush->position().y, 0.0f);
        }
        // Staying inside the bound over 200 frames also shows that the offsets are taken from the
        // resting place. If they were added to the previous position, they would pile up and could
        // wander out. The 1e-6 allows for float rounding near 1.
        EXPECT_GE(low, 1.0f - c.bound - 1e-6f);
        EXPECT_LE(high, 1.0f + c.bound + 1e-6f);
        // The offsets can span twice the bound, so this asks for more than half of that width. A
        // shaker that stood still, or jittered to one side only, would not reach it.
        if (c.bound > 0.0f)
            EXPECT_GT(high - low, c.bound) << "it does tremble";
        else
            EXPECT_EQ(high, low) << "paused: at rest";
        EXPECT_EQ(grass->position(), KRN::V2f(0.0f, 0.5f));
        send(node("mud"), "onExit", bush);
        // The comparison is exact because the exit has to put back the stored position itself;
        // undoing the last offset by arithmetic could leave a rounding error.
        EXPECT_EQ(bush->position(), KRN::V2f(1.0f, 0.0f));
        EXPECT_EQ(node("fern")->position(), KRN::V2f(-1.5f, 1.5f));
        frame(c.dt);
        EXPECT_EQ(bush->position(), KRN::V2f(1.0f, 0.0f)) << "still after the exit";
        // The next case loads a scene with the same node names, so this case's components are
        // released first.
        KRN::Test::releaseComponents();
    }
}

TEST_F(ShakerTest, AnExitAloneMovesNothingAndASecondEnterTakesTheDisplacedPlaces)
{
    scene();
    KRN::Node* bush = node("bush");
    // Moved away from where the scene was loaded, so that an exit which restored a place
    // remembered from loading would show up as a jump back to 1.
    bush->setPosition(KRN::V2f(1.25f, 0.0f));
    send(node("mud"), "onExit", nullptr);
    EXPECT_EQ(bush->position(), KRN::V2f(1.25f, 0.0f));

    std::srand(3);
    send(node("mud"), "onEnter", nullptr);
    frame(1.0 / 60.0);
    const KRN::V2f displaced = bush->position();
    // Guards the last check: with no displacement, the old and the new resting place would be
    // equal and the test could not tell them apart.
    ASSERT_NE(displaced, KRN::V2f(1.25f, 0.0f));
    // Entering again while shaking records the current, displaced positions as the resting places.
    // The exit that follows therefore returns the bush to the displaced spot and not to 1.25.
    send(node("mud"), "onEnter", nullptr);
    send(node("mud"), "onExit", nullptr);
    EXPECT_EQ(bush->position(), displaced);
}

TEST_F(ShakerTest, ADestroyedTargetIsSkipped)
{
    Shaker* shaker = scene();
    send(node("mud"), "onEnter", nullptr);
    KRN::NodeManager::destroy(node("fern"), false);
    frame(1.0 / 60.0);
    EXPECT_TRUE(shaker->shaking());
    send(node("mud"), "onExit", nullptr);
    EXPECT_EQ(node("bush")->position(), KRN::V2f(1.0f, 0.0f));
    // Made again in the freed slot: a new node, never shaken.
    KRN::Node* fern = sprite("fern", "front", KRN::V2f(-1.5f, 1.5f));
    // A new enter records places again but does not collect again: the targets date from the
    // loading of the scene. The old handle must not resolve to the new fern, although it has the
    // same name and slot.
    send(node("mud"), "onEnter", nullptr);
    frame(1.0 / 60.0);
    EXPECT_EQ(fern->position(), KRN::V2f(-1.5f, 1.5f));
}

// ---- Slowing intruders

class SlowDownTest : public EnvironmentTest {
protected:
    // Without gravity, a change in velocity comes from the area's force alone. Otherwise the
    // body's weight would be added to the y component the tests measure.
    void SetUp() override
    {
        EnvironmentTest::SetUp();
        KRN::Box2dManager::setGravity(KRN::V2f(0.0f, 0.0f));
    }
    // The area has no shape, so the tests send onEnter and onExit by hand, and the mover's
    // distance from it does not matter.
    static KRN::Node* mud() { return load(R"(<node name="mud"><SlowDownIntruder/></node>)"); }
    // A body of mass `mass` (1 x 1), undamped, far from everything.
    static KRN::Node* mover(const char* name, KRN::V2f velocity, const char* extra = "", float mass = 1.0f)
    {
        // The square has an area of 1, so the density equals the mass: density 4 gives mass 4.
        KRN::Node* node = load(std::string("<node name=\"") + name + R"(" position="0 20"><Box2dBody/>
            <Path points="-0.5 -0.5, 0.5 -0.5, 0.5 0.5, -0.5 0.5"/><Box2dFixture density=")" +
                               std::to_string(mass) + "\"/>" + extra + "</node>");
        bodyOf(node)->setVelocity(velocity);
        return node;
    }
};

TEST_F(SlowDownTest, RegistersItsThreeSavedProperties)
{
    const std::vector<std::string> expected{"maxSpeed", "dampFactor", "birdDampingMultiplier"};
    EXPECT_EQ(classPropertyNames("SlowDownIntruder"), expected);
    EXPECT_EQ(classPropertyNames("SlowDownIntruder::Def"), expected);
    const SlowDownIntruder::Def def;
    EXPECT_EQ(def.maxSpeed, 10.0f);
    EXPECT_EQ(def.dampFactor, 10.0f);
    EXPECT_EQ(def.birdDampingMultiplier, 1.5f);
}

TEST_F(SlowDownTest, BrakesTheExcessSpeedHarderForBirdsNotScaledByMass)
{
    struct Case {
        const char* what;
        KRN::V2f velocity;
        const char* extra;
        float mass;
        // The expected force is the excess over maxSpeed times dampFactor, against the motion, and
        // times 1.5 for a node with a Pilot. At 12 that is 2 * 10 = 20, or 30 for a bird. Velocity
        // (9, -12) has speed 15 and excess 5, so 50 along (-0.6, 0.8) gives (-30, 40).
        KRN::V2f force;
    };
    const Case cases[] = {
        {"at the limit", {10.0f, 0.0f}, "", 1.0f, {0.0f, 0.0f}},
        {"slow", {0.0f, -3.0f}, "", 1.0f, {0.0f, 0.0f}},
        {"12 to the right", {12.0f, 0.0f}, "", 1.0f, {-20.0f, 0.0f}},
        {"a bird at 12", {12.0f, 0.0f}, "<Pilot/>", 1.0f, {-30.0f, 0.0f}},
        {"diagonal 15", {9.0f, -12.0f}, "", 1.0f, {-30.0f, 40.0f}},
        {"four times as heavy at 12", {12.0f, 0.0f}, "", 4.0f, {-20.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SlowDownIntruder* area = mud()->getComponent<SlowDownIntruder>();
        KRN::Node* body = mover("mover", c.velocity, c.extra, c.mass);
        ASSERT_NEAR(bodyOf(body)->mass(), c.mass, 1e-4f);
        send(area->owner(), "onEnter", body);
        // The force has to be applied in the control pass before the step, which then turns it
        // into a change of velocity.
        control();
        step();
        // One step of 1/180 s: the force, not scaled by the mass, over the mass.
        const KRN::V2f dv = (bodyOf(body)->velocity() - c.velocity) * 180.0f * c.mass;
        EXPECT_NEAR(dv.x, c.force.x, 0.05f);
        EXPECT_NEAR(dv.y, c.force.y, 0.05f);
        KRN::Test::releaseComponents();
    }
}

TEST_F(SlowDownTest, BrakesOnlyAboveTheLimitAndWhileInside)
{
    SlowDownIntruder* area = mud()->getComponent<SlowDownIntruder>();
    KRN::Node* body = mover("mover", KRN::V2f(30.0f, 0.0f));
    send(area->owner(), "onEnter", body);
    // Three seconds of steps. At mass 1 each step takes off 10/180, or 1/18, of the remaining
    // excess, so the first one lowers 30 by about 1.11. The excess of 20 shrinks towards zero
    // without the speed dropping below the limit.
    for (int i = 0; i < 180 * 3; ++i) {
        control();
        step();
    }
    const float braked = bodyOf(body)->velocity().x;
    EXPECT_GT(braked, 10.0f) << "approaches the limit from above";
    EXPECT_LT(braked, 10.01f);
    bodyOf(body)->setVelocity(KRN::V2f(9.0f, 0.0f));
    EXPECT_EQ(area->slowDownBody(bodyOf(body)), KRN::V2f(0.0f, 0.0f));

    // Out, it keeps its speed; back in, it is braked again.
    bodyOf(body)->setVelocity(KRN::V2f(12.0f, 0.0f));
    send(area->owner(), "onExit", body);
    control();
    step();
    // With no damping and no gravity, nothing else acts on the body, so its speed must be
    // unchanged after the exit.
    EXPECT_FLOAT_EQ(bodyOf(body)->velocity().x, 12.0f);
    send(area->owner(), "onEnter", body);
    control();
    step();
    EXPECT_NEAR(bodyOf(body)->velocity().x, 12.0f - 20.0f / 180.0f, 1e-3f);
}

TEST_F(SlowDownTest, KeepsEveryEntryAndSkipsNodesWithoutABodyOrGone)
{
    SlowDownIntruder* area = mud()->getComponent<SlowDownIntruder>();
    KRN::Node* twice = mover("twice", KRN::V2f(12.0f, 0.0f));
    KRN::Node* parent = mover("parent", KRN::V2f(0.0f, 0.0f));
    // The wing has no body of its own, though its parent does. Its entry is still kept and
    // counted.
    KRN::Node* wing = load(R"(<node name="wing"/>)");
    parent->addChild(wing->handle);
    KRN::Node* gone = mover("gone", KRN::V2f(20.0f, 0.0f));
    for (KRN::Node* n : {twice, twice, wing, gone})
        send(area->owner(), "onEnter", n);
    EXPECT_EQ(area->intruderNodes().size(), 4u);
    KRN::NodeManager::destroy(gone, false);
    control();
    step();
    // Not deduplicated: braked once per entry.
    EXPECT_NEAR(bodyOf(twice)->velocity().x, 12.0f - 40.0f / 180.0f, 1e-3f);
    EXPECT_EQ(bodyOf(parent)->velocity(), KRN::V2f(0.0f, 0.0f));
    EXPECT_EQ(area->intruderNodes().size(), 3u) << "the destroyed one forgotten";
    // One exit removes one entry, so a node that entered twice stays in the list until it has left
    // twice.
    send(area->owner(), "onExit", twice);
    EXPECT_EQ(area->intruderNodes().size(), 2u);
    send(area->owner(), "onExit", parent); // never entered: nothing
    EXPECT_EQ(area->intruderNodes().size(), 2u);
}

// ---- Skydive

class SkydiveTest : public EnvironmentTest {
protected:
    static KRN::Node* area(bool enter)
    {
        return load(std::string(R"(<node name="sky"><SkydiveTrigger isEnterArea=")") + (enter ? "true" : "false") +
                    R"("/></node>)");
    }
    // A bird whose fold movement sits on a child node, under a rider root.
    static KRN::Node* birdWing(bool above)
    {
        KRN::Node* rider = load(R"(<node name="rider"/>)");
        KRN::Node* wing = load(R"(<node name="wing"><BirdFoldMovement/></node>)");
        rider->addChild(wing->handle);
        // The value is passed by address and the property found by name, so the variable has to be
        // of the property's own type, here bool.
        wing->setPropertyValue("BirdFoldMovement", "isAboveClouds", &above);
        return wing;
    }
    static bool above(const KRN::Node* node)
    {
        bool value = false;
        EXPECT_TRUE(node->getPropertyValue("BirdFoldMovement", "isAboveClouds", &value));
        return value;
    }
};

TEST_F(SkydiveTest, RegistersWhetherItIsAnEnterArea)
{
    EXPECT_EQ(classPropertyNames("SkydiveTrigger"), std::vector<std::string>{"isEnterArea"});
    EXPECT_EQ(classPropertyNames("SkydiveTrigger::Def"), std::vector<std::string>{"isEnterArea"});
    EXPECT_TRUE(SkydiveTrigger::Def().isEnterArea);
}

TEST_F(SkydiveTest, AnEnterAreaFlagsTheNodeAndAnnouncesOnItsRoot)
{
    KRN::Node* sky = area(true);
    KRN::Node* wing = birdWing(false);
    EnvironmentEars heard;
    heard.listen(wing->root(), {"enterSkyDrop", "exitSkyDrop"});
    // The wing is listened to as well as its root. A single name heard below then shows that the
    // message went to the root and was not repeated on the wing.
    heard.listen(wing, {"enterSkyDrop"});
    send(sky, "onEnter", wing);
    EXPECT_TRUE(above(wing));
    EXPECT_EQ(heard.names, std::vector<std::string>{"enterSkyDrop"});
    EXPECT_EQ(heard.payloads[0], sky->getComponent<SkydiveTrigger>());
    // Leaving an enter area changes nothing.
    heard.clear();
    send(sky, "onExit", wing);
    EXPECT_TRUE(above(wing));
    EXPECT_TRUE(heard.names.empty());
}

TEST_F(SkydiveTest, AnExitAreaClearsTheFlagOnLeavingOnly)
{
    KRN::Node* sky = area(false);
    KRN::Node* wing = birdWing(true);
    EnvironmentEars heard;
    heard.listen(wing->root(), {"enterSkyDrop", "exitSkyDrop"});
    // Entering an exit area neither touches the flag nor announces anything; both happen on
    // leaving.
    send(sky, "onEnter", wing);
    EXPECT_TRUE(above(wing));
    EXPECT_TRUE(heard.names.empty());
    send(sky, "onExit", wing);
    EXPECT_FALSE(above(wing));
    EXPECT_EQ(heard.names, std::vector<std::string>{"exitSkyDrop"});
}

TEST_F(SkydiveTest, ACreatureWithoutFoldMovementStillAnnouncesAndTheRoleStaysAsStarted)
{
    KRN::Node* sky = area(true);
    KRN::Node* hawk = load(R"(<node name="hawk"/>)");
    EnvironmentEars heard;
    heard.listen(hawk, {"enterSkyDrop"});
    send(sky, "onEnter", hawk);
    EXPECT_EQ(heard.names, std::vector<std::string>{"enterSkyDrop"});
    bool flag = true;
    EXPECT_FALSE(hawk->getPropertyValue("BirdFoldMovement", "isAboveClouds", &flag));

    // Switched to an exit area later: still hears entries, no longer announces.
    bool no = false;
    // What the area reacts to was settled when it started, but the announcement follows the
    // present value. So the entry below still sets the wing's flag in silence, and the exit
    // neither clears it nor announces.
    sky->setPropertyValue("SkydiveTrigger", "isEnterArea", &no);
    KRN::Node* wing = birdWing(false);
    heard.clear();
    heard.listen(wing->root(), {"enterSkyDrop", "exitSkyDrop"});
    send(sky, "onEnter", wing);
    EXPECT_TRUE(above(wing));
    send(sky, "onExit", wing);
    EXPECT_TRUE(above(wing));
    EXPECT_TRUE(heard.names.empty());
}

} // namespace KorrinGames::Test
