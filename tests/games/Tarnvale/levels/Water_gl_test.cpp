// The player's bird in every water of the levels, by keys through the
// game's frames: dropped in with no key, or walked in from a bank and let
// go, it floats at the surface within 2 s and stays there; a key pressed
// while it floats takes it out of the water the way the key points, never
// the other way first (Up straight up, Down straight under); held against
// a wall in the water with the side key it floats on there, and against a
// bank it climbs out and walks on. The rules that switch it between
// floating and swimming are also watched at a tick a frame, with flap, fold
// and grab pressed inside them.
#include "games/Tarnvale/levels/Grounds.h"

#include "Tarnvale/environment/Water.h"

#include <algorithm>
#include <optional>
#include <vector>

using namespace KRN;
using namespace KRN::Test;

// Named: the unity build joins this file's unnamed namespace with others'.
namespace waters {

using K = sf::Keyboard;

// Afloat: its middle this near the surface, as the docs promise (it rests
// 0.02 to 0.07 above it; sunk by half its radius it would not count).
constexpr float afloat = 0.15f;
// It floats this soon after it came in, and stays so this long, drifting
// less than driftLimit.
constexpr double floatWithin = 2.0, floatFor = 5.0; // seconds
constexpr float driftLimit = 1.0f;
// A key from floating: never more than this the other way first, Up within
// sideways of straight up, in the first second.
constexpr float otherWay = 0.1f;
constexpr float sideways = 0.3f;

struct Walk {
    V2f from;   // standing on the bank
    K::Key key; // the way down it into the water
    const char* what;
};

struct Wall {
    float x;    // the bird's middle where it touches the wall afloat (a hair into it)
    K::Key key; // into it
    // A bank, not a wall: the bird climbs out onto it and walks on past
    // this x (the bank's top) instead of floating.
    std::optional<float> bankTop;
};

struct Pool {
    const char* node; // the water
    float x;          // where it is dropped in and leaves from
    Wall wall;
    std::optional<Walk> walk;
    // A pool the player only falls into: it is only dropped in.
    bool onlyDropped = false;
};

// The level starts with the bird standing where its first pool's walk
// starts, or else at `start`.
struct LevelWaters {
    const char* level;
    std::vector<Pool> pools;
    const char* package = "master";
    V2f start{0.0f, 0.0f};
};

const LevelWaters levelWaters[] = {
    // The fish pond first, while its bank's fish still lies on the bank:
    // the level's start walked down into the water. Its stone wall stands a
    // unit out of the water.
    {"pond",
     {{"fishYard.fishPond", -79.0f, {-87.51f, K::Left, {}}, Walk{{-65.5f, -10.0f}, K::Left, "down the bank"}},
      {"waterYard.pond", -6.0f, {-8.51f, K::Left, {}}, {}},
      {"pondfishYard.tankWater", 14.5f, {6.24f, K::Left, {}}, {}}}},
    // The pond of banks of 45 degrees: its west bank is the wall.
    {"forest", {{"pond", 68.75f, {58.7f, K::Left, 57.5f}, Walk{{56.0f, -11.5f}, K::Right, "down the west bank"}}}},
    // The water yard's glass tank has no bank: walked off the top of its
    // west glass, a drop deeper than the probe's reach, the bird flies on
    // into the water.
    {"hazards", {{"waterYard.pond", -6.0f, {-8.51f, K::Left, {}}, Walk{{-9.15f, -7.6f}, K::Right, "off the glass"}}}},
    // The meadow's small glass pool, in its yard.
    {"yard_grabYard", {{"shardYard.pool", 22.0f, {}, {}, true}}, "yards", {26.5f, -12.0f}},
};

void PrintTo(const LevelWaters& level, std::ostream* os) { *os << level.level; }

const char* keyName(K::Key key)
{
    return key == K::Left ? "Left" : key == K::Right ? "Right" : key == K::Up ? "Up" : key == K::Space ? "Space"
           : key == K::E                                                                        ? "E"
                                                                                                : "Q";
}

class WaterPlay : public GroundPlay, public ::testing::WithParamInterface<LevelWaters> {
protected:
    // The water the scenarios play in, and its surface.
    void into(const Pool& pool)
    {
        Node* node = NodeManager::getNode(Symbolize(pool.node));
        ASSERT_NE(node, nullptr) << pool.node;
        auto* water = node->getComponent<KorrinGames::Water>();
        ASSERT_NE(water, nullptr) << pool.node;
        surface = water->surfaceLevel();
        where = std::string(GetParam().level) + " " + pool.node;
    }
    static bool wet() { return bird()->hasAnyTags(KorrinGames::GameTags::underwater); }
    bool floating() const { return inState("bath") && std::fabs(birdAt().y - surface) <= afloat; }
    // The states it goes through in `seconds` of play.
    StateWatch watch(double seconds)
    {
        StateWatch states(birdState());
        playUntil(seconds, [&] {
            states.see(birdState());
            return false;
        });
        states.see(birdState());
        return states;
    }

