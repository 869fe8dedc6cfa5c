// The fireYard's cases, on its yard level ("yard_fireYard"), and its storm's
// throw on the hazards level, whose view follows the bird (the yard level
// shows the whole yard at once).
#include "games/Tarnvale/yards/YardLevel.h"

using namespace KRN;
using namespace KRN::Test;

namespace {

class FireYard : public YardLevel {};

} // namespace

TEST_F(FireYard, ItsStormStrikesAndHurtsAndItsTorchLightsTheStickThatLightsTheCressetThatLightsTheBird)
{
    std::srand(5);
    loadYard("fireYard");
    auto node = [](const char* name) { return NodeManager::getNode(Symbolize(name)); };
    auto burning = [&](const char* name) {
        bool on = false;
        node(name)->getPropertyValue("Burnable", "isBurning", &on);
        return on;
    };
    for (const char* name : {"fireYard.storm", "fireYard.torch", "fireYard.stick", "fireYard.cresset", "fireYard.bird",
                             "fireYardSky", "thePlayer"})
        ASSERT_NE(node(name), nullptr) << name;
    Node* player = node("thePlayer");
    auto health = [&] {
        float value = -1.0f;
        player->getPropertyValue("Health", "health", &value);
        return value;
    };
    const float healthBefore = health();

    bool torchLit = false, stickLit = false, cressetLit = false, birdLit = false, birdDark = false;
    bool cressetOutAfterBird = false, birdRecovered = false;
    int strikes = 0; // ticks of fire phases
    PoolHandle followed;
    float skyLow = 1.0f, skyHigh = 0.0f;
    SpriteRenderer* birdSprite = node("fireYard.bird")->getComponent<SpriteRenderer>();
    auto* storm = node("fireYard.storm")->getComponent<KorrinGames::LightningArea>();
    ASSERT_EQ(storm->bolts().size(), 3u);
    SpriteRenderer* sky = node("fireYardSky")->getComponent<SpriteRenderer>();
    for (int frame = 0; frame < 60 * 25; ++frame) {
        FrameDriver::frame();
        torchLit = torchLit || burning("fireYard.torch");
        stickLit = stickLit || burning("fireYard.stick");
        cressetLit = cressetLit || burning("fireYard.cresset");
        if (burning("fireYard.bird")) {
            birdLit = true;
            birdDark = birdDark || birdSprite->blendColor().r < 0.11f;
            cressetOutAfterBird = cressetOutAfterBird || !burning("fireYard.cresset");
        } else if (birdLit) {
            birdRecovered = birdRecovered || birdSprite->blendColor() == Color4f(1.0f, 1.0f, 1.0f, 1.0f);
        }
        // The player steps to where each bolt is about to strike.
        for (PoolHandle h : storm->bolts()) {
            auto* bolt = Node::get(h)->getComponent<KorrinGames::Lightning>();
            if (bolt->busy() && bolt->strikeAction() != followed) {
                followed = bolt->strikeAction();
                player->getComponent<Box2dBody>()->setModelPosition(
                    Node::get(h)->getChildByPath("graphics.impact")->worldPosition());
                player->getComponent<Box2dBody>()->setVelocity(V2f(0.0f, 0.0f));
            }
            strikes += bolt->active();
        }
        skyLow = std::min(skyLow, sky->blendColor().a);
        skyHigh = std::max(skyHigh, sky->blendColor().a);
    }
    EXPECT_TRUE(torchLit);
    EXPECT_TRUE(stickLit);
    EXPECT_TRUE(cressetLit);
    EXPECT_TRUE(birdLit);
    EXPECT_TRUE(birdDark);
    EXPECT_TRUE(cressetOutAfterBird);
    EXPECT_TRUE(birdRecovered);
    EXPECT_GT(strikes, 0);
    EXPECT_LT(health(), healthBefore);
    EXPECT_EQ(skyLow, 0.0f);
    EXPECT_GT(skyHigh, 0.2f);
}

