// Respawn over real bodies in a chase level: the off-screen death, the
// announcement after the level's delay on game time, the placing above the
// moving flail after the announcement on real time, the blocked spot, the
// delays, the sudden death, and what a gone event, effect or glow leave.
#include "games/Tarnvale/environment/EnvironmentFixture.h"

#include "Tarnvale/bird/Grabber.h"
#include "Tarnvale/environment/Grabable.h"
#include "Tarnvale/gameplay/IndicatePosition.h"
#include "Tarnvale/gameplay/Respawn.h"
#include "Tarnvale/levels/DuskraceLevel.h"
#include "Tarnvale/player/PlayableCharacter.h"
#include "actions/ActionManager.h"
#include "components/particlesystems/ParticleSystem.h"
#include "components/rendering/SpriteRenderer.h"
#include "core/Notices.h"
#include "gameflow/GameStateManager.h"

#include <cmath>
#include <string>
#include <vector>

namespace KorrinGames::Test {

namespace {

constexpr double kRespawnDt = 1.0 / 64.0; // exact in binary: frame counts meet the deadlines exactly
constexpr float kRespawnPiF = 3.14159265f;

std::vector<std::string> respawnNotices;
void hearRespawnNotice(KRN::WarnLevel::Levels, const char* text, KRN::Node*)
{
    if (std::string(text).rfind("Respawn", 0) == 0)
        respawnNotices.emplace_back(text);
}

// A gameplay level state of a chosen kind and delay that loads nothing.
class RespawnTestLevel : public DuskraceLevel {
public:
    RespawnTestLevel(const char* kind, float delay) : DuskraceLevel({}, kind), m_delay(delay) {}
    void onEnter() override {}
    void onExit() override {}
    float respawnDuration(unsigned) override { return m_delay; }

private:
    float m_delay;
};

} // namespace

class RespawnTest : public EnvironmentTest {
protected:
    void SetUp() override
    {
        EnvironmentTest::SetUp();
        KRN::Box2dManager::setGravity(KRN::V2f(0.0f, 0.0f));
        respawnNotices.clear();
        m_previous = KRN::Notices::subscribe(&hearRespawnNotice);
        the<KRN::ActionManager>()->init();
        the<KRN::GameClock>()->setCurrentTime(100.0);
        the<KRN::GameClock>()->setRealTime(50.0);
        SingleplayerSession::setPlayerCharacter(0, 0);
    }
    void TearDown() override
    {
        the<KRN::ActionManager>()->killAll();
        the<KRN::ActionManager>()->advance(0.0f, 0.0f);
        KRN::Notices::subscribe(m_previous);
        EnvironmentTest::TearDown();
        Singleton<KRN::GameStateManager>::destroyInstance();
    }

