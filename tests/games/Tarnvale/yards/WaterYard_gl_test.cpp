// The waterYard's cases, each on its yard level ("yard_waterYard").
#include "games/Tarnvale/yards/YardLevel.h"

#include "Tarnvale/GameStructs.h"
#include "Tarnvale/environment/DamageZone.h"
#include "Tarnvale/gameplay/DamageDirector.h"

using namespace KRN;
using namespace KRN::Test;

namespace {

class WaterYard : public YardLevel {};

} // namespace

// The water yard: light crates float half under in the tank, the player
// diving in muffles the mix until it comes out, and the thorn bush and the
// swinging log lower the player's health, which the gauge's needle shows.
TEST_F(WaterYard, ItsTankFloatsCratesMufflesThePlayerAndItsBushAndLogHurtIt)
{
    loadYard("waterYard");
    auto node = [](const char* name) { return NodeManager::getNode(Symbolize(name)); };
    Node* pond = node("waterYard.pond");
    Node* player = node("thePlayer");
    ASSERT_NE(pond, nullptr);
    ASSERT_NE(player, nullptr);
    auto* water = pond->getComponent<KorrinGames::Water>();
    ASSERT_NE(water, nullptr);
    EXPECT_FLOAT_EQ(water->surfaceLevel(), -9.5f);
    SoundManager* sounds = Singleton<SoundManager>::instance();
    SoundManager::ChannelGroup* master = sounds->getChannelGroup(FindSymbol("master"));
    ASSERT_NE(sounds->getDSPEffect(master, DSP::Lowpass), nullptr);
    auto frames = [&](int n) { FrameDriver::frames(n); };
    auto health = [&] {
        float value = -1.0f;
        player->getPropertyValue("Health", "health", &value);
        return value;
    };
    auto putPlayer = [&](V2f p) {
        Box2dBody* body = player->getComponent<Box2dBody>();
        body->setModelPosition(p);
        body->setVelocity(V2f(0.0f, 0.0f));
    };
    // Out of everyone's way while the crates settle.
    putPlayer(V2f(-20.0f, 6.0f));
    frames(6 * 60);
    for (const char* crate : {"waterYard.crateA", "waterYard.crateB"}) {
        Node* c = node(crate);
        ASSERT_NE(c, nullptr) << crate;
        EXPECT_NEAR(c->getComponent<Box2dBody>()->position().y, -9.5f, 0.1f) << crate << " floats half under";
        EXPECT_TRUE(c->hasAnyTags(KorrinGames::Water::UnderwaterTag)) << crate;
    }
    EXPECT_TRUE(sounds->getDSPEffect(master, DSP::Lowpass)->bypass());
    EXPECT_FLOAT_EQ(health(), 100.0f);

    // Diving in muffles the mix; coming out opens it and switches the filter off.
    putPlayer(V2f(-6.0f, -11.5f));
    frames(45);
    EXPECT_TRUE(player->hasAnyTags(KorrinGames::Water::UnderwaterTag));
    EXPECT_FALSE(sounds->getDSPEffect(master, DSP::Lowpass)->bypass());
    EXPECT_NEAR(sounds->getDSPParameter(master, DSP::Lowpass, DSP::Cutoff), 500.0f, 1.0f);
    putPlayer(V2f(-20.0f, 6.0f));
    frames(60);
    EXPECT_FALSE(player->hasAnyTags(KorrinGames::Water::UnderwaterTag));
    EXPECT_TRUE(sounds->getDSPEffect(master, DSP::Lowpass)->bypass());
    EXPECT_NEAR(sounds->getDSPParameter(master, DSP::Lowpass, DSP::Cutoff), 22000.0f, 1.0f);
    EXPECT_FLOAT_EQ(health(), 100.0f);

    // In the thorn bush: 5 points half a second after coming in, then every half second.
    putPlayer(node("waterYard.thornBush")->position());
    frames(20);
    EXPECT_FLOAT_EQ(health(), 100.0f);
    frames(20);
    EXPECT_FLOAT_EQ(health(), 95.0f);
    frames(30);
    EXPECT_FLOAT_EQ(health(), 90.0f);
    putPlayer(V2f(-20.0f, 6.0f));
    frames(60);
    EXPECT_FLOAT_EQ(health(), 90.0f);

    // Where the log's lower end passes, while the log is raised to one side:
    // knocked, 10 points.
    Box2dBody* log = node("waterYard.beam.log")->getComponent<Box2dBody>();
    for (int i = 0; i < 180 && std::fabs(log->angle()) < 0.8f; ++i)
        frames(1);
    ASSERT_GE(std::fabs(log->angle()), 0.8f) << "the log swings";
    putPlayer(V2f(-6.0f, -4.4f));
    frames(60);
    EXPECT_FLOAT_EQ(health(), 80.0f);
    // The gauge's needle: up at full health, turned by the part lost.
    const float needle = node("healthGauge.needle")->rotation();
    EXPECT_NEAR(needle, 3.1416f * (1.0f - health() / 100.0f), 0.01f);
}

