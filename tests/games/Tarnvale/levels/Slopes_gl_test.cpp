// The player's bird walks on any ground it can stand on: played by keys
// through the game's frames, on flat ground, on hills of 15, 30 and 45
// degrees, over a sharp ridge and off a step (the slopes yard), and over
// the cliffs' crag and the pond's bank from where a player stood when they
// flung it, and over the crag c4's face of 52 degrees. Walking, its middle
// never rises above where the ground under it would hold it and it stays on
// the ground; only past a drop it falls, and it never climbs in the air.
// Let go it stops and stands where it is, and Up takes it off from any of
// them.
#include "games/Tarnvale/levels/Grounds.h"

#include <sstream>

using namespace KRN;
using namespace KRN::Test;

// Named: the unity build joins this file's unnamed namespace with others'.
namespace slopeWalks {

using K = sf::Keyboard;

// A walk that has not passed its mark after this long is stuck.
constexpr int legLimit = 8 * 60;

// Keys held until the bird's middle passes x (westwards for Left).
struct Leg {
    K::Key key;
    float untilX;
    // The leg goes off a drop: past it the bird falls (and may fly on), but
    // never rises while above the ground.
    bool overADrop = false;
};

struct Walk {
    const char* name;
    const char* level;
    const char* package; // of the level
    V2f start;           // the progress file's place, in the air above the ground
    std::vector<Leg> legs;
    // The keys that take it off where the walk ends.
    std::vector<K::Key> takeOff = {K::Up};
    // Flown first for a while, then let go to land: from the east, Left
    // turns the bird to face west in the air.
    std::vector<K::Key> arrive = {};
    int arriveFrames = 0;
};

const std::vector<Walk> walks{
    {"Flat", "yard_slopesYard", "yards", {-26.0f, -10.0f}, {{K::Left, -28.5f}, {K::Right, -23.5f}, {K::Left, -26.0f}}},
    {"Hill15", "yard_slopesYard", "yards", {-15.0f, -9.0f}, {{K::Left, -22.6f}, {K::Right, -7.4f}, {K::Left, -15.0f}}},
    // Up and Right off the west side: steered up, though towards the slope.
    {"Hill30", "yard_slopesYard", "yards", {-2.5f, -9.0f},
     {{K::Left, -7.1f}, {K::Right, 2.1f}, {K::Left, -4.5f}}, {K::Up, K::Right}},
    // Landed facing west, it walks on west without turning, then east.
    {"Hill30LandedFacingWest", "yard_slopesYard", "yards", {3.0f, -8.0f},
     {{K::Left, -7.1f}, {K::Right, 2.1f}}, {K::Up}, {K::Left}, 20},
    {"Hill45", "yard_slopesYard", "yards", {5.5f, -9.0f},
     {{K::Left, 2.0f}, {K::Right, 9.0f}, {K::Left, 5.5f}, {K::Right, 7.0f}}, {K::Up, K::Right}},
    {"Ridge", "yard_slopesYard", "yards", {13.0f, -9.0f}, {{K::Left, 9.4f}, {K::Right, 16.6f}, {K::Left, 13.0f}}},
    {"StepWest", "yard_slopesYard", "yards", {21.0f, -9.0f}, {{K::Left, 18.0f, true}, {K::Left, 17.0f}}},
    {"StepEast", "yard_slopesYard", "yards", {21.0f, -9.0f}, {{K::Right, 24.0f, true}, {K::Right, 25.0f}}},
    // The crag's top at x 345 falls 1.2 in 3 west, then 2 in 2.2; east 0.7
    // in 3, then 2.5 in 2.2.
    {"CliffsCrag", "cliffs", "master", {345.0f, -8.0f}, {{K::Left, 338.5f}, {K::Right, 351.5f}, {K::Left, 345.0f}}},
    // The crag c4's top at x 447.5, between (-1, 2.2) and (1, 2.5) from
    // there, falls west at 52 degrees, nearly the steepest ground to stand
    // on; its east face is steeper, a drop.
    {"CliffsC4", "cliffs", "master", {447.5f, -8.0f}, {{K::Left, 443.5f}, {K::Right, 447.8f}}},
    // The bank falls 1 in 4 west of its top at x -64, then 3 in 5 into the
    // pond (its water from x -69.5); east of the top the meadow lies 2 lower.
    {"PondBank", "pond", "master", {-65.5f, -9.5f}, {{K::Left, -68.8f}, {K::Right, -65.0f}, {K::Right, -62.5f, true}}},
};

void PrintTo(const Walk& walk, std::ostream* os) { *os << walk.name; }

class SlopeWalks : public GroundPlay, public ::testing::WithParamInterface<Walk> {};

} // namespace slopeWalks