    // Let go in the water (or over it): 2 s on it floats, and for 5 s more
    // it stays afloat and drifts less than a unit. Dropped in (`sinking`)
    // it never swims: it sinks in idle in the air and comes to float.
    // Returns how high it floated, against the surface.
    float expectFloats(const std::string& what, bool sinking = false)
    {
        hold({});
        const StateWatch came = watch(floatWithin);
        EXPECT_TRUE(floating()) << where << ", " << what << ": " << came.way << ", at " << text(birdAt())
                                << ", the surface at " << surface;
        if (!floating())
            return 0.0f;
        if (sinking) {
            EXPECT_EQ(came.count("swim"), 0) << where << ", " << what << ": " << came.way;
        }
        const V2f from = birdAt();
        float worst = 0.0f, drift = 0.0f;
        int dry = 0, notAfloat = 0;
        for (const double start = FrameDriver::now(); FrameDriver::now() - start < floatFor - 1e-9;) {
            frame();
            worst = std::max(worst, std::fabs(birdAt().y - surface));
            drift = std::max(drift, glm::length(birdAt() - from));
            dry += !wet();
            notAfloat += !inState("bath");
        }
        EXPECT_LE(worst, afloat) << where << ", " << what;
        EXPECT_LT(drift, driftLimit) << where << ", " << what << ": drifted from " << text(from);
        EXPECT_EQ(dry + notAfloat, 0) << where << ", " << what << ": out of the water " << dry << " frames, "
                                      << "not afloat " << notAfloat;
        return birdAt().y - surface;
    }
    static bool stunned()
    {
        bool stun = false;
        bird()->getPropertyValue("Stunnable", "stunned", &stun);
        return stun;
    }
    bool atRest() const { return floating() && glm::length(birdVelocity()) < 0.05f; }
    // Dropped in at x from 1.5 above the surface and let go until it floats
    // at rest there, within 3 s. A hit of the water yard's swinging log is
    // waited out first: the throw as the stun begins would take it elsewhere.
    void floatAt(float x)
    {
        hold({});
        playUntil(5.0, [] { return !stunned(); });
        placeBird(V2f(x, surface + 1.5f));
        playUntil(3.0, [this] { return atRest(); });
        ASSERT_TRUE(floating() && std::fabs(birdAt().x - x) < 0.3f)
            << where << ": dropped in at " << x << ", " << birdState() << " at " << text(birdAt());
    }

