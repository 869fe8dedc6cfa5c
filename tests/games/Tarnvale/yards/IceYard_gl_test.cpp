// The iceYard's cases on its yard level ("yard_iceYard"): the perched bird
// frozen into its crystal, and thawed by the companion's touch only once
// the lock time has passed.
#include "games/Tarnvale/yards/YardLevel.h"

#include "Tarnvale/combat/Petrify.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

using namespace KRN;
using namespace KRN::Test;

namespace {

class IceYard : public YardLevel {
protected:
    // Frames of the game's loop, not drawn (the crystal grows by its actions).
    static void frames(int n) { FrameDriver::frames(n); }
    static double now() { return the<GameClock>()->gameTime(); }
    // A ring about the bird in a drawn frame, in a 64 x 64 view 4 units
    // across centred on it: the colours of the four sides, 0.75 units out.
    using Sides = std::array<std::array<int, 3>, 4>;
    static Sides ringAbout(Node* bird)
    {
        drawFrameOn(V2f(4.0f, 4.0f), [bird] { return bird->worldPosition(); });
        Sides sides{};
        int i = 0;
        for (const auto& [x, y] : {std::pair{32, 44}, {44, 32}, {32, 20}, {20, 32}}) {
            sides[i] = {channel(x, y, 0), channel(x, y, 1), channel(x, y, 2)};
            ++i;
        }
        return sides;
    }
    // The sides that the crystal's pale blue ice covers: blue above 225 and,
    // as the ice is translucent over whatever lay there (the yard's grass,
    // the bird's head), every channel 60 or more above the side before.
    static int icySides(const Sides& now, const Sides& before)
    {
        int icy = 0;
        for (size_t i = 0; i < now.size(); ++i)
            icy += now[i][2] > 225 && now[i][0] >= before[i][0] + 60 && now[i][1] >= before[i][1] + 60 &&
                   now[i][2] >= before[i][2] + 60;
        return icy;
    }
    static void placeAt(Node* node, V2f position)
    {
        Box2dBody* body = node->getComponent<Box2dBody>();
        body->setModelPosition(position);
        body->setModelVelocity(V2f(0.0f, 0.0f));
    }
};

} // namespace

// "freeze" makes the bird a static body at once; 1.3 s later its crystal's
// four parts stand at one size and their ice surrounds the bird.
TEST_F(IceYard, TheFreezeMakesTheBirdStaticInsideAGrownCrystal)
{
    loadYard("iceYard");
    Node* bird = nodeNamed("iceYardBird");
    ASSERT_NE(bird, nullptr);
    frames(60); // it settles on the ice
    const Sides bare = ringAbout(bird);
    for (const auto& side : bare)
        EXPECT_LE(side[2], 225) << "no crystal before the freeze";

    bird->triggerPropertyCallback("Petrify", "freeze");
    EXPECT_EQ(bird->getComponent<Box2dBody>()->body()->GetType(), b2_staticBody);
    frames(78);
    EXPECT_EQ(icySides(ringAbout(bird), bare), 4);
    Node* crystal = bird->getChildByPath("dynamicEffects.freezeEffect.freezeCrystal");
    const V2f size = crystal->getChild(Symbolize("crystalPart01"), false)->scale();
    EXPECT_GE(size.x, 0.85f);
    EXPECT_LE(size.x, 1.0f);
    for (const char* part : {"crystalPart02", "crystalPart03", "crystalPart04"})
        EXPECT_EQ(crystal->getChild(Symbolize(part), false)->scale(), size) << part;
}