    // The level state, the flail at (x, y) moving at v, and the bird at
    // the origin; `respawn` and `extra` go into the bird.
    void make(const char* kind = "Chase", float delay = 1.5f, KRN::V2f v = KRN::V2f(-1.0f, -1.0f),
              const std::string& respawn = "", const std::string& extra = "", KRN::V2f at = KRN::V2f(30.0f, 0.0f),
              bool withGlow = true)
    {
        auto* level = new RespawnTestLevel(kind, delay);
        KRN::GameStateManager* states = Singleton<KRN::GameStateManager>::instance();
        states->registerState((std::string(kind) + ".respawn").c_str(), level);
        states->changeState(level);
        flail = load("<node name=\"flail\" position=\"" + std::to_string(at.x) + " " + std::to_string(at.y) +
                     R"("><Box2dBody gravityScale="0" linearDamping="0" allowSleep="false"/>
            <Path points="0.5 0, 0 0.5, -0.5 0, 0 -0.5"/>
            <Box2dFixture shapeType="circle" density="1" collisionCategory="dynamic" collisionMask="none"/>
            <Grabable/></node>)");
        bodyOf(flail)->setVelocity(v);
        bird = load(R"(<node name="bird"><Box2dBody gravityScale="0" linearDamping="0" allowSleep="false"/>
            <Path points="0.5 0, 0 0.5, -0.5 0, 0 -0.5"/>
            <Box2dFixture shapeType="circle" density="1" collisionCategory="player" collisionMask="environment"/>
            <PlayableCharacter characterID="0" color="0.2 0.4 0.8 1" outsideSurvivalTime="3"/>
            <Pilot/><BirdAnimator/><Grabber/><SoundEvent name="respawn"/>
            <CameraTriggered/><IndicatePosition/><Respawn )" +
                    respawn + "/>" + extra + R"(<node name="respawnEffect"><ParticleSystem needsCamera="false"/>)" +
                    (withGlow ? R"(<SpriteRenderer name="respawnGlow" needsCamera="false"/>)" : "") +
                    R"(</node><node name="feathers"><SpriteRenderer needsCamera="false"/></node></node>)");
        component = bird->getComponent<Respawn>();
        ears.listen(bird, {"respawnStarted", "onIndicatingRespawn", "revive"});
        ears.listenGlobal("onCharacterRespawn");
    }
    // A creature at `at` moving at v that holds the flail.
    KRN::Node* holderAt(const char* name, const char* at, KRN::V2f v)
    {
        KRN::Node* node = load(std::string("<node name=\"") + name + "\" position=\"" + at +
                               R"("><Box2dBody gravityScale="0" linearDamping="0" allowSleep="false"/>
            <Path points="0.5 0, 0 0.5, -0.5 0, 0 -0.5"/>
            <Box2dFixture shapeType="circle" density="1" collisionCategory="creature" collisionMask="none"/>
            <Grabber/></node>)");
        bodyOf(node)->setVelocity(v);
        holdBy(node, flail->getComponent<Grabable>());
        return node;
    }
    // One frame of `game` seconds of game time and `real` of real time: the
    // tick's logic, the physics step, the actions and the due tasks.
    void frame(double game = kRespawnDt, double real = kRespawnDt)
    {
        KRN::GameClock* clock = the<KRN::GameClock>();
        clock->setRealTime(clock->realTime() + real);
        KRN::ComponentManager::updateComponents(KRN::UpdateStage::TickControl);
        KRN::ComponentManager::updateComponents(KRN::UpdateStage::TickLogic);
        step();
        postPhysics();
        the<KRN::ActionManager>()->advance(float(game), float(real));
        endFrame(game);
    }
    void frames(int n, double game = kRespawnDt, double real = kRespawnDt)
    {
        for (int i = 0; i < n; ++i)
            frame(game, real);
    }
    bool heard(const char* name) const
    {
        for (const std::string& n : ears.names)
            if (n == name)
                return true;
        return false;
    }
    int count(const char* name) const
    {
        int n = 0;
        for (const std::string& h : ears.names)
            n += h == name;
        return n;
    }
    bool shown() const
    {
        return bird->getChild(KRN::Symbolize("feathers"), false)->getComponent<KRN::SpriteRenderer>()->visible();
    }
    bool bodyOn() const { return bodyOf(bird)->body()->IsEnabled(); }
    KRN::ParticleSystem* effect() const
    {
        return bird->getChild(KRN::Symbolize("respawnEffect"), false)->getComponent<KRN::ParticleSystem>();
    }
    KRN::V2f flailAt() const { return bodyOf(flail)->position(); }
    KRN::V2f birdAt() const { return bodyOf(bird)->position(); }
    // A static block over the flail from `from` to `to` above it.
    void block(float from, float to, const std::string& fixture = "")
    {
        const KRN::V2f p = flailAt();
        load("<node name=\"block\" position=\"" + std::to_string(p.x) + " " + std::to_string(p.y) +
             R"("><Box2dBody bodyType="static"/><Path points="-2 )" + std::to_string(from) + ", 2 " +
             std::to_string(from) + ", 2 " + std::to_string(to) + ", -2 " + std::to_string(to) +
             R"("/><Box2dFixture density="1" )" + (fixture.empty() ? "collisionCategory=\"environment\"" : fixture) +
             "/></node>");
    }
    // From the death to the announcement: the level's delay of game time.
    void toAnnouncement(double delay = 1.5) { frames(int(delay / kRespawnDt) + 1); }

    KRN::Node* flail = nullptr;
    KRN::Node* bird = nullptr;
    Respawn* component = nullptr;
    EnvironmentEars ears;

