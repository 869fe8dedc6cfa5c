// RevivalDirector over real bodies and ropes: the swing, rope, colour and
// lift of its update at chosen game times, and the revival sequence stepped
// frame by frame on real time.
#include "games/Tarnvale/gameplay/DirectorFixture.h"

#include "Tarnvale/gameplay/DamageDirector.h"
#include "Tarnvale/gameplay/Health.h"
#include "Tarnvale/gameplay/RevivalDirector.h"
#include "components/box2d/Box2dManager.h"
#include "components/box2d/Box2dRopeJoint.h"
#include "components/logic/Trigger.h"
#include "components/rendering/RenderBase2D.h"
#include "core/Layer.h"

#include <box2d/box2d.h>

#include <string>
#include <vector>

namespace KorrinGames::Test {

namespace {

constexpr double kRevivalT0 = 100.0; // game time of the start: above 0

class RevivalDirectorTest : public DirectorTest {
protected:
    RevivalDirectorTest() : DirectorTest("RevivalDirector") {}

    void SetUp() override
    {
        DirectorTest::SetUp();
        KRN::Box2dManager::setGravity(KRN::V2f(0.0f, 0.0f));
        the<KRN::GameClock>()->setCurrentTime(kRevivalT0);
        ears.listenGlobal("playerRevived");
    }

