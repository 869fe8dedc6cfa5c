// Petrify on real bird bodies: the freeze and its crystal, the thaws by
// touch, callback and shard, the petrifier's catch and its burn pulse, and
// birds that lack parts of the rig.
#include "games/Tarnvale/environment/EnvironmentFixture.h"

#include "Tarnvale/bird/BirdStateMachine.h"
#include "Tarnvale/combat/Petrify.h"
#include "actions/ActionManager.h"
#include "components/animation/NodeAnimator.h"
#include "components/audio/SoundEvent.h"
#include "components/box2d/Box2dFixture.h"
#include "components/logic/CameraTriggered.h"
#include "components/logic/Capacitor.h"
#include "components/particlesystems/ParticleSystem.h"
#include "core/Notices.h"

#include <algorithm>
#include <iterator>
#include <cstdlib>
#include <string>
#include <vector>

namespace KorrinGames::Test {

namespace {

std::vector<std::string> petrifyNotices;
void hearPetrifyNotice(KRN::WarnLevel::Levels, const char* text, KRN::Node*)
{
    if (std::string(text).rfind("Petrify", 0) == 0)
        petrifyNotices.emplace_back(text);
}

const char* const crystalPartNames[] = {"crystalPart01", "crystalPart02", "crystalPart03", "crystalPart04"};

// The crystal under the freeze effect, without the parts `missing` names.
std::string crystal(const std::string& missing = "")
{
    std::string parts;
    for (const char* part : crystalPartNames)
        if (missing.find(part) == std::string::npos)
            parts += std::string("<node name=\"") + part + "\"/>";
    return R"(<node name="dynamicEffects"><node name="freezeEffect"><ParticleSystem/>
        <node name="freezeCrystal">)" +
           parts + R"(</node></node><node name="iceEffect"><ParticleSystem/></node></node>)";
}

class PetrifyTest : public EnvironmentTest {
protected:
    void SetUp() override
    {
        EnvironmentTest::SetUp();
        actions = the<KRN::ActionManager>();
        actions->init();
        petrifyNotices.clear();
        m_previous = KRN::Notices::subscribe(&hearPetrifyNotice);
        std::srand(11);
    }
    void TearDown() override
    {
        actions->killAll();
        KRN::Notices::subscribe(m_previous);
        EnvironmentTest::TearDown();
    }