private:
    KRN::Notices::Subscriber m_previous = nullptr;
};

TEST_F(RespawnTest, AnOffscreenDeathIsAnnouncedAfterTheLevelsDelayAndPlacedAboveTheMovingFlail)
{
    make();
    frame();
    send(bird, "onOffscreenDeath", nullptr);
    EXPECT_FALSE(bodyOn());
    EXPECT_FALSE(shown());
    EXPECT_FALSE(bird->getComponent<IndicatePosition>()->indicating());
    EXPECT_EQ(component->phase(), Respawn::Scheduled);
    ASSERT_EQ(ears.names, std::vector<std::string>({"respawnStarted"}));
    EXPECT_EQ(ears.payloads[0], component);

    // 1.5 s of game time; a slow real clock changes nothing here.
    frames(int(1.5 / kRespawnDt) - 1, kRespawnDt, 0.0);
    EXPECT_FALSE(heard("onIndicatingRespawn"));
    frame(kRespawnDt, 0.0);
    ASSERT_TRUE(heard("onIndicatingRespawn"));
    EXPECT_EQ(component->phase(), Respawn::Indicating);
    EXPECT_TRUE(effect()->enabled());
    EXPECT_FLOAT_EQ(effect()->color.r, 0.2f);
    EXPECT_FLOAT_EQ(effect()->color.b, 0.8f);
    EXPECT_FLOAT_EQ(effect()->color.a, 0.0f);

    // 0.5 s of real time: the hidden bird follows 13 above the flail, even
    // while the game stands still.
    frames(int(0.5 / kRespawnDt) - 1, 0.0, kRespawnDt);
    EXPECT_EQ(component->phase(), Respawn::Indicating);
    EXPECT_FALSE(heard("revive"));
    // (Placed before the frame's step moved the flail on.)
    EXPECT_NEAR(bird->position().x, flailAt().x, 0.02f);
    EXPECT_NEAR(bird->position().y, flailAt().y + 13.0f, 0.02f);
    frame(kRespawnDt, kRespawnDt);
    ASSERT_TRUE(heard("revive"));
    EXPECT_EQ(component->phase(), Respawn::Idle);
    EXPECT_TRUE(bodyOn());
    EXPECT_TRUE(shown());
    EXPECT_TRUE(bird->getComponent<IndicatePosition>()->indicating());
    EXPECT_FALSE(effect()->enabled());
    EXPECT_TRUE(heard("onCharacterRespawn"));
    // Put 10 above the flail, moving with it.
    EXPECT_NEAR(birdAt().x - flailAt().x, 0.0f, 1e-3f);
    EXPECT_NEAR(birdAt().y - flailAt().y, 10.0f, 1e-3f);
    EXPECT_NEAR(bodyOf(bird)->velocity().x, -1.0f, 1e-4f);
    EXPECT_NEAR(bodyOf(bird)->velocity().y, -1.0f, 1e-4f);
    EXPECT_NEAR(bodyOf(bird)->body()->GetAngle(), -0.75f * kRespawnPiF, 1e-4f);
    KRN::V2f direction(0.0f, 0.0f);
    ASSERT_TRUE(bird->getPropertyValue("PilotBase", "direction", &direction));
    EXPECT_NEAR(direction.x, -0.70710678f, 1e-4f);
    EXPECT_NEAR(direction.y, -0.70710678f, 1e-4f);
    frames(30);
    EXPECT_NEAR(birdAt().y - flailAt().y, 10.0f, 1e-3f);
    EXPECT_TRUE(respawnNotices.empty()) << respawnNotices.front();
}

