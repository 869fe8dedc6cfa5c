// The player's bird takes hits on a quiet yard ("yard_stormYard"): its
// damage director stops it, its state machine's stun throws it, and a death
// fades the HUD's overlay in.
#include "games/Tarnvale/yards/YardLevel.h"

#include "Tarnvale/GameStructs.h"
#include "Tarnvale/SingleplayerSession.h"
#include "Tarnvale/combat/Stunnable.h"
#include "Tarnvale/gameplay/DamageDirector.h"
#include "Tarnvale/gameplay/Health.h"
#include "Tarnvale/gameplay/RevivalDirector.h"
#include "actions/ActionManager.h"
#include "graphics/Camera2D.h"

using namespace KRN;
using namespace KRN::Test;

namespace {

class PlayerHits : public YardLevel {};

// The bird's entries into "stunned" and the deaths announced; the test
// notes the velocity the entry left.
struct PlayerHitsEars {
    std::vector<V2f> thrown;
    int entered = 0;
    int die = 0;
    int playerDied = 0;
    void enterStunned(void*) { ++entered; }
    void onDie(void*) { ++die; }
    void onPlayerDied(void*) { ++playerDied; }
};

} // namespace

TEST_F(PlayerHits, ABallisticHitStopsAndThrowsTheBirdAndItsDeathVeilsTheScreenUntilALifeIsTaken)
{
    loadYard("stormYard");
    Node* player = NodeManager::getNode(Symbolize("thePlayer"));
    ASSERT_NE(player, nullptr);
    auto* director = player->getComponent<KorrinGames::DamageDirector>();
    auto* health = player->getComponent<KorrinGames::Health>();
    Box2dBody* body = player->getComponent<Box2dBody>();
    ASSERT_TRUE(director && health && body && player->getComponent<KorrinGames::Stunnable>());
    ASSERT_NE(player->getChild(Symbolize("crashFeather"), false), nullptr);

    auto frames = [](int n) { FrameDriver::frames(n); };
    PlayerHitsEars ears;
    EventManager* events = the<EventManager>();
    events->getEvent(player, "enterStunned")->connectMethod<PlayerHitsEars, &PlayerHitsEars::enterStunned>(&ears);
    events->getEvent(player, "die")->connectMethod<PlayerHitsEars, &PlayerHitsEars::onDie>(&ears);
    events->getEvent(Symbolize("playerDied"))->connectMethod<PlayerHitsEars, &PlayerHitsEars::onPlayerDied>(&ears);

    // In the air above the yard, rising.
    body->setModelPosition(V2f(0.0f, 6.0f));
    frames(30);
    body->setModelVelocity(V2f(0.0f, 3.0f));
    KorrinGames::Damage hit = KorrinGames::Damage::defaultDescriptor();
    hit.kind = KorrinGames::Damage::Ballistic;
    hit.amount = 1.0f;
    hit.impulse = V2f(0.1f, 0.0f);
    hit.recoverDuration = 0.5f;
    events->emitNodeEvent(player, "damage", &hit);
    EXPECT_EQ(body->velocity(), V2f(0.0f, 0.0f)) << "stopped";
    // Frames until the machine has entered "stunned"; the velocity is read
    // in that tick, before its physics step damps it.
    {
        StepWatch watch([&](const std::string& step) {
            if (step == "Box2dManager::update" && ears.entered && ears.thrown.empty())
                ears.thrown.push_back(body->velocity());
        });
        for (int frame = 0; frame < 10 && ears.entered == 0; ++frame)
            FrameDriver::frame();
    }
    ASSERT_EQ(ears.thrown.size(), 1u) << "its machine entered \"stunned\"";
    EXPECT_NEAR(ears.thrown[0].x, 40.0f, 1.5f) << "0.1 x 40 x 10 for the living player";
    EXPECT_NEAR(ears.thrown[0].y, 0.0f, 1.0f);
    frames(60);

    // A kill with a life left: the death's events at once, the overlay in
    // 2.5 s later, a dark red veil through which the level (and the dying
    // bird) still shows; "death" at 6.5 s takes the life, the revival brings
    // the bird back and fades the overlay out. The veil is read over a
    // place of the yard beside the bird, drawn before the death and under it.
    const V2f beside = body->position() + V2f(12.0f, 4.0f);
    const V2f closeUp(6.0f, 3.375f);
    drawFrameOn(closeUp, beside);
    const int before[3] = {channel(32, 32, 0), channel(32, 32, 1), channel(32, 32, 2)};
    KorrinGames::SingleplayerSession::progressData.lives = 1;
    // The revival, quick: its sequence a second of game time after the spill.
    const float quick = 1.0f;
    ASSERT_TRUE(player->setPropertyValue("RevivalDirector", "sequenceStart", &quick));
    health->setInvincible(false);
    KorrinGames::Damage kill = KorrinGames::Damage::defaultDescriptor();
    kill.kind = KorrinGames::Damage::Scratch;
    kill.amount = 1000.0f;
    events->emitNodeEvent(player, "damage", &kill);
    EXPECT_EQ(ears.die, 1);
    EXPECT_EQ(ears.playerDied, 1);
    frames(150);
    drawFrameOn(closeUp, beside);
    const int veil[3] = {115, 15, 20};
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(channel(32, 32, c), 0.4 * before[c] + 0.6 * veil[c], 6) << "channel " << c << ": veiled by 60 %";
    EXPECT_FALSE(health->alive());
    frames(240);
    for (int i = 0; i < 40 && !player->hasAnyTags(KorrinGames::GameTags::alive); ++i)
        frames(15);
    EXPECT_EQ(KorrinGames::SingleplayerSession::progressData.lives, 0);
    EXPECT_TRUE(health->alive());
    EXPECT_TRUE(player->hasAnyTags(KorrinGames::GameTags::alive)) << "revived";
    frames(100);
    FrameDriver::frame(true);
    EXPECT_GT(std::abs(channel(32, 32, 0) - 115) + std::abs(channel(32, 32, 1) - 15), 30) << "the veil has gone";
    KorrinGames::SingleplayerSession::init();

    events->getEvent(player, "enterStunned")->disconnect(&ears);
    events->getEvent(player, "die")->disconnect(&ears);
    events->getEvent(Symbolize("playerDied"))->disconnect(&ears);
}