    // A bird with the whole rig; `petrify` goes into the Petrify's element,
    // `rig` replaces the crystal and effects.
    KRN::Node* bird(const char* name, const std::string& petrify = "", const std::string& rig = crystal(),
                    const std::string& companions = R"(<Capacitor unchargeSpeed="0.5"/><BirdAnimator/>)")
    {
        KRN::Node* node = load(std::string("<node name=\"") + name + R"(" position="0 10">
            <Box2dBody gravityScale="0"/>
            <Box2dFixture shapeType="circle" pathNode="petrifyRadiusPath" density="1" collisionCategory="player" collisionMask="environment"/>
            <node name="petrifyRadiusPath"><Path points="1 0, 0 1, -1 0, 0 -1"/></node>
            <Pilot/><BirdStateMachine/><AnimationController/><CameraTriggered/>)" +
                               companions + "<Petrify " + petrify + "/>" +
                               R"(<node name="wingFront"><TransformationAnimator/></node>)" + rig + "</node>");
        node->getComponent<BirdStateMachine>()->changeState(KRN::Symbolize("fly"));
        return node;
    }
    static Petrify* petrifyOf(const KRN::Node* node) { return node->getComponent<Petrify>(); }
    static float radius(const KRN::Node* node)
    {
        return bodyOf(node)->body()->GetFixtureList()->GetShape()->m_radius;
    }
    static bool effectOn(const KRN::Node* node, const char* effect)
    {
        return node->getChildByPath((std::string("dynamicEffects.") + effect).c_str())
            ->getComponent<KRN::ParticleSystem>()
            ->enabled();
    }
    static KRN::Node* part(const KRN::Node* node, int i)
    {
        return node->getChildByPath((std::string("dynamicEffects.freezeEffect.freezeCrystal.") + crystalPartNames[i]).c_str());
    }
    static bool animationPaused(const KRN::Node* node)
    {
        return node->getChild(KRN::Symbolize("wingFront"), false)->getComponent<KRN::NodeAnimator>()->playbackState() ==
               KRN::NodeAnimator::Paused;
    }
    static void go(KRN::Node* node, const char* state)
    {
        node->getComponent<BirdStateMachine>()->changeState(KRN::Symbolize(state));
    }
    static KRN::Symbol state(const KRN::Node* node)
    {
        return node->getComponent<BirdStateMachine>()->currentStateName();
    }
    // Frames of 1/60 s: the game clock and the actions move on.
    void advance(float seconds)
    {
        while (seconds > 1e-6f) {
            const float dt = std::min(seconds, 1.0f / 60.0f);
            endFrame(dt);
            actions->advance(dt, dt);
            seconds -= dt;
        }
    }
    static float unchargeSpeed(const KRN::Node* node)
    {
        float speed = -1.0f;
        node->getPropertyValue("Capacitor", "unchargeSpeed", &speed);
        return speed;
    }
    // `toucher`'s own trigger "petrifyTrigger" meets `touched`.
    static void touch(KRN::Node* toucher, KRN::Node* touched) { send(toucher, "petrifyTrigger_onEnter", touched); }

    KRN::ActionManager* actions = nullptr;

private:
    KRN::Notices::Subscriber m_previous = nullptr;
};

} // namespace

TEST_F(PetrifyTest, RegistersItsPropertiesInOrder)
{
    EXPECT_EQ(classPropertyNames("Petrify"),
              (std::vector<std::string>{"isPetrifier", "stateFreezeDurations", "stunDuration", "petrifyMashDuration",
                                        "petrifyMashFactor", "petrified", "isPetrifyable", "canHasFlail", "freeze",
                                        "revive"}));
    EXPECT_EQ(classPropertyNames("Petrify::Def"),
              (std::vector<std::string>{"isPetrifier", "stateFreezeDurations", "stunDuration", "petrifyMashDuration",
                                        "petrifyMashFactor"}));
}