using slopeWalks::SlopeWalks;

TEST_P(SlopeWalks, TheBirdFollowsTheGroundAndLeavesItOnlyPastADropOrWithUp)
{
    using namespace slopeWalks;
    const Walk& walk = GetParam();
    startAt(walk.level, walk.package, walk.start);
    if (HasFatalFailure())
        return;

    hold(walk.arrive);
    this->frames(walk.arriveFrames);
    // Let go, it sinks onto the ground and stands where it lands (one that
    // lands flying on brakes first).
    ASSERT_TRUE(landWithin(600)) << birdState() << " at " << text(birdAt());
    expectStands(walk.arriveFrames == 0 ? 0.15f : 0.5f, "landed");
    const float castFrom = walk.start.y;

    // The worst of each leg: the most the bird's middle stood above its
    // resting height, the frames off the ground, the most it rose while
    // above it.
    for (const Leg& leg : walk.legs) {
        const float sign = leg.key == K::Left ? -1.0f : 1.0f;
        float worstAbove = 0.0f, worstRise = 0.0f;
        int offTheGround = 0, f = 0, turnedAway = 0;
        std::string firstOff, firstTurnedAway;
        V2f at = birdAt();
        hold({leg.key});
        for (; f < legLimit && (at.x - leg.untilX) * sign < 0.0f; ++f) {
            frame();
            const V2f was = at;
            at = birdAt();
            // As drawn, from its first frames on: its head leads the way it
            // walks and it stands up, its up axis within 60 degrees of
            // straight up.
            const M23f& t = bird()->transformation();
            const V2f across = glm::normalize(V2f(t[0].x, t[0].y)), up = glm::normalize(V2f(t[1].x, t[1].y));
            if (f >= 3 && (across.x * sign <= 0.0f || up.y < 0.5f) && !turnedAway++)
                firstTurnedAway = "frame " + std::to_string(f) + ": heading " + std::to_string(across.x) + ", " +
                                  std::to_string(across.y) + ", up " + std::to_string(up.x) + ", " +
                                  std::to_string(up.y);
            const float above = at.y - restingHeight(at.x, castFrom);
            if (above > onTheGround && at.y > was.y)
                worstRise = std::max(worstRise, above);
            if (leg.overADrop)
                continue;
            worstAbove = std::max(worstAbove, above);
            if (birdState() != "landed" && !offTheGround++)
                firstOff = "frame " + std::to_string(f) + " at " + std::to_string(at.x) + ", " +
                           std::to_string(at.y) + " in " + birdState();
        }
        const std::string what = std::string(leg.key == K::Left ? "Left" : "Right") + " until x " +
                                 std::to_string(leg.untilX) + ", ending at " + std::to_string(at.x) + ", " +
                                 std::to_string(at.y);
        EXPECT_LT(f, legLimit) << what << ": never got there";
        EXPECT_LE(worstRise, 0.0f) << what << ": rose while " << worstRise << " above the ground";
        EXPECT_EQ(turnedAway, 0) << what << ": not upright facing the way it walks, first " << firstTurnedAway;
        if (!leg.overADrop) {
            EXPECT_LE(worstAbove, onTheGround) << what << ": stood " << worstAbove << " above the ground";
            EXPECT_EQ(offTheGround, 0) << what << ": off the ground first " << firstOff;
        }
    }
    // Let go it comes to a stop, braking at least as hard as its weight
    // pulls it along the ground (from a walk of about 2.9 units a second,
    // within about 0.4 units), and stands where it stopped, on a slope as on
    // the flat; past a drop, from where it lands.
    ASSERT_TRUE(landWithin(180)) << "let go after the walk, " << birdState() << " at " << text(birdAt());
    expectStands(0.5f, "let go after the walk");

    // Steered up it takes off at once.
    const V2f standing = birdAt();
    hold(walk.takeOff);
    this->frames(3);
    EXPECT_TRUE(inState("activeFlight")) << birdState() << " at " << standing.x;
    // A second on it flies clear of the ground, along a slope as over the flat.
    this->frames(60);
    EXPECT_TRUE(inState("activeFlight")) << birdState();
    const float clear = birdAt().y - restingHeight(birdAt().x, castFrom);
    EXPECT_GT(clear, 0.3f) << "taking off at " << text(standing) << ", a second on at " << text(birdAt());
    hold({});
}

INSTANTIATE_TEST_SUITE_P(Grounds, SlopeWalks, ::testing::ValuesIn(slopeWalks::walks),
                         [](const ::testing::TestParamInfo<slopeWalks::Walk>& info) { return info.param.name; });
