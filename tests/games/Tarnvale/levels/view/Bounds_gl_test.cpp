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
//
// Where the frame's edges meet the level the bird is never stuck: sunk
// along the walls it stands or leaves by the keys; wedged on an edge beside
// an unseen wall it steers out; under the ceiling it flies along as in open
// air; and the exit takes it at every height up to the ceiling.
#include "games/Tarnvale/levels/Walkthrough.h"

#include "games/Tarnvale/levels/LevelGeometry.h"

#include "Tarnvale/bird/BirdStateMachine.h"
#include "Tarnvale/gameplay/Health.h"
#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dContact.h"
#include "components/box2d/Box2dManager.h"
#include "components/box2d/Box2dUtils.h"
#include "components/box2d/Raycast.h"

#include <cmath>
#include <limits>
#include <set>
#include <sstream>

using namespace KRN;
using namespace KRN::Test;

namespace {

using K = sf::Keyboard;

struct BoundedLevel {
    const char* name;
    // A place in the air west of the exit (the workshop has none), high
    // up, so that a climb east from it meets the exit high or runs along
    // the ceiling into it; a game saved there starts the flights east.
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
    // The pond's bird starts over the fish pond: a dive from the start goes
    // into its water, and rests afloat there or, swum out, on its bank.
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
    bool exitTaken = false, atRest = false, wasUnderwater = false;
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
        wasUnderwater = wasUnderwater || bird()->hasAnyTags(KorrinGames::GameTags::underwater);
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
        EXPECT_TRUE(wasUnderwater) << "never in the water, " << where;
    }
    if (flight.towardsY < 0 && !(level.waterUnderStart && bird()->hasAnyTags(KorrinGames::GameTags::underwater))) {
        const std::vector<V2f> under = stopsAlong(end, end - V2f(0.0f, birdRadius + againstFace));
        EXPECT_FALSE(under.empty()) << "neither afloat nor on the ground, " << where;
    }
    if (flight.towardsY < 0) {
        EXPECT_LT(end.y, furthestHigh.y - 1.0f) << "never came down, " << where;
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, FlightsToTheEdges,
                         ::testing::Combine(::testing::ValuesIn(boundedLevels), ::testing::ValuesIn(flights)),
                         caseName);

namespace {

// The frame's edges as the bird meets them: the faces of the side walls
// and the ceiling's underside, and the frame's bottom.
struct Edges {
    float west, east, ceiling, bottom;
};
Edges edgesOf(const BoundedLevel& level, const V4f& frame)
{
    return {frame.x + wallInside, frame.x + frame.z - wallInside, frame.y + frame.w - level.ceilingBelowTop, frame.y};
}

class BoundsSweep : public LevelPlay, public ::testing::WithParamInterface<BoundedLevel> {
protected:
    Box2dBody* body() const { return bird()->getComponent<Box2dBody>(); }
    static std::string birdState()
    {
        return bird()->getComponent<KorrinGames::BirdStateMachine>()->currentStateName().c_str();
    }
    // At `at`, at rest, level, no key down.
    void place(V2f at)
    {
        hold({});
        Box2dBody* b = body();
        b->setModelPosition(at);
        b->setModelVelocity(V2f(0.0f, 0.0f));
        b->setAngle(0.0f);
        b->setAngularVelocity(0.0f);
    }
    // Whether the bird touches one of the unseen walls or the ceiling.
    bool touchesBounds() const
    {
        return Box2dUtils::forEachTouchingContact(body()->body(), 0xffff, 0, [](const Box2dContact& contact) {
            const Node* node = contact.otherFixture ? contact.otherFixture->owner() : nullptr;
            return node && std::string(node->fullName().c_str()).rfind("bounds.", 0) == 0;
        });
    }
    // Let go just above the place, the bird comes to stand on the ground
    // there, or floats, or moves on (off an edge): it does not hang still
    // against an unseen wall.
    bool standsAt(V2f spot, std::string* what)
    {
        place(spot + V2f(0.0f, 0.25f));
        frames(settleFrames);
        const V2f before = body()->position();
        frames(settleFrames);
        const std::string state = birdState();
        const V2f at = body()->position();
        *what = state + " at " + std::to_string(at.x) + ", " + std::to_string(at.y);
        return state == "landed" || bird()->hasAnyTags(KorrinGames::GameTags::underwater) ||
               glm::length(at - before) > 0.1f || !touchesBounds();
    }
    // Dived into the place from just above it by Down, the bird leaves it
    // (moves a unit) by one of the arrow keys.
    bool keysFree(V2f spot, std::string* moves)
    {
        using K = sf::Keyboard;
        const std::pair<const char*, K::Key> keys[] = {{"Up", K::Up}, {"Right", K::Right}, {"Left", K::Left},
                                                       {"Down", K::Down}};
        for (const auto& [name, key] : keys) {
            place(spot + V2f(0.0f, 0.25f));
            hold({K::Down});
            frames(settleFrames);
            const V2f wedged = body()->position();
            hold({key});
            float moved = 0.0f;
            for (int f = 0; f < keyFrames && moved < 1.0f; ++f) {
                frame();
                moved = glm::length(body()->position() - wedged);
            }
            hold({});
            if (moved >= 1.0f)
                return true;
            *moves += std::string(" ") + name + " " + std::to_string(moved);
        }
        return false;
    }
    static constexpr int settleFrames = 30, keyFrames = 90;
};

} // namespace

// Sunk at every unit along each wall, close to it and up to three units
// out (where a wall of the level may leave a gap to it), and from under the
// ceiling at every unit across, where it comes to rest within two units of
// the ceiling or in a slot no wider than it, the bird
// comes to rest where it stands on the ground (or floats), and leaves the
// place again by the arrow keys: each place is tried from the bird dived
// into it, beak first, by Down, with Up, Right, Left and Down in turn, and
// one of them moves it a unit. A gap between the unseen walls and the
// level's own walls and ground that the bird fits into but cannot stand in
// or leave fails it. Places sunk from at different heights that come to
// the same rest are tried once; the east wall where the exit stands by it
// is the exits' case below.
TEST_P(BoundsSweep, NoPlaceAlongTheWallsOrUnderTheCeilingHoldsTheBird)
{
    startInLevel(GetParam().name);
    ASSERT_EQ(stateName(), levelState(GetParam().name));
    ASSERT_NE(bird(), nullptr);
    ASSERT_NE(camera(), nullptr);
    frames(2);
    b2Fixture* circle = birdCircle(body());
    ASSERT_NE(circle, nullptr);
    // Nothing a case meets hurts it on the way.
    if (auto* health = bird()->getComponent<KorrinGames::Health>())
        health->setInvincible(true);
    const Edges edges = edgesOf(GetParam(), camera()->worldFrame());
    const float top = edges.ceiling - birdRadius - 0.05f;
    // A place sunk to the frame's bottom lies under the level's ground.
    auto sink = [&](V2f from, std::vector<V2f>* rests) {
        const V2f rest = sunkFrom(circle, from, edges.bottom);
        if (rest.y > edges.bottom + 0.1f)
            rests->push_back(rest);
        return rest;
    };
    std::vector<V2f> alongWalls, underCeiling;
    for (float out = 0.55f; out < 3.0f; out += 0.5f)
        for (float x : {edges.west + out, edges.east - out})
            // Down the wall a unit at a time; under a shelf, sunk again.
            for (float y = top; y > edges.bottom;)
                y = birdFits(circle, {x, y}) ? std::min(y, sink({x, y}, &alongWalls).y) - 1.0f : y - 1.0f;
    // Sunk from under the ceiling at every unit across: where it comes to
    // rest within two units of the ceiling, or in a slot (no room half a
    // unit to either side), it is tried; on open ground it is free.
    for (float x = edges.west + 0.55f; x < edges.east - 0.5f; x += 1.0f) {
        if (!birdFits(circle, {x, top}))
            continue;
        const V2f rest = sunkFrom(circle, {x, top}, edges.bottom);
        const V2f lift(0.0f, 0.1f), aside(0.5f, 0.0f);
        if (top - rest.y < 2.0f ||
            (!birdFits(circle, rest + lift - aside) && !birdFits(circle, rest + lift + aside)))
            sink({x, top}, &underCeiling);
    }
    // The exit takes the bird wherever it reaches it: places within two
    // units of it are the exits' own cases.
    float exitWest = std::numeric_limits<float>::infinity();
    V2f exitLow, exitHigh;
    if (worldBox(NodeManager::getNode(Symbolize("exit")), &exitLow, &exitHigh))
        exitWest = exitLow.x;
    std::set<std::pair<int, int>> seen;
    std::vector<std::string> held;
    int tried = 0;
    for (const std::vector<V2f>* spots : {&alongWalls, &underCeiling})
        for (const V2f spot : *spots) {
            if (spot.x + birdRadius + 2.0f > exitWest ||
                !seen.insert({int(std::lround(spot.x * 4.0f)), int(std::lround(spot.y * 4.0f))}).second)
                continue;
            ++tried;
            const std::string place = std::to_string(spot.x) + ", " + std::to_string(spot.y);
            std::string what, moves;
            if (spots == &alongWalls && !standsAt(spot, &what))
                held.push_back(place + ": sunk, it does not stand: " + what);
            if (!keysFree(spot, &moves))
                held.push_back(place + ": no key moves it a unit:" + moves);
            ASSERT_EQ(stateName(), levelState(GetParam().name)) << "left the level from " << place;
        }
    // Every wall at least at its foot.
    EXPECT_GE(tried, 3) << "places tried";
    std::string all;
    for (const std::string& h : held)
        all += "\n  " + h;
    EXPECT_TRUE(held.empty()) << held.size() << " findings at " << tried << " places:" << all;
}

INSTANTIATE_TEST_SUITE_P(Levels, BoundsSweep, ::testing::ValuesIn(boundedLevels),
                         [](const ::testing::TestParamInfo<BoundedLevel>& info) { return info.param.name; });

namespace {

struct WedgeWay {
    const char* name;
    std::vector<sf::Keyboard::Key> keys;
};
const WedgeWay wedgeWays[] = {
    {"Up", {sf::Keyboard::Up}},
    {"Right", {sf::Keyboard::Right}},
    {"UpRight", {sf::Keyboard::Up, sf::Keyboard::Right}},
    {"UpLeft", {sf::Keyboard::Up, sf::Keyboard::Left}},
};
class WedgedSteering : public LevelPlay {};

} // namespace

// The forest's west end as it was: a unit between the unseen west wall and
// the animal yard's west wall, too narrow for the bird, which sinks onto
// the yard wall's edge and sticks there against the unseen wall. Whether
// it sank there let go or then dived in beak first by Down, every way with
// a free side (up, or right over the edge) takes it out within two seconds.
TEST_F(WedgedSteering, SteeringTowardsAFreeSideTakesTheBirdOut)
{
    startInLevel("forest");
    ASSERT_NE(bird(), nullptr);
    frames(2);
    Node* fill = NodeManager::getNode(Symbolize("westGapFill"));
    ASSERT_NE(fill, nullptr);
    fill->getComponent<Box2dBody>()->setActive(false);
    auto* body = bird()->getComponent<Box2dBody>();
    for (const WedgeWay& way : wedgeWays)
        for (bool dived : {false, true}) {
            const std::string how = std::string(way.name) + (dived ? ", dived in" : ", sunk in");
            body->setModelPosition({-60.4f, -7.5f});
            body->setModelVelocity(V2f(0.0f, 0.0f));
            body->setAngle(0.0f);
            body->setAngularVelocity(0.0f);
            frames(90);
            if (dived) {
                hold({sf::Keyboard::Down});
                frames(60);
                hold({});
            }
            const V2f wedged = body->position();
            // On the edge, against the unseen wall.
            ASSERT_NEAR(wedged.x, -60.47f, 0.05f) << how;
            ASSERT_NEAR(wedged.y, -8.25f, 0.1f) << how;
            hold(way.keys);
            int f = 0;
            for (; f < 120 && glm::length(body->position() - wedged) < 1.5f; ++f)
                frame();
            hold({});
            EXPECT_GE(glm::length(body->position() - wedged), 1.5f)
                << how << ": still at " << body->position().x << ", " << body->position().y << " after " << f
                << " frames";
        }
}

namespace {

class CeilingGuides : public BoundsSweep {
protected:
    // How far the keys take the bird in a second and a half from rest at
    // `from`, idle in the air (each flight a take-off from idle); whether
    // it flew all the way (no dive, no skydive).
    float covered(V2f from, const std::vector<sf::Keyboard::Key>& keys, V2f* end, bool* flew = nullptr)
    {
        place(from);
        frames(20);
        place(from);
        hold(keys);
        auto* machine = bird()->getComponent<KorrinGames::BirdStateMachine>();
        bool flying = true;
        for (int f = 0; f < 90; ++f) {
            frame();
            flying = flying && (f < 5 || machine->isInState(Symbolize("activeFlight")));
        }
        hold({});
        if (flew)
            *flew = flying;
        *end = body()->position();
        return glm::length(*end - from);
    }
};

} // namespace

// Up and Right, and Up and Left, under the ceiling take the bird along it
// as far as the same keys take it in open air below: the ceiling guides it
// as walls do, it does not grip it.
TEST_P(CeilingGuides, UpAndSidewaysAlongTheCeilingCoverWhatTheyCoverInOpenAir)
{
    using K = sf::Keyboard;
    startInLevel(GetParam().name);
    ASSERT_NE(bird(), nullptr);
    ASSERT_NE(camera(), nullptr);
    // The level's start-up over (the workshop's first seconds hold the bird back).
    frames(120);
    b2Fixture* circle = birdCircle(body());
    ASSERT_NE(circle, nullptr);
    const Edges edges = edgesOf(GetParam(), camera()->worldFrame());
    float east = edges.east;
    V2f exitLow, exitHigh;
    if (worldBox(NodeManager::getNode(Symbolize("exit")), &exitLow, &exitHigh))
        east = std::min(east, exitLow.x - 1.0f);
    // A stretch of 24 units, from the exit westwards, clear under the
    // ceiling and in the air 3 to 14 units below it, where the keys fly the
    // bird in the open without a dive (the meadow's cloud bank skydives it).
    const float under = edges.ceiling - birdRadius - 0.05f, open = edges.ceiling - 12.0f;
    auto clear = [&](float middle) {
        for (float x = middle - 12.0f; x <= middle + 12.0f; x += 0.5f) {
            if (!birdFits(circle, {x, under}) || !birdFits(circle, {x, under - 1.0f}))
                return false;
            for (float y = edges.ceiling - 14.0f; y <= edges.ceiling - 3.0f; y += 1.0f)
                if (!birdFits(circle, {x, y}))
                    return false;
        }
        return true;
    };
    const std::pair<const char*, std::vector<K::Key>> ways[] = {{"Up and Right", {K::Up, K::Right}},
                                                                {"Up and Left", {K::Up, K::Left}}};
    float inOpenAir[2] = {0.0f, 0.0f};
    float middle = east - 13.0f;
    for (;; middle -= 2.0f) {
        ASSERT_GT(middle, edges.west + 13.0f) << "no open stretch under the ceiling";
        if (!clear(middle))
            continue;
        bool flew = true;
        for (int i = 0; i < 2 && flew; ++i) {
            V2f end;
            inOpenAir[i] = covered({middle, open}, ways[i].second, &end, &flew);
            flew = flew && end.y + birdRadius < edges.ceiling - 0.5f;
        }
        if (flew)
            break;
    }
    for (int i = 0; i < 2; ++i) {
        V2f end;
        const float underCeiling = covered({middle, under}, ways[i].second, &end);
        EXPECT_GE(underCeiling, 0.8f * inOpenAir[i])
            << ways[i].first << " from " << middle << ", " << under << " under the ceiling: to " << end.x << ", "
            << end.y << "; in open air " << inOpenAir[i];
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, CeilingGuides, ::testing::ValuesIn(boundedLevels),
                         [](const ::testing::TestParamInfo<BoundedLevel>& info) { return info.param.name; });

namespace {

// The levels with an exit: the closed ones, and the chase, whose frame is
// open (its "ceiling" the frame's top).
struct ExitLevel {
    const char* name;
    float ceilingBelowTop;
};
const ExitLevel exitLevels[] = {
    {"meadow", 4.0f}, {"pond", 4.0f},  {"forest", 3.0f}, {"cliffs", 3.5f}, {"hazards", 8.0f},
    {"wind", 5.0f},   {"ruins", 4.0f}, {"ice", 4.0f},    {"chase", 0.0f},
};
void PrintTo(const ExitLevel& level, std::ostream* os) { *os << level.name; }

// How high a flight toward the exit starts: over the exits' beams as they
// stood once (up to 18), or just under the ceiling.
enum class ExitHeight { OverTheOldBeams, UnderTheCeiling };
void PrintTo(ExitHeight height, std::ostream* os)
{
    *os << (height == ExitHeight::UnderTheCeiling ? "under the ceiling" : "over the old beams");
}

class ExitFlights : public LevelPlay, public ::testing::WithParamInterface<std::tuple<ExitLevel, ExitHeight>> {};

} // namespace

// Each exit stands from the ground up to the ceiling (in the open chase
// above the frame's top): no place the bird fits lies over or under it, so
// what lies east of it the bird reaches only through it. Flown into by
// Right from six units west of it, over the height where the exits' beams
// once ended and just under the ceiling, it loads the next level.
TEST_P(ExitFlights, FlyingEastTowardTheExitLoadsTheNextLevel)
{
    const ExitLevel level = std::get<0>(GetParam());
    const ExitHeight height = std::get<1>(GetParam());
    startInLevel(level.name);
    ASSERT_EQ(stateName(), levelState(level.name));
    ASSERT_NE(bird(), nullptr);
    ASSERT_NE(camera(), nullptr);
    frames(2);
    Node* exit = Node::find(Symbolize("exit"));
    V2f exitLow, exitHigh;
    ASSERT_TRUE(worldBox(exit, &exitLow, &exitHigh));
    FixedSymbol kind, name;
    ASSERT_TRUE(exit->getPropertyValue("LoadLevel", "levelKind", &kind));
    ASSERT_TRUE(exit->getPropertyValue("LoadLevel", "levelName", &name));
    const std::string next = stateAfterExitTo(kind.c_str(), name.c_str());
    auto* body = bird()->getComponent<Box2dBody>();
    b2Fixture* circle = birdCircle(body);
    ASSERT_NE(circle, nullptr);
    const V4f frame = camera()->worldFrame();
    const float ceiling = frame.y + frame.w - level.ceilingBelowTop;
    const float east = frame.x + frame.z - (level.ceilingBelowTop > 0.0f ? wallInside : 0.0f);

    // Nowhere east of the exit's west edge does the bird fit above it, or
    // sink from its foot to below it: east of it lies only what the bird
    // reaches through it.
    std::vector<std::string> beyond;
    for (float x = exitLow.x + birdRadius; x < east - birdRadius; x += 0.5f) {
        for (float y = exitHigh.y + birdRadius; y < ceiling - birdRadius; y += 0.5f)
            if (birdFits(circle, {x, y}))
                beyond.push_back("over it at " + std::to_string(x) + ", " + std::to_string(y));
        const V2f foot(x, exitLow.y + birdRadius);
        if (birdFits(circle, foot) && sunkFrom(circle, foot, frame.y).y + birdRadius < exitLow.y - 0.05f)
            beyond.push_back("under it at " + std::to_string(x));
    }
    EXPECT_TRUE(beyond.empty()) << beyond.size() << " places beyond the exit (" << exitLow.x << ", " << exitLow.y
                                << " to " << exitHigh.x << ", " << exitHigh.y << "), the first " << beyond.front();

    const float y = height == ExitHeight::UnderTheCeiling ? ceiling - birdRadius - 0.05f
                                                          : std::min(19.5f, ceiling - birdRadius - 0.05f);
    const V2f from(exitLow.x - 6.0f, y);
    ASSERT_TRUE(birdFits(circle, from)) << "no room at " << from.x << ", " << from.y;
    body->setModelPosition(from);
    body->setModelVelocity(V2f(0.0f, 0.0f));
    body->setAngle(0.0f);
    hold({sf::Keyboard::Right});
    int f = 0;
    for (; f < 300 && stateName() == levelState(level.name); ++f)
        this->frame();
    hold({});
    const V2f at = bird() ? bird()->worldPosition() : V2f(0.0f);
    EXPECT_EQ(stateName(), next) << "from " << from.x << ", " << from.y << " after " << f
                                 << " frames of Right the bird at " << at.x << ", " << at.y;
}

INSTANTIATE_TEST_SUITE_P(Levels, ExitFlights,
                         ::testing::Combine(::testing::ValuesIn(exitLevels),
                                            ::testing::Values(ExitHeight::OverTheOldBeams,
                                                              ExitHeight::UnderTheCeiling)),
                         [](const ::testing::TestParamInfo<std::tuple<ExitLevel, ExitHeight>>& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) == ExitHeight::UnderTheCeiling ? "_UnderTheCeiling"
                                                                                            : "_OverTheOldBeams");
                         });