TEST_F(RespawnTest, AFlailAtRestGivesAngleZeroAndDirectionRight)
{
    make("Chase", 1.5f, KRN::V2f(0.0f, 0.0f));
    send(bird, "onOffscreenDeath", nullptr);
    toAnnouncement();
    frames(int(0.5 / kRespawnDt));
    ASSERT_TRUE(heard("revive"));
    EXPECT_NEAR(bodyOf(bird)->body()->GetAngle(), 0.0f, 1e-5f);
    KRN::V2f direction(0.0f, 0.0f);
    ASSERT_TRUE(bird->getPropertyValue("PilotBase", "direction", &direction));
    EXPECT_NEAR(direction.x, 1.0f, 1e-5f);
    EXPECT_NEAR(direction.y, 0.0f, 1e-5f);
    EXPECT_NEAR(birdAt().y, 10.0f, 1e-3f);
}

TEST_F(RespawnTest, AHeldFlailIsChasedAtItsFirstHoldersBody)
{
    make("Chase", 1.5f, KRN::V2f(0.0f, 0.0f));
    KRN::Node* holder = holderAt("holder", "10 5", KRN::V2f(2.0f, 0.0f));
    send(bird, "onOffscreenDeath", nullptr);
    toAnnouncement();
    frames(int(0.5 / kRespawnDt));
    ASSERT_TRUE(heard("revive"));
    EXPECT_NEAR(birdAt().x - bodyOf(holder)->position().x, 0.0f, 1e-3f);
    EXPECT_NEAR(birdAt().y - bodyOf(holder)->position().y, 10.0f, 1e-3f);
    EXPECT_NEAR(bodyOf(bird)->velocity().x, 2.0f, 1e-4f);
    EXPECT_NEAR(bodyOf(bird)->body()->GetAngle(), 0.0f, 1e-5f);
}

// A bird that let go is no holder, though its detach was not heard yet and
// it is still listed first: the flail's holder after it is chased.
TEST_F(RespawnTest, ABirdThatLetGoAndIsStillListedIsNotChased)
{
    make("Chase", 1.5f, KRN::V2f(0.0f, 0.0f));
    KRN::Node* former = holderAt("former", "-20 5", KRN::V2f(-3.0f, 0.0f));
    letGoUnheard(former);
    KRN::Node* holder = holderAt("holder", "10 5", KRN::V2f(2.0f, 0.0f));
    send(bird, "onOffscreenDeath", nullptr);
    toAnnouncement();
    frames(int(0.5 / kRespawnDt));
    ASSERT_TRUE(heard("revive"));
    EXPECT_NEAR(birdAt().x - bodyOf(holder)->position().x, 0.0f, 1e-3f);
    EXPECT_NEAR(birdAt().y - bodyOf(holder)->position().y, 10.0f, 1e-3f);
    EXPECT_NEAR(bodyOf(bird)->velocity().x, 2.0f, 1e-4f);
}

// What the bird held when it died it no longer holds once it is back.
TEST_F(RespawnTest, TheBirdComesBackHoldingNothing)
{
    make("Chase", 1.5f, KRN::V2f(0.0f, 0.0f));
    auto* grabber = bird->getComponent<Grabber>();
    auto* grabable = flail->getComponent<Grabable>();
    grabber->grabTarget(grabable, flailAt(), true);
    ASSERT_TRUE(grabber->hasTarget());
    send(bird, "onOffscreenDeath", nullptr);
    for (int i = 0; i < 200 && !heard("revive"); ++i) {
        ASSERT_TRUE(grabber->hasTarget()) << "held until the respawn";
        frame();
    }
    ASSERT_TRUE(heard("revive"));
    EXPECT_FALSE(grabber->hasTarget());
    EXPECT_FALSE(grabable->isGrabbed());
}

