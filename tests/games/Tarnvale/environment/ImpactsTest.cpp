// Impacts: obstacles only a ram crushes, nodes destroyed by a hard hit or
// when their fire dies, and the expanding shockwave with its push and damage.
#include "games/Tarnvale/environment/EnvironmentFixture.h"

#include "Tarnvale/GameStructs.h"
#include "Tarnvale/creatures/mammal/Ram.h"
#include "Tarnvale/environment/Crushable.h"
#include "Tarnvale/environment/DestroyedByCollision.h"
#include "Tarnvale/environment/DestroyedByFire.h"
#include "Tarnvale/environment/Grabable.h"
#include "Tarnvale/environment/Shockwave.h"
#include "Tarnvale/fire/Burnable.h"
#include "components/box2d/Box2dContact.h"
#include "components/box2d/Box2dFixture.h"

#include <box2d/box2d.h>

#include <cmath>
#include <string>
#include <vector>

namespace KorrinGames::Test {

namespace {

// A box body of the given half size and density, colliding with all else.
std::string impactBox(const char* name, KRN::V2f at, float half, float density, const char* bodyAttributes,
                      const char* extra)
{
    // The minus signs are written in front of this text, so half must be positive.
    const std::string h = std::to_string(half);
    // The mass follows from (2 * half)^2 * density: half 1 and density 1 give 4, half 0.5 and
    // density 2 give 2. Expected impacts and impulses rely on these figures.
    return std::string("<node name=\"") + name + "\" position=\"" + std::to_string(at.x) + " " +
           std::to_string(at.y) + "\"><Box2dBody " + bodyAttributes + "/><Path points=\"-" + h + " -" + h + ", " + h +
           " -" + h + ", " + h + " " + h + ", -" + h + " " + h + "\"/><Box2dFixture density=\"" +
           std::to_string(density) + "\" collisionCategory=\"dynamic\" collisionMask=\"dynamic\"/>" + extra +
           "</node>";
}

// Finds the Box2D contact of two bodies by walking the contact list of the first one. Returns null
// if they don't touch, so callers assert on it before use.
b2Contact* impactContactBetween(const KRN::Box2dBody* a, const KRN::Box2dBody* b)
{
    // Box2D also lists contacts whose bounding boxes merely overlap, hence the IsTouching check.
    for (b2ContactEdge* edge = a->body()->GetContactList(); edge; edge = edge->next)
        if (edge->other == b->body() && edge->contact->IsTouching())
            return edge->contact;
    return nullptr;
}

// A post-solve event on `on` about its contact with `other`, carrying one
// point with that normal impulse.
void impactPostSolve(KRN::Node* on, KRN::Box2dBody* other, b2Contact* contact, float normalImpulse)
{
    // Zeroed first, so everything but the one point set here is 0. The record below points to this
    // stack object, which is good only while the event is being sent.
    b2ContactImpulse impulse{};
    impulse.count = 1;
    impulse.normalImpulses[0] = normalImpulse;
    KRN::Box2dContact record;
    record.contact = contact;
    record.impulse = &impulse;
    record.otherBody = other;
    the<KRN::EventManager>()->getEvent(on, "onPostSolveCollision")->emit(&record);
}

} // namespace

// Base of the impact tests. They get a real Box2D contact from overlapping boxes and then send
// post-solve events with chosen impulses, so that thresholds can be hit exactly.
class ImpactTest : public EnvironmentTest {
protected:
    void SetUp() override
    {
        EnvironmentTest::SetUp();
        // Resting boxes then build up no contact impulse of their own, which would mix with the
        // ones the tests send.
        KRN::Box2dManager::setGravity(KRN::V2f(0.0f, 0.0f));
    }
    // Runs the one stage in which a pending crush is carried out, apart from tick(), so a test can
    // look at the state between the hit and the crush.
    static void logic() { KRN::ComponentManager::updateComponents(KRN::UpdateStage::TickLogic); }
    // Two ticks: the contacts of overlapping bodies exist and touch.
    static b2Contact* touch(const KRN::Node* a, const KRN::Node* b)
    {
        ticks(2);
        return impactContactBetween(bodyOf(a), bodyOf(b));
    }
    // Nodes made from now on stop at SceneLoaded until levelStarts().
    static void holdLevelStart()
    {
        Singleton<KRN::SceneManager>::instance()->setSceneState(KRN::SceneManager::SceneObjectsLoaded);
    }
    static void levelStarts()
    {
        // The state is set back first, so that the init call below and all nodes made later see a
        // running scene.
        Singleton<KRN::SceneManager>::instance()->setSceneState(KRN::SceneManager::SceneRunning);
        // Takes the waiting nodes through their last init stage together, when the crates and the
        // wall all exist. That lets the wall find what overlaps it.
        KRN::NodeManager::callInit(KRN::InitStage::LevelStarted);
    }
};

// ---- Crushing

class CrushableTest : public ImpactTest {
protected:
    // A static wall of two fixtures at the origin: Box2D puts the later one
    // at the head of its list, so "front" (x -1..1) counts and "back" (x 1..3)
    // does not. Without its own post-solve events the wall hears only the
    // hits a test sends.
    KRN::Node* wall(bool postSolve = false)
    {
        // The front fixture is written after the back one because the order decides which ends up
        // at the head of the list. Swapping the two lines would change which crates are held.
        return load(std::string(R"(<node name="wall"><Box2dBody bodyType="static" usePostSolveEvent=")") +
                    (postSolve ? "true" : "false") + R"("/>
            <Box2dFixture name="back" pathNode="backPart" collisionCategory="dynamic" collisionMask="dynamic"/>
            <Box2dFixture name="front" pathNode="frontPart" collisionCategory="dynamic" collisionMask="dynamic"/>
            <Crushable/>
            <node name="frontPart"><Path points="-1 -2, 1 -2, 1 2, -1 2"/></node>
            <node name="backPart"><Path points="1 -2, 3 -2, 3 2, 1 2"/></node></node>)");
    }
    static KRN::Node* crate(const char* name, KRN::V2f at)
    {
        // A 1 x 1 box of density 1, so its mass is 1 and an impulse would equal the change in
        // velocity.
        return load(impactBox(name, at, 0.5f, 1.0f, "", "<Grabable/>"));
    }
    // A ram of mass 4 left of the wall, moving at vx.
    static KRN::Node* ram(float vx)
    {
        // Its right edge is at -1.9 + 1 = -0.9, a 0.1 overlap with the wall's left side at -1, so
        // touch() finds a contact without any movement.
        KRN::Node* node = load(impactBox("ram", KRN::V2f(-1.9f, 0.0f), 1.0f, 1.0f, "", "<Ram/>"));
        bodyOf(node)->setVelocity(KRN::V2f(vx, 0.0f));
        return node;
    }
};

TEST_F(CrushableTest, RegistersItsTwoSavedProperties)
{
    const std::vector<std::string> expected{"minImpact", "impactMultiplyer"};
    EXPECT_EQ(classPropertyNames("Crushable"), expected);
    EXPECT_EQ(classPropertyNames("Crushable::Def"), expected);
    const Crushable::Def def;
    EXPECT_EQ(def.minImpact, 10.0f);
    EXPECT_EQ(def.impactMultiplyer, 5.0f);
}

// Four crates cover the conditions for being held: one meets them all, one overlaps the wrong
// fixture, one overlaps nothing, and one lacks the Grabable.
TEST_F(CrushableTest, HoldsOnlyGrabbablesOverlappingTheHeadFixtureStaticUntilTheCrush)
{
    holdLevelStart();
    KRN::Node* held = crate("held", KRN::V2f(-0.5f, 1.0f));
    KRN::Node* onBack = crate("onBack", KRN::V2f(2.0f, 0.0f));
    KRN::Node* away = crate("away", KRN::V2f(8.0f, 0.0f));
    KRN::Node* plain = load(impactBox("plain", KRN::V2f(0.0f, -1.0f), 0.5f, 1.0f, "", ""));
    // Loaded last and started together with the crates, so its search at level start has every
    // crate to look at.
    KRN::Node* obstacle = wall();
    levelStarts();
    b2Fixture* head = bodyOf(obstacle)->body()->GetFixtureList();
    // Checks the assumption about Box2D's fixture order that the rest of the test rests on. The
    // user data of a fixture points to its component.
    ASSERT_EQ(head->GetUserData().pointer,
              reinterpret_cast<uintptr_t>(obstacle->getComponent<KRN::Box2dFixture>(KRN::Symbolize("front"))));

    auto* crushable = obstacle->getComponent<Crushable>();
    // The list stores pool handles and not node pointers, which lets a destroyed object be noticed
    // later.
    EXPECT_EQ(crushable->heldObjects(), (std::vector<KRN::PoolHandle>{held->handle}));
    EXPECT_FALSE(crushable->active()) << "rests until a ram crushes it";
    EXPECT_EQ(bodyOf(held)->bodyType(), b2_staticBody);
    for (const KRN::Node* free : {onBack, away, plain})
        EXPECT_EQ(bodyOf(free)->bodyType(), b2_dynamicBody) << free->name().c_str();
    // The held crate overlaps the wall, yet it mustn't be pushed out of it. Being static, it keeps
    // its exact position.
    ticks(30);
    EXPECT_EQ(bodyOf(held)->position(), KRN::V2f(-0.5f, 1.0f));
}

// The impact is the normal impulse divided by the ram's mass, and one contact with a ram settles
// the matter. A hit that is too soft uses up the only chance.
TEST_F(CrushableTest, TheFirstRamContactDecidesAndTheCrushPushesAlongTheRamsWay)
{
    struct Case {
        const char* what;
        float vx;                    // the ram's velocity at the hit
        std::vector<float> impacts; // hits in order
        bool crushed;
        KRN::V2f push;
    };
    // The push is impact * 5 in both components, signed by the ram's vx: 12 * 5 = 60, or -60 when
    // moving left, and a standing ram counts as positive. The minimum is inclusive: 10 crushes and
    // gives 50, while 9.9 ends the listening so that the later 15 changes nothing.
    const Case cases[] = {
        {"too soft, then hard", 5.0f, {9.9f, 15.0f}, false, {}},
        {"moving left", -5.0f, {12.0f}, true, {-60.0f, -60.0f}},
        {"moving right", 5.0f, {12.0f}, true, {60.0f, 60.0f}},
        {"standing", 0.0f, {12.0f}, true, {60.0f, 60.0f}},
        {"just enough", 5.0f, {10.0f}, true, {50.0f, 50.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        holdLevelStart();
        KRN::Node* held = crate("held", KRN::V2f(0.0f, 1.0f));
        KRN::Node* obstacle = wall();
        // Made at rest, so the two ticks in touch() don't move it away before the hit.
        KRN::Node* charger = ram(0.0f);
        levelStarts();
        b2Contact* contact = touch(obstacle, charger);
        ASSERT_NE(contact, nullptr);
        KRN::Box2dBody* ramBody = bodyOf(charger);
        // Set after the ticks, because the solver would change the velocity of a ram that is
        // already in contact.
        ramBody->setVelocity(KRN::V2f(c.vx, 0.0f));
        // Multiplied by the mass of 4 to make an impulse: 12 becomes 48, which the wall divides
        // back to 12.
        for (float impact : c.impacts)
            impactPostSolve(obstacle, ramBody, contact, impact * ramBody->mass());
        auto* crushable = obstacle->getComponent<Crushable>();
        EXPECT_FALSE(crushable->listening());
        // An active Crushable here means that a crush is pending. The bodies are still unchanged,
        // since Box2D doesn't allow changing them from within its contact callbacks.
        EXPECT_EQ(crushable->active(), c.crushed) << "the crush waits for TickLogic";
        EXPECT_TRUE(bodyOf(obstacle)->active());
        logic();
        // Inactive afterwards in every case: either the work is done or it was never asked for.
        EXPECT_FALSE(crushable->active());
        EXPECT_EQ(bodyOf(obstacle)->active(), !c.crushed);
        KRN::Box2dBody* crateBody = bodyOf(held);
        // A wall that stands keeps its crates static; a crushed one hands them back to the
        // physics.
        EXPECT_EQ(crateBody->bodyType(), c.crushed ? b2_dynamicBody : b2_staticBody);
        // Not scaled by the crate's mass (1 here): the velocity is the push.
        EXPECT_NEAR(crateBody->velocity().x, c.push.x, 1e-3f);
        EXPECT_NEAR(crateBody->velocity().y, c.push.y, 1e-3f);
        KRN::Test::releaseComponents();
    }
}

TEST_F(CrushableTest, OtherBodiesNeitherCrushNorEndTheListening)
{
    holdLevelStart();
    KRN::Node* obstacle = wall();
    levelStarts();
    // Its right edge is at -1.4 + 0.5 = -0.9, so it touches the wall just as the ram does but has
    // no Ram component.
    KRN::Node* box = load(impactBox("box", KRN::V2f(-1.4f, 0.0f), 0.5f, 1.0f, "", "<Grabable/>"));
    b2Contact* contact = touch(obstacle, box);
    ASSERT_NE(contact, nullptr);
    // Far above any threshold, so what is being tested is who hits and not how hard.
    impactPostSolve(obstacle, bodyOf(box), contact, 1e6f);
    auto* crushable = obstacle->getComponent<Crushable>();
    EXPECT_TRUE(crushable->listening());
    EXPECT_FALSE(crushable->active());
    // No points: ignored as well, also from a ram.
    KRN::NodeManager::destroy(box, false);
    KRN::Node* charger = ram(5.0f);
    contact = touch(obstacle, charger);
    ASSERT_NE(contact, nullptr);
    // A count of 0 leaves no impulse to read. Such an event must not be taken for a soft hit,
    // which would end the listening.
    b2ContactImpulse none{};
    KRN::Box2dContact record;
    record.contact = contact;
    record.impulse = &none;
    record.otherBody = bodyOf(charger);
    send(obstacle, "onPostSolveCollision", &record);
    EXPECT_TRUE(crushable->listening());
}

// The crate disappears between the hit and TickLogic, while the wall still has its handle in the
// list. The crush must pass over it and still free the other one.
TEST_F(CrushableTest, AHeldObjectDestroyedBeforeTheCrushIsSkipped)
{
    holdLevelStart();
    KRN::Node* gone = crate("gone", KRN::V2f(0.0f, 1.0f));
    KRN::Node* kept = crate("kept", KRN::V2f(0.0f, -1.0f));
    KRN::Node* obstacle = wall();
    KRN::Node* charger = ram(0.0f);
    levelStarts();
    b2Contact* contact = touch(obstacle, charger);
    ASSERT_NE(contact, nullptr);
    impactPostSolve(obstacle, bodyOf(charger), contact, 12.0f * bodyOf(charger)->mass());
    KRN::NodeManager::destroy(gone, false);
    logic();
    EXPECT_FALSE(bodyOf(obstacle)->active());
    // The remaining crate gets the full push, 12 * 5 = 60.
    EXPECT_NEAR(bodyOf(kept)->velocity().x, 60.0f, 1e-3f);
}

// The whole path with real physics: the solver's own post-solve event decides, and the next
// TickLogic breaks the wall.
TEST_F(CrushableTest, ARamChargingIntoTheWallBreaksItInTheTickAfterTheHit)
{
    holdLevelStart();
    KRN::Node* held = crate("held", KRN::V2f(0.0f, 1.0f));
    KRN::Node* obstacle = wall(true);
    // It starts with its right edge at -3, leaving a gap of 2 to the wall, so the hit comes from
    // motion and not from an overlap.
    KRN::Node* charger = load(impactBox("ram", KRN::V2f(-4.0f, 0.0f), 1.0f, 1.0f, "", "<Ram/>"));
    levelStarts();
    bodyOf(charger)->setVelocity(KRN::V2f(30.0f, 0.0f));
    // The loop ends as soon as the wall is gone, before another physics step can change the
    // crate's velocity. The limit of 90 turns a missing crush into a failure instead of an endless
    // loop.
    for (int i = 0; i < 90 && bodyOf(obstacle)->active(); ++i) {
        tick();
        logic();
    }
    EXPECT_FALSE(bodyOf(obstacle)->active());
    EXPECT_EQ(bodyOf(held)->bodyType(), b2_dynamicBody);
    // The sign follows the ram's velocity after the solver stopped it, which
    // may lean either way; both components are the same.
    const float s = bodyOf(obstacle)->owner()->getComponent<Crushable>()->signedImpact() * 5.0f;
    // The smallest push that a crush can give: minImpact 10 times the multiplier 5.
    EXPECT_GE(std::fabs(s), 50.0f);
    EXPECT_NEAR(bodyOf(held)->velocity().x, s, 1e-2f);
    EXPECT_NEAR(bodyOf(held)->velocity().y, s, 1e-2f);
}

// ---- Destruction by collision

class DestroyedByCollisionTest : public ImpactTest {
protected:
    // A pane at the origin; a striker of mass 2 (1 x 1, density 2) beside it.
    static KRN::Node* pane(const char* attributes, const char* name = "pane",
                           const char* bodyAttributes = R"(bodyType="static")")
    {
        // Its own post-solve events are on, so real impulses reach it as well as sent ones.
        // Passing empty body attributes drops the static type and makes a pane that can fall.
        return load(std::string("<node name=\"") + name + "\"><Box2dBody " + bodyAttributes +
                    R"( usePostSolveEvent="true"/>
            <Path points="-0.5 -1, 0.5 -1, 0.5 1, -0.5 1"/>
            <Box2dFixture collisionCategory="dynamic" collisionMask="dynamic"/>
            <DestroyedByCollision )" + attributes + "/></node>");
    }
    static KRN::Node* striker(const char* extra = "", const char* bodyAttributes = "")
    {
        // The right edge is at -0.95 + 0.5 = -0.45, overlapping the pane's left side at -0.5 by
        // 0.05.
        return load(impactBox("striker", KRN::V2f(-0.95f, 0.0f), 0.5f, 2.0f, bodyAttributes, extra));
    }
    static bool exists(const char* name) { return KRN::NodeManager::getNode(KRN::Symbolize(name)) != nullptr; }
};

TEST_F(DestroyedByCollisionTest, RegistersItsTwoSavedProperties)
{
    const std::vector<std::string> expected{"collisionStrength", "stunOnDestruction"};
    EXPECT_EQ(classPropertyNames("DestroyedByCollision"), expected);
    EXPECT_EQ(classPropertyNames("DestroyedByCollision::Def"), expected);
    const DestroyedByCollision::Def def;
    EXPECT_EQ(def.collisionStrength, 1500.0f);
    EXPECT_FALSE(def.stunOnDestruction);
}

TEST_F(DestroyedByCollisionTest, AStrongEnoughHitQueuesTheNodeForTheNextUpdate)
{
    struct Case {
        const char* what;
        bool groundStrikes; // a falling pane meets static ground (mass 0)
        float impulse;
        bool gone;
    };
    // The cases fit impulse / striker mass against the default strength 1500: 3000 / 2 = 1500 just
    // breaks it, 2999 / 2 = 1499.5 does not. Static ground has mass 0 in Box2D, and there any
    // impulse above 0 is enough.
    const Case cases[] = {
        {"mass 2, impulse 3000", false, 3000.0f, true},
        {"mass 2, impulse 2999", false, 2999.0f, false},
        {"static ground, a small impulse", true, 0.01f, true},
        {"static ground, no impulse", true, 0.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Box2D makes no contact between two static bodies, so the pane becomes dynamic when the
        // ground is the striker.
        KRN::Node* target = pane("", "pane", c.groundStrikes ? "" : R"(bodyType="static")");
        KRN::Node* by = striker("", c.groundStrikes ? R"(bodyType="static")" : "");
        b2Contact* contact = touch(target, by);
        ASSERT_NE(contact, nullptr);
        impactPostSolve(target, bodyOf(by), contact, c.impulse);
        EXPECT_TRUE(exists("pane")) << "queued, not destroyed inside the step";
        // A queued pane stops listening, so further hits in the same step do nothing; one that
        // held goes on listening.
        EXPECT_EQ(target->getComponent<DestroyedByCollision>()->listening(), !c.gone);
        // Destruction waits for this update, because a body can't be removed while Box2D is in the
        // middle of a step.
        KRN::NodeManager::update();
        EXPECT_EQ(!exists("pane"), c.gone);
        KRN::Test::releaseComponents();
    }
}

TEST_F(DestroyedByCollisionTest, StunsAStrikerWithHealthOnceBeforeTheNodeGoes)
{
    struct Case {
        const char* what;
        const char* attributes;
        const char* extra;
        size_t stuns;
    };
    // Both conditions are needed: the option on the pane and a Health on the striker. The pane
    // breaks in each case, since 5000 / 2 = 2500.
    const Case cases[] = {
        {"a creature", R"(stunOnDestruction="true")", "<Health/>", 1},
        {"a rock", R"(stunOnDestruction="true")", "", 0},
        {"stun off", "", "<Health/>", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KRN::Node* target = pane(c.attributes);
        KRN::Node* by = striker(c.extra);
        b2Contact* contact = touch(target, by);
        ASSERT_NE(contact, nullptr);
        b2WorldManifold manifold;
        // Read before the hits, as the reference for the normal the striker is told.
        contact->GetWorldManifold(&manifold);
        std::vector<KRN::V2f> normals;
        EnvironmentEars ears;
        ears.onHear = [&](const std::string&, void* payload) {
            normals.push_back(*static_cast<const KRN::V2f*>(payload));
            // Runs inside the event, so it sees whether the pane is still registered at that
            // moment.
            EXPECT_TRUE(exists("pane")) << "told before the node goes";
        };
        ears.listen(by, {"stunByEnvironment"});
        impactPostSolve(target, bodyOf(by), contact, 5000.0f);
        // The second hit falls between queueing and destruction. A stun count of 1 shows that it
        // is ignored.
        impactPostSolve(target, bodyOf(by), contact, 5000.0f);
        ASSERT_EQ(normals.size(), c.stuns);
        if (c.stuns) {
            // Box2D's own orientation, from fixture A to fixture B.
            EXPECT_FLOAT_EQ(normals[0].x, manifold.normal.x);
            EXPECT_FLOAT_EQ(normals[0].y, manifold.normal.y);
        }
        KRN::NodeManager::update();
        EXPECT_FALSE(exists("pane"));
        KRN::Test::releaseComponents();
    }
}

// Only root nodes are destroyed by a hit. A child that is hit hard enough stays, yet it has used
// up its hit.
TEST_F(DestroyedByCollisionTest, OnAChildNodeItDestroysNothingAndStopsListening)
{
    KRN::Node* holder = load(R"(<node name="holder"/>)");
    KRN::Node* target = pane("", "childPane");
    holder->addChild(target->handle);
    KRN::Node* by = striker();
    b2Contact* contact = touch(target, by);
    ASSERT_NE(contact, nullptr);
    impactPostSolve(target, bodyOf(by), contact, 3000.0f);
    KRN::NodeManager::update();
    // The handle still leads to the same node after the update, so nothing was queued for it.
    EXPECT_EQ(KRN::Node::get(target->handle), target);
    EXPECT_FALSE(target->getComponent<DestroyedByCollision>()->listening());
}

TEST_F(DestroyedByCollisionTest, AGlassPaneBreaksUnderAFallingCrate)
{
    // Set again after SetUp turned it off, because the crate has to fall by itself.
    KRN::Box2dManager::setGravity(KRN::V2f(0.0f, -10.0f));
    load(R"(<node name="glass"><Box2dBody bodyType="static" usePostSolveEvent="true"/>
        <Path points="-2 -0.1, 2 -0.1, 2 0.1, -2 0.1"/>
        <Box2dFixture collisionCategory="dynamic" collisionMask="dynamic"/>
        <DestroyedByCollision collisionStrength="3"/></node>)");
    // It drops 3 - 0.5 - 0.1 = 2.4 and lands at about 6.9 with mass 1. The impulse is thus well
    // above the pane's strength of 3, and about 3.5 even when two corners share it.
    load(impactBox("crate", KRN::V2f(0.0f, 3.0f), 0.5f, 1.0f, "", ""));
    // The counter hides the fixture's tick(), which is why the call in the loop is qualified.
    int tick = 0;
    for (; tick < 360 && exists("glass"); ++tick) {
        EnvironmentTest::tick();
        KRN::NodeManager::update();
    }
    EXPECT_FALSE(exists("glass"));
    // Rules out a pane that breaks early, for example at loading or before the crate reaches it.
    EXPECT_GT(tick, 60) << "it fell first";
}

// ---- Destruction by fire

class DestroyedByFireTest : public ImpactTest {};

// Both ways a fire can end must remove the node. A lit child goes through the same end of fire as
// its parent, and an unlit log checks that having a Burnable isn't enough.
TEST_F(DestroyedByFireTest, ABurnableRootGoesWhenItsFireDiesBurnedDownOrPutOut)
{
    for (const bool putOut : {false, true}) {
        SCOPED_TRACE(putOut ? "put out" : "burned down");
        KRN::Node* stick = load(R"(<node name="stick"><Burnable burningDuration="2"/><DestroyedByFire/></node>)");
        KRN::Node* child = load(R"(<node name="twig"><Burnable burningDuration="2"/><DestroyedByFire/></node>)");
        stick->addChild(child->handle);
        load(R"(<node name="log"><Burnable burningDuration="2"/><DestroyedByFire/></node>)");
        stick->getComponent<Burnable>()->ignite(nullptr);
        child->getComponent<Burnable>()->ignite(nullptr);
        // Half of the burning time of 2 s; the update after it gives a wrongly queued node the
        // chance to vanish.
        endFrame(1.0);
        KRN::NodeManager::update();
        EXPECT_NE(KRN::NodeManager::getNode(KRN::Symbolize("stick")), nullptr) << "still burning";
        if (putOut) {
            stick->getComponent<Burnable>()->extinguish();
            child->getComponent<Burnable>()->extinguish();
        } else {
            // Brings the total to 2 s, the full burning duration.
            endFrame(1.0);
        }
        EXPECT_NE(KRN::NodeManager::getNode(KRN::Symbolize("stick")), nullptr) << "queued, not destroyed mid-call";
        // The queue is worked off here, in the same way as for a node broken by a collision.
        KRN::NodeManager::update();
        EXPECT_EQ(KRN::NodeManager::getNode(KRN::Symbolize("stick")), nullptr);
        EXPECT_NE(KRN::NodeManager::getNode(KRN::Symbolize("log")), nullptr) << "never lit";
        KRN::Test::releaseComponents();
    }
}

// As with collisions, a child isn't destroyed by its own fire. The fire is over all the same,
// because 1.5 s exceeds the duration of 1.
TEST_F(DestroyedByFireTest, AChildNodeStaysWhenItsFireDies)
{
    KRN::Node* tree = load(R"(<node name="tree"/>)");
    KRN::Node* branch = load(R"(<node name="branch"><Burnable burningDuration="1"/><DestroyedByFire/></node>)");
    tree->addChild(branch->handle);
    branch->getComponent<Burnable>()->ignite(nullptr);
    endFrame(1.5);
    KRN::NodeManager::update();
    EXPECT_EQ(KRN::Node::get(branch->handle), branch);
    EXPECT_FALSE(branch->getComponent<Burnable>()->isBurning());
}

// ---- Shockwave

class ShockwaveTest : public ImpactTest {
protected:
    // A static wave at the origin, a square of half size `half`, with a
    // limit child of half size `limit` (none for 0).
    static KRN::Node* wave(const std::string& attributes, float half = 1.0f, float limit = 3.0f,
                           const char* extra = "")
    {
        const std::string h = std::to_string(half);
        const std::string l = std::to_string(limit);
        // Assembled in pieces, since the limit child is optional. The extra XML lands after the
        // Shockwave tag, where one test adds a NodeFilter.
        std::string xml = R"(<node name="wave"><Box2dBody bodyType="static"/><Path points="-)" + h + " -" + h +
                          ", " + h + " -" + h + ", " + h + " " + h + ", -" + h + " " + h + R"("/>
            <Box2dFixture name="blast" collisionCategory="dynamic" collisionMask="dynamic"/>
            <Shockwave )" + attributes + "/>" + extra;
        // The limit is placed off centre at (5, 5), so a test can see that the wave moves it onto
        // itself.
        if (limit > 0.0f)
            xml += R"(<node name="limit" position="5 5"><Path points="-)" + l + " -" + l + ", " + l + " -" + l +
                   ", " + l + " " + l + ", -" + l + " " + l + R"("/></node>)";
        return load(xml + "</node>");
    }
    static KRN::Node* victim(KRN::V2f at, u64 tags, float density = 1.0f)
    {
        // A 0.5 x 0.5 box: density 1 gives mass 0.25 and density 1000 gives 250, heavy enough that
        // the push hardly moves it.
        KRN::Node* node = load(impactBox("victim", at, 0.25f, density, "", ""));
        node->addTags(tags, false);
        return node;
    }
    // Copies of the damage records the node receives.
    struct WaveDamages {
        std::vector<Damage> records;
        EnvironmentEars ears;
        // Starts listening on construction. The callback captures this, so the object has to stay
        // where it was made.
        explicit WaveDamages(KRN::Node* node)
        {
            ears.onHear = [this](const std::string&, void* payload) {
                // Copied during the event, since the values are checked after the sending task has
                // finished.
                records.push_back(*static_cast<const Damage*>(payload));
            };
            ears.listen(node, {"damage"});
        }
    };
};

TEST_F(ShockwaveTest, RegistersItsFiveSavedPropertiesAndTheTagBits)
{
    const std::vector<std::string> expected{"expansionVelocity", "fallOffFactor", "force", "damage", "damageTags"};
    EXPECT_EQ(classPropertyNames("Shockwave"), expected);
    EXPECT_EQ(classPropertyNames("Shockwave::Def"), expected);
    const Shockwave::Def def;
    EXPECT_EQ(def.expansionVelocity, 10.0f);
    EXPECT_EQ(def.fallOffFactor, 10.0f);
    EXPECT_EQ(def.force, 10.0f);
    EXPECT_EQ(def.damage, 1000.0f);
    EXPECT_TRUE(def.damageTags.empty());
    KRN::Node* node = wave(R"(damageTags="creature, player")");
    // The comma-separated names are turned into one bit mask, with the space after the comma
    // ignored.
    EXPECT_EQ(node->getComponent<Shockwave>()->damageTagBits(), GameTags::creature | GameTags::player);
}

TEST_F(ShockwaveTest, PushesFullAtTheFrontWeakerBehindAndNeverInfinitely)
{
    struct Case {
        const char* what;
        float fallOff;
        KRN::V2f contact;
        KRN::V2f body;
        KRN::V2f push;
    };
    // With force 10, the values behind the front fit force / (gap * factor): 10 / (0.05 * 10) = 20
    // and 10 / (0.5 * 10) = 2. Outside the front and with factor 0 the plain force applies. At the
    // centre there is no direction, so the push is zero.
    const Case cases[] = {
        {"outside the front", 10.0f, {1.0f, 0.0f}, {1.5f, 0.0f}, {10.0f, 0.0f}},
        {"0.05 behind, factor 10", 10.0f, {1.05f, 0.0f}, {1.0f, 0.0f}, {20.0f, 0.0f}},
        {"0.5 behind, factor 10", 10.0f, {0.0f, 1.5f}, {0.0f, 1.0f}, {0.0f, 2.0f}},
        {"behind, factor 0", 0.0f, {1.05f, 0.0f}, {1.0f, 0.0f}, {10.0f, 0.0f}},
        {"at the centre", 10.0f, {1.0f, 0.0f}, {0.0f, 0.0f}, {0.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KRN::Node* node = wave("fallOffFactor=\"" + std::to_string(c.fallOff) + "\"");
        // Called directly with the wave's centre, the contact point and the body's position, so no
        // physics step blurs the figures.
        const KRN::V2f push = node->getComponent<Shockwave>()->push(KRN::V2f(0.0f, 0.0f), c.contact, c.body);
        // Catches the divisions by zero that factor 0 and a body at the centre could lead to.
        EXPECT_TRUE(std::isfinite(push.x) && std::isfinite(push.y));
        EXPECT_NEAR(push.x, c.push.x, 1e-3f);
        EXPECT_NEAR(push.y, c.push.y, 1e-3f);
        KRN::Test::releaseComponents();
    }
}

TEST_F(ShockwaveTest, GrowsWithGameTimeAndEndsPastItsLimit)
{
    struct Case {
        double timeScale;
        float scaleAfterOneTick;
    };
    // At full speed one tick adds 1 to the scale, at half speed 0.5, and with time stopped
    // nothing. The growth follows the game clock and not the number of ticks.
    for (const Case& c : {Case{1.0, 2.0f}, Case{0.5, 1.5f}, Case{0.0, 1.0f}}) {
        SCOPED_TRACE(c.timeScale);
        the<KRN::GameClock>()->setEffectiveTimeScale(c.timeScale);
        KRN::Node* node = wave(R"(expansionVelocity="180")");
        tick();
        EXPECT_FLOAT_EQ(node->scale().x, c.scaleAfterOneTick);
        EXPECT_FLOAT_EQ(node->scale().y, c.scaleAfterOneTick);
        EXPECT_TRUE(node->active());
        KRN::Test::releaseComponents();
    }
    // Scale 3 fills the limit (6 x 6) exactly; scale 4 outgrows it.
    the<KRN::GameClock>()->setEffectiveTimeScale(1.0);
    KRN::Node* node = wave(R"(expansionVelocity="180")");
    const KRN::Node* limit = node->children().front();
    // The limit must not inherit the wave's scale; it would grow along with it and never be
    // outgrown.
    EXPECT_FALSE(limit->useParentTransform());
    EXPECT_EQ(limit->position(), node->position());
    // From scale 1 to 3. Filling the limit exactly doesn't end the wave; it has to be larger.
    ticks(2);
    EXPECT_TRUE(node->active());
    tick();
    EXPECT_FALSE(node->active());
    EXPECT_FLOAT_EQ(node->scale().x, 4.0f);
    // Unchanged while the wave grew to 4, which is what makes it a fixed measure.
    EXPECT_FLOAT_EQ(limit->scale().x, 1.0f);
    // Reactivated it grows on from there and ends again at once.
    node->setActive(true);
    tick();
    // The scale isn't reset on reactivation: 4 + 1 = 5, still past the limit, so the wave ends in
    // the same tick.
    EXPECT_FLOAT_EQ(node->scale().x, 5.0f);
    EXPECT_FALSE(node->active());
    EXPECT_TRUE(notifications().empty());
}

// Without a limit there is no size to compare with, so the wave goes on growing: 1 + 20 = 21 after
// 20 ticks.
TEST_F(ShockwaveTest, WithoutALimitChildItTellsOnceAndNeverEndsBySize)
{
    KRN::Node* node = wave(R"(expansionVelocity="180")", 1.0f, 0.0f);
    EXPECT_EQ(node->getComponent<Shockwave>()->limitNode(), nullptr);
    ticks(20);
    EXPECT_TRUE(node->active());
    EXPECT_FLOAT_EQ(node->scale().x, 21.0f);
    // Twenty ticks later there is still a single notice, so the lack is reported once and not each
    // step.
    ASSERT_EQ(noticeMark(), 1u);
}

TEST_F(ShockwaveTest, BodiesPassThroughPushedFromTheCentre)
{
    // Without expansion the front stays at 2, and the direction of the push is the one thing the
    // checks depend on.
    wave(R"(expansionVelocity="0" force="10")", 2.0f);
    KRN::Node* outside = victim(KRN::V2f(2.1f, 0.0f), 0); // its edge touches, its position is outside
    KRN::Node* below = victim(KRN::V2f(0.0f, -2.1f), 0);
    ticks(3);
    EXPECT_GT(bodyOf(outside)->velocity().x, 0.0f);
    EXPECT_NEAR(bodyOf(outside)->velocity().y, 0.0f, 1e-3f);
    EXPECT_LT(bodyOf(below)->velocity().y, 0.0f);
    EXPECT_NEAR(bodyOf(below)->velocity().x, 0.0f, 1e-3f);
    // Not blocked: a body thrown at the centre crosses the wave.
    KRN::Node* thrown = victim(KRN::V2f(-4.0f, 0.0f), 0);
    bodyOf(thrown)->setVelocity(KRN::V2f(40.0f, 0.0f));
    // At the tick length the growth test implies, 1/180 s, a free body at speed 40 covers 8 units
    // in 36 ticks. That leaves room for the wave's push to slow it down and still get it past the
    // centre.
    ticks(36);
    EXPECT_GT(bodyOf(thrown)->position().x, 0.0f);
}

TEST_F(ShockwaveTest, DamagesAliveNodesOfItsTagsOncePerContactAndStep)
{
    struct Case {
        const char* what;
        const char* damageTags;
        u64 tags;
        bool hurt;
    };
    // Damage needs a matching tag and the alive tag together. The first case shows that empty
    // damage tags match nobody.
    const Case cases[] = {
        {"no damage tags", "", GameTags::creature | GameTags::alive, false},
        {"a living creature", R"(damageTags="creature")", GameTags::creature | GameTags::alive, true},
        {"a dead creature", R"(damageTags="creature")", GameTags::creature, false},
        {"alive, not of the tags", R"(damageTags="player")", GameTags::creature | GameTags::alive, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        wave(std::string(R"(expansionVelocity="0" )") + c.damageTags, 4.1f, 6.0f);
        // Overlaps the wave's edge at 4.1 while its centre is at distance 4. The large mass keeps
        // it there, so the amount stays close to one value over the ticks.
        KRN::Node* creature = victim(KRN::V2f(4.0f, 0.0f), c.tags, 1000.0f);
        WaveDamages damages(creature);
        EnvironmentEars contacts;
        // Counts the wave's contact events on its own node, which gives the number of records to
        // expect.
        contacts.listen(KRN::NodeManager::getNode(KRN::Symbolize("wave")), {"onPreSolveCollision"});
        ticks(4);
        EXPECT_TRUE(damages.records.empty()) << "sent after the step, by the task manager";
        // Zero time passes, but the waiting tasks run, so the damages arrive without a further
        // physics step.
        endFrame(0.0);
        // Without a contact the comparison below would hold as 0 = 0 and prove nothing.
        ASSERT_FALSE(contacts.names.empty());
        EXPECT_EQ(damages.records.size(), c.hurt ? contacts.names.size() : 0u);
        for (const Damage& d : damages.records) {
            // The amount falls with distance from the centre: 1000 / 4 = 250. The tolerance allows
            // for the slight drift caused by the push.
            EXPECT_NEAR(d.amount, 250.0f, 0.5f); // 1000 at distance 4
            EXPECT_EQ(d.kind, Damage::Ballistic);
            // No impulse in the record, because the wave pushes the body itself and would
            // otherwise push it twice.
            EXPECT_EQ(d.impulse, KRN::V2f(0.0f, 0.0f));
            EXPECT_FLOAT_EQ(d.angularImpulse, 1.0f);
            EXPECT_FLOAT_EQ(d.recoverDuration, 1.0f);
            EXPECT_FLOAT_EQ(d.invincibleDuration, 0.0f);
        }
        KRN::Test::releaseComponents();
    }
}

TEST_F(ShockwaveTest, AVictimDestroyedBeforeItsDamageTaskRunsIsSkipped)
{
    wave(R"(expansionVelocity="0" damageTags="creature")", 4.1f, 6.0f);
    KRN::Node* creature = victim(KRN::V2f(4.0f, 0.0f), GameTags::creature | GameTags::alive, 1000.0f);
    KRN::Node* other = victim(KRN::V2f(-4.0f, 0.0f), GameTags::creature | GameTags::alive, 1000.0f);
    // Listens to the survivor, to show that skipping the dead victim doesn't stop the other tasks.
    WaveDamages damages(other);
    ticks(3);
    // The damage tasks for this node are already waiting, so they find their victim gone when they
    // run.
    KRN::NodeManager::destroy(creature, false);
    endFrame(0.0);
    EXPECT_FALSE(damages.records.empty());
    // The wave itself going with tasks still waiting cancels them.
    ticks(3);
    KRN::NodeManager::destroy(KRN::NodeManager::getNode(KRN::Symbolize("wave")), false);
    // Taken after the wave is destroyed and before the tasks would run, so an increase could come
    // only from tasks that outlived it.
    const size_t before = damages.records.size();
    endFrame(0.0);
    EXPECT_EQ(damages.records.size(), before);
}

TEST_F(ShockwaveTest, ABodyItsNodeFilterRejectsIsNeitherPushedNorHurt)
{
    // The filter carries the name of the wave's fixture and lists the creature tag, and a plain
    // filter leaves out what it lists.
    KRN::Node* node = wave(R"(expansionVelocity="0" damageTags="creature")", 2.0f, 3.0f,
                           R"(<NodeFilter name="blast" tags="creature"/>)");
    // The same place as the body that was pushed in the test above, so the filter accounts for the
    // difference. Its tags would also let it be hurt.
    KRN::Node* creature = victim(KRN::V2f(2.1f, 0.0f), GameTags::creature | GameTags::alive);
    WaveDamages damages(creature);
    ticks(3);
    endFrame(0.0);
    EXPECT_TRUE(damages.records.empty());
    EXPECT_NEAR(bodyOf(creature)->velocity().x, 0.0f, 1e-3f);
    // The wave leaves such a contact as it is.
    b2Contact* contact = impactContactBetween(bodyOf(node), bodyOf(creature));
    ASSERT_NE(contact, nullptr);
    // Enabled by hand to have a known state. For bodies it accepts, the wave lets them pass
    // through, which in Box2D means disabling the contact during pre-solve.
    contact->SetEnabled(true);
    KRN::Box2dContact record;
    record.contact = contact;
    record.otherBody = bodyOf(creature);
    // The handler is called directly, outside a step, so nothing else changes the flag before it
    // is read.
    node->getComponent<Shockwave>()->onPreSolveCollision(&record);
    EXPECT_TRUE(contact->IsEnabled());
}

} // namespace KorrinGames::Test
