// Each themed level played through from its start to its exit by keys
// alone: the next level loads, camera1 keeps the bird in view all the way,
// and nothing raises a notice. No coin is taken before the bird flies, and
// the first three levels played on in one game collect the coins along the
// way.
#include "Tarnvale/SingleplayerSession.h"
#include "Tarnvale/gameplay/orbs/CoinOrb.h"
#include "games/Tarnvale/levels/FlyEast.h"

using namespace KRN;
using namespace KRN::Test;

namespace {

using K = sf::Keyboard;

const Recording meadowEast = {{40, {K::Right, K::Up}}, {60, {K::Right}}, {30, {K::Right, K::Up}}, {200, {K::Right}}};
const Recording pondEast = {{60, {K::Right, K::Up}}, {60, {K::Right}}, {40, {K::Right, K::Up}}, {60, {K::Right}},
                            {40, {K::Right, K::Up}}, {60, {K::Right}}, {40, {K::Right, K::Up}}, {60, {K::Right}},
                            {40, {K::Right, K::Up}}, {300, {K::Right}}};

class Walkthrough : public LevelPlay {
protected:
    // Plays the recording (then a second and a half with no key down) until
    // the running level hands over to the next one; its keys are let go on
    // the frame the next level loaded, as a player's would be for its start.
    bool playToNextLevel(const Recording& recording)
    {
        const std::string level = stateName();
        Recording played = recording;
        played.push_back({90, {}});
        for (const Held& held : played) {
            hold(held.keys);
            for (int f = 0; f < held.frames; ++f) {
                frame();
                if (stateName() != level) {
                    hold({});
                    return true;
                }
            }
        }
        return false;
    }
    // The coins lying in the running level, not taken yet.
    static int coinsLeft()
    {
        int left = 0;
        const ObjectPool<Node>& pool = NodeManager::nodes();
        for (u32 k = 0; k < pool.count(); ++k) {
            const Node& node = pool[pool.usedIds()[k]];
            left += node.active() && node.getComponent<KorrinGames::CoinOrb>() != nullptr;
        }
        return left;
    }
};

} // namespace

// East over the meadow, a little up now and then, into the exit to the pond.
TEST_F(Walkthrough, TheMeadowFromItsStartToThePond)
{
    expectWalkthrough("meadow", meadowEast, "Singleplayer.pond");
}

// East along the pond high over the fish pond, the water yard and the fish
// tank, into the exit to the forest.
TEST_F(Walkthrough, ThePondFromItsStartToItsExit)
{
    expectWalkthrough("pond", pondEast);
}

namespace {

class CoinsAtTheStart : public Walkthrough, public ::testing::WithParamInterface<const char*> {};

} // namespace

// A second at the start with no key down takes no coin: the player sees
// every coin before the bird flies to it (the meadow's first lay within
// the bird's reach from its start).
TEST_P(CoinsAtTheStart, NoneIsTakenBeforeTheBirdFlies)
{
    startInLevel(GetParam());
    ASSERT_EQ(stateName(), levelState(GetParam()));
    const int lying = coinsLeft();
    EXPECT_GE(lying, 4);
    frames(60);
    EXPECT_EQ(coinsLeft(), lying);
    EXPECT_EQ(KorrinGames::SingleplayerSession::progressData.coins, 0u);
}

INSTANTIATE_TEST_SUITE_P(Levels, CoinsAtTheStart,
                         ::testing::Values("meadow", "pond", "forest", "cliffs", "hazards", "wind", "ruins", "ice",
                                           "chase"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

// A new game from the meadow on: flying east through the meadow, the pond
// and the forest by keys takes every coin lying on the way, and the coins
// of the three make the first life before the cliffs.
TEST_F(Walkthrough, TheCoinsOfTheFirstThreeLevelsWinALife)
{
    using Session = KorrinGames::SingleplayerSession;
    startInLevel("meadow");
    ASSERT_EQ(Session::progressData.lives, 0);
    ASSERT_EQ(Session::progressData.coins, 0u);
    struct Leg {
        const char* level;
        Recording east;
    };
    const Leg legs[] = {{"meadow", meadowEast}, {"pond", pondEast}, {"forest", flyEast(40, 9)}};
    uint32_t coins = 0;
    for (const Leg& leg : legs) {
        ASSERT_EQ(stateName(), levelState(leg.level));
        const int lying = coinsLeft();
        EXPECT_GE(lying, 5) << leg.level;
        ASSERT_TRUE(playToNextLevel(leg.east)) << leg.level << ": the exit not reached";
        coins += uint32_t(lying) * 5u;
        SCOPED_TRACE(leg.level);
        EXPECT_EQ(Session::progressData.coins + 80u * uint32_t(Session::progressData.lives), coins)
            << "every coin of the level taken";
    }
    EXPECT_EQ(stateName(), "Singleplayer.cliffs");
    EXPECT_EQ(Session::progressData.lives, 1);
    EXPECT_EQ(Session::progressData.coins, coins - 80u);
}