// Each freeze event (and the callback) makes the body a static crystal a
// half larger, pauses the animation, shows the effect and grows the four
// parts from nothing to one drawn size; part 1 at once, the others after
// short drawn delays, each over 0.7 s.
TEST_F(PetrifyTest, AFreezeMakesAStaticLargerBodyInAGrowingCrystal)
{
    const char* ways[] = {"onOffscreenDeath", "onPetrifyDeath", "freeze", "onOffscreenDeath", "onPetrifyDeath"};
    for (unsigned seed = 1; seed <= 5; ++seed) {
        SCOPED_TRACE(seed);
        const char* way = ways[seed - 1];
        std::srand(seed);
        KRN::Node* b = bird("frozen");
        Petrify* p = petrifyOf(b);
        EnvironmentEars ears;
        ears.listen(b, {"freeze"});
        ASSERT_NEAR(radius(b), 1.0f, 1e-5f);
        EXPECT_TRUE(p->canHasFlail());
        if (std::string(way) == "freeze")
            b->triggerPropertyCallback("Petrify", "freeze");
        else
            send(b, way, nullptr);
        EXPECT_TRUE(p->petrified());
        EXPECT_FALSE(p->canHasFlail());
        EXPECT_NEAR(radius(b), 1.5f, 1e-5f);
        EXPECT_EQ(bodyOf(b)->body()->GetType(), b2_staticBody);
        EXPECT_TRUE(animationPaused(b));
        EXPECT_TRUE(effectOn(b, "freezeEffect"));
        EXPECT_FLOAT_EQ(p->crystalGrowDuration(), 0.7f);
        ASSERT_EQ(ears.names, std::vector<std::string>{"freeze"});
        EXPECT_EQ(ears.payloads[0], p);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(part(b, i)->scale(), KRN::V2f(0.0f, 0.0f)) << i;

        // When each part started growing and when it stopped.
        float started[4] = {-1, -1, -1, -1}, grown[4] = {-1, -1, -1, -1};
        const float dt = 1.0f / 60.0f;
        for (int frame = 1; frame <= 90; ++frame) {
            advance(dt);
            for (int i = 0; i < 4; ++i) {
                const KRN::V2f s = part(b, i)->scale();
                if (started[i] < 0 && s.x > 0.0f)
                    started[i] = frame * dt;
                if (grown[i] < 0 && started[i] >= 0 && part(b, i)->scale() == part(b, 0)->scale() && frame * dt > 0.7f)
                    grown[i] = frame * dt;
            }
        }
        const float size = part(b, 0)->scale().x;
        EXPECT_GE(size, 0.85f);
        EXPECT_LE(size, 1.0f);
        const float latest[4] = {0.0f, 0.3f, 0.5f, 0.6f};
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(part(b, i)->scale(), KRN::V2f(size, size));
            EXPECT_GT(started[i], 0.0f);
            EXPECT_LE(started[i], latest[i] + 2 * dt);
            if (i > 0) {
                EXPECT_GE(started[i], 0.1f);
            }
            EXPECT_NEAR(grown[i] - started[i], 0.7f, 2 * dt);
        }
        KRN::NodeManager::destroy(b, false);
    }
}

// The fixtures the radius path shapes grow, wherever they stand among the
// node's fixtures; a reach of another path keeps its size.
TEST_F(PetrifyTest, AFreezeGrowsTheFixturesOfTheRadiusPathOnly)
{
    KRN::Node* b = load(R"(<node name="reacher"><Box2dBody gravityScale="0"/>
        <node name="reach"><Path points="2 0, 0 2, -2 0, 0 -2"/></node>
        <Box2dFixture name="reach" shapeType="circle" pathNode="reach" density="0" sensor="true"/>
        <Box2dFixture name="body" shapeType="circle" pathNode="petrifyRadiusPath" density="1"/>
        <node name="petrifyRadiusPath"><Path points="1 0, 0 1, -1 0, 0 -1"/></node><Petrify/></node>)");
    auto radiusOf = [&](const char* name) {
        return b->getComponent<KRN::Box2dFixture>(KRN::Symbolize(name))->fixtures().front()->GetShape()->m_radius;
    };
    send(b, "onPetrifyDeath", nullptr);
    EXPECT_NEAR(radiusOf("body"), 1.5f, 1e-5f);
    EXPECT_NEAR(radiusOf("reach"), 2.0f, 1e-5f);
    advance(0.6f);
    b->triggerPropertyCallback("Petrify", "revive");
    EXPECT_NEAR(radiusOf("body"), 1.0f, 1e-5f);
    EXPECT_NEAR(radiusOf("reach"), 2.0f, 1e-5f);
}

// Nothing freezes an inactive component, a frozen bird again or a petrifier.
TEST_F(PetrifyTest, AFreezeSkipsAnInactiveAFrozenBirdAndAPetrifier)
{
    struct Case {
        const char* what;
        const char* attributes;
        bool deactivate;
        bool freezeFirst;
    };
    for (const Case& c : {Case{"inactive", "", true, false}, Case{"frozen", "", false, true},
                          Case{"petrifier", "isPetrifier=\"true\"", false, false}}) {
        SCOPED_TRACE(c.what);
        KRN::Node* b = bird("someone", c.attributes);
        if (c.deactivate)
            petrifyOf(b)->setActive(false);
        if (c.freezeFirst) {
            send(b, "onPetrifyDeath", nullptr);
            advance(1.0f);
        }
        const KRN::V2f scale = part(b, 1)->scale();
        EnvironmentEars ears;
        ears.listen(b, {"freeze"});
        send(b, "onPetrifyDeath", nullptr);
        EXPECT_TRUE(ears.names.empty());
        EXPECT_EQ(part(b, 1)->scale(), scale) << "no new crystal";
        EXPECT_EQ(petrifyOf(b)->petrified(), c.freezeFirst);
        EXPECT_EQ(bodyOf(b)->body()->GetType(), c.freezeFirst ? b2_staticBody : b2_dynamicBody);
        KRN::NodeManager::destroy(b, false);
    }
}

