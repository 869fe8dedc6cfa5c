// Every level the player flies through and the workshop is closed where
// camera1's frame ends: a body of the level stops the bird all along the
// frame's west and east edges, a unit inside them so that the whole bird
// stays in view, and under its top, low enough that the bird stays clear
// of the HUD's bars along the top of the screen; the ground lies under all
// of it, and flown to its edges by keys (up and west, up and east, straight
// up, with and without flaps, and diving down) the bird stays in camera1's
// view every frame and comes to rest at the edge it flew to (a flight east
// may take the exit instead; the hazards' sky drop turns climbs from the
// start back under the top). The chase's frame stays open: a bird left
// behind there dies off screen.
#include "games/Tarnvale/levels/Walkthrough.h"

#include "components/box2d/Box2dManager.h"
#include "components/box2d/Raycast.h"

#include <sstream>

using namespace KRN;
using namespace KRN::Test;

namespace {

using K = sf::Keyboard;

struct BoundedLevel {
    const char* name;
    // A place in the air west of the exit (the workshop has none), high
    // enough that a climb east from it passes over the exit where the
    // frame is taller than the exit; a game saved there starts the flights
    // east.
    V2f eastPlace;
    // How far under the frame's top the ceiling's underside lies: about a
    // twelfth of the frame's height, the HUD's bars at the top of the
    // screen (60 pixels of 720) when the view shows the whole frame.
    float ceilingBelowTop;
    // How far under the ceiling a climb from the start is turned back, or
    // 0: the hazards' sky drop high above the west takes a bird that comes
    // into its band into a dive, so no flight from the start rests at the
    // top there.
    float skyDropBelowCeiling = 0.0f;
    // The pond's bird starts over the fish pond: a dive from the start ends
    // afloat on its water instead of on the ground.
    bool waterUnderStart = false;
};

const BoundedLevel boundedLevels[] = {
    {"meadow", {16.0f, 12.0f}, 4.0f},
    {"pond", {18.0f, 12.0f}, 4.0f, 0.0f, true},
    {"forest", {99.0f, 12.0f}, 3.0f},
    {"cliffs", {583.0f, 12.0f}, 3.5f},
    {"hazards", {234.0f, 12.0f}, 8.0f, 7.0f},
    {"wind", {164.0f, 12.0f}, 5.0f},
    {"ruins", {62.0f, 12.0f}, 4.0f},
    {"ice", {38.0f, 12.0f}, 4.0f},
    {"workshop", {16.0f, 8.0f}, 3.0f},
};
// The side walls' faces lie this far inside the frame.
constexpr float wallInside = 1.0f;
// The bird's radius.
constexpr float birdRadius = 0.5f;

enum class From { Start, EastPlace };

struct Flight {
    const char* name;
    From from;
    std::vector<sf::Keyboard::Key> keys;
    bool flapping; // a flap every two seconds
    // The edges it flies to on each axis: -1 west or bottom, 1 east or
    // top, 0 neither.
    int towardsX, towardsY;
};

const Flight flights[] = {
    {"UpAndWest", From::Start, {K::Up, K::Left}, false, -1, 1},
    {"UpAndWestFlapping", From::Start, {K::Up, K::Left}, true, -1, 1},
    {"Up", From::Start, {K::Up}, false, 0, 1},
    {"UpFlapping", From::Start, {K::Up}, true, 0, 1},
    {"UpAndEastFlapping", From::EastPlace, {K::Up, K::Right}, true, 1, 1},
    {"UpAndEast", From::EastPlace, {K::Up, K::Right}, false, 1, 1},
    {"DownDiving", From::Start, {K::Down, K::E}, false, 0, -1},
};

// The longest flight: straight up the hazards' sky, flapping.
constexpr int flightLimit = 75 * 60;
// At rest: moved less than this in the last two seconds.
constexpr int restFrames = 120;
constexpr float restDistance = 0.3f;
// Resting against a wall, the ceiling or the ground: the bird's middle
// its radius off the face, give or take this.
constexpr float againstFace = 0.2f;

void PrintTo(const BoundedLevel& level, std::ostream* os) { *os << level.name; }
void PrintTo(const Flight& flight, std::ostream* os) { *os << flight.name; }

class ClosedFrame : public LevelPlay, public ::testing::WithParamInterface<BoundedLevel> {};

// Where the segment enters the static bodies of the running level that the
// bird collides with, in order from its start.
std::vector<V2f> stopsAlong(V2f from, V2f to)
{
    const u16 player = Box2dManager::collisionCategory({FixedSymbolize("player")});
    const V2f step = glm::normalize(to - from) * 0.01f;
    std::vector<V2f> stops;
    // A cast from inside a body does not meet it: each cast starts just
    // past the last body met.
    for (V2f start = from;;) {
        const RaycastCallback hit = Raycast::cast(start, to, true, "environment", 0);
        if (!hit.fixture)
            return stops;
        // Not what the bird flies through (a trigger, mud).
        if (hit.fixture->collisionMaskBits() & player)
            stops.push_back(hit.point);
        start = hit.point + step;
    }
}

class FlightsToTheEdges : public LevelPlay,
                          public ::testing::WithParamInterface<std::tuple<BoundedLevel, Flight>> {};

std::string caseName(const ::testing::TestParamInfo<std::tuple<BoundedLevel, Flight>>& info)
{
    return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
}

} // namespace