    // The dead player at the origin with the director (those attributes);
    // with the level's overlays and camera1 unless `level` is false.
    void makePlayer(const std::string& attributes = "", const std::string& extra = "", bool level = true)
    {
        player = load(R"(<node name="thePlayer"><Box2dBody gravityScale="0" linearDamping="0" allowSleep="false"/>
            <Path points="0.5 0, 0 0.5, -0.5 0, 0 -0.5"/><Box2dFixture shapeType="circle" density="1"/>
            <Health healthMax="100"/><SoundEvent name="collision"/><RevivalDirector )" +
                      attributes + "/>" + extra + "</node>");
        director = player->getComponent<RevivalDirector>();
        health = player->getComponent<Health>();
        m_watched.push_back(player->handle);
        health->kill();
        if (level)
            levelCompanions(R"(<SpriteRenderer needsCamera="false"/>)");
        ears.listen(player, {"startRecover", "recover", "revive", "refreshHealthbar"});
    }
    // An orb at (x, y) with every part, its trigger off; `without` leaves
    // one out ("rope", "trigger", "glow").
    KRN::Node* makeOrb(float x, float y, const std::string& without = "")
    {
        std::string xml = "<node name=\"orb" + std::to_string(++m_orbs) + "\" position=\"" + std::to_string(x) +
                          " " + std::to_string(y) + R"("><Box2dBody gravityScale="1" linearDamping="0" allowSleep="false"/>
            <Path points="0.2 0, 0 0.2, -0.2 0, 0 -0.2"/>
            <Box2dFixture name="environment" shapeType="circle" density="1" collisionCategory="dynamic"
                collisionMask="environment"/>)";
        if (without != "trigger")
            xml += R"(<Box2dFixture name="pusher" shapeType="circle" density="0" sensor="true"
                collisionCategory="dynamic" collisionMask="dynamic"/><Trigger name="pusherTrigger" fixture="pusher"/>)";
        if (without != "rope")
            xml += R"(<Box2dRopeJoint autoConfigure="false" autoCreate="false" attachToWorld="false"/>)";
        if (without != "glow")
            xml += R"(<node name="glow"><SpriteRenderer needsCamera="false"/></node>)";
        xml += R"(<node name="triangle"><SpriteRenderer needsCamera="false"/></node></node>)";
        KRN::Node* orb = load(xml);
        m_watched.push_back(orb->handle);
        // Awake like a spilled orb: the swing wakes nothing.
        bodyOf(orb)->setAwake(true);
        if (KRN::Trigger* t = triggerOf(orb))
            t->setActive(false);
        return orb;
    }
    static KRN::Trigger* triggerOf(const KRN::Node* orb)
    {
        return orb->getComponent<KRN::Trigger>(KRN::Symbolize("pusherTrigger"));
    }
    static KRN::Box2dRopeJoint* ropeOf(const KRN::Node* orb) { return orb->getComponent<KRN::Box2dRopeJoint>(); }
    static KRN::Color4f colourOf(const KRN::Node* orb, const char* child)
    {
        return orb->getChild(KRN::Symbolize(child), false)->getComponent<KRN::RenderBase2D>()->blendColor();
    }
    // The force the last updateAt put on the node's body, read back from
    // the velocity one physics step gave it (no damping, no gravity).
    KRN::V2f forceOn(const KRN::Node* node) const
    {
        for (size_t i = 0; i < m_watched.size(); ++i)
            if (m_watched[i] == node->handle)
                return m_forces[i];
        ADD_FAILURE() << "not watched";
        return KRN::V2f(0.0f, 0.0f);
    }
    // One update at game time start + elapsed, then one physics step.
    void updateAt(double elapsed)
    {
        b2World* world = KRN::Box2dManager::world();
        world->ClearForces();
        std::vector<b2Vec2> before;
        for (KRN::PoolHandle h : m_watched) {
            const KRN::Node* node = KRN::NodeManager::getNode(h);
            before.push_back(node ? bodyOf(node)->body()->GetLinearVelocity() : b2Vec2(0.0f, 0.0f));
        }
        the<KRN::GameClock>()->setCurrentTime(kRevivalT0 + elapsed);
        director->update(KRN::UpdateStage::TickLogic);
        const float dt = float(KRN::Korrin::TICK_DURATION);
        world->Step(dt, 8, 3);
        m_forces.clear();
        for (size_t i = 0; i < m_watched.size(); ++i) {
            const KRN::Node* node = KRN::NodeManager::getNode(m_watched[i]);
            if (!node) {
                m_forces.emplace_back(0.0f, 0.0f);
                continue;
            }
            const b2Body* b = bodyOf(node)->body();
            const b2Vec2 dv = b->GetLinearVelocity() - before[i];
            m_forces.emplace_back(dv.x * b->GetMass() / dt, dv.y * b->GetMass() / dt);
        }
    }
    // One frame of 1/60 s: the sequence on real time, the update and the
    // due tasks on game time.
    void frame()
    {
        now += 1.0 / 60.0;
        the<KRN::ActionManager>()->advance(1.0f / 60.0f, 1.0f / 60.0f);
        if (KRN::NodeManager::getNode(m_playerHandle))
            director->update(KRN::UpdateStage::TickLogic);
        endFrame(1.0 / 60.0);
    }
    void runTo(double t)
    {
        while (now < t - 1e-9)
            frame();
    }
    void set(const char* property, KRN::V2f value) { player->setPropertyValue("RevivalDirector", property, &value); }
    void set(const char* property, float value) { player->setPropertyValue("RevivalDirector", property, &value); }
    void startWith(const std::vector<KRN::Node*>& orbs)
    {
        m_playerHandle = player->handle;
        director->start(orbs);
    }

    KRN::Node* player = nullptr;
    RevivalDirector* director = nullptr;
    Health* health = nullptr;

private:
    KRN::PoolHandle m_playerHandle;
    std::vector<KRN::PoolHandle> m_watched;
    std::vector<KRN::V2f> m_forces;
    int m_orbs = 0;
};

void expectColour(const KRN::Color4f& actual, const KRN::Color4f& expected)
{
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-3f) << "channel " << i;
}

} // namespace

TEST_F(RevivalDirectorTest, RegistersItsPropertiesInOrder)
{
    const std::vector<std::string> names{"duration",          "rotationTiming",        "maxRotationSpeed",
                                         "liftTiming",        "maxLiftSpeed",          "liftForce",
                                         "firstRopeShrinkTiming", "ropeLengthStart", "finalRopeShrinkTiming",
                                         "ropeLengthMiddle",  "fadeToRedTiming",       "sequenceStart"};
    EXPECT_EQ(classPropertyNames("RevivalDirector"), names);
    EXPECT_EQ(classPropertyNames("RevivalDirector::Def"), names);
}