// A bird touching a frozen one thaws it once the lock time has passed; a
// touch before is dropped, not kept. The thaw gives the body back, sends
// "unfreeze" with the toucher, puts the bird back in play and sends
// "revive"; the toucher stops.
TEST_F(PetrifyTest, ATouchThawsOnlyAfterTheLockTime)
{
    KRN::Node* frozen = bird("frozen");
    KRN::Node* toucher = bird("toucher");
    Petrify* p = petrifyOf(frozen);
    send(frozen, "onOffscreenDeath", nullptr);
    const bool outOfGame = false;
    frozen->setPropertyValue("BirdStateMachine", "isInGame", &outOfGame);
    EnvironmentEars ears;
    ears.listen(frozen, {"unfreeze", "revive"});
    bodyOf(toucher)->setVelocity(KRN::V2f(3.0f, 1.0f));

    advance(0.3f);
    touch(toucher, frozen);
    EXPECT_TRUE(p->petrified());
    EXPECT_TRUE(ears.names.empty());
    EXPECT_EQ(bodyOf(toucher)->velocity(), KRN::V2f(3.0f, 1.0f)) << "nothing thawed, nothing stopped";
    advance(0.3f);
    EXPECT_TRUE(p->petrified()) << "the early touch is not kept";

    touch(toucher, frozen);
    EXPECT_FALSE(p->petrified());
    EXPECT_NEAR(radius(frozen), 1.0f, 1e-5f);
    EXPECT_EQ(bodyOf(frozen)->body()->GetType(), b2_dynamicBody);
    EXPECT_FALSE(animationPaused(frozen));
    EXPECT_FALSE(effectOn(frozen, "freezeEffect"));
    EXPECT_TRUE(frozen->getComponent<KRN::CameraTriggered>()->insideCamera());
    EXPECT_TRUE(frozen->getComponent<BirdStateMachine>()->isInGame());
    ASSERT_EQ(ears.names, (std::vector<std::string>{"unfreeze", "revive"}));
    EXPECT_EQ(ears.payloads[0], toucher);
    EXPECT_EQ(ears.payloads[1], frozen);
    EXPECT_EQ(bodyOf(toucher)->velocity(), KRN::V2f(0.0f, 0.0f));

    // Thawed, it cannot be thawed again; a freeze within the lock time still freezes.
    ears.clear();
    touch(toucher, frozen);
    EXPECT_TRUE(ears.names.empty());
    EXPECT_FALSE(p->isPetrifyable());
    send(frozen, "onPetrifyDeath", nullptr);
    EXPECT_TRUE(p->petrified());
}

