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

namespace slopeWalks {

class FlapsIntoTheGround : public GroundPlay {};

} // namespace slopeWalks

using slopeWalks::FlapsIntoTheGround;

// A flap flown into the ground lands and walks on as a flight does: from a
// low hover (Up, then the side with Space) and at speed (Up, the side a
// while, then Space), either way, onto the flat turf and onto the foot of
// a hill. Watched at one tick a frame for 1.5 s from the flap's key, with
// the side held it never stays slower than half a unit a second for more
// than a tenth of a second, never goes back against the side, lands, and
// walks on that way.
TEST_F(FlapsIntoTheGround, AFlapIntoTheGroundLandsAndWalksOn)
{
    using namespace slopeWalks;
    struct Flap {
        const char* what;
        float x;     // where it stands first
        K::Key side;
        int up;      // frames of Up alone
        int flown;   // then frames of the side alone before Space: at speed
    };
    const Flap flaps[] = {
        {"from a hover, Left onto the flat", -23.5f, K::Left, 20, 0},
        {"from a hover, Right onto the flat", -28.0f, K::Right, 20, 0},
        {"from a hover, Left onto the 15 degree hill's foot", -7.3f, K::Left, 20, 0},
        {"from a hover, Right onto the 30 degree hill's foot", -7.3f, K::Right, 20, 0},
        {"at speed, Left onto the flat", -18.0f, K::Left, 12, 40},
        {"at speed, Right onto the flat", -29.0f, K::Right, 24, 45},
        {"at speed, Left onto the 15 degree hill's side", -3.0f, K::Left, 24, 40},
        {"at speed, Right onto the 30 degree hill's foot", -13.5f, K::Right, 12, 35},
    };
    constexpr float haltSpeed = 0.5f;
    constexpr int longestHalt = 18; // ticks: a tenth of a second
    constexpr float drift = 0.02f;  // the contacts' give
    startAt("yard_slopesYard", "yards", {-25.0f, -10.0f});
    if (HasFatalFailure())
        return;
    for (const Flap& flap : flaps) {
        placeBird({flap.x, -11.5f});
        ASSERT_TRUE(landWithin(600)) << flap.what << ": " << birdState() << " at " << text(birdAt());
        frames(30);
        hold({K::Up});
        frames(flap.up);
        hold({flap.side});
        frames(flap.flown);
        const float sign = flap.side == K::Right ? 1.0f : -1.0f;
        const V2f from = birdAt();
        const float speed = glm::length(birdVelocity());
        frameTimes({1.0 / 180.0});
        hold({flap.side, K::Space});
        float furthest = from.x * sign, back = 0.0f;
        int slow = 0, longest = 0, landedAt = -1, flapAt = -1;
        V2f at = from;
        StateWatch states(birdState());
        std::string halt;
        for (int tick = 0; tick < 270; ++tick) {
            if (tick == 10)
                hold({flap.side});
            frame();
            const V2f now = birdAt();
            const std::string state = birdState();
            states.see(state, tick);
            if (flapAt < 0 && state == "doTheFlap")
                flapAt = tick;
            if (landedAt < 0 && state == "landed")
                landedAt = tick;
            slow = glm::length(now - at) * 180.0f < haltSpeed ? slow + 1 : 0;
            if (slow > longest) {
                longest = slow;
                halt = "to " + text(now) + " at tick " + std::to_string(tick) + " in " + state;
            }
            furthest = std::max(furthest, now.x * sign);
            back = std::max(back, furthest - now.x * sign);
            at = now;
        }
        const float walk = glm::length(birdVelocity());
        frameTimes({});
        hold({});
        const std::string what = std::string(flap.what) + ", from " + text(from) + " at " + std::to_string(speed) +
                                 " a second: " + states.way;
        EXPECT_GE(flapAt, 0) << what << ": it never flapped";
        EXPECT_LE(longest, longestHalt) << what << ": slower than " << haltSpeed << " for " << longest << " ticks, "
                                        << halt;
        EXPECT_LE(back, drift) << what << ": went back " << back << " against the side";
        EXPECT_GE(landedAt, 0) << what << ": never landed";
        EXPECT_TRUE(inState("landed")) << what << ": ended " << birdState();
        EXPECT_GT(birdVelocity().x * sign, 0.0f) << what;
        EXPECT_GE(walk, 2.0f) << what << ": walking on at " << walk;
    }
}
