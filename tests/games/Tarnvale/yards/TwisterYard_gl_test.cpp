// The twister yard ("yard_twisterYard"): a crate dropped into the whirl is
// told "whirl", swung round the centre for the held time, flung out and
// told "recover" a second later; a bird dropped through the haze above it
// is stunned and falls through the whirl untouched; a bird walking in is
// caught as a crate is, and one standing in the whirl while a crate is held
// is caught once the crate is let go.
#include "games/Tarnvale/yards/YardLevel.h"

#include "Tarnvale/bird/BirdStateMachine.h"
#include "Tarnvale/combat/Stunnable.h"
#include "Tarnvale/wind/Twister.h"
#include "components/flow/Spawner.h"
#include "math/Math.h"

#include <algorithm>

using namespace KRN;
using namespace KRN::Test;

namespace {

// The game times of one node event, with the payloads.
struct TwisterEar {
    std::vector<double> times;
    std::vector<void*> payloads;
    void hear(void* payload)
    {
        times.push_back(the<GameClock>()->gameTime());
        payloads.push_back(payload);
    }
};

class TwisterYard : public YardLevel {
protected:
    // The yard with its twister and its chute, the chute still dropping.
    void SetUp() override
    {
        YardLevel::SetUp();
        loadYard("twisterYard");
        node = nodeNamed("twister");
        ASSERT_NE(node, nullptr);
        twister = node->getComponent<KorrinGames::Twister>();
        Node* chuteNode = nodeNamed("twisterChute");
        ASSERT_TRUE(twister && chuteNode);
        chute = chuteNode->getComponent<Spawner>();
        ASSERT_NE(chute, nullptr);
    }
    static void frames(int n) { FrameDriver::frames(n); }
    static void listen(Node* node, const char* event, TwisterEar* ear)
    {
        the<EventManager>()->getEvent(node, event)->connectMethod<TwisterEar, &TwisterEar::hear>(ear);
    }

    Node* node = nullptr;
    KorrinGames::Twister* twister = nullptr;
    Spawner* chute = nullptr;
};

} // namespace

TEST_F(TwisterYard, ACrateDroppedInIsSwungRoundFlungOutAndRecovers)
{
    EXPECT_EQ(twister->particleSystemCount(), 1u) << "the dust";
    chute->stopSpawning();
    twister->twistDurationRange = V2f(1.5f, 1.5f);

    std::vector<PoolHandle> crates;
    chute->spawn(1, &crates, V2f(156.0f, 1.0f));
    ASSERT_EQ(crates.size(), 1u);
    Node* crate = NodeManager::getNode(crates[0]);
    Box2dBody* body = crate->getComponent<Box2dBody>();
    ASSERT_NE(body, nullptr);
    TwisterEar whirl, recover;
    listen(crate, "whirl", &whirl);
    listen(crate, "recover", &recover);

    const V2f centre = node->position();
    double caught = -1.0, released = -1.0;
    float before = 0.0f, turned = 0.0f;
    int rising = 0;
    for (int f = 0; f < 300 && recover.times.empty(); ++f) {
        frames(1);
        const V2f offset = body->position() - centre;
        const float angle = std::atan2(offset.y, offset.x);
        if (caught < 0.0 && twister->holding()) {
            caught = the<GameClock>()->gameTime();
            before = angle;
            continue;
        }
        if (caught >= 0.0 && released < 0.0) {
            if (!twister->holding()) {
                released = the<GameClock>()->gameTime();
                EXPECT_FLOAT_EQ(body->gravityScale(), 1.0f);
                EXPECT_FLOAT_EQ(body->linearDamping(), 0.0f) << "the crate's own";
                continue;
            }
            const float step = Math<float>::UnwrapRadian(angle - before);
            rising += step >= 0.0f;
            turned -= step;
            before = angle;
            EXPECT_FLOAT_EQ(body->gravityScale(), 0.2f);
        }
    }
    ASSERT_GE(caught, 0.0) << "the crate fell into the whirl";
    ASSERT_EQ(whirl.times.size(), 1u);
    EXPECT_EQ(whirl.payloads[0], twister);
    EXPECT_NEAR(whirl.times[0], caught, 1.0 / 60.0 + 1e-6);
    EXPECT_EQ(rising, 0) << "round the centre one way all the time it is held";
    EXPECT_GT(turned, 3.0f) << "more than half a turn";
    ASSERT_GE(released, 0.0);
    EXPECT_NEAR(released - caught, 1.5, 1.0 / 60.0 + 1e-6);
    ASSERT_EQ(recover.times.size(), 1u);
    EXPECT_EQ(recover.payloads[0], nullptr);
    EXPECT_NEAR(recover.times[0] - released, 1.0, 1.0 / 60.0 + 1e-6);
}