// The revival on the yard with short timings: killed with one life, the bird
// gets 80 coin orbs, which go from cyan to red in front of the death's veil;
// 1.41 s into the revival sequence it is back at its death position at full
// health and no orb is left, and "playerRevived" follows.
TEST_F(PlayerHits, ADeathWithALifeLeftEndsInTheRevivalByEightyOrbs)
{
    loadYard("stormYard");
    Node* player = NodeManager::getNode(Symbolize("thePlayer"));
    ASSERT_NE(player, nullptr);
    auto* revival = player->getComponent<KorrinGames::RevivalDirector>();
    auto* health = player->getComponent<KorrinGames::Health>();
    auto* damage = player->getComponent<KorrinGames::DamageDirector>();
    ASSERT_TRUE(revival && health && damage);
    for (auto [property, value] : {std::pair{"rotationTiming", V2f(0.05f, 0.2f)},
                                   std::pair{"liftTiming", V2f(0.1f, 0.6f)},
                                   std::pair{"fadeToRedTiming", V2f(0.1f, 0.3f)}})
        ASSERT_TRUE(player->setPropertyValue("RevivalDirector", property, &value));
    const float sequenceStart = 0.6f;
    ASSERT_TRUE(player->setPropertyValue("RevivalDirector", "sequenceStart", &sequenceStart));

    auto frames = [](int n) { FrameDriver::frames(n); };
    auto real = [] { return the<GameClock>()->realTime(); };
    PlayerHitsEars ears;
    the<EventManager>()->getEvent(Symbolize("playerRevived"))->connectMethod<PlayerHitsEars, &PlayerHitsEars::onPlayerDied>(&ears);

    player->getComponent<Box2dBody>()->setModelPosition(V2f(0.0f, 6.0f));
    frames(10);
    KorrinGames::SingleplayerSession::progressData.lives = 1;
    health->setInvincible(false);
    KorrinGames::Damage kill = KorrinGames::Damage::defaultDescriptor();
    kill.kind = KorrinGames::Damage::Scratch;
    kill.amount = 1000.0f;
    the<EventManager>()->emitNodeEvent(player, "damage", &kill);
    for (int i = 0; i < 360 && revival->orbs().empty(); ++i)
        frames(1);
    ASSERT_EQ(revival->orbs().size(), 80u) << "the spill";
    std::vector<PoolHandle> orbs;
    for (const auto& parts : revival->orbs())
        orbs.push_back(parts.node);

    // A pixel of one orb's glow beside its triangle, against the same spot
    // drawn a moment before: red minus green.
    Camera2D* camera = the<RenderManager>()->getCamera("camera1");
    ASSERT_NE(camera, nullptr);
    auto glowRedness = [&]() {
        Node* orb = NodeManager::getNode(orbs[0]);
        // The camera over the glow, beside the triangle: the window's middle.
        drawFrameOn(camera->size(), [orb] { return orb->worldPosition() + V2f(0.4f, 0.0f); });
        return channel(32, 32, 0) - channel(32, 32, 1);
    };
    frames(1);
    const int cyan = glowRedness();
    const float start = revival->startTime();
    for (int i = 0; i < 600 && the<GameClock>()->currentTime() - start < 0.45f; ++i)
        frames(1);
    const int red = glowRedness();
    EXPECT_GT(red - cyan, 30) << "cyan " << cyan << ", red " << red;

    for (int i = 0; i < 900 && revival->revivalSequence().isNull(); ++i)
        frames(1);
    ASSERT_FALSE(revival->revivalSequence().isNull());
    const double sequenceAt = real();
    // The orbs go and the bird is put back in the same step of the sequence.
    while (real() < sequenceAt + 2.0 && NodeManager::getNode(orbs[0]))
        frames(1);
    EXPECT_NEAR(real() - sequenceAt, 1.41, 2.0 / 60.0);
    const V2f death = damage->deathPosition();
    EXPECT_NEAR(player->getComponent<Box2dBody>()->position().x, death.x, 0.05f);
    EXPECT_NEAR(player->getComponent<Box2dBody>()->position().y, death.y, 0.05f);
    EXPECT_FLOAT_EQ(health->health(), health->healthMax());
    for (PoolHandle orb : orbs)
        EXPECT_EQ(NodeManager::getNode(orb), nullptr) << "no orb is left";
    EXPECT_EQ(ears.playerDied, 0);
    frames(30);
    EXPECT_EQ(ears.playerDied, 1) << "\"playerRevived\" follows";
    KorrinGames::SingleplayerSession::init();
    the<EventManager>()->getEvent(Symbolize("playerRevived"))->disconnect(&ears);
}

