// DamageDirector over a real body and Health: the reaction per damage kind,
// and a player's hit and death sequences stepped frame by frame on real
// time, with the time-scale factor each frame requested.
#include "games/Tarnvale/gameplay/DirectorFixture.h"

#include "Tarnvale/GameStructs.h"
#include "Tarnvale/combat/Stunnable.h"
#include "Tarnvale/gameplay/DamageDirector.h"
#include "Tarnvale/gameplay/Health.h"
#include "components/particlesystems/ParticleSystem.h"
#include "gameflow/SavegameManager.h"
#include "graphics/Camera2D.h"

#include <cmath>
#include <string>
#include <vector>

namespace KorrinGames::Test {

namespace {

// What a body needs for the director: a body with its shape, health and a stun.
const char* const kDirectorBody = R"(<Box2dBody gravityScale="0.5" linearDamping="0.2" angularDamping="2"/>
    <Path points="0.5 0, 0 0.5, -0.5 0, 0 -0.5"/><Box2dFixture shapeType="circle" density="1"/>
    <Health healthMax="10"/><Stunnable/>)";

class DamageDirectorTest : public DirectorTest {
protected:
    DamageDirectorTest() : DirectorTest("DamageDirector") {}

    void SetUp() override
    {
        DirectorTest::SetUp();
        Singleton<KRN::SavegameManager>::instance()->levelLoaded();
        for (const char* global : {"reloadHealth", "lifeOver", "playerDied", "death"})
            ears.listenGlobal(global);
    }
    void TearDown() override
    {
        DirectorTest::TearDown();
        Singleton<KRN::SavegameManager>::destroyInstance();
        SingleplayerSession::init();
    }
    void onHeard(const std::string& name, void* payload) override
    {
        if (name == "stun" && payload)
            stuns.push_back(*static_cast<const Damage*>(payload));
    }

    // A creature: body, health, stun and director.
    KRN::Node* creature(const std::string& extra = "")
    {
        node = load(std::string(R"(<node name="hare" position="0 10">)") + kDirectorBody + "<DamageDirector/>" + extra +
                    "</node>");
        listen();
        return node;
    }
    // The player with every companion: the collision sound, the overlays
    // and camera1.
    KRN::Node* player(const std::string& parts = kDirectorBody, bool companions = true)
    {
        node = load(std::string(R"(<node name="thePlayer" position="0 10">)") + parts +
                    R"(<PlayableCharacter color="1 0.5 0 1"/><DamageDirector/>)" +
                    (companions ? R"(<SoundEvent name="collision"/>)" : "") + "</node>");
        if (companions)
            camera = levelCompanions();
        listen();
        return node;
    }
    void listen()
    {
        director = node->getComponent<DamageDirector>();
        health = node->getComponent<Health>();
        ears.listen(node, {"stun", "ballisticDamage", "electricDamage", "kineticDamage", "stunDamage",
                           "scratchDamage", "recover", "endDamageSequence", "die", "dispenseCoinOrbs",
                           "endDeathSequence", "spawnDeathCollision"});
    }
    void hit(Damage::Type kind, float amount, float recover = 0.5f, KRN::V2f impulse = {10.0f, 0.0f})
    {
        Damage d = Damage::defaultDescriptor();
        d.kind = kind;
        d.amount = amount;
        d.impulse = impulse;
        d.angularImpulse = 0.4f;
        d.recoverDuration = recover;
        d.invincibleDuration = 1.0f;
        send(node, "damage", &d);
    }
    std::vector<std::string> names() const
    {
        std::vector<std::string> out;
        for (const Heard& h : heard)
            out.push_back(h.name);
        return out;
    }
    // One frame of 1/60 s real time: the sequences advance, the frame's
    // time-scale request is read, the due game-time tasks run.
    float frame()
    {
        KRN::GameClock* clock = the<KRN::GameClock>();
        clock->setTimeScaleFactor(KRN::GameClock::NO_TIME_SCALE_REQUEST);
        now += 1.0 / 60.0;
        the<KRN::ActionManager>()->advance(1.0f / 60.0f, 1.0f / 60.0f);
        const float factor = clock->timeScaleFactor();
        endFrame(1.0 / 60.0);
        return factor;
    }
    // Frames up to the real time t; the factor of the last one.
    float runTo(double t)
    {
        float factor = KRN::GameClock::NO_TIME_SCALE_REQUEST;
        while (now < t - 1e-9)
            factor = frame();
        return factor;
    }