// The callback thaws with no reviver; a shard's hit thaws at the next
// post-physics update, never inside the contact; on a thawed bird or a
// petrifier neither does anything.
TEST_F(PetrifyTest, TheCallbackAndAShardThawButNotAThawedBirdOrAPetrifier)
{
    struct Case {
        const char* what;
        const char* attributes;
        bool freeze;
        bool byShard;
        bool thaws;
    };
    for (const Case& c : {Case{"callback", "", true, false, true}, Case{"shard", "", true, true, true},
                          Case{"shard on a thawed bird", "", false, true, false},
                          Case{"shard on a petrifier", "isPetrifier=\"true\"", false, true, false},
                          Case{"callback on a thawed bird", "", false, false, false}}) {
        SCOPED_TRACE(c.what);
        KRN::Node* b = bird("frozen", c.attributes);
        Petrify* p = petrifyOf(b);
        if (c.freeze)
            send(b, "onPetrifyDeath", nullptr);
        advance(0.6f);
        EnvironmentEars ears;
        ears.listen(b, {"unfreeze", "revive"});
        if (c.byShard) {
            send(b, "shardCollision", nullptr);
            EXPECT_EQ(p->petrified(), c.freeze) << "not inside the contact";
            EXPECT_EQ(p->thawRequested(), c.thaws);
            postPhysics();
        } else {
            b->triggerPropertyCallback("Petrify", "revive");
        }
        EXPECT_FALSE(p->petrified());
        EXPECT_FALSE(p->thawRequested());
        if (c.thaws) {
            ASSERT_EQ(ears.names, (std::vector<std::string>{"unfreeze", "revive"}));
            EXPECT_EQ(ears.payloads[0], nullptr);
            EXPECT_EQ(bodyOf(b)->body()->GetType(), b2_dynamicBody);
        } else {
            EXPECT_TRUE(ears.names.empty());
        }
        KRN::NodeManager::destroy(b, false);
    }
}

// A victim entering the petrifier's trigger is sent "petrifyKill" and the
// petrifier stops; not a victim thawed within its lock time, burning,
// stunned or itself a petrifier, nor by a stunned petrifier.
TEST_F(PetrifyTest, APetrifierSendsPetrifyKillOnlyToAPetrifyableVictim)
{
    struct Case {
        const char* what;
        bool kills;
    };
    for (const Case& c : {Case{"fresh", true}, Case{"thawed 0.5 s ago", false}, Case{"thawed 1.1 s ago", true},
                          Case{"burn", false}, Case{"stunned", false}, Case{"petrifier", false},
                          Case{"stunned petrifier", false}}) {
        SCOPED_TRACE(c.what);
        const std::string what = c.what;
        KRN::Node* petrifier = bird("petrifier", R"(isPetrifier="true")");
        KRN::Node* victim = bird("victim", what == "petrifier" ? R"(isPetrifier="true")" : "");
        if (what.rfind("thawed", 0) == 0) {
            send(victim, "onPetrifyDeath", nullptr);
            advance(0.55f);
            victim->triggerPropertyCallback("Petrify", "revive");
            ASSERT_FALSE(petrifyOf(victim)->petrified());
            advance(what == "thawed 0.5 s ago" ? 0.5f : 1.1f);
        }
        if (what == "burn" || what == "stunned")
            go(victim, c.what);
        if (what == "stunned petrifier")
            go(petrifier, "stunned");
        bodyOf(petrifier)->setVelocity(KRN::V2f(2.0f, 0.0f));
        EnvironmentEars ears;
        ears.listen(victim, {"petrifyKill"});
        touch(petrifier, victim);
        if (c.kills) {
            ASSERT_EQ(ears.names, std::vector<std::string>{"petrifyKill"});
            EXPECT_EQ(ears.payloads[0], petrifyOf(petrifier));
            EXPECT_EQ(bodyOf(petrifier)->velocity(), KRN::V2f(0.0f, 0.0f));
        } else {
            EXPECT_TRUE(ears.names.empty());
            EXPECT_EQ(bodyOf(petrifier)->velocity(), KRN::V2f(2.0f, 0.0f));
        }
        // "petrifyKill" alone freezes nothing: level data links it.
        EXPECT_FALSE(petrifyOf(victim)->petrified());
        KRN::NodeManager::destroy(petrifier, false);
        KRN::NodeManager::destroy(victim, false);
    }
}

