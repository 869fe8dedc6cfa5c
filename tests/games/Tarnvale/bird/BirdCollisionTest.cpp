// The bird's ground probe: which hits count as ground below it, the rate of
// its ray casts and what the pilot's direction means against the ground.
#include "games/Tarnvale/environment/EnvironmentFixture.h"

#include "Tarnvale/bird/BirdCollision.h"
#include "Tarnvale/bird/BirdStateMachine.h"
#include "Tarnvale/bird/Pilot.h"
#include "components/box2d/Box2dFixture.h"
#include "components/box2d/Box2dUtils.h"
#include "components/box2d/SoftCollision.h"

#include <box2d/b2_fixture.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace KorrinGames::Test {

namespace {

// A fixture of the given attributes that meets the bird's body, unless
// they name a mask of their own.
std::string meetingTheBird(const std::string& fixture)
{
    return fixture.find("collisionMask") == std::string::npos ? fixture + R"( collisionMask="player")" : fixture;
}

// A static triangle whose upper edge crosses x = 0 at height y with the
// upward normal (nx, ny), the bird's ray going through it.
std::string probeSlopeXml(float y, float nx, float ny,
                          const std::string& fixture = R"(collisionCategory="environment")",
                          const std::string& body = R"(bodyType="static")", const char* name = "ground")
{
    const float dx = ny * 5.0f, dy = -nx * 5.0f; // along the edge, rising to the right
    char points[256];
    std::snprintf(points, sizeof points, "%.9g %.9g, %.9g %.9g, %.9g %.9g", -dx, y - dy, dx, y - dy - 8.0f, dx,
                  y + dy);
    return std::string(R"(<node name=")") + name + R"("><Box2dBody )" + body + R"(/><Path points=")" + points +
           R"("/><Box2dFixture )" + meetingTheBird(fixture) + "/></node>";
}

// Static flat ground from x to x + 5, its top at height y.
std::string probeLedgeXml(float x, float y)
{
    char points[256];
    std::snprintf(points, sizeof points, "%.9g %.9g, %.9g %.9g, %.9g %.9g, %.9g %.9g", x, y - 1.0f, x + 5.0f,
                  y - 1.0f, x + 5.0f, y, x, y);
    return std::string(R"(<node name="ground"><Box2dBody bodyType="static"/><Path points=")") + points +
           R"("/><Box2dFixture collisionCategory="environment" collisionMask="player"/></node>)";
}

} // namespace

class BirdCollisionTest : public EnvironmentTest {
public:
    KRN::Node* m_bird = nullptr;
    BirdCollision* m_probe = nullptr;
    Pilot* m_pilot = nullptr;

    // A bird in the air; or walking: its state machine in "landed".
    void bird(bool walking = false)
    {
        m_bird = load(std::string(R"(<node name="bird" position="0 10"><Box2dBody gravityScale="0"/>
            <Path points="-0.25 -0.25, 0.25 -0.25, 0.25 0.25, -0.25 0.25"/>
            <Box2dFixture density="1" collisionCategory="player" collisionMask="environment,dynamic"/>
            <Pilot/><BirdCollision/>)") +
                      (walking ? R"(<BirdStateMachine useDynamicStates="true" allStates="landed"/><node name="wingFront"/>)"
                               : "") +
                      "</node>");
        ASSERT_NE(m_bird, nullptr);
        m_probe = m_bird->getComponent<BirdCollision>();
        m_pilot = m_bird->getComponent<Pilot>();
        if (walking) {
            auto* machine = m_bird->getComponent<BirdStateMachine>();
            ASSERT_NE(machine, nullptr);
            machine->changeState(KRN::Symbolize("landed"));
            ASSERT_STREQ(machine->currentStateName().c_str(), "landed");
        }
    }
    static KRN::Box2dFixture* fixtureOf(KRN::Node* node) { return node->getComponent<KRN::Box2dFixture>(); }
};