// Default timings: the swing across the line to the bird, the lift over the
// first third of its window, the colours; the ropes keep their length.
TEST_F(RevivalDirectorTest, WithTheDefaultsTheOrbsSwingReddenAndTheBirdIsLifted)
{
    makePlayer();
    KRN::Node* east = makeOrb(2.0f, 0.0f);
    KRN::Node* north = makeOrb(0.0f, 3.0f);
    startWith({east, north});
    EXPECT_EQ(director->orbs().size(), 2u);
    EXPECT_FLOAT_EQ(bodyOf(east)->body()->GetGravityScale(), 0.0f);
    EXPECT_EQ(east->layer(), KRN::Layer::Front);
    ASSERT_NE(ropeOf(east)->distanceJoint(), nullptr) << "tied";
    EXPECT_NEAR(ropeOf(east)->maxLength(), 3.0f, 1e-4f);

    updateAt(0.5);
    EXPECT_EQ(forceOn(east), KRN::V2f(0.0f, 0.0f)) << "before the swing";
    EXPECT_FALSE(triggerOf(east)->active());

    struct Lift {
        double at;
        KRN::V2f velocity;
        float force;
    };
    for (const Lift& c : {Lift{1.0 + 1.0 / 6.0, {0.0f, 0.0f}, 7.0711f}, Lift{1.5, {0.0f, 0.0f}, 10.0f},
                          Lift{1.5, {10.5f, 0.0f}, 0.0f}, Lift{2.0, {0.0f, 0.0f}, 0.0f}}) {
        SCOPED_TRACE(c.at);
        bodyOf(player)->setVelocity(c.velocity);
        updateAt(c.at);
        EXPECT_NEAR(forceOn(player).y, c.force, 1e-3f);
        EXPECT_NEAR(forceOn(player).x, 0.0f, 1e-3f);
    }
    bodyOf(player)->setVelocity(KRN::V2f(0.0f, 0.0f));
    updateAt(1.5);
    EXPECT_FLOAT_EQ(director->rotationSpeed(), 0.25f);
    EXPECT_NEAR(forceOn(east).x, 0.0f, 1e-3f);
    EXPECT_NEAR(forceOn(east).y, 0.25f, 1e-3f);
    EXPECT_NEAR(forceOn(north).x, -0.25f, 1e-3f);
    EXPECT_NEAR(forceOn(north).y, 0.0f, 1e-3f);
    EXPECT_TRUE(triggerOf(east)->active() && triggerOf(north)->active()) << "switched on with the swing";

    updateAt(7.5);
    expectColour(director->glowColor(), {0.25f, 0.7745f, 0.7745f, 0.1882f});
    expectColour(director->triangleColor(), {0.4902f, 0.8304f, 0.8117f, 1.0f});
    expectColour(colourOf(north, "glow"), {0.25f, 0.7745f, 0.7745f, 0.1882f});
    expectColour(colourOf(north, "triangle"), {0.4902f, 0.8304f, 0.8117f, 1.0f});
    updateAt(10.0);
    expectColour(colourOf(east, "glow"), {1.0f, 0.098f, 0.3098f, 0.1882f});
    expectColour(colourOf(east, "triangle"), {0.9608f, 0.3216f, 0.4471f, 1.0f});
    updateAt(12.0);
    EXPECT_NEAR(ropeOf(east)->maxLength(), 3.0f, 1e-4f) << "the final phase comes first and computes 0";
    EXPECT_TRUE(triggerOf(east)->active());
    EXPECT_TRUE(notices.empty());
}

