// Birds that roam on their own wings, watched through the game's frames in
// their levels: they keep moving through the air, never stuck on the ground
// or under the level's ceiling.
#include "games/Tarnvale/levels/Walkthrough.h"

#include "Tarnvale/bird/BirdStateMachine.h"
#include "components/ai/Brain.h"
#include "components/box2d/Box2dBody.h"

#include <algorithm>
#include <cmath>
#include <map>

using namespace KRN;
using namespace KRN::Test;

namespace {

// One roaming bird's watch, sampled every half second.
struct RoamWatch {
    Node* node = nullptr;
    std::vector<V2f> at;
    std::vector<std::string> moods;
    int longestStill = 0;   // most samples in a row within 0.5 of where the run began
    int longestGround = 0;  // most samples in a row standing on the ground
    int longestCeiling = 0; // most samples in a row above `ceiling`
    int ground = 0, ceiling = 0, stillSince = 0;

    void sample(float ceilingAt)
    {
        const V2f p = node->worldPosition();
        if (!at.empty() && glm::length(p - at[stillSince]) < 0.5f)
            longestStill = std::max(longestStill, int(at.size()) - stillSince);
        else
            stillSince = int(at.size());
        at.push_back(p);
        moods.push_back(node->getComponent<Brain>()->currentStateName().c_str());
        const auto* machine = node->getComponent<KorrinGames::BirdStateMachine>();
        ground = machine->isInState(Symbolize("idleGround")) ? ground + 1 : 0;
        ceiling = p.y > ceilingAt ? ceiling + 1 : 0;
        longestGround = std::max(longestGround, ground);
        longestCeiling = std::max(longestCeiling, ceiling);
    }
    float spanX() const
    {
        float low = 1e9f, high = -1e9f;
        for (V2f p : at) {
            low = std::min(low, p.x);
            high = std::max(high, p.x);
        }
        return high - low;
    }
    int count(const char* mood) const { return int(std::count(moods.begin(), moods.end(), mood)); }
};

class Roaming : public LevelPlay {
protected:
    // Half-second samples of the birds for `seconds`, the player's bird held at `playerAt`.
    void watch(std::vector<RoamWatch*> birds, V2f playerAt, int seconds, float ceilingAt)
    {
        for (int s = 0; s < seconds * 2; ++s) {
            for (int f = 0; f < 30; ++f) {
                Box2dBody* body = bird()->getComponent<Box2dBody>();
                body->setModelPosition(playerAt);
                body->setModelVelocity(V2f(0.0f, 0.0f));
                frame();
            }
            for (RoamWatch* b : birds)
                b->sample(ceilingAt);
        }
    }
};

} // namespace

// The ice's petrifier starts out of the torch's flame and, its routine
// undisturbed (the player's bird away west), patrols: it keeps flying about over half a minute, never still or on the
// ice for more than two seconds at a time; nothing but the player alerts it
// (not the shard lying by its path).
TEST_F(Roaming, TheIcePetrifierPatrolsInItsRoutine)
{
    startInLevel("ice");
    ASSERT_EQ(stateName(), levelState("ice"));
    RoamWatch petrifier;
    petrifier.node = Node::find(Symbolize("iceYardPetrifier"));
    ASSERT_NE(petrifier.node, nullptr);
    // It starts out of the torch's flame.
    bool burnedAtOnce = false;
    for (int f = 0; f < 30; ++f) {
        frame();
        bool burning = false;
        ASSERT_TRUE(petrifier.node->getPropertyValue("Burnable", "isBurning", &burning));
        burnedAtOnce = burnedAtOnce || burning;
    }
    EXPECT_FALSE(burnedAtOnce) << "not in the torch's flame from the start";
    watch({&petrifier}, V2f(-20.0f, 0.0f), 30, 1e9f);
    SCOPED_TRACE(testing::Message() << "at the end at " << petrifier.at.back().x << ", " << petrifier.at.back().y);
    EXPECT_EQ(petrifier.count("routine"), int(petrifier.moods.size())) << "undisturbed";
    EXPECT_GT(petrifier.spanX(), 6.0f) << "it patrols";
    EXPECT_LE(petrifier.longestStill, 4) << "never still for more than 2 s";
    EXPECT_LE(petrifier.longestGround, 4) << "never on the ice for more than 2 s";
}

// The cliffs' flight-yard birds, the player's bird hovering among them (in
// the yard's east, where they see it and flee): over a minute they roam, in
// "routine" and zig-zagging in "alarm", never still, on the ground or under
// the level's ceiling (y 18.5) for more than two seconds at a time.
TEST_F(Roaming, TheCliffsFlightYardBirdsRoamAMinuteOffTheGroundAndTheTop)
{
    startInLevel("cliffs");
    ASSERT_EQ(stateName(), levelState("cliffs"));
    RoamWatch roamer, other;
    roamer.node = Node::find(Symbolize("flightbehRoamer"));
    other.node = Node::find(Symbolize("flightbehBird"));
    ASSERT_TRUE(roamer.node && other.node);
    watch({&roamer, &other}, V2f(336.0f, -8.0f), 60, 17.5f);
    for (const RoamWatch* b : {&roamer, &other}) {
        SCOPED_TRACE(testing::Message() << b->node->fullName().c_str() << " at the end at " << b->at.back().x << ", "
                                        << b->at.back().y);
        EXPECT_GT(b->count("routine"), 0);
        EXPECT_GT(b->spanX(), 10.0f) << "it roams";
        EXPECT_LE(b->longestStill, 4) << "never still for more than 2 s";
        EXPECT_LE(b->longestGround, 4) << "never on the ground for more than 2 s";
        EXPECT_LE(b->longestCeiling, 4) << "never under the ceiling for more than 2 s";
        // The last ten seconds: still on the move.
        float moved = 0.0f;
        for (std::size_t k = b->at.size() - 20; k < b->at.size(); ++k)
            moved += glm::length(b->at[k] - b->at[k - 1]);
        EXPECT_GT(moved, 5.0f) << "roaming at the end of the minute";
    }
}
