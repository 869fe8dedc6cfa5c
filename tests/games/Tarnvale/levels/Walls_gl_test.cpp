// The walls and posts of the themed levels guide the bird: steering up and
// into one, it climbs along the face and over the top, in the game's own
// loop with the player's keys, instead of staying pinned where it hit; from
// a stand beside a wall, Up with the side climbs it about as fast as Up
// alone rises in the open beside it.
#include "games/Tarnvale/levels/Grounds.h"
#include "games/Tarnvale/levels/LevelGeometry.h"

#include "Tarnvale/bird/BirdFacing.h"
#include "components/box2d/Box2dFixture.h"
#include "components/box2d/Box2dManager.h"

#include <box2d/b2_fixture.h>

#include <map>

using namespace KRN;
using namespace KRN::Test;

namespace {

struct Wall {
    const char* level;
    const char* node;
    float side; // -1: the bird comes from the west and steers right; 1: from the east, steering left
};

const Wall walls[] = {
    {"forest", "animalsYard.westWall", 1.0f},
    {"forest", "ripGate", -1.0f},
    {"pond", "pondfishYard.tankWestWall", -1.0f},
    {"wind", "gustYard.lampPost", -1.0f},
    {"ruins", "standingColumn", -1.0f},
};

void PrintTo(const Wall& wall, std::ostream* os) { *os << wall.level << " " << wall.node; }

class WallsGuide : public LevelPlay, public ::testing::WithParamInterface<Wall> {};

} // namespace

TEST_P(WallsGuide, SteeringUpIntoItClimbsAlongItAndOverItsTop)
{
    const Wall wall = GetParam();
    startInLevel(wall.level);
    frames(2);
    Node* node = NodeManager::getNode(Symbolize(wall.node));
    V2f low, high;
    ASSERT_TRUE(worldBox(node, &low, &high)) << wall.node;
    const float face = wall.side < 0.0f ? low.x : high.x;
    // Half a unit off the face (the bird's radius and a little), two and a
    // half units below the top.
    const V2f start(face + wall.side * 0.6f, high.y - 2.5f);
    Node* player = bird();
    ASSERT_NE(player, nullptr);
    auto* body = player->getComponent<Box2dBody>();
    body->setModelPosition(start);
    body->setModelVelocity(V2f(0.0f, 0.0f));
    hold({sf::Keyboard::Up, wall.side < 0.0f ? sf::Keyboard::Right : sf::Keyboard::Left});
    float closest = std::fabs(body->position().x - face);
    int f = 0;
    for (; f < 300 && body->position().y < high.y + 0.5f; ++f) {
        frame();
        if (body->position().y < high.y)
            closest = std::min(closest, (body->position().x - face) * wall.side);
    }
    hold({});
    EXPECT_GT(body->position().y, high.y + 0.5f)
        << "from " << start.y << " to " << body->position().y << " in " << f << " frames; the top at " << high.y;
    // The bird's radius, less the physics' contact slop and a little.
    EXPECT_GT(closest, 0.45f) << "along the face, never into it";
}

INSTANTIATE_TEST_SUITE_P(Levels, WallsGuide, ::testing::ValuesIn(walls),
                         [](const ::testing::TestParamInfo<Wall>& info) {
                             std::string name = std::string(info.param.level) + "_" + info.param.node;
                             for (char& c : name)
                                 if (c == '.')
                                     c = '_';
                             return name;
                         });