// The two rope phases; a rope below 3 switches the orb's pusher off.
TEST_F(RevivalDirectorTest, TheRopesShrinkInTwoPhases)
{
    makePlayer();
    set("firstRopeShrinkTiming", KRN::V2f(2.0f, 2.0f));
    set("finalRopeShrinkTiming", KRN::V2f(6.0f, 2.0f));
    KRN::Node* orb = makeOrb(2.0f, 0.0f);
    startWith({orb});
    struct Case {
        double at;
        float length;
        bool trigger;
    };
    for (const Case& c : {Case{1.5, 3.0f, true}, Case{2.0, 3.0f, true}, Case{3.0, 4.0f, true},
                          Case{7.0, 5.25f, true}, Case{7.9, 0.6825f, false}}) {
        SCOPED_TRACE(c.at);
        updateAt(c.at);
        EXPECT_NEAR(ropeOf(orb)->maxLength(), c.length, 1e-3f);
        EXPECT_EQ(triggerOf(orb)->active(), c.trigger);
    }
}

// Windows of length 0 jump to their full value at their offset; an empty
// lift window never lifts.
TEST_F(RevivalDirectorTest, EmptyWindowsJumpToTheirFullValue)
{
    makePlayer();
    set("rotationTiming", KRN::V2f(1.0f, 0.0f));
    set("fadeToRedTiming", KRN::V2f(2.0f, 0.0f));
    set("firstRopeShrinkTiming", KRN::V2f(3.0f, 0.0f));
    set("finalRopeShrinkTiming", KRN::V2f(5.0f, 0.0f));
    set("liftTiming", KRN::V2f(1.0f, 0.0f));
    KRN::Node* orb = makeOrb(2.0f, 0.0f);
    startWith({orb});
    updateAt(0.99);
    EXPECT_FLOAT_EQ(director->rotationSpeed(), 0.0f);
    updateAt(1.0);
    EXPECT_FLOAT_EQ(director->rotationSpeed(), 1.0f);
    EXPECT_EQ(forceOn(player), KRN::V2f(0.0f, 0.0f));
    updateAt(2.0);
    expectColour(colourOf(orb, "glow"), {1.0f, 0.098f, 0.3098f, 0.1882f});
    updateAt(3.0);
    EXPECT_NEAR(ropeOf(orb)->maxLength(), 7.0f, 1e-4f);
    updateAt(5.0);
    EXPECT_NEAR(ropeOf(orb)->maxLength(), 7.0f, 1e-4f) << "a length of 0 leaves the rope";
}

// The revival sequence on real time: the flash, the orbs gone, the bird at
// its death position, revived, invincible for 2 s, and the director idle.
TEST_F(RevivalDirectorTest, TheSequencePutsTheBirdBackAndRevivesIt)
{
    makePlayer(R"(sequenceStart="0")", "<DamageDirector/>");
    bodyOf(player)->setModelPosition(KRN::V2f(5.0f, 8.0f));
    player->getComponent<DamageDirector>()->storeDeathPosition();
    bodyOf(player)->setModelPosition(KRN::V2f(5.0f, 20.0f));
    KRN::Node* orbA = makeOrb(7.0f, 20.0f);
    KRN::Node* orbB = makeOrb(5.0f, 22.0f);
    const KRN::PoolHandle a = orbA->handle, b = orbB->handle;
    startWith({orbA, orbB});
    EXPECT_EQ(count("startRecover"), 1);
    runTo(0.5);
    ASSERT_FALSE(director->revivalSequence().isNull());
    // A start while it runs adds its orb, never a second sequence.
    KRN::Node* late = makeOrb(3.0f, 20.0f);
    const KRN::PoolHandle c = late->handle;
    const KRN::PoolHandle sequence = director->revivalSequence();
    startWith({late});
    frame();
    EXPECT_EQ(director->revivalSequence(), sequence);
    EXPECT_EQ(director->orbs().size(), 3u);

    // The sequence started in the first frame's update: its events come up
    // to two frames after their times.
    runTo(1.40);
    EXPECT_EQ(count("revive"), 0);
    runTo(1.45);
    for (const char* name : {"recover", "revive", "refreshHealthbar"}) {
        SCOPED_TRACE(name);
        EXPECT_NEAR(when(name), 1.41, 2.0 / 60.0);
    }
    EXPECT_LT(when("recover"), when("revive") + 1e-9);
    EXPECT_TRUE(health->alive());
    EXPECT_FLOAT_EQ(health->health(), 100.0f);
    EXPECT_NEAR(bodyOf(player)->position().x, 5.0f, 1e-3f);
    EXPECT_NEAR(bodyOf(player)->position().y, 8.0f, 1e-3f);
    for (KRN::PoolHandle orb : {a, b, c})
        EXPECT_EQ(KRN::NodeManager::getNode(orb), nullptr) << "no orb is left";
    EXPECT_TRUE(director->orbs().empty());
    runTo(1.80);
    EXPECT_NEAR(when("playerRevived"), 1.72, 2.0 / 60.0);
    const double revived = when("playerRevived");
    EXPECT_TRUE(health->invincible());
    runTo(revived + 1.9);
    EXPECT_TRUE(health->invincible());
    runTo(revived + 2.1);
    EXPECT_FALSE(health->invincible()) << "2 s of invincibility";
    runTo(4.0);
    EXPECT_FALSE(director->revivalSequence().isNull());
    runTo(4.07);
    EXPECT_TRUE(director->revivalSequence().isNull()) << "idle";
    EXPECT_FLOAT_EQ(director->startTime(), 0.0f);
    EXPECT_EQ(count("playerRevived"), 1);
    EXPECT_EQ(count("revive"), 1);

    // A second revival swings from rest: its orbs' pushers go on again.
    KRN::Node* again = makeOrb(2.0f, 8.0f);
    health->kill();
    startWith({again});
    set("sequenceStart", 10.0f);
    const double t0 = the<KRN::GameClock>()->gameTime();
    KRN::Box2dManager::world()->ClearForces();
    the<KRN::GameClock>()->setCurrentTime(t0 + 1.5);
    director->update(KRN::UpdateStage::TickLogic);
    EXPECT_TRUE(triggerOf(again)->active());
}