    KRN::Node* node = nullptr;
    DamageDirector* director = nullptr;
    Health* health = nullptr;
    KRN::Camera2D* camera = nullptr;
    std::vector<Damage> stuns;
};

constexpr float NoRequest = KRN::GameClock::NO_TIME_SCALE_REQUEST;

} // namespace

TEST_F(DamageDirectorTest, RegistersItsPropertiesInOrder)
{
    const std::vector<std::string> saved{"flashDuration",   "timeScaleFadeDuration", "dyingTimeScale",
                                         "totalHitDuration", "totalDyingDuration",   "damageFramedrops",
                                         "healFramedrops"};
    std::vector<std::string> live = saved;
    live.insert(live.end(), {"deathPosition", "damage"});
    EXPECT_EQ(classPropertyNames("DamageDirector"), live);
    EXPECT_EQ(classPropertyNames("DamageDirector::Def"), saved);
}

// Each kind's reaction on a creature that survives: what is stopped, sent,
// granted and scheduled; "endDamageSequence" waits for the task pass.
TEST_F(DamageDirectorTest, EachKindReactsOnASurvivingCreature)
{
    struct Case {
        Damage::Type kind;
        bool stops, invincible, recovers;
        std::vector<std::string> sent;
    };
    const Case cases[] = {
        {Damage::Ballistic, true, true, true, {"stun", "ballisticDamage"}},
        {Damage::Electric, true, true, true, {"stun", "electricDamage"}},
        {Damage::Fire, false, false, false, {}},
        {Damage::Kinetic, false, true, true, {"stun", "kineticDamage"}},
        {Damage::Scratch, false, false, false, {"scratchDamage"}},
        {Damage::Suffocation, false, false, false, {"scratchDamage"}},
        {Damage::Stun, false, false, true, {"stun", "stunDamage"}},
        {Damage::None, false, false, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.kind));
        creature();
        KRN::Box2dBody* body = bodyOf(node);
        body->setVelocity(KRN::V2f(3.0f, 4.0f));
        body->setAngularVelocity(1.0f);
        hit(c.kind, 1.0f);
        EXPECT_EQ(names(), c.sent);
        EXPECT_EQ(body->velocity() == KRN::V2f(0.0f, 0.0f), c.stops);
        EXPECT_EQ(body->angularVelocity() == 0.0f, c.stops);
        EXPECT_EQ(health->invincible(), c.invincible);
        if (c.kind == Damage::Kinetic) {
            ASSERT_EQ(stuns.size(), 1u);
            EXPECT_NEAR(stuns[0].impulse.x, -1.5f, 1e-5f) << "pushed back, weaker";
            EXPECT_NEAR(stuns[0].impulse.y, 0.0f, 1e-5f);
            EXPECT_FLOAT_EQ(stuns[0].angularImpulse, 0.1f);
            EXPECT_FLOAT_EQ(stuns[0].linearDampingFactor, -1.0f);
            EXPECT_FLOAT_EQ(stuns[0].angularDampingFactor, -1.0f);
        } else if (!stuns.empty()) {
            EXPECT_EQ(stuns[0].impulse, KRN::V2f(10.0f, 0.0f)) << "a copy of the record";
        }
        heard.clear();
        endFrame(0.0);
        EXPECT_EQ(names(), std::vector<std::string>{"endDamageSequence"}) << "in the task pass";
        heard.clear();
        endFrame(0.45);
        EXPECT_TRUE(heard.empty());
        endFrame(0.1);
        EXPECT_EQ(count("recover"), c.recovers ? 1 : 0);
        endFrame(1.0);
        EXPECT_FALSE(health->invincible()) << "for invincibleDuration only";
        KRN::NodeManager::destroy(node, false);
        heard.clear();
        stuns.clear();
    }
}