// The companion flown into the frozen bird 0.3 s after the freeze leaves it
// frozen; flown in again at 0.6 s it thaws it: "unfreeze" with the
// companion, then "revive", and the bird's body moves again.
TEST_F(IceYard, TheCompanionsTouchThawsTheFrozenBirdOnlyAfterTheLockTime)
{
    loadYard("iceYard");
    Node* bird = nodeNamed("iceYardBird");
    Node* companion = nodeNamed("iceYardCompanion");
    ASSERT_TRUE(bird && companion);
    frames(30);
    const V2f away = bird->worldPosition() + V2f(-6.0f, 6.0f);
    placeAt(companion, away);
    frames(1);
    bird->triggerPropertyCallback("Petrify", "freeze");
    const double frozenAt = now();
    YardEars ears;
    ears.listen(bird, "unfreeze");
    ears.listen(bird, "revive");
    auto* petrify = bird->getComponent<KorrinGames::Petrify>();

    struct Touch {
        double at;
        bool thaws;
    };
    for (const Touch touch : {Touch{0.3, false}, Touch{0.6, true}}) {
        SCOPED_TRACE(touch.at);
        while (now() < frozenAt + touch.at - 1e-6)
            frames(1);
        placeAt(companion, bird->worldPosition() + V2f(0.0f, 0.9f));
        frames(2);
        EXPECT_EQ(petrify->petrified(), !touch.thaws);
        placeAt(companion, away);
        frames(2);
    }
    ASSERT_EQ(ears.heard, (std::vector<std::string>{"unfreeze", "revive"}));
    EXPECT_EQ(ears.payloads[0], companion);
    EXPECT_EQ(ears.payloads[1], bird);
    EXPECT_EQ(bird->getComponent<Box2dBody>()->body()->GetType(), b2_dynamicBody);
}

// The petrifier's touch freezes the player through the yard's link, and a
// player left frozen thaws after 5 s; in the torch's flame the petrifier
// catches fire and its capacitor leaks faster for a while.
TEST_F(IceYard, ThePetrifiersTouchFreezesThePlayerAndTheTorchSetsItBurning)
{
    loadYard("iceYard");
    Node* player = nodeNamed("thePlayer");
    Node* petrifier = nodeNamed("iceYardPetrifier");
    ASSERT_TRUE(player && petrifier);
    auto* frozen = player->getComponent<KorrinGames::Petrify>();
    ASSERT_NE(frozen, nullptr);
    frames(10);
    EXPECT_FALSE(frozen->petrified());
    placeAt(petrifier, V2f(8.0f, -2.0f));
    placeAt(player, V2f(8.0f, -2.5f));
    frames(2);
    EXPECT_TRUE(frozen->petrified());
    EXPECT_EQ(player->getComponent<Box2dBody>()->body()->GetType(), b2_staticBody);
    placeAt(petrifier, V2f(14.0f, -4.0f));
    // Nobody thaws it: the companion, which comes to a player it sees, kept away.
    Node* companion = nodeNamed("iceYardCompanion");
    ASSERT_NE(companion, nullptr);
    auto unthawed = [&](int n) {
        for (int i = 0; i < n; ++i) {
            placeAt(companion, V2f(30.0f, 4.0f));
            frames(1);
        }
    };
    unthawed(4 * 60);
    EXPECT_TRUE(frozen->petrified());
    unthawed(65);
    EXPECT_FALSE(frozen->petrified()) << "thawed after 5 s";

    auto speed = [&] {
        float value = -1.0f;
        petrifier->getPropertyValue("Capacitor", "unchargeSpeed", &value);
        return value;
    };
    EXPECT_FLOAT_EQ(speed(), 0.5f);
    Node* torch = nodeNamed("iceYard.torch");
    placeAt(petrifier, torch->worldPosition() + V2f(0.0f, 2.5f));
    float peak = 0.0f;
    bool burned = false;
    for (int i = 0; i < 60; ++i) {
        frames(1);
        bool burning = false;
        petrifier->getPropertyValue("Burnable", "isBurning", &burning);
        burned = burned || burning;
        peak = std::max(peak, speed());
    }
    EXPECT_TRUE(burned);
    EXPECT_GT(peak, 0.75f);
}