namespace {

// Whether any shape of a fixture component overlaps any of another's now.
bool fixturesOverlap(const Box2dFixture* a, const Box2dFixture* b)
{
    for (b2Fixture* fa : a->fixtures())
        for (b2Fixture* fb : b->fixtures())
            for (int ca = 0; ca < fa->GetShape()->GetChildCount(); ++ca)
                for (int cb = 0; cb < fb->GetShape()->GetChildCount(); ++cb)
                    if (b2TestOverlap(fa->GetShape(), ca, fb->GetShape(), cb, fa->GetBody()->GetTransform(),
                                      fb->GetBody()->GetTransform()))
                        return true;
    return false;
}

// Pixels of the brazier's flames in a 64 x 64 view 4 units across above it.
int flamePixels(RenderManager* manager, Node* brazier)
{
    holdCamera1(manager, brazier->worldPosition() + V2f(0.0f, 2.0f), V2f(4.0f, 4.0f));
    FrameDriver::frame(true);
    std::vector<unsigned char> rgba(64 * 64 * 4);
    glReadPixels(0, 0, 64, 64, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    int flames = 0;
    for (size_t i = 0; i < rgba.size(); i += 4)
        flames += rgba[i] > 180 && rgba[i + 2] < 90 && rgba[i] - rgba[i + 1] > 60;
    return flames;
}

} // namespace

// The brazier's fire comes back, the trough puts out the stick dropped in,
// and the crow keeps away from its perch while the beacon burns.
TEST_F(FireYard, ItsBrazierFlaresAgainItsTroughPutsOutTheStickAndItsCrowShiesTheBeacon)
{
    loadYard("fireYard");
    Node* brazier = nodeNamed("fireYard.brazier");
    Node* stick = nodeNamed("fireYard.fireStick");
    Node* wood = nodeNamed("fireYard.fireStick.wood");
    Node* trough = nodeNamed("fireYard.trough");
    Node* crow = nodeNamed("fireYardCrow");
    Node* beacon = nodeNamed("beacon");
    ASSERT_TRUE(brazier && stick && wood && trough && crow && beacon);
    auto burning = [](Node* node) {
        bool on = false;
        node->getPropertyValue("Burnable", "isBurning", &on);
        return on;
    };
    auto waiting = [&] {
        float d = -1.0f;
        crow->getPropertyValue("FlyToPosition", "waitingDistance", &d);
        return d;
    };
    const Box2dFixture* woodShape = wood->getComponent<Box2dFixture>();
    const Box2dFixture* water = trough->getComponent<Box2dFixture>(Symbolize("water"));
    ASSERT_TRUE(woodShape && water);
    EXPECT_TRUE(burning(stick));
    EXPECT_TRUE(burning(beacon));

    const double start = the<GameClock>()->gameTime();
    std::vector<std::pair<bool, double>> brazierChanges;
    bool brazierWas = burning(brazier);
    int tick = 0, enteredAt = -1, outAt = -1;
    int flamesAt3 = -1, flamesAt5 = -1;
    bool fearWhileBeacon = true, calmBy61 = false, shiedTheBrazier = false;
    // Inside each tick: what the crow's flight reads before the tick's
    // control, the wood and the stick once the tick's ticks are done.
    StepWatch watch([&](const std::string& step) {
        if (step == "stage TickControl") {
            if (burning(beacon) && waiting() != 30.0f)
                fearWhileBeacon = false;
            // Afraid again, by the burning brazier.
            if (the<GameClock>()->tickTime() - start > 6.2 && waiting() == 30.0f && burning(brazier) &&
                glm::distance(crow->worldPosition(), brazier->worldPosition()) < 2.0f)
                shiedTheBrazier = true;
        } else if (step == "tick done") {
            if (enteredAt < 0 && fixturesOverlap(woodShape, water))
                enteredAt = tick;
            if (outAt < 0 && !burning(stick))
                outAt = tick;
            ++tick;
        }
    });
    for (int frame = 0; frame < 60 * 9; ++frame) {
        FrameDriver::frame();
        const double t = the<GameClock>()->gameTime();
        if (burning(brazier) != brazierWas) {
            brazierWas = !brazierWas;
            brazierChanges.push_back({brazierWas, t - start});
        }
        if (frame + 1 == 180)
            flamesAt3 = flamePixels(manager, brazier);
        if (frame + 1 == 300)
            flamesAt5 = flamePixels(manager, brazier);
        if (frame + 1 == 366)
            calmBy61 = waiting() == 0.0f && !burning(beacon);
    }
    // Lit 2.0 to 4.0 and from 8.0, within the frame that meets each deadline.
    ASSERT_EQ(brazierChanges.size(), 3u);
    const double expected[] = {2.0, 4.0, 8.0};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(brazierChanges[i].first, i != 1) << i;
        EXPECT_NEAR(brazierChanges[i].second, expected[i], 1.5 / 60.0) << i;
    }
    EXPECT_GT(flamesAt3, 20) << "flames over the brazier at 3 s";
    EXPECT_EQ(flamesAt5, 0) << "none at 5 s";
    ASSERT_GE(enteredAt, 0) << "the wood fell into the water";
    EXPECT_EQ(outAt, enteredAt + 1) << "out the tick after its wood entered";
    EXPECT_TRUE(fearWhileBeacon) << "30 while the beacon burns";
    EXPECT_TRUE(calmBy61) << "0 by 6.1 s";
    EXPECT_TRUE(shiedTheBrazier) << "it came to its perch and brushed the burning brazier";
}