// The player's hoopoe in the water yard's pond with the flap button held:
// its strokes take their wing animation's time (not one every third tick),
// the buoyancy and the strokes take it up at a swimmer's speed, and once out
// of the water it leaves the water states although the button is still held.
TEST_F(WaterYard, ThePlayerHoldingFlapInThePondStrokesAtAStrokesPaceAndLeavesTheWaterStatesOnceOut)
{
    loadYard("waterYard");
    Node* bird = NodeManager::getNode(Symbolize("thePlayer"));
    ASSERT_NE(bird, nullptr);
    auto* machine = bird->getComponent<KorrinGames::BirdStateMachine>();
    ASSERT_NE(machine, nullptr);
    Box2dBody* body = bird->getComponent<Box2dBody>();
    auto run = [](int n) { FrameDriver::frames(n); };
    auto underWater = [&] { return machine->isInState(Symbolize("underWater")); };
    auto wet = [&] { return bird->hasAnyTags(KorrinGames::Water::UnderwaterTag); };
    body->setModelPosition(V2f(-6.0f, -11.8f));
    body->setVelocity(V2f(0.0f, 0.0f));
    run(10);
    ASSERT_TRUE(wet());
    ASSERT_TRUE(underWater()) << "it swims: " << machine->currentStateName().c_str();

    struct HoopoeStrokes {
        int n = 0;
        void on(void*) { ++n; }
    } strokes;
    Event* stroke = the<EventManager>()->getEvent(bird, "enterWaterflap");
    stroke->connectMethod<HoopoeStrokes, &HoopoeStrokes::on>(&strokes);
    // DOWN steers (an idle bird only bathes) and SPACE flaps: a second
    // down, then UP out of the pond.
    InputManager::setKeyDown(Key::DOWN, true);
    InputManager::setKeyDown(Key::SPACE, true);
    int wetFrames = 0;
    float fastest = 0.0f;
    for (; wetFrames < 240 && (wetFrames < 60 || wet()); ++wetFrames) {
        if (wetFrames == 60) {
            InputManager::setKeyDown(Key::DOWN, false);
            InputManager::setKeyDown(Key::UP, true);
        }
        run(1);
        fastest = std::max(fastest, body->velocityLength());
    }
    stroke->disconnect(&strokes);
    EXPECT_FALSE(wet()) << "it came up out of the pond";
    EXPECT_GE(strokes.n, 2) << "it strokes while the button is held";
    EXPECT_LT(strokes.n * 15, wetFrames) << strokes.n << " strokes in " << wetFrames
                                         << " frames: not one every third tick";
    EXPECT_LT(fastest, 16.0f) << "no run-away under water (its top speed in the air is 15)";

    // Out of the water with the button still held: the water states end.
    for (int f = 0; f < 5 && underWater() && !wet(); ++f)
        run(1);
    EXPECT_FALSE(underWater()) << "still in " << machine->currentStateName().c_str();
    InputManager::setKeyDown(Key::SPACE, false);
    InputManager::setKeyDown(Key::UP, false);
    InputManager::setKeyDown(Key::DOWN, false);
    run(1);
}

// Walked into the thorn bush with its last 5 points and a life left, the
// bird dies there; the thorns' push carries the body on, but the revival
// brings it back beside the bush, at the nearest place clear of it, where
// nothing hurts it again.
TEST_F(WaterYard, ABirdKilledInTheThornBushIsRevivedBesideItWhereItDied)
{
    loadYard("waterYard");
    Node* player = NodeManager::getNode(Symbolize("thePlayer"));
    Node* bush = NodeManager::getNode(Symbolize("waterYard.thornBush"));
    ASSERT_NE(player, nullptr);
    ASSERT_NE(bush, nullptr);
    auto* health = player->getComponent<KorrinGames::Health>();
    auto* damage = player->getComponent<KorrinGames::DamageDirector>();
    Box2dBody* body = player->getComponent<Box2dBody>();
    ASSERT_TRUE(health && damage && body);
    KorrinGames::SingleplayerSession::progressData.lives = 1;
    const float quick = 1.0f;
    ASSERT_TRUE(player->setPropertyValue("RevivalDirector", "sequenceStart", &quick));
    // On the ground east of the bush, then walking west into it.
    body->setModelPosition(V2f(1.5f, -11.5f));
    body->setVelocity(V2f(0.0f, 0.0f));
    FrameDriver::frames(40);
    const float five = 5.0f;
    player->setPropertyValue("Health", "health", &five);
    YardEars ears;
    V2f diedAt(1e9f, 1e9f);
    ears.onHear = [&](const std::string& name, void*) {
        if (name == "die")
            diedAt = body->position();
    };
    ears.listen(player, "die");
    holdKey(Key::LEFT, true);
    for (int i = 0; i < 180 && health->alive(); ++i)
        FrameDriver::frame();
    holdKey(Key::LEFT, false);
    ASSERT_FALSE(health->alive()) << "the thorns killed it";
    ASSERT_EQ(ears.count("die"), 1);
    EXPECT_NEAR(damage->deathPosition().x, diedAt.x, 0.01f) << "where it died";
    EXPECT_NEAR(damage->deathPosition().y, diedAt.y, 0.01f);
    FrameDriver::frames(60);
    EXPECT_GT(glm::length(body->position() - diedAt), 0.3f) << "the push carried the body on";

    for (int i = 0; i < 1500 && !player->hasAnyTags(KorrinGames::GameTags::alive); ++i)
        FrameDriver::frame();
    ASSERT_TRUE(player->hasAnyTags(KorrinGames::GameTags::alive)) << "revived";
    const V2f revivedAt = body->position();
    // The bush is 1.8 by 1.6, the bird's radius 0.5 and it is kept 0.5
    // from the thorns: the nearest such place lies within 2.1 of any place
    // inside.
    EXPECT_LT(glm::length(revivedAt - diedAt), 2.1f) << "beside where it died, at " << revivedAt.x << ", "
                                                      << revivedAt.y;
    // Past its 2 s of invincibility nothing hurts it.
    FrameDriver::frames(4 * 60);
    EXPECT_FLOAT_EQ(health->health(), health->healthMax()) << "revived at " << revivedAt.x << ", " << revivedAt.y;
    EXPECT_EQ(bush->getComponent<KorrinGames::DamageZone>()->numPending(), 0u) << "not in the thorns";
    KorrinGames::SingleplayerSession::init();
}