// The crash feathers start on a scratch; once their node is removed a hit
// leaves alone the system that took their slot elsewhere.
TEST_F(DamageDirectorTest, RemovedCrashFeathersAreNotStartedInTheirSlotsNextSystem)
{
    creature(R"(<node name="crashFeather"><ParticleSystem needsCamera="false"/></node>)");
    KRN::Node* feathers = node->getChild(KRN::Symbolize("crashFeather"), false);
    auto* system = feathers->getComponent<KRN::ParticleSystem>();
    ASSERT_FALSE(system->enabled()) << "off until a crash";
    hit(Damage::Scratch, 1.0f);
    EXPECT_TRUE(system->enabled());

    const u16 slot = system->handle.index();
    KRN::NodeManager::destroy(feathers, false);
    KRN::Node* other = load(R"(<node name="sparks"><ParticleSystem needsCamera="false"/></node>)");
    auto* next = other->getComponent<KRN::ParticleSystem>();
    ASSERT_EQ(next->handle.index(), slot) << "the freed slot is handed out again";
    next->setEnabled(false);
    hit(Damage::Scratch, 1.0f);
    EXPECT_FALSE(next->enabled());
    EXPECT_EQ(count("scratchDamage"), 2) << "the hit itself goes on";
}

// Without recovery time a Ballistic hit recovers at the end of the same
// frame, a Stun hit never.
TEST_F(DamageDirectorTest, ARecoverDurationOfZeroRecoversBallisticAtTheFramesEndAndStunNever)
{
    for (const Damage::Type kind : {Damage::Ballistic, Damage::Stun}) {
        SCOPED_TRACE(int(kind));
        creature();
        hit(kind, 1.0f, 0.0f);
        EXPECT_EQ(count("recover"), 0);
        endFrame(0.0);
        EXPECT_EQ(count("recover"), kind == Damage::Ballistic ? 1 : 0);
        endFrame(10.0);
        EXPECT_EQ(count("recover"), kind == Damage::Ballistic ? 1 : 0);
        KRN::NodeManager::destroy(node, false);
        heard.clear();
    }
}

// A killing hit: "die" in the task pass; a Kinetic push keeps its force;
// the stun of the death comes only when the node is not stunned already;
// a killing Ballistic hit leaves the node invincible until "revive".
TEST_F(DamageDirectorTest, AKillingHitSendsDieAtTheFramesEndAndStunsOnce)
{
    struct Case {
        Damage::Type kind;
        int stuns;
    };
    for (const Case& c : {Case{Damage::Kinetic, 1}, Case{Damage::Fire, 1}, Case{Damage::Ballistic, 1},
                          Case{Damage::Scratch, 1}}) {
        SCOPED_TRACE(int(c.kind));
        creature();
        hit(c.kind, 20.0f);
        EXPECT_EQ(count("stun"), c.stuns);
        EXPECT_EQ(count("die"), 0);
        if (c.kind == Damage::Kinetic) {
            EXPECT_EQ(stuns[0].impulse, KRN::V2f(10.0f, 0.0f)) << "unscaled when it kills";
            EXPECT_FLOAT_EQ(stuns[0].angularImpulse, 0.1f);
            EXPECT_FLOAT_EQ(stuns[0].linearDampingFactor, -1.0f);
        }
        endFrame(0.0);
        EXPECT_EQ(count("die"), 1);
        EXPECT_EQ(count("endDamageSequence"), 0);
        endFrame(30.0);
        EXPECT_EQ(count("recover"), 0) << "the dead do not recover";
        EXPECT_EQ(health->invincible(), c.kind == Damage::Ballistic || c.kind == Damage::Kinetic);
        send(node, "revive", nullptr);
        EXPECT_FALSE(health->invincible());
        KRN::NodeManager::destroy(node, false);
        heard.clear();
        stuns.clear();
    }
}