// A bird standing under the storm at (24.5, -12), no key: the bolt that
// meets it stops it and throws it aside a few units, no faster than the
// fastest throw of the other hazards (the thorn bush's and the haze's push
// of 0.05, times the bird's stun of 40 and its amplifier of 10: 20 units a
// second), and the view follows it without a jump.
TEST_F(FireYard, ABoltThrowsTheBirdUnderTheStormAFewUnitsAsideAndTheViewFollows)
{
    loadLevel("hazards");
    Node* player = placeBird(V2f(24.5f, -12.0f));
    ASSERT_NE(player, nullptr);
    Box2dBody* body = player->getComponent<Box2dBody>();
    Camera2D* camera = manager->getCamera("camera1");
    ASSERT_NE(camera, nullptr);
    bool struck = false;
    YardEars ears;
    ears.onHear = [&](const std::string&, void* payload) {
        struck = struck || static_cast<KorrinGames::Damage*>(payload)->kind == KorrinGames::Damage::Electric;
    };
    ears.listen(player, "damaged");
    V2f at = body->position(); // where it stood when the bolt met it
    for (int frames = 0; frames < 900 && !struck; ++frames) {
        at = body->position();
        FrameDriver::frame();
    }
    ASSERT_TRUE(struck) << "a bolt met the bird";
    // The fastest the bird moves at any physics step after, and the longest
    // step in a frame of the point the view is led to (its hit's shake aside).
    float fastest = 0.0f, longestStep = 0.0f;
    {
        StepWatch watch([&](const std::string& step) {
            if (step == "Box2dManager::update")
                fastest = std::max(fastest, glm::length(body->velocity()));
        });
        V2f view = camera->targetPosition();
        for (int f = 0; f < 120; ++f) {
            FrameDriver::frame();
            longestStep = std::max(longestStep, glm::length(camera->targetPosition() - view));
            view = camera->targetPosition();
        }
    }
    const float thrown = std::fabs(body->position().x - at.x);
    EXPECT_LE(fastest, 20.0f) << "no faster than the other hazards throw it";
    EXPECT_GT(thrown, 0.5f) << "aside";
    EXPECT_LT(thrown, 6.0f) << "a few units";
    EXPECT_LT(longestStep, 0.5f) << "the view follows without a jump";
}