// Stunned, the petrifier is disabled; leaving for "burn" keeps it so, for
// "fly" not; the end of the burn thaws it with ice and "revive". Its
// "depetrify" sound no longer starts by event.
TEST_F(PetrifyTest, APetrifierIsDisabledWhileStunnedAndThawsWithIceAfterTheBurn)
{
    KRN::Node* petrifier = bird("petrifier", R"(isPetrifier="true")", crystal(),
                                R"(<Capacitor unchargeSpeed="0.5"/><BirdAnimator/><SoundEvent name="depetrify" playEvent="thaw"/>)");
    Petrify* p = petrifyOf(petrifier);
    EXPECT_EQ(petrifier->getComponent<KRN::SoundEvent>()->playEvent(), KRN::Symbol());
    auto* capacitor = petrifier->getComponent<KRN::Capacitor>();

    go(petrifier, "stunned");
    EXPECT_TRUE(p->petrified());
    EXPECT_FALSE(capacitor->active());
    go(petrifier, "fly");
    EXPECT_FALSE(p->petrified());

    EnvironmentEars ears;
    ears.listen(petrifier, {"unfreeze", "revive"});
    go(petrifier, "stunned");
    go(petrifier, "burn");
    EXPECT_TRUE(p->petrified()) << "into the burn it stays disabled";
    EXPECT_TRUE(capacitor->active());
    EXPECT_FALSE(effectOn(petrifier, "iceEffect"));
    go(petrifier, "fly");
    EXPECT_FALSE(p->petrified());
    EXPECT_TRUE(effectOn(petrifier, "iceEffect"));
    ASSERT_EQ(ears.names, std::vector<std::string>{"revive"}) << "a petrifier sends no unfreeze";
    EXPECT_EQ(ears.payloads[0], petrifier);
    EXPECT_EQ(bodyOf(petrifier)->body()->GetType(), b2_dynamicBody);
}