    // From floating at x, `key` held for a second (with `tap` pressed for
    // three frames three frames after it, when given): it leaves the water
    // the way the key points, never more than 0.1 the other way before it
    // is half a unit on its way, Up within 0.3 of straight up until it is 3
    // clear of the surface (the water yard's log swings lower above its
    // tank), and it leaves the float once.
    void expectLeaves(float x, K::Key key, const std::string& how, std::optional<K::Key> tap = {})
    {
        floatAt(x);
        if (HasFatalFailure())
            return;
        const V2f from = birdAt();
        const float sign = key == K::Left ? -1.0f : key == K::Right ? 1.0f : 0.0f;
        float back = 0.0f, aside = 0.0f;
        bool left = false, onItsWay = false;
        StateWatch inWater(birdState()), entries(birdState());
        const double start = FrameDriver::now();
        for (int f = 0; FrameDriver::now() - start < 1.0 - 1e-9; ++f) {
            hold(tap && f >= 3 && f < 6 ? std::vector<K::Key>{key, *tap} : std::vector<K::Key>{key});
            frame();
            const V2f at = birdAt() - from;
            onItsWay = onItsWay || (sign != 0.0f ? sign * at.x >= 0.5f : birdAt().y > surface + 3.0f);
            if (!onItsWay) {
                back = std::max(back, -sign * at.x);
                aside = std::max(aside, std::fabs(at.x));
            }
            left = left || !wet();
            if (!left)
                inWater.see(birdState());
            entries.see(birdState());
        }
        hold({});
        const V2f way = birdAt() - from;
        const std::string what = where + ", " + how + ": " + entries.way + ", the way " + text(way);
        EXPECT_TRUE(left && onItsWay) << what;
        EXPECT_EQ(inWater.count("bath"), 0) << what << ": back on the float before it left";
        if (key == K::Up) {
            EXPECT_LE(aside, sideways) << what;
        } else {
            EXPECT_LE(back, otherWay) << what;
        }
    }

    // From floating at x, Down held for a second: it goes under the way
    // Down points, at least half a unit below the float, no more than 0.3
    // aside on the way there, and stays in the water; let go, it floats
    // again.
    void expectDives(float x)
    {
        floatAt(x);
        if (HasFatalFailure())
            return;
        const V2f from = birdAt();
        const float deep = 0.5f;
        float aside = 0.0f, lowest = from.y;
        bool stayedIn = true;
        StateWatch entries(birdState());
        const double start = FrameDriver::now();
        while (FrameDriver::now() - start < 1.0 - 1e-9) {
            hold({K::Down});
            frame();
            if (lowest > from.y - deep)
                aside = std::max(aside, std::fabs(birdAt().x - from.x));
            lowest = std::min(lowest, birdAt().y);
            stayedIn = stayedIn && wet();
            entries.see(birdState());
        }
        hold({});
        const std::string what = where + ", Down: " + entries.way + ", the way " + text(birdAt() - from);
        EXPECT_LE(lowest, from.y - deep) << what;
        EXPECT_LE(aside, sideways) << what;
        EXPECT_TRUE(stayedIn) << what;
        // Let go, it comes up and floats again.
        playUntil(floatWithin, [this] { return floating(); });
        EXPECT_TRUE(floating()) << what << ", let go: " << birdState() << " at " << text(birdAt());
    }

    // Floating at the wall, the side key into it pressed: it comes to
    // float against the wall (a hair off it, it may rise out along it first
    // and slide back in), and held there it stays afloat in one state, also
    // at a tick a frame; flap, fold and grab pressed there leave it in the
    // water and afloat again, having left the float at most once.
    void expectFloatsAgainstTheWall(const Wall& wall)
    {
        floatAt(wall.x);
        if (HasFatalFailure())
            return;
        hold({wall.key});
        StateWatch held(birdState());
        const double pressed = FrameDriver::now();
        playUntil(3.0, [&] {
            held.see(birdState());
            return FrameDriver::now() - pressed >= 0.5 && atRest();
        });
        held.see(birdState());
        ASSERT_TRUE(floating() && wet()) << where << ": " << held.way << ", at " << text(birdAt());
        held = watch(1.0);
        EXPECT_EQ(held.changes, 0) << where << ": held against the wall: " << held.way;
        frameTimes({1.0 / 180.0});
        held = watch(1.0);
        EXPECT_EQ(held.changes, 0) << where << ": held against the wall, a tick a frame: " << held.way;
        for (const K::Key tap : {K::Space, K::E, K::Q}) {
            StateWatch pressed(birdState());
            hold({wall.key, tap});
            for (int f = 0; f < 9 + 90; ++f) {
                if (f == 9)
                    hold({wall.key});
                frame();
                pressed.see(birdState());
                EXPECT_TRUE(wet()) << where << ": " << keyName(tap) << " against the wall took it out";
            }
            // Within the 2 s a float takes to settle.
            for (int f = 0; f < 30 && !floating(); ++f) {
                frame();
                pressed.see(birdState());
            }
            EXPECT_TRUE(floating()) << where << ", " << keyName(tap) << " against the wall: " << pressed.way
                                    << ", at " << text(birdAt());
            EXPECT_LE(pressed.count("bath"), 1) << where << ", " << keyName(tap) << ": " << pressed.way;
        }
        frameTimes({});
        hold({});
    }
    // Floating against the bank with the side key into it held, at a tick a
    // frame: it climbs out onto the bank once and walks on past its top.
    void expectClimbsOut(const Wall& wall)
    {
        floatAt(wall.x);
        if (HasFatalFailure())
            return;
        frameTimes({1.0 / 180.0});
        hold({wall.key});
        int outs = 0, ins = 0;
        bool wasWet = true;
        StateWatch entries(birdState());
        for (int f = 0; f < 2 * 180; ++f) {
            frame();
            outs += wasWet && !wet();
            ins += !wasWet && wet();
            wasWet = wet();
            entries.see(birdState());
        }
        hold({});
        frameTimes({});
        const std::string what = where + ", against the bank: " + entries.way + ", at " + text(birdAt());
        EXPECT_EQ(outs, 1) << what;
        EXPECT_EQ(ins, 0) << what;
        EXPECT_TRUE(inState("landed")) << what;
        EXPECT_GT((*wall.bankTop - birdAt().x) * (wall.key == K::Left ? 1.0f : -1.0f), 0.0f) << what;
    }