// An empty start still says "startRecover", lifts the bird and revives it;
// without a DamageDirector the bird goes to (0, 0).
TEST_F(RevivalDirectorTest, AnEmptyStartStillLiftsAndRevives)
{
    makePlayer(R"(sequenceStart="1.5")");
    bodyOf(player)->setModelPosition(KRN::V2f(4.0f, 4.0f));
    startWith({});
    EXPECT_EQ(count("startRecover"), 1);
    updateAt(1.5);
    EXPECT_NEAR(forceOn(player).y, 10.0f, 1e-3f);
    ASSERT_FALSE(director->revivalSequence().isNull());
    runTo(1.5);
    EXPECT_EQ(count("revive"), 1);
    EXPECT_NEAR(bodyOf(player)->position().x, 0.0f, 1e-3f);
    EXPECT_NEAR(bodyOf(player)->position().y, 0.0f, 1e-3f);
}

// An orb gone mid-revival is skipped and not destroyed again.
TEST_F(RevivalDirectorTest, AnOrbDestroyedMidRevivalIsSkipped)
{
    makePlayer(R"(sequenceStart="0")");
    KRN::Node* gone = makeOrb(2.0f, 0.0f);
    KRN::Node* kept = makeOrb(0.0f, 2.0f);
    startWith({gone, kept});
    KRN::NodeManager::destroy(gone, false);
    updateAt(1.5);
    EXPECT_NEAR(forceOn(kept).x, -0.25f, 1e-3f);
    runTo(1.5);
    EXPECT_EQ(count("revive"), 1);
    EXPECT_TRUE(director->orbs().empty());
}