// Every half unit along the west and east edges a ray from a unit inside
// the walls' faces to a unit outside the frame, and along the top one from
// a unit under the ceiling's underside, meets a body that stops the bird;
// down every column the bird meets the ground below the frame's middle.
TEST_P(ClosedFrame, ABodyStopsTheBirdAllAlongTheFramesSidesAndTopAndTheGroundUnderEveryColumn)
{
    startInLevel(GetParam().name);
    ASSERT_EQ(stateName(), levelState(GetParam().name));
    ASSERT_NE(camera(), nullptr);
    const V4f frame = camera()->worldFrame();
    const V2f low(frame.x, frame.y), high(frame.x + frame.z, frame.y + frame.w);
    std::vector<std::string> open;
    const float ceiling = high.y - GetParam().ceilingBelowTop;
    for (float y = low.y + 0.25f; y < ceiling; y += 0.5f) {
        if (stopsAlong({low.x + wallInside + 1.0f, y}, {low.x - 1.0f, y}).empty())
            open.push_back("west at y " + std::to_string(y));
        if (stopsAlong({high.x - wallInside - 1.0f, y}, {high.x + 1.0f, y}).empty())
            open.push_back("east at y " + std::to_string(y));
    }
    const float middle = low.y + 0.5f * frame.w;
    for (float x = low.x + 0.25f; x < high.x; x += 0.5f) {
        if (stopsAlong({x, ceiling - 1.0f}, {x, high.y + 1.0f}).empty())
            open.push_back("top at x " + std::to_string(x));
        const std::vector<V2f> down = stopsAlong({x, high.y - 1.5f}, {x, low.y - 1.0f});
        if (down.empty() || down.back().y > middle)
            open.push_back("no ground at x " + std::to_string(x));
    }
    EXPECT_TRUE(open.empty()) << open.size() << " openings, the first " << open.front() << ", the last "
                              << open.back();
}

INSTANTIATE_TEST_SUITE_P(Levels, ClosedFrame, ::testing::ValuesIn(boundedLevels),
                         [](const ::testing::TestParamInfo<BoundedLevel>& info) { return info.param.name; });