TEST_F(RespawnTest, ABlockedSpotIsTestedLowerAndLowerUntilTheBirdIsPutAtTheFlail)
{
    make("Chase", 1.5f, KRN::V2f(0.0f, 0.0f));
    block(1.0f, 20.0f);
    send(bird, "onOffscreenDeath", nullptr);
    toAnnouncement();
    std::vector<float> heights;
    for (int i = 0; i < 64 && !heard("revive"); ++i) {
        frame();
        if (component->phase() == Respawn::Positioning || heard("revive"))
            heights.push_back(component->candidate().y - flailAt().y);
    }
    ASSERT_TRUE(heard("revive"));
    ASSERT_GE(heights.size(), 3u);
    EXPECT_NEAR(heights[0], 13.0f, 1e-3f) << "the first positioning tick tests the full height";
    for (size_t i = 1; i + 1 < heights.size(); ++i)
        EXPECT_LT(heights[i], heights[i - 1]);
    // The real time over which it shrank: 0.5 s, less the last stretch
    // under the block's bottom.
    EXPECT_LE(double(heights.size()) * kRespawnDt, 0.5 + 1e-9);
    EXPECT_NEAR(birdAt().x, flailAt().x, 1e-3f);
    EXPECT_NEAR(birdAt().y, flailAt().y, 1e-3f) << "below the headroom it is put at the flail itself";
}

TEST_F(RespawnTest, WithoutAPositioningDurationABlockedSpotIsTestedAtFullHeightForever)
{
    make("Chase", 1.5f, KRN::V2f(0.0f, 0.0f), "maxPositioningDuration=\"0\"");
    block(1.0f, 20.0f);
    send(bird, "onOffscreenDeath", nullptr);
    toAnnouncement();
    for (int i = 0; i < 128; ++i) {
        frame();
        EXPECT_NEAR(component->candidate().y - flailAt().y, 13.0f, 1e-3f);
    }
    EXPECT_FALSE(heard("revive"));
    EXPECT_EQ(component->phase(), Respawn::Positioning);
    EXPECT_FALSE(bodyOn());
}

TEST_F(RespawnTest, SensorsAndFixturesWithoutCategoryDoNotBlock)
{
    for (const char* fixture : {"sensor=\"true\" collisionCategory=\"environment\"", "collisionCategory=\"none\""}) {
        make("Chase", 1.5f, KRN::V2f(0.0f, 0.0f));
        block(1.0f, 20.0f, fixture);
        send(bird, "onOffscreenDeath", nullptr);
        toAnnouncement();
        frames(int(0.5 / kRespawnDt));
        EXPECT_TRUE(heard("revive")) << fixture;
        EXPECT_NEAR(birdAt().y - flailAt().y, 10.0f, 1e-3f) << fixture;
        KRN::NodeManager::destroy(bird, false);
        KRN::NodeManager::destroy(flail, false);
        KRN::NodeManager::destroy(KRN::NodeManager::getNode(KRN::Symbolize("block")), false);
        Singleton<KRN::GameStateManager>::destroyInstance();
        ears.clear();
    }
}

TEST_F(RespawnTest, ADeathWithinTheGraceAfterARespawnIsQuickEvenWithoutALevelDelay)
{
    make("Chase", -1.0f, KRN::V2f(0.0f, 0.0f));
    // The first death is never quick: with a negative delay it stays dead.
    send(bird, "onOffscreenDeath", nullptr);
    EXPECT_EQ(component->phase(), Respawn::Scheduled);
    EXPECT_FALSE(heard("respawnStarted")) << "a negative delay sends nothing";
    frames(256);
    EXPECT_FALSE(heard("onIndicatingRespawn"));
    // "revive" ends it; a manual respawn brings it back (no "respawnStarted").
    component->manualRespawn(0.0f);
    frames(int(0.5 / kRespawnDt) + 2);
    ASSERT_TRUE(heard("revive"));
    EXPECT_FALSE(heard("respawnStarted"));
    ears.clear();

    // 4 s later (invincible 2 + grace 3 = 5): 0.5 s.
    frames(int(4.0 / kRespawnDt));
    send(bird, "onOffscreenDeath", nullptr);
    EXPECT_TRUE(component->quickRespawn());
    EXPECT_TRUE(heard("respawnStarted"));
    frames(int(0.5 / kRespawnDt) - 1);
    EXPECT_FALSE(heard("onIndicatingRespawn"));
    frame();
    EXPECT_TRUE(heard("onIndicatingRespawn"));
}