// The ropes a revival ties (built at its start, not at the load) tell their
// orbs when their physics joints go, whether the bird or the orb is
// destroyed, and a rope taken off its orb takes its joint out of the world;
// the director leaves it alone after that and the other rope keeps
// shrinking.
TEST_F(RevivalDirectorTest, OrbRopesTiedAtTheStartAnnounceTheirJointsGoingAndLeaveWhenRemoved)
{
    enum End { BirdDestroyed, OrbDestroyed, RopeRemoved };
    for (const End end : {BirdDestroyed, OrbDestroyed, RopeRemoved}) {
        SCOPED_TRACE(int(end));
        the<KRN::GameClock>()->setCurrentTime(kRevivalT0);
        makePlayer();
        set("firstRopeShrinkTiming", KRN::V2f(2.0f, 2.0f));
        set("finalRopeShrinkTiming", KRN::V2f(6.0f, 2.0f));
        KRN::Node* first = makeOrb(2.0f, 0.0f);
        KRN::Node* second = makeOrb(0.0f, 2.0f);
        b2World* world = KRN::Box2dManager::world();
        const int jointsBefore = world->GetJointCount();
        KRN::Box2dRopeJoint* ropes[] = {ropeOf(first), ropeOf(second)};
        for (KRN::Box2dRopeJoint* rope : ropes)
            ASSERT_EQ(rope->joint(), nullptr) << "no rope before the revival";
        startWith({first, second});
        for (KRN::Box2dRopeJoint* rope : ropes)
            ASSERT_NE(rope->joint(), nullptr) << "tied at the start";
        EXPECT_EQ(world->GetJointCount(), jointsBefore + 2);
        EnvironmentEars a, b;
        a.listen(first, {"jointDestroyed"});
        b.listen(second, {"jointDestroyed"});
        updateAt(1.0);
        EXPECT_TRUE(a.names.empty() && b.names.empty()) << "swinging keeps the joints";

        if (end == BirdDestroyed) {
            KRN::NodeManager::destroy(player, false);
            player = nullptr;
            EXPECT_EQ(a.payloads, std::vector<void*>{ropes[0]});
            EXPECT_EQ(b.payloads, std::vector<void*>{ropes[1]});
            EXPECT_EQ(world->GetJointCount(), jointsBefore);
        } else {
            if (end == OrbDestroyed) {
                KRN::NodeManager::destroy(first, false);
            } else {
                first->removeComponent(ropes[0], true);
                EXPECT_EQ(a.names.size(), 1u);
            }
            EXPECT_TRUE(b.names.empty());
            EXPECT_EQ(world->GetJointCount(), jointsBefore + 1);
            updateAt(3.0);
            EXPECT_NEAR(ropes[1]->maxLength(), 4.0f, 1e-3f) << "the rope left still shrinks";
            EXPECT_NE(ropes[1]->joint(), nullptr);
            KRN::NodeManager::destroy(player, false);
            player = nullptr;
            EXPECT_EQ(b.payloads, std::vector<void*>{ropes[1]});
            EXPECT_EQ(world->GetJointCount(), jointsBefore);
        }
        for (KRN::Node* orb : {first, second})
            if (end != OrbDestroyed || orb != first)
                KRN::NodeManager::destroy(orb, false);
        heard.clear();
    }
}

// A director gone mid-revival takes its sequence and tasks with it.
TEST_F(RevivalDirectorTest, ADirectorDestroyedMidRevivalLeavesNothingRunning)
{
    makePlayer(R"(sequenceStart="0")");
    KRN::Node* orb = makeOrb(2.0f, 0.0f);
    const KRN::PoolHandle orbHandle = orb->handle;
    startWith({orb});
    updateAt(0.0);
    ASSERT_FALSE(director->revivalSequence().isNull());
    const KRN::PoolHandle sequence = director->revivalSequence();
    runTo(0.5);
    KRN::NodeManager::destroy(player, false);
    frame();
    EXPECT_EQ(the<KRN::ActionManager>()->getAction(sequence), nullptr);
    runTo(4.5);
    EXPECT_EQ(count("revive"), 0);
    EXPECT_EQ(count("playerRevived"), 0);
    EXPECT_NE(KRN::NodeManager::getNode(orbHandle), nullptr) << "the spawner's orb is the level's now";
}

