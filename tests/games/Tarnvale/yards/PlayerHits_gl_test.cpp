// The player's bird takes hits on a quiet yard ("yard_stormYard"): its
// damage director stops it, its state machine's stun throws it, and a death
// fades the HUD's overlay in.
#include "games/Tarnvale/yards/YardLevel.h"

#include "Tarnvale/GameStructs.h"
#include "Tarnvale/SingleplayerSession.h"
#include "Tarnvale/combat/Stunnable.h"
#include "Tarnvale/gameplay/DamageDirector.h"
#include "Tarnvale/gameplay/Health.h"
#include "core/actions/ActionManager.h"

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

    Korrin* korrin = Singleton<Korrin>::instance();
    TaskManager* tasks = Singleton<TaskManager>::instance();
    ActionManager* actions = Singleton<ActionManager>::instance();
    double t = the<GameClock>()->gameTime();
    // Whole frames; the sequences advance by the same real time.
    auto frames = [&](int n) {
        for (int i = 0; i < n; ++i) {
            t += 1.0 / 60.0;
            for (int tick = 0; tick < 3; ++tick)
                fullTick();
            ComponentManager::updateComponents(UpdateStage::FrameInterpolate);
            logicFrame(korrin, tasks, t);
            actions->advance(1.0f / 60.0f, 1.0f / 60.0f);
        }
    };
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
    // Ticks until the machine has entered "stunned"; the velocity is read
    // before the next physics step damps it.
    for (int tick = 0; tick < 30 && ears.entered == 0; ++tick) {
        for (UpdateStage::Enum stage : {UpdateStage::TickFirst, UpdateStage::TickEarly, UpdateStage::TickControl,
                                        UpdateStage::TickLogic})
            ComponentManager::updateComponents(stage);
        if (ears.entered)
            ears.thrown.push_back(body->velocity());
        physicsTick();
    }
    ASSERT_EQ(ears.thrown.size(), 1u) << "its machine entered \"stunned\"";
    EXPECT_NEAR(ears.thrown[0].x, 40.0f, 1.5f) << "0.1 x 40 x 10 for the living player";
    EXPECT_NEAR(ears.thrown[0].y, 0.0f, 1.0f);
    frames(60);

    // A kill with a life left: the death's events at once, the overlay in
    // 2.5 s later; "death" at 6.5 s takes the life, the revival brings the
    // bird back and fades the overlay out.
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
    drawFrame(manager);
    EXPECT_NEAR(channel(32, 32, 0), 115, 4);
    EXPECT_NEAR(channel(32, 32, 1), 15, 4);
    EXPECT_NEAR(channel(32, 32, 2), 20, 4);
    EXPECT_FALSE(health->alive());
    frames(240);
    for (int i = 0; i < 40 && !player->hasAnyTags(KorrinGames::GameTags::alive); ++i)
        frames(15);
    EXPECT_EQ(KorrinGames::SingleplayerSession::progressData.lives, 0);
    EXPECT_TRUE(health->alive());
    EXPECT_TRUE(player->hasAnyTags(KorrinGames::GameTags::alive)) << "revived";
    frames(100);
    drawFrame(manager);
    EXPECT_GT(std::abs(channel(32, 32, 0) - 115) + std::abs(channel(32, 32, 1) - 15), 30) << "the veil has gone";
    KorrinGames::SingleplayerSession::init();

    events->getEvent(player, "enterStunned")->disconnect(&ears);
    events->getEvent(player, "die")->disconnect(&ears);
    events->getEvent(Symbolize("playerDied"))->disconnect(&ears);
}