TEST_F(TwisterYard, ABirdDroppedThroughTheHazeIsStunnedAndFallsThroughTheWhirl)
{
    chute->stopSpawning();
    Node* haze = nodeNamed("stunHaze");
    ASSERT_NE(haze, nullptr);
    Node* bird = placeBird(V2f(haze->position().x, 6.0f));
    ASSERT_NE(bird, nullptr);
    auto* machine = bird->getComponent<KorrinGames::BirdStateMachine>();
    auto* stunnable = bird->getComponent<KorrinGames::Stunnable>();
    ASSERT_TRUE(machine && stunnable);
    Box2dBody* body = bird->getComponent<Box2dBody>();
    body->setModelVelocity(V2f(0.0f, -6.0f));
    TwisterEar whirl;
    listen(bird, "whirl", &whirl);

    const V2f centre = node->position();
    bool stunnedInHaze = false, heldEver = false;
    float lowest = body->position().y;
    for (int f = 0; f < 240; ++f) {
        frames(1);
        stunnedInHaze = stunnedInHaze || machine->currentStateName() == Symbolize("stunned");
        heldEver = heldEver || twister->holding();
        lowest = std::min(lowest, body->position().y);
    }
    EXPECT_TRUE(stunnedInHaze) << "the haze stuns the bird";
    EXPECT_LT(lowest, centre.y) << "it fell past the whirl's centre";
    EXPECT_TRUE(whirl.times.empty()) << "no whirl for a stunned bird";
    EXPECT_FALSE(heldEver);
}

// The player's bird is caught as a crate is: walked in from the west along
// the ground (with Right, let go once it is caught; at 1/60 s frames and
// at frames as a loaded machine gives them), it is lifted off the ground,
// swung round and flung out; standing in the whirl while a crate is held,
// it is caught when the crate is let go.
TEST_F(TwisterYard, ABirdWalkingInIsCaughtAndOneInsideIsCaughtWhenTheTwisterIsFree)
{
    chute->stopSpawning();
    const V2f centre = node->position();
    Node* bird = nodeNamed("thePlayer");
    ASSERT_NE(bird, nullptr);
    Box2dBody* body = bird->getComponent<Box2dBody>();
    TwisterEar whirl;
    listen(bird, "whirl", &whirl);

    const std::vector<double> steady{1.0 / 60.0};
    const std::vector<double> uneven{1.0 / 30.0, 1.0 / 120.0, 1.0 / 60.0, 1.0 / 180.0};
    for (const std::vector<double>* times : {&steady, &uneven}) {
        SCOPED_TRACE(times->size());
        whirl.times.clear();
        placeBird(V2f(152.0f, -12.0f));
        int f = 0;
        auto frame = [&] { FrameDriver::frame((*times)[f++ % times->size()]); };
        holdKey(Key::RIGHT, true);
        while (f < 300 && twister->body() != body)
            frame();
        holdKey(Key::RIGHT, false);
        ASSERT_EQ(twister->body(), body) << "caught walking in";
        EXPECT_LT(body->position().x, 156.0f) << "at the whirl's rim";
        EXPECT_EQ(whirl.times.size(), 1u);
        float highest = body->position().y, turned = 0.0f;
        float before = std::atan2(body->position().y - centre.y, body->position().x - centre.x);
        while (f < 900 && twister->body() == body) {
            frame();
            const float angle = std::atan2(body->position().y - centre.y, body->position().x - centre.x);
            turned -= Math<float>::UnwrapRadian(angle - before);
            before = angle;
            highest = std::max(highest, body->position().y);
        }
        EXPECT_FALSE(twister->holding()) << "flung out";
        EXPECT_GT(highest, centre.y) << "lifted above the whirl's centre, 4 above the ground";
        EXPECT_GT(turned, 3.0f) << "swung round";
    }

    // Standing in the whirl while a crate is held; caught when it goes.
    std::vector<PoolHandle> crates;
    chute->spawn(1, &crates, V2f(156.0f, 1.0f));
    ASSERT_EQ(crates.size(), 1u);
    Box2dBody* crate = NodeManager::getNode(crates[0])->getComponent<Box2dBody>();
    for (int f = 0; f < 120 && twister->body() != crate; ++f)
        frames(1);
    ASSERT_EQ(twister->body(), crate);
    placeBird(V2f(156.0f, -12.0f));
    whirl.times.clear();
    for (int f = 0; f < 30; ++f)
        frames(1);
    ASSERT_EQ(twister->body(), crate) << "still busy";
    EXPECT_TRUE(whirl.times.empty()) << "passed over while the crate is held";
    for (int f = 0; f < 180 && twister->body() == crate; ++f)
        frames(1);
    EXPECT_EQ(twister->body(), body) << "caught once the crate is let go";
    EXPECT_EQ(whirl.times.size(), 1u);
}