TEST_F(RevivalDirectorTest, MissingPartsGetOneNoticeEach)
{
    makePlayer(R"(sequenceStart="0")", "", false);
    KRN::Node* noRope = makeOrb(2.0f, 0.0f, "rope");
    KRN::Node* noTrigger = makeOrb(-2.0f, 0.0f, "trigger");
    KRN::Node* noGlow = makeOrb(0.0f, 2.0f, "glow");
    KRN::Node* another = makeOrb(0.0f, -2.0f, "glow");
    startWith({noRope, noTrigger, noGlow, another});
    EXPECT_EQ(director->orbs().size(), 4u);
    updateAt(7.5);
    expectColour(colourOf(noRope, "glow"), {0.25f, 0.7745f, 0.7745f, 0.1882f});
    EXPECT_TRUE(triggerOf(noRope)->active());
    runTo(1.5);
    EXPECT_EQ(count("revive"), 1) << "the steps without their nodes are left out";
    EXPECT_EQ(notices.size(), 6u) << "rope, trigger, renderers, camera, fade screen, overlay";
}

namespace {

struct SafePlaceCase {
    const char* what;
    const char* around; // the level about the death at (5, 8)
    KRN::V2f expected;
    float tolerance;
};

void PrintTo(const SafePlaceCase& c, std::ostream* os) { *os << c.what; }

const SafePlaceCase safePlaceCases[] = {
    {"InTheOpen", "", {5.0f, 8.0f}, 1e-3f},
    {"InAHarmlessArea", R"(<node name="area" position="5 8"><Box2dBody bodyType="static"/>
        <Path points="-1 -1, 1 -1, 1 1, -1 1"/><Box2dFixture sensor="true"/><Trigger/></node>)",
     {5.0f, 8.0f}, 1e-3f},
    // The zone's top at 9, the bird's radius 0.5 and its clearance of 0.5:
    // the first ring that keeps that far from it.
    {"InAHurtingZone", R"(<node name="thorns" position="5 8"><Box2dBody bodyType="static"/>
        <Path points="-1 -1, 1 -1, 1 1, -1 1"/><Box2dFixture sensor="true"/><Trigger/><DamageZone/></node>)",
     {5.0f, 10.0f}, 0.25f},
    // Sunk into a floor whose top is at 7.6.
    {"SunkIntoTheFloor", R"(<node name="floor" position="5 7"><Box2dBody bodyType="static"/>
        <Path points="-4 -0.5, 4 -0.5, 4 0.6, -4 0.6"/>
        <Box2dFixture collisionCategory="environment" collisionMask="player"/></node>)",
     {5.0f, 8.1f}, 0.25f},
};

class RevivalSafePlace : public RevivalDirectorTest, public ::testing::WithParamInterface<SafePlaceCase> {};

} // namespace

// The bird comes back where it died, unless there it would overlap what it
// collides with or a zone that hurts: then at the nearest place where it
// overlaps neither, above first.
TEST_P(RevivalSafePlace, TheBirdComesBackWhereItDiedOrAtTheNearestSafePlace)
{
    const SafePlaceCase& c = GetParam();
    // The bird's body meets the level as the player's does.
    makePlayer(R"(sequenceStart="0")", R"(<DamageDirector/><Box2dFixture name="body" shapeType="circle" density="1"
        collisionCategory="player" collisionMask="environment"/>)");
    bodyOf(player)->setModelPosition(KRN::V2f(5.0f, 8.0f));
    player->getComponent<DamageDirector>()->storeDeathPosition();
    bodyOf(player)->setModelPosition(KRN::V2f(5.0f, 20.0f));
    if (!std::string(c.around).empty())
        load(c.around);
    startWith({});
    runTo(1.45);
    ASSERT_EQ(count("revive"), 1);
    const KRN::V2f at = bodyOf(player)->position();
    EXPECT_NEAR(at.x, c.expected.x, c.tolerance);
    EXPECT_NEAR(at.y, c.expected.y, c.tolerance);
    EXPECT_GE(at.y, c.expected.y - 1e-3f) << "no nearer place is clear";
}

INSTANTIATE_TEST_SUITE_P(Places, RevivalSafePlace, ::testing::ValuesIn(safePlaceCases),
                         [](const ::testing::TestParamInfo<SafePlaceCase>& info) {
                             return std::string(info.param.what);
                         });

} // namespace KorrinGames::Test