// The player's hit: 0.08 s, then factor 0.3 for 8/60 s and a shake from 3
// to 0 over 8/30 s, then "endDamageSequence". A second hit meanwhile gets
// its reaction but no second sequence.
TEST_F(DamageDirectorTest, APlayersHitSlowsAndShakesOnRealTime)
{
    player();
    ASSERT_NE(camera, nullptr);
    hit(Damage::Scratch, 1.0f);
    const KRN::PoolHandle sequence = director->damageSequence();
    ASSERT_FALSE(sequence.isNull());
    EXPECT_EQ(runTo(0.05), NoRequest);
    EXPECT_FLOAT_EQ(runTo(0.1), 0.3f);
    EXPECT_NEAR(camera->shakeStrength(), 3.0f * (1.0f - (0.1f - 0.08f) / (8.0f / 30.0f)), 0.05f);
    hit(Damage::Scratch, 1.0f);
    EXPECT_EQ(count("scratchDamage"), 2);
    EXPECT_EQ(director->damageSequence(), sequence) << "one sequence";
    EXPECT_FLOAT_EQ(runTo(0.2), 0.3f);
    EXPECT_EQ(runTo(0.25), NoRequest) << "after 0.08 + 8/60 s";
    EXPECT_GT(camera->shakeStrength(), 0.0f);
    EXPECT_EQ(when("endDamageSequence"), -1.0);
    runTo(0.4);
    const double end = 0.08 + 8.0 / 30.0;
    EXPECT_GE(when("endDamageSequence"), end - 1e-6);
    EXPECT_LT(when("endDamageSequence"), end + 1.0 / 60.0);
    EXPECT_EQ(count("endDamageSequence"), 1);
    EXPECT_FLOAT_EQ(camera->shakeStrength(), 0.0f);
    EXPECT_TRUE(director->damageSequence().isNull());
    EXPECT_TRUE(notices.empty()) << notices.front();
}

// The three deaths, chosen by lives and coins when the death comes.
TEST_F(DamageDirectorTest, ThePlayersDeathFollowsLivesAndCoins)
{
    struct Case {
        int lives;
        unsigned coins;
        double dispense, end; // -1: never
        const char* announced;
    };
    for (const Case& c : {Case{2, 0, 4.5, -1.0, "reloadHealth"}, Case{0, 3, 1.0, 12.5, "lifeOver"},
                          Case{0, 0, -1.0, 11.0, "lifeOver"}}) {
        SCOPED_TRACE(c.lives * 10 + int(c.coins));
        SingleplayerSession::progressData.lives = c.lives;
        SingleplayerSession::progressData.coins = c.coins;
        player();
        now = 0.0;
        hit(Damage::Scratch, 20.0f);
        EXPECT_EQ(names(), (std::vector<std::string>{"scratchDamage", "stun", "die", c.announced, "playerDied"}));
        EXPECT_FALSE(Singleton<KRN::SavegameManager>::instance()->saveAllowed());
        EXPECT_NEAR(runTo(0.5), 0.65f, 0.01f);
        if (c.lives > 0) {
            EXPECT_NEAR(runTo(5.5), 0.283f, 0.005f);
        }
        runTo(25.0);
        const double dispensed = when("dispenseCoinOrbs");
        if (c.dispense < 0.0)
            EXPECT_EQ(dispensed, -1.0);
        else
            EXPECT_NEAR(dispensed, c.dispense, 1.0 / 60.0 + 1e-6);
        EXPECT_EQ(count("spawnDeathCollision"), 1);
        if (c.end < 0.0) {
            EXPECT_EQ(when("endDeathSequence"), -1.0);
            EXPECT_NEAR(when("death"), 6.5, 1.0 / 60.0 + 1e-6);
            EXPECT_FALSE(Singleton<KRN::SavegameManager>::instance()->saveAllowed()) << "until the revival";
            send(nullptr, "playerRevived", nullptr);
        } else {
            EXPECT_NEAR(when("endDeathSequence"), c.end, 1.0 / 60.0 + 1e-6);
            EXPECT_NEAR(when("death"), c.end, 1.0 / 60.0 + 1e-6);
        }
        EXPECT_TRUE(Singleton<KRN::SavegameManager>::instance()->saveAllowed());
        EXPECT_NEAR(camera->zoom(), c.lives > 0 ? 10.0f : 50.0f, 1e-3f);
        EXPECT_EQ(director->deathPosition(), KRN::V2f(0.0f, 10.0f)) << "where it died";
        KRN::NodeManager::destroy(node, false);
        heard.clear();
        stuns.clear();
    }
    EXPECT_TRUE(notices.empty()) << notices.front();
}