TEST_F(BirdCollisionTest, WhatCountsAsGroundBelowTheBird)
{
    struct Row {
        const char* name;
        std::string ground;
        std::function<void(BirdCollisionTest*, KRN::Node*)> setUp;
        bool found;
        bool walking = false; // in "landed"
    };
    const float ny61 = 0.61f, nx61 = -std::sqrt(1.0f - 0.61f * 0.61f);
    auto none = [](BirdCollisionTest*, KRN::Node*) {};
    auto tagGround = [](std::uint64_t groundTags, std::uint64_t birdTags) {
        return [=](BirdCollisionTest* t, KRN::Node* ground) {
            ground->addTags(groundTags, false);
            if (birdTags)
                t->m_bird->addTags(birdTags, false);
        };
    };
    using KRN::SoftCollision;
    const std::string platform =
        probeSlopeXml(8.0f, 0.0f, 1.0f, R"(collisionCategory="dynamic")", R"(bodyType="kinematic")");
    auto moving = [](float squaredSpeed) {
        return [=](BirdCollisionTest*, KRN::Node* ground) {
            bodyOf(ground)->setVelocity(KRN::V2f(std::sqrt(squaredSpeed), 0.0f));
        };
    };
    const std::string steepOverFloor =
        R"(<node name="ground">)" +
        probeSlopeXml(9.0f, -0.8f, 0.6f, R"(collisionCategory="environment")", R"(bodyType="static")", "face") +
        probeSlopeXml(8.0f, 0.0f, 1.0f, R"(collisionCategory="environment")", R"(bodyType="static")", "floor") +
        "</node>";
    const std::string waterOverFloor =
        R"(<node name="ground">)" +
        probeSlopeXml(9.0f, 0.0f, 1.0f, R"(collisionCategory="environment")", R"(bodyType="static"/><Water)",
                      "water") +
        probeSlopeXml(8.0f, 0.0f, 1.0f, R"(collisionCategory="environment")", R"(bodyType="static")", "floor") +
        "</node>";
    const std::vector<Row> rows{
        {"flat ground 2 below", probeSlopeXml(8.0f, 0.0f, 1.0f), none, true},
        {"flat ground 4 below, beyond the probe", probeSlopeXml(6.0f, 0.0f, 1.0f), none, false},
        {"a slope of normal y 0.6", probeSlopeXml(8.0f, -0.8f, 0.6f), none, false},
        {"a slope of normal y 0.61", probeSlopeXml(8.0f, nx61, ny61), none, true},
        // A face too steep to stand on hides nothing from a walking bird:
        // off an edge it lands on the ground beyond. In the air the face is
        // what lies below it, and no ground.
        {"a slope of normal y 0.6 over flat ground 2 below a walking bird", steepOverFloor, none, true, true},
        {"a slope of normal y 0.6 over flat ground 2 below a bird in the air", steepOverFloor, none, false},
        // Water hides its bottom from a bird in the air: over a shallow pool
        // it falls into the water, not onto the ground under it. A walking
        // bird walks on into it.
        {"water over flat ground 2 below a walking bird", waterOverFloor, none, true, true},
        {"water over flat ground 2 below a bird in the air", waterOverFloor, none, false},
        // Off an edge, ground below either side of a walking bird's body
        // holds it; in the air only ground below its middle counts.
        {"flat ground below a walking bird's side", probeLedgeXml(0.2f, 8.0f), none, true, true},
        {"flat ground beyond a walking bird's side", probeLedgeXml(0.3f, 8.0f), none, false, true},
        {"flat ground below the side of a bird in the air", probeLedgeXml(0.2f, 8.0f), none, false},
        // What the bird's body passes through holds nothing up.
        {"a handle the bird's body passes through",
         probeSlopeXml(8.0f, 0.0f, 1.0f, R"(collisionCategory="dynamic" collisionMask="grabber")"), none, false},
        {"ground that meets creatures only",
         probeSlopeXml(8.0f, 0.0f, 1.0f, R"(collisionCategory="environment" collisionMask="creature")"), none, false},
        {"water", probeSlopeXml(8.0f, 0.0f, 1.0f, R"(collisionCategory="environment,water")"), none, false},
        {"a water volume's own fixture, of the category environment",
         probeSlopeXml(8.0f, 0.0f, 1.0f, R"(collisionCategory="environment")", R"(bodyType="static"/><Water)"), none,
         false},
        {"a sensor", probeSlopeXml(8.0f, 0.0f, 1.0f, R"(collisionCategory="environment" sensor="true")"), none, false},
        {"the bird's own group", probeSlopeXml(8.0f, 0.0f, 1.0f),
         [](BirdCollisionTest* t, KRN::Node* ground) {
             fixtureOf(ground)->setCollisionGroup(uint16_t(fixtureOf(t->m_bird)->collisionGroup()));
         },
         false},
        {"an ungrouped bird over ungrouped ground", probeSlopeXml(8.0f, 0.0f, 1.0f),
         [](BirdCollisionTest* t, KRN::Node* ground) {
             fixtureOf(t->m_bird)->setCollisionGroup(0);
             fixtureOf(ground)->setCollisionGroup(0);
         },
         true},
        {"a platform at squared speed 8.9", platform, moving(8.9f), true},
        {"a platform at squared speed 9", platform, moving(9.0f), false},
        {"a soft body", probeSlopeXml(8.0f, 0.0f, 1.0f), tagGround(SoftCollision::TagSoftCollision, 0), false},
        {"a semipermeable soft body, the bird may not pass",
         probeSlopeXml(8.0f, 0.0f, 1.0f),
         tagGround(SoftCollision::TagSoftCollision | SoftCollision::TagSemipermeable, 0), false},
        {"a semipermeable soft body the bird may pass", probeSlopeXml(8.0f, 0.0f, 1.0f),
         tagGround(SoftCollision::TagSoftCollision | SoftCollision::TagSemipermeable,
                   SoftCollision::TagUseSemipermeability),
         true},
    };
    for (const Row& row : rows) {
        bird(row.walking);
        KRN::Node* ground = load(row.ground);
        ASSERT_NE(ground, nullptr) << row.name;
        row.setUp(this, ground);
        m_probe->probe();
        EXPECT_EQ(m_probe->hasGroundCollision(), row.found) << row.name;
        // Asked between probes, the ground below is judged alike.
        BirdCollision::Footing below;
        EXPECT_EQ(m_probe->groundBelow(&below), row.found) << row.name;
        if (row.found && row.name == std::string("flat ground 2 below")) {
            EXPECT_EQ(m_probe->groundCollisionNormal(), KRN::V2f(0.0f, 1.0f));
        }
        KRN::NodeManager::destroy(m_bird, false);
        KRN::NodeManager::destroy(ground, false);
    }
}