namespace {

// What the HUD's health bar shows: the scale of its fill bars, each the
// share of the bird's health drawn.
struct HealthBarShown {
    float lower = -1.0f; // the middleground
    float upper = -1.0f; // the foreground
};

HealthBarShown healthBarShown()
{
    HealthBarShown shown;
    Node* bar = Node::find(FindSymbol("modeHUD.HUD.health"));
    if (!bar)
        return shown;
    if (Node* lower = bar->getChild(Symbolize("middleground"), false))
        shown.lower = lower->scale().x;
    if (Node* upper = bar->getChild(Symbolize("foreground"), false))
        shown.upper = upper->scale().x;
    return shown;
}

} // namespace

// Killed with a life left, the bird is revived at full health, and the HUD's
// bar shows it full again: the level restored the health silently when it
// took the life, so the revival's heal finds nothing to heal and the bar
// follows the revival's own word. A hit and a heal move the bar as well.
TEST_F(PlayerHits, TheHealthBarShowsTheHealthOfTheRevivedBird)
{
    loadYard("stormYard");
    Node* player = NodeManager::getNode(Symbolize("thePlayer"));
    ASSERT_NE(player, nullptr);
    auto* health = player->getComponent<KorrinGames::Health>();
    ASSERT_NE(health, nullptr);
    ASSERT_NE(Node::find(FindSymbol("modeHUD.HUD.health")), nullptr);
    auto frames = [](int n) { FrameDriver::frames(n); };
    player->getComponent<Box2dBody>()->setModelPosition(V2f(0.0f, 6.0f));
    frames(40);
    EXPECT_NEAR(healthBarShown().lower, 1.0f, 1e-3f) << "full as the level starts";
    EXPECT_NEAR(healthBarShown().upper, 1.0f, 1e-3f);

    // A hit of a quarter, then a heal of half that.
    health->setInvincible(false);
    KorrinGames::Damage hit = KorrinGames::Damage::defaultDescriptor();
    hit.kind = KorrinGames::Damage::Scratch;
    hit.amount = 0.25f * health->healthMax();
    the<EventManager>()->emitNodeEvent(player, "damage", &hit);
    frames(70);
    EXPECT_NEAR(healthBarShown().lower, 0.75f, 1e-3f) << "after the hit";
    EXPECT_NEAR(healthBarShown().upper, 0.75f, 1e-3f);
    health->heal(0.125f * health->healthMax());
    frames(40);
    EXPECT_NEAR(healthBarShown().lower, 0.875f, 1e-3f) << "after the heal";
    EXPECT_NEAR(healthBarShown().upper, 0.875f, 1e-3f);

    // The death empties the bar; the revival, a second of game time after
    // the spill (after the life was taken), fills it.
    KorrinGames::SingleplayerSession::progressData.lives = 1;
    const float quick = 1.0f;
    ASSERT_TRUE(player->setPropertyValue("RevivalDirector", "sequenceStart", &quick));
    bool tookTheLife = false;
    health->setInvincible(false);
    KorrinGames::Damage kill = KorrinGames::Damage::defaultDescriptor();
    kill.kind = KorrinGames::Damage::Scratch;
    kill.amount = 1000.0f;
    the<EventManager>()->emitNodeEvent(player, "damage", &kill);
    frames(10);
    EXPECT_NEAR(healthBarShown().upper, 0.0f, 1e-3f) << "dead";
    for (int i = 0; i < 1200 && !player->hasAnyTags(KorrinGames::GameTags::alive); ++i) {
        frames(1);
        tookTheLife = tookTheLife || KorrinGames::SingleplayerSession::progressData.lives == 0;
    }
    ASSERT_TRUE(player->hasAnyTags(KorrinGames::GameTags::alive)) << "revived";
    EXPECT_TRUE(tookTheLife) << "the level took the life before the revival";
    EXPECT_FLOAT_EQ(health->health(), health->healthMax());
    frames(40);
    EXPECT_NEAR(healthBarShown().lower, 1.0f, 1e-3f) << "the revived bird's health";
    EXPECT_NEAR(healthBarShown().upper, 1.0f, 1e-3f);
    KorrinGames::SingleplayerSession::init();
}