// A second death repeats the events but starts nothing; after "revive" the
// next death starts a new sequence.
TEST_F(DamageDirectorTest, ASecondDeathResendsTheEventsOnly)
{
    SingleplayerSession::progressData.lives = 1;
    player();
    hit(Damage::Scratch, 20.0f);
    const KRN::PoolHandle first = director->deathSequence();
    ASSERT_FALSE(first.isNull());
    const size_t actions = the<KRN::ActionManager>()->numActions();
    runTo(1.0);
    send(node, "revive", nullptr);
    EXPECT_TRUE(director->deathSequence().isNull());
    hit(Damage::Scratch, 20.0f);
    const KRN::PoolHandle second = director->deathSequence();
    EXPECT_NE(second, first);
    // Health ignores hits on the dead: the third death comes as "damaged" alone.
    Damage again = Damage::defaultDescriptor();
    send(node, "damaged", &again);
    EXPECT_EQ(count("die"), 3);
    EXPECT_EQ(count("playerDied"), 3);
    EXPECT_EQ(count("reloadHealth"), 3);
    EXPECT_EQ(director->deathSequence(), second);
    EXPECT_EQ(the<KRN::ActionManager>()->numActions(), actions + 1) << "the first still runs beside the second";
}

// Each missing companion gets one notice however often it is missed, and
// the death runs without it.
TEST_F(DamageDirectorTest, EachMissingCompanionIsNoticedOnce)
{
    load(R"(<node name="bare"><DamageDirector/></node>)");
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_NE(notices[0].find("Health"), std::string::npos) << notices[0];
    EXPECT_NE(notices[1].find("Box2dBody"), std::string::npos) << notices[1];
    notices.clear();

    SingleplayerSession::progressData.lives = 0;
    player(kDirectorBody, false);
    hit(Damage::Ballistic, 20.0f);
    runTo(13.0);
    send(node, "revive", nullptr);
    hit(Damage::Ballistic, 20.0f);
    runTo(26.0);
    EXPECT_EQ(count("death"), 2) << "the deaths ran";
    ASSERT_EQ(notices.size(), 4u);
    for (const char* missing : {"camera1", "collision", "deathOverlay", "finalFadeOutScreen"}) {
        int n = 0;
        for (const std::string& text : notices)
            n += text.find(missing) != std::string::npos;
        EXPECT_EQ(n, 1) << missing;
    }
}

// The node goes in the middle of its death: its sequences and body steps
// go with it, and the frames after touch nothing freed.
TEST_F(DamageDirectorTest, ANodeDestroyedMidDeathLeavesNothingBehind)
{
    SingleplayerSession::progressData.lives = 0;
    SingleplayerSession::progressData.coins = 3;
    player();
    const size_t before = the<KRN::ActionManager>()->numActions();
    hit(Damage::Ballistic, 20.0f);
    EXPECT_EQ(the<KRN::ActionManager>()->numActions(), before + 1);
    runTo(1.1); // in the fall
    KRN::NodeManager::destroy(node, false);
    runTo(14.0);
    EXPECT_EQ(the<KRN::ActionManager>()->numActions(), before);
    EXPECT_EQ(count("endDeathSequence"), 0);
    EXPECT_EQ(count("death"), 0);
}

} // namespace KorrinGames::Test