TEST_F(BirdCollisionTest, LosingTheGroundKeepsItsNormal)
{
    bird();
    KRN::Node* ground = load(probeSlopeXml(8.0f, 0.0f, 1.0f));
    m_probe->probe();
    ASSERT_TRUE(m_probe->hasGroundCollision());
    KRN::NodeManager::destroy(ground, false);
    m_probe->probe();
    EXPECT_FALSE(m_probe->hasGroundCollision());
    EXPECT_EQ(m_probe->groundCollisionNormal(), KRN::V2f(0.0f, 1.0f));
}

TEST_F(BirdCollisionTest, ThePilotPushesIntoOrTowardsTheGround)
{
    bird();
    load(probeSlopeXml(8.0f, 0.0f, 1.0f));
    m_probe->probe();
    ASSERT_TRUE(m_probe->hasGroundCollision());
    struct Row {
        KRN::V2f direction;
        bool enabled;
        bool hardHeaded;
        bool towards;
    };
    const float r2 = std::sqrt(2.0f), r5 = std::sqrt(5.0f);
    const Row rows[] = {{{1.0f / r2, -1.0f / r2}, true, true, true}, {{2.0f / r5, -1.0f / r5}, true, false, true},
                        {{1.0f, 0.0f}, true, false, false},         {{0.0f, -1.0f}, false, false, false},
                        {{0.0f, -3.0f}, true, true, true}};
    for (const Row& row : rows) {
        m_pilot->setDirection(row.direction);
        m_pilot->setEnabled(row.enabled);
        bool hard = !row.hardHeaded, towards = !row.towards;
        m_bird->getPropertyValue("BirdCollision", "isHardHeaded", &hard);
        m_bird->getPropertyValue("BirdCollision", "isFlyingTowardsGround", &towards);
        EXPECT_EQ(hard, row.hardHeaded) << row.direction.x << " " << row.direction.y;
        EXPECT_EQ(towards, row.towards) << row.direction.x << " " << row.direction.y;
    }
}

TEST_F(BirdCollisionTest, ItCastsAboutFiveTimesASecond)
{
    bird();
    load(probeSlopeXml(8.0f, 0.0f, 1.0f));
    const unsigned before = m_probe->probeCount();
    ticks(180);
    const unsigned casts = m_probe->probeCount() - before;
    EXPECT_GE(casts, 4u);
    EXPECT_LE(casts, 6u);
    EXPECT_TRUE(m_probe->hasGroundCollision());
}