    float surface = 0.0f;
    std::string where;
};

} // namespace waters

using waters::WaterPlay;

// Each water of the level in turn: walked in from its bank (where the
// level starts), dropped in, Left, Right, Up and Down from floating (Left
// and Up also under uneven frames, and Left at a tick a frame with flap,
// fold and grab pressed just after it), and against its wall. A pool the
// player only falls into is only dropped in.
TEST_P(WaterPlay, ItFloatsTheBirdAndLetsItOutTheWayItsKeysPoint)
{
    using namespace waters;
    const LevelWaters& level = GetParam();
    const std::optional<Walk>& first = level.pools.front().walk;
    startAt(level.level, level.package, first ? first->from : level.start);
    if (HasFatalFailure())
        return;
    for (const Pool& pool : level.pools) {
        into(pool);
        if (HasFatalFailure())
            return;
        std::optional<float> walkedIn;
        if (pool.walk) {
            const Walk& walk = *pool.walk;
            if (&pool != &level.pools.front())
                placeBird(walk.from);
            ASSERT_TRUE(landWithin(120)) << where << ": " << birdState() << " at " << text(birdAt());
            hold({walk.key});
            playUntil(6.0, [] { return wet(); });
            ASSERT_TRUE(wet()) << where << ", " << walk.what << ": " << birdState() << " at " << text(birdAt());
            walkedIn = expectFloats(std::string("walked ") + walk.what);
        }
        placeBird(V2f(pool.x, surface + 1.5f));
        const float droppedIn = expectFloats("dropped in", true);
        if (pool.onlyDropped)
            continue;
        // However it came in, it floats alike.
        if (walkedIn) {
            EXPECT_NEAR(*walkedIn, droppedIn, 0.1f) << where << ": walked in, against dropped in";
        }

        for (const K::Key key : {K::Left, K::Right, K::Up})
            expectLeaves(pool.x, key, keyName(key));
        expectDives(pool.x);
        frameTimes(unevenFrameTimes(1));
        for (const K::Key key : {K::Left, K::Up})
            expectLeaves(pool.x, key, std::string(keyName(key)) + " under uneven frames");
        frameTimes({1.0 / 180.0});
        for (const K::Key tap : {K::Space, K::E, K::Q})
            expectLeaves(pool.x, K::Left, std::string("Left a tick a frame, then ") + keyName(tap), tap);
        frameTimes({});

        if (pool.wall.bankTop)
            expectClimbsOut(pool.wall);
        else
            expectFloatsAgainstTheWall(pool.wall);
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, WaterPlay, ::testing::ValuesIn(waters::levelWaters),
                         [](const ::testing::TestParamInfo<waters::LevelWaters>& info) {
                             return std::string(info.param.level);
                         });