TEST_F(RespawnTest, ADeathWhileNotIdleStartsNothing)
{
    make();
    send(bird, "onOffscreenDeath", nullptr);
    toAnnouncement();
    ASSERT_EQ(component->phase(), Respawn::Indicating);
    send(bird, "onOffscreenDeath", nullptr);
    EXPECT_EQ(count("respawnStarted"), 1);
    EXPECT_EQ(component->phase(), Respawn::Indicating);
}

TEST_F(RespawnTest, ASuddenDeathOfPlayerZeroReturnsToTheStartWithoutAnnouncementOrTurn)
{
    make();
    load(R"(<node name="player0startPositionChase" position="-5 7"/>)");
    bodyOf(bird)->setAngle(0.3f);
    frame();
    KRN::EventManager* events = the<KRN::EventManager>();
    events->getEvent(KRN::Symbolize("onSuddenDeath"))->emit(nullptr);
    EXPECT_TRUE(component->suddenDeath());
    EXPECT_FALSE(bodyOn());
    EXPECT_FALSE(shown());
    EXPECT_FALSE(heard("respawnStarted"));
    frames(int(2.0 / kRespawnDt) - 1, kRespawnDt, 0.0);
    EXPECT_EQ(component->phase(), Respawn::Scheduled);
    frame(kRespawnDt, 0.0);
    EXPECT_EQ(component->phase(), Respawn::Indicating);
    frames(int(0.5 / kRespawnDt), 0.0, kRespawnDt);
    ASSERT_TRUE(heard("revive"));
    EXPECT_FALSE(heard("onIndicatingRespawn"));
    EXPECT_NEAR(birdAt().x, -5.0f, 1e-3f);
    EXPECT_NEAR(birdAt().y, 7.0f, 1e-3f);
    EXPECT_NEAR(bodyOf(bird)->velocity().x, 0.0f, 1e-5f);
    EXPECT_NEAR(bodyOf(bird)->body()->GetAngle(), 0.3f, 1e-5f);

    // A sudden death sticks: later deaths announce but schedule nothing.
    ears.clear();
    send(bird, "onOffscreenDeath", nullptr);
    EXPECT_TRUE(heard("respawnStarted"));
    frames(256);
    EXPECT_FALSE(heard("onIndicatingRespawn"));
}

TEST_F(RespawnTest, OutsideAChaseOnlyReviveActs)
{
    make("Singleplayer");
    send(bird, "onOffscreenDeath", nullptr);
    the<KRN::EventManager>()->getEvent(KRN::Symbolize("onSuddenDeath"))->emit(nullptr);
    EXPECT_EQ(component->phase(), Respawn::Idle);
    EXPECT_TRUE(bodyOn());
    EXPECT_FALSE(heard("respawnStarted"));
    component->scheduleRespawn(true);
    EXPECT_EQ(component->phase(), Respawn::Scheduled);
    send(bird, "revive", nullptr);
    EXPECT_EQ(component->phase(), Respawn::Idle);
}

TEST_F(RespawnTest, APlayerWhoLostHasItsRespawnCancelled)
{
    make();
    send(bird, "onOffscreenDeath", nullptr);
    toAnnouncement();
    ASSERT_TRUE(effect()->enabled());
    bird->getComponent<PlayableCharacter>()->onLoose();
    EXPECT_EQ(component->phase(), Respawn::Scheduled);
    EXPECT_FALSE(effect()->enabled());
    frames(256);
    EXPECT_FALSE(heard("revive"));
}