// The pilot takes the bird off rather than walking it when it steers up,
// within 60 degrees of straight up (Up, alone or with Left or Right), and
// more than 10 degrees above the ground's surface: a level walk down a
// steep slope points away from the ground's normal but stays a walk, and Up
// with the side a steep slope rises to walks up it.
TEST_F(BirdCollisionTest, ThePilotPushesOffSteeringUpAndOffTheGround)
{
    const float r3 = std::sqrt(3.0f), h = std::sqrt(0.5f);
    // Slopes rising to the east: 30 degrees, 45 degrees, 37 degrees.
    const KRN::V2f flat(0.0f, 1.0f), slope30(-0.5f, 0.5f * r3), slope45(-h, h), slope37(-0.6f, 0.8f);
    struct Case {
        KRN::V2f direction, normal;
        bool off;
    };
    const Case cases[] = {
        {{0.0f, 1.0f}, flat, true},      {{0.7f, 0.7f}, flat, true},       {{-0.7f, 0.7f}, flat, true},
        {{-0.3f, 0.2f}, flat, true},     {{0.0f, 3.0f}, flat, true},       {{1.0f, 0.0f}, flat, false},
        {{-1.0f, 0.0f}, flat, false},    {{1.0f, 0.5f}, flat, false},      {{0.0f, -1.0f}, flat, false},
        {{0.0f, 0.0f}, flat, false},     {{0.5f * r3, 0.5f}, flat, false}, // 60 degrees off straight up
        {{-1.0f, 0.0f}, slope45, false}, {{-h, h}, slope45, true},         {{0.0f, 1.0f}, slope45, true},
        {{h, h}, slope45, false},        {{h, h}, slope30, true},          {{h, h}, slope37, false},
        {{-0.8f, 0.6f}, slope37, true},  {{0.8f, 0.6f}, slope37, false},   {{0.0f, 1.0f}, KRN::V2f(0.0f), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BirdCollision::pushesOff(c.direction, c.normal), c.off)
            << c.direction.x << ", " << c.direction.y << " on " << c.normal.x << ", " << c.normal.y;
}

// Read from the pilot, as "isHardHeaded" is, against the ground the body
// touches or else the last ground found: a disabled pilot, or one before any
// ground was found, does not push off.
TEST_F(BirdCollisionTest, IsPushingOffGroundReadsThePilotAgainstTheGround)
{
    bird();
    load(probeSlopeXml(8.0f, -0.6f, 0.8f));
    auto pushing = [this] {
        bool off = false;
        EXPECT_TRUE(m_bird->getPropertyValue("BirdCollision", "isPushingOffGround", &off));
        return off;
    };
    m_pilot->setDirection(KRN::V2f(0.0f, 1.0f));
    m_pilot->setEnabled(true);
    EXPECT_FALSE(pushing()) << "no ground found yet";
    m_probe->probe();
    ASSERT_TRUE(m_probe->hasGroundCollision());
    struct Row {
        KRN::V2f direction;
        bool enabled, off;
    };
    const Row rows[] = {{{0.0f, 3.0f}, true, true},   {{-0.6f, 0.8f}, true, true}, {{0.8f, 0.6f}, true, false},
                        {{-1.0f, 0.0f}, true, false}, {{0.0f, 0.0f}, true, false}, {{0.0f, 1.0f}, false, false}};
    for (const Row& row : rows) {
        m_pilot->setDirection(row.direction);
        m_pilot->setEnabled(row.enabled);
        EXPECT_EQ(pushing(), row.off) << row.direction.x << " " << row.direction.y << " " << row.enabled;
    }
}

// The body touches ground now, judged as the probe judges the ground below
// (one rule): a solid fixture of the ground's categories, not water, not the
// bird's own group, no soft body it may not stand on, at rest or slower than
// "maxGroundVelocity", whose normal rises more than "groundInclination".
TEST_F(BirdCollisionTest, IsStandingOnGroundJudgesTheGroundItTouchesAsTheProbeDoes)
{
    struct Row {
        const char* name;
        std::string ground;
        std::function<void(BirdCollisionTest*, KRN::Node*)> setUp;
        bool standing;
    };
    // Each ground meets the bird: only what it is tells them apart.
    auto of = [](const char* category, const char* extra = "") {
        return std::string(R"(collisionCategory=")") + category + R"(" collisionMask="player" )" + extra;
    };
    auto none = [](BirdCollisionTest*, KRN::Node*) {};
    // A platform sliding along under the bird: the contact stays.
    const std::string platform = probeSlopeXml(9.8f, 0.0f, 1.0f, of("dynamic"), R"(bodyType="kinematic")");
    auto sliding = [](float squaredSpeed) {
        return [=](BirdCollisionTest*, KRN::Node* ground) {
            bodyOf(ground)->setVelocity(KRN::Box2dUtils::physicsToWorld(b2Vec2(std::sqrt(squaredSpeed), 0.0f)));
        };
    };
    const float ny55 = 0.55f, ny65 = 0.65f;
    const std::vector<Row> rows{
        {"flat ground", probeSlopeXml(9.8f, 0.0f, 1.0f, of("environment")), none, true},
        {"a crate", probeSlopeXml(9.8f, 0.0f, 1.0f, of("dynamic")), none, true},
        {"a slope of normal y 0.65", probeSlopeXml(9.8f, -std::sqrt(1.0f - ny65 * ny65), ny65, of("environment")),
         none, true},
        {"a slope of normal y 0.55", probeSlopeXml(9.8f, -std::sqrt(1.0f - ny55 * ny55), ny55, of("environment")),
         none, false},
        {"ground a little below", probeSlopeXml(9.5f, 0.0f, 1.0f, of("environment")), none, false},
        {"water", probeSlopeXml(9.8f, 0.0f, 1.0f, of("environment,water")), none, false},
        {"a water volume's own fixture, of the category environment",
         probeSlopeXml(9.8f, 0.0f, 1.0f, of("environment"), R"(bodyType="static"/><Water)"), none, false},
        {"a sensor", probeSlopeXml(9.8f, 0.0f, 1.0f, of("environment", R"(sensor="true")")), none, false},
        {"a creature", probeSlopeXml(9.8f, 0.0f, 1.0f, of("creature")), none, false},
        {"a platform at squared speed 8.9", platform, sliding(8.9f), true},
        {"a platform at squared speed 9", platform, sliding(9.0f), false},
        {"the bird's own group", probeSlopeXml(9.8f, 0.0f, 1.0f, of("environment")),
         [](BirdCollisionTest* t, KRN::Node* ground) {
             fixtureOf(ground)->setCollisionGroup(uint16_t(fixtureOf(t->m_bird)->collisionGroup()));
         },
         false},
        {"a soft body", probeSlopeXml(9.8f, 0.0f, 1.0f, of("environment")),
         [](BirdCollisionTest*, KRN::Node* ground) { ground->addTags(KRN::SoftCollision::TagSoftCollision, false); },
         false},
    };
    for (const Row& row : rows) {
        // A round bird: a box's own bottom face could give the contact its normal.
        m_bird = load(R"(<node name="bird" position="0 10"><Box2dBody gravityScale="0"/>
            <Path points="-0.25 -0.25, 0.25 -0.25, 0.25 0.25, -0.25 0.25"/>
            <Box2dFixture shapeType="circle" density="1" collisionCategory="player"
            collisionMask="environment,dynamic,creature,water"/><BirdCollision/></node>)");
        ASSERT_NE(m_bird, nullptr);
        m_probe = m_bird->getComponent<BirdCollision>();
        KRN::Node* ground = load(row.ground);
        ASSERT_NE(ground, nullptr) << row.name;
        row.setUp(this, ground);
        ticks(1);
        bool standing = !row.standing;
        EXPECT_TRUE(m_bird->getPropertyValue("BirdCollision", "isStandingOnGround", &standing));
        EXPECT_EQ(standing, row.standing) << row.name;
        BirdCollision::Footing below, footing;
        // The probe below agrees; it also finds ground it does not touch yet.
        const bool within = row.standing || row.name == std::string("ground a little below");
        EXPECT_EQ(m_probe->groundBelow(&below), within) << row.name;
        EXPECT_EQ(m_probe->footing(&footing), row.standing) << row.name;
        if (row.standing) {
            EXPECT_NEAR(footing.normal.x, below.normal.x, 1e-3f) << row.name;
            EXPECT_NEAR(footing.normal.y, below.normal.y, 1e-3f) << row.name;
            // The ground's own velocity where the bird stands on it, and
            // where the probe meets it, and its body.
            const KRN::V2f moving = bodyOf(ground)->velocity();
            EXPECT_NEAR(footing.velocity.x, moving.x, 1e-3f) << row.name;
            EXPECT_NEAR(footing.velocity.y, moving.y, 1e-3f) << row.name;
            EXPECT_NEAR(below.velocity.x, moving.x, 1e-3f) << row.name;
            EXPECT_NEAR(below.velocity.y, moving.y, 1e-3f) << row.name;
            EXPECT_EQ(footing.body, bodyOf(ground)->body()) << row.name;
            EXPECT_EQ(below.body, bodyOf(ground)->body()) << row.name;
        }
        KRN::NodeManager::destroy(m_bird, false);
        KRN::NodeManager::destroy(ground, false);
    }
}

} // namespace KorrinGames::Test