TEST_P(FlightsToTheEdges, KeepTheBirdInViewUntilItRestsAtAnEdgeOrTakesTheExit)
{
    const BoundedLevel level = std::get<0>(GetParam());
    const Flight flight = std::get<1>(GetParam());
    if (flight.from == From::EastPlace) {
        // The player's progress: the game saved in the air near the east edge.
        std::ostringstream progress;
        progress << "playerPosition=\"" << level.eastPlace.x << " " << level.eastPlace.y
                 << "\" health=\"100\" lives=\"0\" coins=\"0\" lastLevelName=\"" << level.name
                 << "\" lastLevelKind=\"Singleplayer\" reachedLevels=\"meadow," << level.name << "\"";
        writeProgress(progress.str());
    }
    startInLevel(level.name);
    const std::string state = levelState(level.name);
    ASSERT_EQ(stateName(), state);
    ASSERT_NE(bird(), nullptr);
    ASSERT_NE(camera(), nullptr);
    const V4f frame = camera()->worldFrame();
    const V2f low(frame.x, frame.y), high(frame.x + frame.z, frame.y + frame.w);
    if (flight.from == From::EastPlace) {
        ASSERT_LT(glm::length(bird()->worldPosition() - level.eastPlace), 0.5f) << "the saved place";
    }

    V2f furthestLow = bird()->worldPosition(), furthestHigh = furthestLow;
    std::vector<V2f> track;
    int outOfView = 0;
    std::string firstOut;
    bool exitTaken = false, atRest = false;
    for (int f = 0; f < flightLimit && !atRest; ++f) {
        std::vector<sf::Keyboard::Key> keys = flight.keys;
        if (flight.flapping && f % 120 < 4)
            keys.push_back(K::Space);
        hold(keys);
        this->frame();
        if (stateName() != state) {
            exitTaken = true;
            break;
        }
        const V2f at = bird()->worldPosition();
        furthestLow = glm::min(furthestLow, at);
        furthestHigh = glm::max(furthestHigh, at);
        std::string what;
        if (!birdInsideView(&what) && !outOfView++)
            firstOut = "frame " + std::to_string(f) + ": " + what;
        // Gone for a second: it is not coming back by itself.
        if (outOfView >= 60)
            break;
        track.push_back(at);
        atRest = track.size() > restFrames && glm::length(at - track[track.size() - 1 - restFrames]) < restDistance;
    }
    hold({});

    EXPECT_EQ(outOfView, 0) << firstOut;
    // At its furthest the whole bird was inside the frame's sides and
    // bottom and under the ceiling, clear of the HUD's top bars.
    const float ceiling = high.y - level.ceilingBelowTop;
    EXPECT_GE(furthestLow.x - birdRadius, low.x + wallInside - 0.05f);
    EXPECT_GE(furthestLow.y - birdRadius, low.y);
    EXPECT_LE(furthestHigh.x + birdRadius, high.x - wallInside + 0.05f);
    EXPECT_LE(furthestHigh.y + birdRadius, ceiling + 0.05f);
    if (exitTaken) {
        EXPECT_EQ(flight.towardsX, 1) << "only a flight east takes the exit";
        return;
    }
    if (outOfView)
        return;
    EXPECT_TRUE(atRest) << "still flying after " << flightLimit / 60 << " s, at " << track.back().x << ", "
                        << track.back().y;
    // Where it rests is the edge it flew to: against the wall of its side
    // (unless it took the exit east), against the ceiling when it climbed,
    // on the ground (or the pond) below when it dived.
    const V2f end = track.back();
    const std::string where = "resting at " + std::to_string(end.x) + ", " + std::to_string(end.y) +
                              " in the frame " + std::to_string(low.x) + ", " + std::to_string(low.y) + " to " +
                              std::to_string(high.x) + ", " + std::to_string(high.y);
    if (flight.towardsX < 0) {
        EXPECT_NEAR(end.x, low.x + wallInside + birdRadius, againstFace) << "not at the west wall, " << where;
    }
    if (flight.towardsX > 0) {
        EXPECT_NEAR(end.x, high.x - wallInside - birdRadius, againstFace) << "not at the east wall, " << where;
    }
    if (flight.towardsY > 0 && flight.from == From::Start && level.skyDropBelowCeiling > 0.0f) {
        EXPECT_GE(furthestHigh.y + birdRadius, ceiling - level.skyDropBelowCeiling - 0.1f)
            << "never came into the sky drop, at the highest " << furthestHigh.y << ", " << where;
    } else if (flight.towardsY > 0) {
        EXPECT_NEAR(end.y, ceiling - birdRadius, againstFace) << "not under the ceiling, " << where;
    }
    if (flight.towardsY < 0 && level.waterUnderStart) {
        EXPECT_TRUE(bird()->hasAnyTags(KorrinGames::GameTags::underwater)) << "not afloat, " << where;
    } else if (flight.towardsY < 0) {
        const std::vector<V2f> under = stopsAlong(end, end - V2f(0.0f, birdRadius + againstFace));
        EXPECT_FALSE(under.empty()) << "not on the ground, " << where;
    }
    if (flight.towardsY < 0) {
        EXPECT_LT(end.y, furthestHigh.y - 1.0f) << "never came down, " << where;
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, FlightsToTheEdges,
                         ::testing::Combine(::testing::ValuesIn(boundedLevels), ::testing::ValuesIn(flights)),
                         caseName);