TEST_F(RespawnTest, TheGlowGrowsAndFadesInTheCharactersColourAndWithoutItTheRespawnRunsAlike)
{
    for (bool withGlow : {true, false}) {
        make("Chase", 1.5f, KRN::V2f(0.0f, 0.0f), "", "", KRN::V2f(30.0f, 0.0f), withGlow);
        send(bird, "onOffscreenDeath", nullptr);
        toAnnouncement();
        frames(int(0.5 / kRespawnDt));
        ASSERT_TRUE(heard("revive")) << withGlow;
        KRN::SpriteRenderer* glow = component->glow();
        EXPECT_EQ(glow != nullptr, withGlow);
        if (glow) {
            EXPECT_TRUE(glow->visible());
            frames(8); // an eighth of a second: growing, fading
            EXPECT_GT(glow->size().x, 0.0f);
            EXPECT_LT(glow->blendColor().a, 1.0f);
            EXPECT_FLOAT_EQ(glow->blendColor().b, 0.8f);
            frames(32);
            EXPECT_FALSE(glow->visible());
            EXPECT_EQ(glow->size().x, 0.0f);
        }
        KRN::NodeManager::destroy(bird, false);
        KRN::NodeManager::destroy(flail, false);
        Singleton<KRN::GameStateManager>::destroyInstance();
        ears.clear();
    }
}

// ---- What gone things leave

TEST_F(RespawnTest, TheRespawnEventIsFoundAgainAfterAnUnloadDroppedIt)
{
    make();
    send(bird, "onOffscreenDeath", nullptr);
    toAnnouncement();
    the<KRN::EventManager>()->unregisterEvent(KRN::Symbolize("onCharacterRespawn"));
    EnvironmentEars after;
    after.listenGlobal("onCharacterRespawn");
    frames(int(0.5 / kRespawnDt));
    ASSERT_EQ(after.names.size(), 1u);
    EXPECT_EQ(after.payloads[0], bird);
}

TEST_F(RespawnTest, AGoneEffectOrGlowIsSkippedAndAGoneBirdEndsItsGlow)
{
    make();
    send(bird, "onOffscreenDeath", nullptr);
    toAnnouncement();
    frames(int(0.5 / kRespawnDt));
    ASSERT_TRUE(heard("revive"));
    ASSERT_TRUE(the<KRN::ActionManager>()->isRunning(component->glowAction()));
    // The effect's node goes mid-glow: the glow's steps are skipped.
    KRN::NodeManager::destroy(bird->getChild(KRN::Symbolize("respawnEffect"), false), false);
    frames(40);
    send(bird, "onOffscreenDeath", nullptr);
    toAnnouncement();
    frames(int(0.5 / kRespawnDt));
    EXPECT_EQ(count("revive"), 2);
    // A new glow, then the bird goes with it running.
    load(R"(<node name="other"/>)");
    KRN::NodeManager::destroy(bird, false);
    frames(40);
}

TEST_F(RespawnTest, AFarFlailWithAShrinkingHeightCastsNoEmptyRay)
{
    make("Chase", 1.5f, KRN::V2f(0.0f, 0.0f), "", "", KRN::V2f(0.0f, 1e6f));
    block(1.0f, 20.0f);
    send(bird, "onOffscreenDeath", nullptr);
    toAnnouncement();
    frames(int(0.5 / kRespawnDt) - 1); // to the first positioning tick: blocked at the full height
    ASSERT_EQ(component->phase(), Respawn::Positioning);
    ASSERT_FALSE(heard("revive"));
    // A height far below what a float holds at 1e6: the ray has no length.
    frame(kRespawnDt, 0.4999);
    ASSERT_TRUE(heard("revive"));
    EXPECT_NEAR(birdAt().y, 1e6f, 0.5f);
}

TEST_F(RespawnTest, WithoutAFlailTheBirdComesBackWhereItIsWithOneNotice)
{
    make();
    KRN::NodeManager::destroy(flail, false);
    bodyOf(bird)->setPosition(KRN::V2f(4.0f, 5.0f));
    send(bird, "onOffscreenDeath", nullptr);
    toAnnouncement();
    frames(int(0.5 / kRespawnDt));
    ASSERT_TRUE(heard("revive"));
    EXPECT_TRUE(bodyOn());
    EXPECT_TRUE(shown());
    EXPECT_NEAR(birdAt().x, 4.0f, 1e-3f);
    EXPECT_NEAR(birdAt().y, 5.0f, 1e-3f);
    EXPECT_EQ(respawnNotices.size(), 1u);
}

} // namespace KorrinGames::Test