// The burn raises the discharge speed to its multiple over half the
// duration and brings it back over the other half; a factor 1 changes
// nothing; a burn within a running pulse starts over from the speed before
// it, so the speed never stays raised.
TEST_F(PetrifyTest, TheBurnPulsesTheDischargeSpeedAndARepeatedBurnStartsOver)
{
    struct Sample {
        float at, speed;
    };
    struct Case {
        const char* what;
        const char* attributes;
        float reenterAt; // negative: a single burn
        std::vector<Sample> samples;
    };
    const Case cases[] = {
        {"factor 2", "", -1.0f, {{0.375f, 0.75f}, {0.75f, 1.0f}, {1.5f, 0.5f}, {2.0f, 0.5f}}},
        {"factor 1", R"(petrifyMashFactor="1")", -1.0f, {{0.375f, 0.5f}, {0.75f, 0.5f}, {1.5f, 0.5f}}},
        // Burned again at 0.5 s: the new pulse runs from 0.5 to 1.0 and back.
        {"again at 0.5 s", "", 0.5f, {{0.875f, 0.75f}, {1.25f, 1.0f}, {2.0f, 0.5f}, {3.0f, 0.5f}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KRN::Node* petrifier = bird("petrifier", std::string(R"(isPetrifier="true" )") + c.attributes);
        go(petrifier, "burn");
        float clock = 0.0f, peak = 0.0f;
        bool reentered = c.reenterAt < 0.0f;
        for (const Sample& s : c.samples) {
            while (clock < s.at - 1e-4f) {
                if (!reentered && clock >= c.reenterAt - 1e-4f) {
                    go(petrifier, "fly");
                    go(petrifier, "burn");
                    reentered = true;
                }
                const float dt = std::min(1.0f / 60.0f, s.at - clock);
                advance(dt);
                clock += dt;
                peak = std::max(peak, unchargeSpeed(petrifier));
            }
            EXPECT_NEAR(unchargeSpeed(petrifier), s.speed, 0.02f) << s.at;
        }
        EXPECT_LE(peak, std::string(c.what) == "factor 1" ? 0.5f + 1e-5f : 1.0f + 1e-5f);
        KRN::NodeManager::destroy(petrifier, false);
    }
}

// A bird without crystal parts, radius path or animator still freezes and
// thaws, with one notice; a petrifier without a capacitor still catches.
// Each missing part is named once; the rest still happens.
TEST_F(PetrifyTest, MissingPartsOfTheRigGiveOneNoticeAndTheRestStillHappens)
{
    struct Case {
        const char* what;
        std::string rig;
        std::string companions;
        size_t notices = 1;
    };
    const Case cases[] = {
        {"no crystal parts", R"(<node name="dynamicEffects"><node name="freezeEffect"><node name="freezeCrystal"/></node></node>)",
         "<BirdAnimator/>", std::size(crystalPartNames)},
        {"one part", crystal("crystalPart03"), "<BirdAnimator/>"},
        {"no crystal", "", "<BirdAnimator/>"},
        {"no animator", crystal(), ""},
        {"no crystal and no animator", "", "", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        petrifyNotices.clear();
        KRN::Node* b = bird("bare", "", c.rig, c.companions);
        EnvironmentEars ears;
        ears.listen(b, {"freeze", "unfreeze", "revive"});
        send(b, "onPetrifyDeath", nullptr);
        EXPECT_TRUE(petrifyOf(b)->petrified());
        EXPECT_EQ(bodyOf(b)->body()->GetType(), b2_staticBody);
        advance(1.0f);
        if (c.what == std::string("one part")) {
            EXPECT_GE(part(b, 0)->scale().x, 0.85f) << "the other parts still grow";
        }
        b->triggerPropertyCallback("Petrify", "revive");
        EXPECT_EQ(ears.names, (std::vector<std::string>{"freeze", "unfreeze", "revive"}));
        EXPECT_EQ(bodyOf(b)->body()->GetType(), b2_dynamicBody);
        EXPECT_EQ(petrifyNotices.size(), c.notices);
        KRN::NodeManager::destroy(b, false);
    }

    // The radius path missing: the body is rebuilt from nothing, so the
    // fixture has its own path here.
    petrifyNotices.clear();
    KRN::Node* b = load(R"(<node name="pathless"><Box2dBody gravityScale="0"/><Path points="1 0, 0 1, -1 0, 0 -1"/>
        <Box2dFixture shapeType="circle" density="1"/><Petrify/></node>)");
    send(b, "onPetrifyDeath", nullptr);
    EXPECT_TRUE(petrifyOf(b)->petrified());
    EXPECT_NEAR(radius(b), 1.0f, 1e-5f);
    EXPECT_EQ(petrifyNotices.size(), 3u) << "the radius path, the crystal and the animator";

    petrifyNotices.clear();
    KRN::Node* petrifier = bird("petrifier", R"(isPetrifier="true")", crystal(), "<BirdAnimator/>");
    KRN::Node* victim = bird("victim");
    EnvironmentEars ears;
    ears.listen(victim, {"petrifyKill"});
    touch(petrifier, victim);
    EXPECT_EQ(ears.names, std::vector<std::string>{"petrifyKill"});
    go(petrifier, "burn");
    go(petrifier, "fly");
    EXPECT_EQ(petrifyNotices.size(), 1u);
}

// A petrifier destroyed mid-pulse takes its pulse with it.
TEST_F(PetrifyTest, APetrifierDestroyedMidPulseLeavesNothingRunning)
{
    KRN::Node* petrifier = bird("petrifier", R"(isPetrifier="true")");
    go(petrifier, "burn");
    advance(0.4f);
    const size_t running = actions->numActions();
    EXPECT_GE(running, 1u);
    KRN::NodeManager::destroy(petrifier, false);
    advance(1.5f);
    EXPECT_LT(actions->numActions(), running);
}

} // namespace KorrinGames::Test