namespace {

// Standing a little off a wall, the player's bird climbs it with Up and the
// side the wall is on as fast as Up alone lifts it in the open beside it.
struct WallStand {
    const char* name;
    const char* level;
    V2f at;       // where it stands, the wall a unit or so that way
    float side;   // 1: the wall is to the east (Up and Right); -1: west
};

const WallStand wallStands[] = {
    {"RuinsColumn", "ruins", {47.3f, -11.96f}, 1.0f},
    {"ForestPen", "forest", {84.3f, -11.96f}, 1.0f},
    {"WorkshopWestWall", "workshop", {-25.5f, -11.96f}, -1.0f},
    {"CliffsC3", "cliffs", {388.3f, -11.96f}, 1.0f},
    {"PondTank", "pond", {3.3f, -11.96f}, 1.0f},
};

void PrintTo(const WallStand& wall, std::ostream* os) { *os << wall.name; }

// What Up with the side keeps of Up's rise in the open, in 1.5 s.
constexpr float wallClimbShare = 0.85f;
constexpr double climbTime = 1.5;

class WallClimbs : public GroundPlay, public ::testing::WithParamInterface<WallStand> {
protected:
    // Standing at `at`, `first` held for `lead` frames, then `keys` to
    // climbTime from the first key: how far it rose. With `uneven` the
    // frames come as a loaded machine gives them.
    float riseFrom(V2f at, const std::vector<sf::Keyboard::Key>& first, int lead,
                   const std::vector<sf::Keyboard::Key>& keys, bool uneven)
    {
        startAt(GetParam().level, "master", at);
        if (HasFatalFailure())
            return 0.0f;
        EXPECT_TRUE(landWithin(600)) << birdState() << " at " << text(birdAt());
        frames(20);
        if (uneven)
            frameTimes(unevenFrameTimes(1));
        const float from = birdAt().y;
        const double start = FrameDriver::now();
        hold(first);
        playFor(lead / 60.0);
        hold(keys);
        playFor(climbTime - (FrameDriver::now() - start));
        hold({});
        frameTimes({});
        return birdAt().y - from;
    }
};

} // namespace

// Whichever of Up and the side lands first, a few frames apart, or both
// together, and together under uneven frames too.
TEST_P(WallClimbs, UpWithTheSideClimbsAsFastAsUpInTheOpen)
{
    const WallStand& wall = GetParam();
    using K = sf::Keyboard;
    const K::Key side = wall.side > 0.0f ? K::Right : K::Left;
    const V2f open = wall.at - V2f(3.0f * wall.side, 0.0f);
    for (bool uneven : {false, true}) {
        const float alone = riseFrom(open, {K::Up}, 0, {K::Up}, uneven);
        for (int lead : uneven ? std::vector<int>{0} : std::vector<int>{0, 3, -3}) {
            const std::vector<K::Key> first = lead > 0 ? std::vector<K::Key>{K::Up} : std::vector<K::Key>{side};
            const float climb = riseFrom(wall.at, first, std::abs(lead), {K::Up, side}, uneven);
            EXPECT_GE(climb, wallClimbShare * alone)
                << wall.name << (uneven ? ", uneven frames" : "") << ", Up " << lead
                << " frames ahead of the side: Up with the side rose " << climb << ", Up alone in the open " << alone;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, WallClimbs, ::testing::ValuesIn(wallStands),
                         [](const ::testing::TestParamInfo<WallStand>& info) { return std::string(info.param.name); });

namespace {

// Upright walls a player walks into and stands at: the ruins' column, the
// forest's pen and the pond's tank.
std::vector<WallStand> wallsWalkedInto()
{
    std::vector<WallStand> walls;
    for (const WallStand& wall : wallStands)
        for (const char* name : {"RuinsColumn", "ForestPen", "PondTank"})
            if (std::string(wall.name) == name)
                walls.push_back(wall);
    return walls;
}

class WallsFromAgainstThem : public GroundPlay, public ::testing::WithParamInterface<WallStand> {
protected:
    // Standing at `at`, walked into the wall with `side` for `walk` frames
    // and let go for `rest` frames (-1: the walk goes on), then `first`
    // held for `lead` frames and `keys` to climbTime from the first key:
    // how far it rose from there. Frames count at 60 a second; with
    // `uneven` they come as a loaded machine gives them.
    float riseFrom(V2f at, sf::Keyboard::Key side, int walk, int rest, const std::vector<sf::Keyboard::Key>& first,
                   int lead, const std::vector<sf::Keyboard::Key>& keys, bool uneven = false)
    {
        placeBird(at + V2f(0.0f, 0.1f));
        EXPECT_TRUE(landWithin(600)) << birdState() << " at " << text(birdAt());
        frames(20);
        if (uneven)
            frameTimes(unevenFrameTimes(1));
        hold({side});
        playFor(walk / 60.0);
        if (rest >= 0) {
            hold({});
            playFor(rest / 60.0);
        }
        const float from = birdAt().y;
        const double start = FrameDriver::now();
        hold(first);
        playFor(lead / 60.0);
        hold(keys);
        playFor(climbTime - (FrameDriver::now() - start));
        hold({});
        frameTimes({});
        return birdAt().y - from;
    }
};

} // namespace

// Walked into the wall and standing against it, Up with the side climbs it
// as fast as Up alone rises in the open beside it: the keys together, Up 3
// frames first, the side 3 frames first, and Up added to a walk into the
// wall after a second. At the ruins' column the keys together also under
// uneven frames, against Up alone under the same frames: the walls differ
// in their places, not in the rule, so one of them is enough.
TEST_P(WallsFromAgainstThem, UpWithTheSideClimbsAsFastAsUpInTheOpen)
{
    using K = sf::Keyboard;
    const WallStand& wall = GetParam();
    const K::Key side = wall.side > 0.0f ? K::Right : K::Left;
    startAt(wall.level, "master", wall.at);
    if (HasFatalFailure())
        return;
    const V2f open = wall.at - V2f(3.0f * wall.side, 0.0f);
    const float alone = riseFrom(open, side, 0, 0, {K::Up}, 0, {K::Up});
    struct Way {
        const char* what;
        int rest; // frames let go against the wall; -1: the walk goes on
        std::vector<K::Key> first;
        int lead;
        bool uneven = false;
    };
    const Way ways[] = {
        {"together", 30, {}, 0},
        {"Up 3 frames first", 30, {K::Up}, 3},
        {"the side 3 frames first", 30, {side}, 3},
        {"Up added to the walk", -1, {side}, 0},
        {"together, uneven frames", 30, {}, 0, true},
    };
    const bool unevenToo = std::string(wall.name) == "RuinsColumn";
    const float unevenAlone = unevenToo ? riseFrom(open, side, 0, 0, {K::Up}, 0, {K::Up}, true) : 0.0f;
    for (const Way& way : ways) {
        if (way.uneven && !unevenToo)
            continue;
        const float climb = riseFrom(wall.at, side, 60, way.rest, way.first, way.lead, {K::Up, side}, way.uneven);
        const float openRise = way.uneven ? unevenAlone : alone;
        EXPECT_GE(climb, wallClimbShare * openRise) << wall.name << ", " << way.what << ": Up with the side rose "
                                                    << climb << ", Up alone in the open " << openRise;
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, WallsFromAgainstThem, ::testing::ValuesIn(wallsWalkedInto()),
                         [](const ::testing::TestParamInfo<WallStand>& info) { return std::string(info.param.name); });

namespace {

// The ruins' column, standing on flat ground: its west face climbed with
// Up and Right, its east face with Up and Left.
class WallsFromNear : public GroundPlay {
protected:
    // Frames as they come: 60 a second, as a loaded machine gives them, or
    // one tick each.
    enum class Frames { Steady, Uneven, OneTick };
    static const char* framesName(Frames f)
    {
        return f == Frames::Steady ? "60 frames a second" : f == Frames::Uneven ? "uneven frames" : "one tick a frame";
    }
    // Standing at x on the ground, facing right or left (turned by a tap of
    // that side, as a player turns it); then `keys` for climbTime: how far
    // it rose.
    float riseFrom(float x, bool facingRight, const std::vector<sf::Keyboard::Key>& keys, Frames f)
    {
        using K = sf::Keyboard;
        placeBird({x, groundY + 0.05f});
        EXPECT_TRUE(landWithin(600)) << birdState() << " at " << text(birdAt());
        if (KorrinGames::BirdFacing::facesLeft(*bird()) == facingRight) {
            hold({facingRight ? K::Right : K::Left});
            frame();
            hold({});
            frames(30);
            // Back to x as it faces now (placing it anew would unmirror it).
            Box2dBody* body = bird()->getComponent<Box2dBody>();
            body->setPosition({x, groundY + 0.05f});
            body->setVelocity({0.0f, 0.0f});
            EXPECT_TRUE(landWithin(600)) << birdState() << " at " << text(birdAt());
        }
        frames(20);
        EXPECT_EQ(KorrinGames::BirdFacing::facesLeft(*bird()), !facingRight);
        standingAt = birdAt().x;
        frameTimes(f == Frames::Uneven ? unevenFrameTimes(6)
                   : f == Frames::OneTick ? std::vector<double>{1.0 / 180.0}
                                          : std::vector<double>{});
        const float from = birdAt().y;
        hold(keys);
        playFor(climbTime);
        hold({});
        frameTimes({});
        return birdAt().y - from;
    }
    static constexpr float groundY = -11.96f; // the bird's middle standing on the ruins' floor
    float standingAt = 0.0f;
};

} // namespace

// From touching the column up to a unit off it, on either face, facing the
// wall or away from it, Up with the side the wall is on rises in 1.5 s at
// least most of what Up alone rises in the open beside it, under the same
// frames: 60 a second for every stand, uneven frames and one tick a frame
// for some.
TEST_F(WallsFromNear, UpWithTheSideClimbsTheColumnFromTouchingToAUnitOff)
{
    using K = sf::Keyboard;
    startAt("ruins", "master", {47.3f, groundY});
    if (HasFatalFailure())
        return;
    Node* column = NodeManager::getNode(Symbolize("standingColumn"));
    V2f low, high;
    ASSERT_TRUE(worldBox(column, &low, &high));
    struct Stand {
        float off;         // from the bird's circle to the face
        bool facingWall;
        Frames frames;
    };
    std::vector<Stand> stands;
    for (const float off : {0.0f, 0.2f, 0.5f, 1.0f})
        for (const bool facingWall : {true, false})
            stands.push_back({off, facingWall, Frames::Steady});
    stands.push_back({0.0f, false, Frames::Uneven});
    stands.push_back({0.5f, false, Frames::Uneven});
    stands.push_back({0.2f, false, Frames::OneTick});
    for (const float wallSide : {1.0f, -1.0f}) { // 1: the west face, the wall east of the bird
        const float face = wallSide > 0.0f ? low.x : high.x;
        const K::Key side = wallSide > 0.0f ? K::Right : K::Left;
        std::map<Frames, float> open;
        for (const Stand& stand : stands) {
            if (!open.count(stand.frames))
                open[stand.frames] =
                    riseFrom(face - wallSide * (birdRadius + 4.0f), wallSide > 0.0f, {K::Up}, stand.frames);
            const bool facingRight = (wallSide > 0.0f) == stand.facingWall;
            const float climb =
                riseFrom(face - wallSide * (birdRadius + stand.off), facingRight, {K::Up, side}, stand.frames);
            const float gap = (face - standingAt) * wallSide - birdRadius;
            const std::string what = std::string(wallSide > 0.0f ? "west face" : "east face") + ", " +
                                     std::to_string(stand.off) + " off (stood " + std::to_string(gap) + " off), " +
                                     (stand.facingWall ? "facing the wall" : "facing away") + ", " +
                                     framesName(stand.frames);
            // Landing, the bird rolls a little as it turns upright.
            EXPECT_NEAR(gap, stand.off, 0.25f) << what;
            EXPECT_GE(climb, wallClimbShare * open[stand.frames])
                << what << ": Up with the side rose " << climb << ", Up alone in the open " << open[stand.frames];
        }
    }
}
