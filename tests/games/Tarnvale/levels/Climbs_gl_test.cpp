// The player's bird climbs every slope it can stand on, by keys through the
// game's frames: Left or Right alone, and Up with the side the slope rises
// to, walk up slopes of 15, 30, 45 and 52 degrees (the slopes yard) and the
// cliffs' crags at no less than a unit a second
// (and most of their pace on the flat), Up with the side never slower than
// the side alone, and never higher above the ground than where the ground
// holds it; on slopes under 35 degrees Up with the side takes off instead.
// The two keys may land frames apart in either order, and frames may come
// unevenly, as a loaded machine gives them: the climb holds and never
// halts. Let go or holding Down it keeps its place on the ground under it:
// on a slope it stands, on a moving platform it rides along (the
// workshop's, round its sharp turns, lap after lap), and walking there adds
// the walk.
#include "games/Tarnvale/levels/Grounds.h"

#include "Tarnvale/bird/BirdCollision.h"
#include "Tarnvale/bird/BirdFacing.h"
#include "games/Tarnvale/YardEars.h"

#include <box2d/b2_body.h>
#include <box2d/b2_contact.h>

#include <vector>

using namespace KRN;
using namespace KRN::Test;

// Named: the unity build joins this file's unnamed namespace with others'.
namespace climbs {

using K = sf::Keyboard;

// A climb that has not reached its top after this long is stuck.
constexpr int climbLimit = 6 * 60;
// The slowest climb a player should meet, units a second along the slope;
// and the least share of its pace on the flat that it keeps up any slope,
// from a standstill (its weight's pull along the slope is held).
constexpr float slowestClimb = 1.0f;
constexpr float climbShare = 0.75f;

struct Slope {
    const char* name;
    const char* level;
    const char* package;
    V2f foot;       // saved in the air above the flat at the slope's foot
    float spotX;    // where on the slope the bird stands for the climbs
    float topX;     // the climb ends where the bird's middle passes it
    bool rightward; // the slope rises to the east
    // Up with the side points more than 10 degrees above it: a take-off.
    bool upSideTakesOff;
};

// Each climb ends before the bird's circle meets the crest (a corner at
// x c: at c - 0.5 sin of the slope), where Up with the side meets gentler
// ground and takes off.
const std::vector<Slope> slopes{
    {"Hill15", "yard_slopesYard", "yards", {-22.8f, -10.0f}, -19.5f, -16.3f, true, true},
    {"Hill30", "yard_slopesYard", "yards", {-7.0f, -10.0f}, -5.9f, -3.8f, true, true},
    {"Hill45", "yard_slopesYard", "yards", {2.2f, -10.0f}, 3.2f, 4.1f, true, false},
    {"Hill45East", "yard_slopesYard", "yards", {9.0f, -10.0f}, 7.8f, 6.9f, false, false},
    {"Hill52", "yard_slopesYard", "yards", {-28.0f, -3.0f}, -26.2f, -25.45f, true, false},
    {"Hill52East", "yard_slopesYard", "yards", {-20.0f, -3.0f}, -21.8f, -22.55f, false, false},
    // The crag c2's west face of 42 degrees, its east face of 49.
    {"CliffsC2West", "cliffs", "master", {338.0f, -10.0f}, 340.2f, 341.6f, true, false},
    {"CliffsC2East", "cliffs", "master", {352.0f, -10.0f}, 349.8f, 348.45f, false, false},
    // The crag c4's west face of 52 degrees, where Up and Right stalled.
    {"CliffsC4West", "cliffs", "master", {442.5f, -10.5f}, 445.2f, 446.05f, true, false},
};

void PrintTo(const Slope& slope, std::ostream* os) { *os << slope.name; }

class SlopeClimbs : public GroundPlay, public ::testing::WithParamInterface<Slope> {
protected:
    void SetUp() override
    {
        GroundPlay::SetUp();
        const Slope& slope = GetParam();
        up = slope.rightward ? 1.0f : -1.0f;
        side = slope.rightward ? K::Right : K::Left;
        castFrom = slope.foot.y + 5.0f;
    }
    // The game started afresh with the bird standing at x on the slope (or
    // at its foot): each press starts from the same stand.
    void standingAt(float x)
    {
        const Slope& slope = GetParam();
        startAt(slope.level, slope.package, slope.foot);
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(landWithin(600)) << birdState() << " at " << text(birdAt());
        standAt(x, (x - birdAt().x) > 0.0f ? 1.0f : -1.0f, castFrom);
    }
    struct Climb {
        float speed = 0.0f; // along the slope from the first frame the keys are down
        int frames = 0;
        bool tookOff = false;
        float worstAbove = 0.0f; // while it walked, above where the ground holds it
        std::string what;
    };
    // The keys held until the bird's middle passes x (the way `sign` points).
    Climb until(const std::vector<K::Key>& keys, float x, float sign, float castFrom)
    {
        Climb result;
        const V2f from = birdAt();
        hold(keys);
        V2f at = from;
        for (; result.frames < climbLimit && (at.x - x) * sign < 0.0f; ++result.frames) {
            frame();
            at = birdAt();
            if (!inState("landed"))
                result.tookOff = true;
            else if (!result.tookOff)
                result.worstAbove = std::max(result.worstAbove, at.y - restingHeight(at.x, castFrom));
        }
        hold({});
        result.speed = result.frames > 0 ? glm::length(at - from) / (float(result.frames) / 60.0f) : 0.0f;
        result.what = "from " + text(from) + " to " + text(at) + " in " + std::to_string(result.frames) + " frames";
        return result;
    }
    // Walked to x the way `sign` points and let go: it stands there.
    void standAt(float x, float sign, float castFrom)
    {
        const K::Key key = sign > 0.0f ? K::Right : K::Left;
        const Climb walk = until({key}, x, sign, castFrom);
        ASSERT_LT(walk.frames, climbLimit) << "walking to " << x << ": " << walk.what;
        ASSERT_TRUE(landWithin(120)) << birdState() << " at " << text(birdAt());
        frames(20);
    }
    // The way up the slope (1: east), the side key that way, and a height
    // above the slope's top to cast down from.
    float up = 1.0f;
    K::Key side = K::Right;
    float castFrom = 0.0f;
};

} // namespace climbs

using climbs::SlopeClimbs;

// From a standstill on the slope, the side alone and Up with the side both
// walk up it (or, on a gentle one, Up with the side takes off); from the
// flat at its foot Up with the side takes off and flies up past its top.
TEST_P(SlopeClimbs, EveryKeyThatPointsUpTheSlopeClimbsIt)
{
    using namespace climbs;
    const Slope& slope = GetParam();
    standingAt(slope.spotX);
    if (HasFatalFailure())
        return;
    const V2f spot = birdAt();
    const Climb alone = until({side}, slope.topX, up, castFrom);
    const std::string aloneWhat = std::string(slope.name) + ", the side alone " + alone.what;
    EXPECT_LT(alone.frames, climbLimit) << aloneWhat << ": never reached the top";
    EXPECT_GE(alone.speed, slowestClimb) << aloneWhat;
    EXPECT_GE(alone.speed, climbShare * flatWalk) << aloneWhat;
    EXPECT_FALSE(alone.tookOff) << aloneWhat << ": walking never lifts it off";
    EXPECT_LE(alone.worstAbove, onTheGround) << aloneWhat;

    // Back down past the spot and up to it again.
    standAt(slope.spotX - up * 1.0f, -up, castFrom);
    standAt(slope.spotX, up, castFrom);
    if (HasFatalFailure())
        return;
    EXPECT_LT(glm::length(birdAt() - spot), 0.3f) << "standing again at " << text(birdAt());
    const Climb withUp = until({K::Up, side}, slope.topX, up, castFrom);
    const std::string withUpWhat = std::string(slope.name) + ", Up with the side " + withUp.what;
    EXPECT_LT(withUp.frames, climbLimit) << withUpWhat << ": never reached the top";
    EXPECT_GE(withUp.speed, slowestClimb) << withUpWhat;
    // As fast as the side alone, but for the physics' give.
    EXPECT_GE(withUp.speed, 0.95f * alone.speed) << withUpWhat << ", against " << aloneWhat;
    EXPECT_EQ(withUp.tookOff, slope.upSideTakesOff) << withUpWhat;
    if (!slope.upSideTakesOff) {
        EXPECT_LE(withUp.worstAbove, onTheGround) << withUpWhat;
    }

    // From the flat at its foot Up with the side takes off and flies up
    // along the slope and past its top.
    standAt(slope.foot.x, -up, castFrom);
    if (HasFatalFailure())
        return;
    const Climb fromTheFoot = until({K::Up, side}, slope.topX, up, castFrom);
    const std::string footWhat = std::string(slope.name) + ", Up with the side from the foot " + fromTheFoot.what;
    EXPECT_TRUE(fromTheFoot.tookOff) << footWhat;
    EXPECT_LT(fromTheFoot.frames, climbLimit) << footWhat << ": never reached the top";
    EXPECT_GE(fromTheFoot.speed, slowestClimb) << footWhat;
}

INSTANTIATE_TEST_SUITE_P(Grounds, SlopeClimbs, ::testing::ValuesIn(climbs::slopes),
                         [](const ::testing::TestParamInfo<climbs::Slope>& info) { return info.param.name; });

namespace climbs {

// How the bird rides: let go, holding Down, or let go while the frames
// come unevenly.
enum class Ride { LetGo, DownHeld, LetGoUnevenFrames };
inline const char* rideName(Ride ride)
{
    const char* const names[] = {"LetGo", "DownHeld", "LetGoUnevenFrames"};
    return names[int(ride)];
}

class WorkshopPlatform : public GroundPlay, public ::testing::WithParamInterface<Ride> {
protected:
    // The game started in the workshop with the bird standing on its
    // platform, which circles its track at 4 units a second, turning
    // sharply at each corner.
    Box2dBody* onTheDeck()
    {
        startAt("workshop", "master", {-13.0f, -5.5f});
        if (HasFatalFailure())
            return nullptr;
        Node* platform = Node::find(Symbolize("platform"));
        Box2dBody* deck = platform ? platform->getComponent<Box2dBody>() : nullptr;
        EXPECT_NE(deck, nullptr);
        EXPECT_TRUE(landWithin(120)) << birdState() << " at " << text(birdAt());
        frames(30);
        return deck;
    }
    static V2f onDeck(const Box2dBody* deck) { return birdAt() - deck->position(); }
    // The bird's body touches the deck.
    static bool touches(const Box2dBody* deck)
    {
        for (b2ContactEdge* e = bird()->getComponent<Box2dBody>()->body()->GetContactList(); e; e = e->next)
            if (e->other == deck->body() && e->contact->IsTouching())
                return true;
        return false;
    }
};

} // namespace climbs

using climbs::WorkshopPlatform;

namespace climbs {

// Its grip (its weight and press, and the deck's friction) lets the bird
// slip at the platform's sharpest turn, where the deck stops rising and
// turns west at once; it walks the slip back within 0.4 s.
constexpr float furthestSlip = 0.35f, heldWithin = 0.15f;
constexpr double longestSlip = 0.4;

} // namespace climbs

// Let go (or holding Down) on the workshop's platform, the bird rides it
// lap after lap, through its sharp turns, keeping its place on the deck:
// a slip at a turn is walked back.
TEST_P(WorkshopPlatform, ALetGoBirdRidesItLapAfterLap)
{
    using namespace climbs;
    Box2dBody* deck = onTheDeck();
    if (!deck)
        return;
    if (GetParam() == Ride::DownHeld)
        hold({K::Down});
    if (GetParam() == Ride::LetGoUnevenFrames)
        frameTimes(unevenFrameTimes(7));
    const V2f place = onDeck(deck);
    float furthest = 0.0f;
    std::string where, longestWhere;
    const double start = FrameDriver::now();
    double offSince = -1.0, longestOff = 0.0;
    while (FrameDriver::now() - start < 30.0) {
        frame();
        const double at = FrameDriver::now() - start;
        const float off = glm::length(onDeck(deck) - place);
        if (off > furthest) {
            furthest = off;
            where = "at " + std::to_string(at) + " s, " + birdState() + ", on the deck at " + text(onDeck(deck));
        }
        offSince = off <= heldWithin ? -1.0 : offSince < 0.0 ? at : offSince;
        if (offSince >= 0.0 && at - offSince > longestOff) {
            longestOff = at - offSince;
            longestWhere = "until " + std::to_string(at) + " s, on the deck at " + text(onDeck(deck));
        }
    }
    frameTimes({});
    const std::string how = std::string(rideName(GetParam())) + ": stood at " + text(place) + ", ";
    EXPECT_LE(furthest, furthestSlip) << how << where;
    EXPECT_LE(longestOff, longestSlip) << how << "more than " << heldWithin << " off for " << longestOff << " s "
                                       << longestWhere;
    EXPECT_TRUE(inState("landed")) << birdState();
}

INSTANTIATE_TEST_SUITE_P(Grounds, WorkshopPlatform,
                         ::testing::Values(climbs::Ride::LetGo, climbs::Ride::DownHeld,
                                           climbs::Ride::LetGoUnevenFrames),
                         [](const ::testing::TestParamInfo<climbs::Ride>& info) {
                             return std::string(climbs::rideName(info.param));
                         });

// Walking on the platform while it runs along its track adds the walk to
// the ride, either way.
TEST_F(WorkshopPlatform, AWalkOnItAddsToTheRide)
{
    using namespace climbs;
    Box2dBody* deck = onTheDeck();
    if (!deck)
        return;
    for (const K::Key way : {K::Right, K::Left}) {
        // Early on one of the track's long sides (its middle at x -10.5, 8
        // long), going either way, with room on the deck for a walk of 1.5
        // (the deck 5 long, the bird 1 across).
        const float sign = way == K::Right ? 1.0f : -1.0f;
        int waited = 0;
        for (; waited < 20 * 60; ++waited) {
            const V2f v = deck->velocity();
            const float fromMiddle = deck->position().x - -10.5f;
            if (std::fabs(v.x) > 3.0f && std::fabs(v.y) < 0.5f && std::fabs(fromMiddle) > 2.5f &&
                fromMiddle * v.x < 0.0f && onDeck(deck).x * sign < 0.5f)
                break;
            frame();
        }
        ASSERT_LT(waited, 20 * 60) << "no long side with room on the deck";
        ASSERT_TRUE(inState("landed")) << birdState();
        hold({way});
        frames(12);
        const float from = onDeck(deck).x;
        frames(18);
        const float walk = (onDeck(deck).x - from) * 60.0f / 18.0f;
        hold({});
        EXPECT_NEAR(walk, sign * flatWalk, 0.1f * flatWalk) << "walking " << (way == K::Right ? "east" : "west")
                                                            << " on the deck moving at " << deck->velocity().x;
        frames(60);
    }
}

// Taking off from the workshop's platform as it runs its lap, with Up alone
// or with Space, the bird leaves with the deck's pace: over its first ticks
// in the air its velocity across never drifts further from the deck's than
// it was at the take-off (a rider slips a little at the deck's turns), and
// ends within a tenth of the deck's speed of it; a short hop (the keys for
// a sixth of a second, then let go) comes down on the deck. At three points
// of the lap, watched at one tick a frame.
TEST_F(WorkshopPlatform, ATakeOffKeepsTheDecksPaceAndAShortHopComesDownOnIt)
{
    using namespace climbs;
    Box2dBody* deck = onTheDeck();
    if (!deck)
        return;
    for (const double wait : {0.5, 2.0, 2.0})
        for (const bool flap : {false, true}) {
            playFor(wait / (flap ? 2.0 : 1.0));
            // On the deck's middle, each take-off from the same stand.
            placeBird(deck->position() + V2f(0.0f, 0.6f));
            ASSERT_TRUE(landWithin(120)) << birdState() << " at " << text(birdAt());
            frames(20);
            const std::string what = std::string(flap ? "Up with Space" : "Up") + " at " + text(deck->position()) +
                                     ", the deck moving at " + text(deck->velocity());
            frameTimes({1.0 / 180.0});
            hold(flap ? std::vector<K::Key>{K::Up, K::Space} : std::vector<K::Key>{K::Up});
            int tick = 0;
            for (; tick < 30 && inState("landed"); ++tick)
                frame();
            ASSERT_FALSE(inState("landed")) << what << ": never took off";
            const float pace = deck->velocity().x;
            const float slip = std::fabs(birdVelocity().x - pace);
            float furthest = slip;
            for (int air = 0; air < 18; ++air, ++tick) {
                frame();
                furthest = std::max(furthest, std::fabs(birdVelocity().x - pace));
            }
            const float speed = glm::length(deck->velocity());
            EXPECT_LE(furthest, std::max(slip, 0.1f * speed) + 0.05f)
                << what << ": across " << birdVelocity().x << " against the deck's " << pace << ", " << slip
                << " apart at the take-off";
            EXPECT_LE(std::fabs(birdVelocity().x - pace), 0.15f * speed + 0.1f)
                << what << ": across " << birdVelocity().x << " against the deck's " << pace;
            for (; tick < 30; ++tick)
                frame();
            hold({});
            bool landed = false;
            for (int t = 0; t < 3 * 180 && !landed; ++t) {
                frame();
                landed = inState("landed");
            }
            frameTimes({});
            EXPECT_TRUE(landed && touches(deck))
                << what << ": came down " << (landed ? "" : "nowhere, ") << "at " << text(birdAt()) << ", the deck at "
                << text(deck->position());
        }
}

namespace climbs {

// A face of each steep slope of the table (35 degrees and steeper, where Up
// with the side walks): the hills of 45 and 52 degrees and the crags c2 and
// c4.
std::vector<Slope> steepFaces()
{
    std::vector<Slope> steep;
    for (const Slope& slope : slopes)
        if (!slope.upSideTakesOff && !std::string(slope.name).ends_with("East"))
            steep.push_back(slope);
    return steep;
}

// Up and the side pressed as hands press them: Up leading the side by
// this many frames (negative: the side leads).
constexpr int upLeads[] = {0, 1, 3, 7, 9, -3};
// The way is judged this long after the first key, against the side
// alone's; the least share of it.
constexpr int wayFrames = 48;
constexpr float keyOrderShare = 0.8f;

class KeyOrders : public SlopeClimbs {
protected:
    // Up and the side pressed `lead` frames apart (Up first, or the side
    // first when negative); the way made in `n` frames from the first key.
    float wayWith(int lead, int n)
    {
        const V2f from = birdAt();
        const std::vector<K::Key> both{K::Up, side};
        hold(lead > 0 ? std::vector<K::Key>{K::Up} : lead < 0 ? std::vector<K::Key>{side} : both);
        frames(std::abs(lead));
        hold(both);
        frames(n - std::abs(lead));
        hold({});
        return glm::length(birdAt() - from);
    }
};

} // namespace climbs

using climbs::KeyOrders;

// Whichever of Up and the side the slope rises to lands first, up to 9
// frames (150 ms) apart, the bird standing on the slope climbs it: in 0.8 s
// from the first key it makes most of the way the side alone makes. From
// the flat at the slope's foot, Up a few frames ahead of the side takes it
// off and over the top, as both together do.
TEST_P(KeyOrders, UpAndTheSideClimbInEitherOrder)
{
    using namespace climbs;
    const Slope& slope = GetParam();
    standingAt(slope.spotX);
    if (HasFatalFailure())
        return;
    const V2f spot = birdAt();
    hold({side});
    frames(wayFrames);
    const float alone = glm::length(birdAt() - spot);
    for (int lead : upLeads) {
        standingAt(slope.spotX);
        if (HasFatalFailure())
            return;
        const float way = wayWith(lead, wayFrames);
        EXPECT_GE(way, keyOrderShare * alone)
            << slope.name << ": " << (lead >= 0 ? "Up" : "the side") << " " << std::abs(lead)
            << " frames ahead made " << way << " against the side alone's " << alone;
    }

    standingAt(slope.foot.x);
    if (HasFatalFailure())
        return;
    hold({K::Up});
    frames(3);
    const Climb fromTheFoot = until({K::Up, side}, slope.topX, up, castFrom);
    const std::string footWhat = std::string(slope.name) + ", Up 3 frames ahead from the foot " + fromTheFoot.what;
    EXPECT_TRUE(fromTheFoot.tookOff) << footWhat;
    EXPECT_LT(fromTheFoot.frames, climbLimit) << footWhat << ": never reached the top";
}

namespace climbs {

// Slower than haltSpeed for longer than longestHalt: a halt a player sees.
constexpr float haltSpeed = 0.5f;
constexpr double longestHalt = 0.1;

} // namespace climbs

// Under uneven frames, Up and the side in either order, and the side alone,
// never halt the bird on the slope: its speed never stays under half a unit
// a second for more than a tenth of a second until it takes off or reaches
// the top.
TEST_P(KeyOrders, NoHaltUnderUnevenFrames)
{
    using namespace climbs;
    const Slope& slope = GetParam();
    struct Press {
        int lead; // frames Up leads the side; negative: the side leads
        bool withUp;
    };
    const Press presses[] = {{0, false}, {0, true}, {3, true}, {-3, true}};
    for (unsigned i = 0; i < std::size(presses); ++i) {
        const Press press = presses[i];
        standingAt(slope.spotX);
        if (HasFatalFailure())
            return;
        // A mixture of its own for each press: the keys land between ticks
        // at other phases.
        frameTimes(unevenFrameTimes(i + 1));
        const std::vector<K::Key> both =
            press.withUp ? std::vector<K::Key>{K::Up, side} : std::vector<K::Key>{side};
        hold(press.lead > 0 ? std::vector<K::Key>{K::Up} : press.lead < 0 ? std::vector<K::Key>{side} : both);
        const double start = FrameDriver::now();
        bool held = press.lead == 0, walked = false;
        double slowSince = -1.0, longest = 0.0;
        V2f at = birdAt();
        std::string where;
        for (int f = 0; f < 240; ++f) {
            if (!held && FrameDriver::now() - start >= std::abs(press.lead) / 60.0 - 1e-9) {
                hold(both);
                held = true;
            }
            const double before = FrameDriver::now();
            frame();
            const double dt = FrameDriver::now() - before;
            const V2f now = birdAt();
            const float speed = glm::length(now - at) / float(dt);
            at = now;
            if ((at.x - slope.topX) * up >= 0.0f)
                break;
            if (!inState("landed")) {
                if (walked)
                    break; // off the ground: taken off
                continue;
            }
            if (!held)
                continue;
            walked = true;
            if (speed < haltSpeed) {
                if (slowSince < 0.0)
                    slowSince = before;
                if (FrameDriver::now() - slowSince > longest) {
                    longest = FrameDriver::now() - slowSince;
                    where = text(at) + " at " + std::to_string(FrameDriver::now() - start) + " s";
                }
            } else {
                slowSince = -1.0;
            }
        }
        frameTimes({});
        hold({});
        EXPECT_TRUE(walked) << slope.name << ": never walked";
        EXPECT_LE(longest, longestHalt) << slope.name << ", " << (press.withUp ? "Up and the side" : "the side alone")
                                        << " " << press.lead << " frames apart: slower than " << haltSpeed << " for "
                                        << longest << " s, to " << where;
    }
}

INSTANTIATE_TEST_SUITE_P(Grounds, KeyOrders, ::testing::ValuesIn(climbs::steepFaces()),
                         [](const ::testing::TestParamInfo<climbs::Slope>& info) { return info.param.name; });

namespace climbs {

class GroundStands : public GroundPlay {};

} // namespace climbs

using climbs::GroundStands;

// Down held on the 45 degree hill: it keeps its place, as let go, from the
// first frame the key is down.
TEST_F(GroundStands, DownOnASlopeKeepsItsPlace)
{
    using namespace climbs;
    startAt("yard_slopesYard", "yards", {3.8f, -10.0f});
    ASSERT_TRUE(landWithin(600)) << birdState() << " at " << text(birdAt());
    frames(30);
    const V2f from = birdAt();
    hold({K::Down});
    frames(60);
    EXPECT_TRUE(inState("landed")) << birdState();
    EXPECT_LT(glm::length(birdAt() - from), 0.05f) << "from " << text(from) << " to " << text(birdAt());
}

namespace climbs {

class PlatformRides : public GroundPlay, public ::testing::WithParamInterface<float> {
protected:
    // The bird's speed along x over the last `n` frames of holding keys.
    float speedOver(int n)
    {
        const float x = birdAt().x;
        frames(n);
        return (birdAt().x - x) * 60.0f / float(n);
    }
};

} // namespace climbs

using climbs::PlatformRides;

// The yard's platform, driven east at the given speed once the bird
// stands on it: let go, the bird rides along with it; walking on it adds
// the walk it has on still ground.
TEST_P(PlatformRides, ALetGoBirdRidesAlongAndAWalkAddsToIt)
{
    using namespace climbs;
    const float speed = GetParam();
    startAt("yard_slopesYard", "yards", {-1.0f, -2.0f});
    ASSERT_TRUE(landWithin(600)) << birdState() << " at " << text(birdAt());
    Node* platform = Node::find(Symbolize("slopesYard.platform"));
    ASSERT_NE(platform, nullptr);
    Box2dBody* deck = platform->getComponent<Box2dBody>();
    ASSERT_NE(deck, nullptr);
    frames(30);

    // Its walk on the platform standing still.
    hold({K::Right});
    frames(30);
    const float walk = speedOver(30);
    hold({K::Left});
    frames(60);
    hold({});
    frames(30);
    EXPECT_NEAR(walk, flatWalk, 0.1f * flatWalk);

    deck->setVelocity(V2f(speed, 0.0f));
    // A second to take up the platform's pace and walk back what its
    // sudden start slipped it, then two seconds let go: it rides within a
    // tenth of the platform's speed.
    frames(60);
    float slowest = speed, fastest = speed;
    const float from = birdAt().x;
    for (int f = 0; f < 120; ++f) {
        frame();
        ASSERT_TRUE(inState("landed")) << "frame " << f << ": " << birdState() << " at " << text(birdAt());
        slowest = std::min(slowest, birdVelocity().x);
        fastest = std::max(fastest, birdVelocity().x);
    }
    EXPECT_NEAR(birdAt().x - from, 2.0f * speed, 0.1f * 2.0f * speed) << "riding at " << speed;
    EXPECT_GE(slowest, 0.9f * speed);
    EXPECT_LE(fastest, 1.1f * speed);

    // Walking with it and against it: the walk added to the ride.
    hold({K::Right});
    frames(30);
    EXPECT_NEAR(speedOver(30) - speed, walk, 0.1f * walk) << "walking with the platform";
    hold({K::Left});
    frames(30);
    EXPECT_NEAR(speedOver(30) - speed, -walk, 0.1f * walk) << "walking against the platform";
    hold({});
    EXPECT_NEAR(deck->velocity().x, speed, 1e-4f) << "the platform keeps its pace";
}

INSTANTIATE_TEST_SUITE_P(Grounds, PlatformRides, ::testing::Values(2.0f, 4.0f),
                         [](const ::testing::TestParamInfo<float>& info) {
                             return "At" + std::to_string(int(info.param)) + "UnitsASecond";
                         });

namespace climbs {

// The crest of a steep face, where it meets the gentler ground above (a
// corner at x), walked over with Up and the side the face rises to.
struct Crest {
    Slope face;
    float x;
};

Slope slopeNamed(const std::string& name)
{
    for (const Slope& slope : slopes)
        if (name == slope.name)
            return slope;
    ADD_FAILURE() << "no slope " << name;
    return slopes.front();
}

// The steep faces of the table, each also climbed from its other side
// (the hills' east faces, c2's east face of 49 degrees), and the crag c1's
// west face of 45 degrees (above a step too steep to walk, so the bird
// starts on the face itself).
std::vector<Crest> crests()
{
    return {{slopeNamed("Hill45"), 4.5f},
            {slopeNamed("Hill45East"), 6.5f},
            {slopeNamed("Hill52"), -25.0f},
            {slopeNamed("Hill52East"), -23.0f},
            {slopeNamed("CliffsC2West"), 342.0f},
            {slopeNamed("CliffsC2East"), 348.0f},
            {slopeNamed("CliffsC4West"), 446.5f},
            {{"CliffsC1West", "cliffs", "master", {290.8f, -9.0f}, 290.8f, 291.6f, true, false}, 292.0f}};
}

void PrintTo(const Crest& crest, std::ostream* os) { *os << crest.face.name; }

// Which way the bird faces on a face before the keys come.
enum class Facing { UpTheFace, DownTheFace };
inline const char* facingName(Facing facing) { return facing == Facing::UpTheFace ? "facing up" : "facing down"; }

class FacePlay : public GroundPlay {
protected:
    // The game started at the face's foot; the way up it (1: east) and
    // the side key that way.
    void startOn(const Slope& face)
    {
        up = face.rightward ? 1.0f : -1.0f;
        side = face.rightward ? K::Right : K::Left;
        startAt(face.level, face.package, face.foot);
    }
    float up = 1.0f;
    K::Key side = K::Right;
    // The bird standing on the face at x, facing up or down it: turned by
    // a tap of the side key that way, as a player turns it, then let go.
    void standFacing(const Slope& face, float x, Facing facing)
    {
        const float castFrom = face.foot.y + 5.0f;
        placeBird({x, restingHeight(x, castFrom) + 0.2f});
        ASSERT_TRUE(landWithin(600)) << birdState() << " at " << text(birdAt());
        // Placing the bird unmirrors its rig: it turns in place.
        turn(face, facing);
        ASSERT_TRUE(landWithin(600)) << birdState() << " at " << text(birdAt());
        frames(20);
        ASSERT_EQ(facesUp(face), facing == Facing::UpTheFace) << facingName(facing);
    }
    // Turned by a tap of the side key that way, let go.
    void turn(const Slope& face, Facing facing)
    {
        const bool upIsRight = face.rightward;
        const bool right = facing == Facing::UpTheFace ? upIsRight : !upIsRight;
        hold({right ? K::Right : K::Left});
        frame();
        hold({});
        frames(10);
    }
    static bool facesUp(const Slope& face) { return KorrinGames::BirdFacing::facesLeft(*bird()) != face.rightward; }
};

// The game started at the foot of the crest's face.
class CrestPlay : public FacePlay, public ::testing::WithParamInterface<Crest> {
protected:
    void SetUp() override
    {
        FacePlay::SetUp();
        startOn(GetParam().face);
    }
};

class CrestTakeOffs : public CrestPlay {};
class FlapsIntoAFace : public CrestPlay {};

} // namespace climbs

using climbs::CrestTakeOffs;

// Walked up a steep face with Up and the side, pressed together or Up 1, 3
// or 9 ticks first (its own take-off taken back, the walk starts once it
// is landed again) or the side 3 ticks first, the bird leaves the ground
// once, at the crest, whichever way it faced when the keys came: watched
// from the walk's start to half a second past the crest, at one tick a
// frame (and the keys together also under uneven frames), it leaves
// "landed" once and enters "fly" once, within half a unit of the crest.
TEST_P(CrestTakeOffs, UpAndTheSideTakeOffOnceAtTheCrest)
{
    using namespace climbs;
    const Crest crest = GetParam();
    const Slope& face = crest.face;
    struct Press {
        int lead; // ticks Up leads the side; negative: the side leads
        bool uneven;
    };
    constexpr Press presses[] = {{0, false}, {1, false}, {3, false}, {9, false}, {-3, false}, {0, true}};
    constexpr int pastTheCrest = 90; // ticks: half a second
    // Every change, also those inside a frame of several ticks.
    YardEars heard;
    heard.listen(bird(), {"exitLanded", "enterFly"});
    // Near the crest: each walk is short.
    const float spot = face.name == std::string("CliffsC1West") ? face.spotX : crest.x - up * 0.8f;
    for (const Facing facing : {Facing::UpTheFace, Facing::DownTheFace})
        for (const Press press : presses) {
            const int lead = press.lead;
            const std::string what = std::string(face.name) + ", " + facingName(facing) + ", " +
                                     (lead >= 0 ? "Up " : "the side ") + std::to_string(std::abs(lead)) +
                                     " ticks first" + (press.uneven ? ", uneven frames" : "");
            standFacing(face, spot, facing);
            if (HasFatalFailure())
                return;
            frameTimes(press.uneven ? unevenFrameTimes(5) : std::vector<double>{1.0 / 180.0});
            const std::vector<K::Key> both{K::Up, side};
            hold(lead > 0 ? std::vector<K::Key>{K::Up} : lead < 0 ? std::vector<K::Key>{side} : both);
            int walkFrom = -1, passed = -1, tick = 0;
            float leftAt = 0.0f;
            StateWatch states; // from the walk's start
            const double start = FrameDriver::now();
            auto ticks = [&] { return int(std::lround((FrameDriver::now() - start) * 180.0)); };
            std::size_t heardFrom = 0;
            for (tick = 0; tick < 6 * 180 && (passed < 0 || tick < passed + pastTheCrest); tick = ticks()) {
                if (tick >= std::abs(lead))
                    hold(both);
                if (walkFrom < 0)
                    heardFrom = heard.heard.size();
                frame();
                const std::string now = birdState();
                if (walkFrom < 0 && tick >= std::abs(lead) && now == "landed")
                    walkFrom = tick;
                if (passed < 0 && (birdAt().x - crest.x) * up >= 0.0f)
                    passed = tick;
                if (walkFrom >= 0) {
                    const int left = states.exits["landed"];
                    states.see(now, tick);
                    if (left == 0 && states.exits["landed"] == 1)
                        leftAt = birdAt().x;
                }
            }
            const std::vector<std::string> since(heard.heard.begin() + std::ptrdiff_t(heardFrom), heard.heard.end());
            const int leaves = int(std::count(since.begin(), since.end(), "exitLanded"));
            const int flies = int(std::count(since.begin(), since.end(), "enterFly"));
            frameTimes({});
            hold({});
            ASSERT_GE(walkFrom, 0) << what << ": never walked";
            EXPECT_LE(walkFrom, std::abs(lead) + pastTheCrest) << what << ": walked only at tick " << walkFrom;
            ASSERT_GE(passed, 0) << what << ": never passed the crest, at " << text(birdAt());
            EXPECT_EQ(leaves, 1) << what << ": left \"landed\" " << leaves << " times: " << states.way;
            EXPECT_EQ(flies, 1) << what << ": entered \"fly\" " << flies << " times: " << states.way;
            EXPECT_NEAR(leftAt, crest.x, 0.5f) << what << ": took off away from the crest: " << states.way;
        }
}

INSTANTIATE_TEST_SUITE_P(Grounds, CrestTakeOffs, ::testing::ValuesIn(climbs::crests()),
                         [](const ::testing::TestParamInfo<climbs::Crest>& info) { return info.param.face.name; });

namespace climbs {

class TakeBackWindow : public FacePlay, public ::testing::WithParamInterface<Slope> {};

// The crag c4's face of 52 degrees and c2's east face of 49, climbed west.
std::vector<Slope> takeBackFaces() { return {slopeNamed("CliffsC4West"), slopeNamed("CliffsC2East")}; }

} // namespace climbs

using climbs::TakeBackWindow;

// Up on a steep face takes the bird off; the side pressed 3, 9 or 18 ticks
// later would take that back, but pressed with Space, E or Q it flaps,
// folds or grabs as in flight, whichever way the bird faced: at one tick a
// frame (and once under uneven frames), the bird enters the action's state
// ("doTheFlap", the flap's impulse given; "nosedive"; "grab") and not
// "landed" first, as the states' own events tell.
TEST_P(TakeBackWindow, AFlapAFoldOrAGrabPressedWithTheSideActsAsInFlight)
{
    using namespace climbs;
    const Slope& face = GetParam();
    startOn(face);
    if (HasFatalFailure())
        return;
    struct Action {
        K::Key key;
        const char* state;
    };
    struct When {
        int after; // ticks after Up
        bool uneven;
    };
    const Action actions[] = {{K::Space, "DoTheFlap"}, {K::E, "Nosedive"}, {K::Q, "Grab"}};
    const When whens[] = {{3, false}, {9, false}, {18, false}, {9, true}};
    // Every entry, also those inside a frame of several ticks.
    YardEars heard;
    heard.listen(bird(), {"enterDoTheFlap", "enterNosedive", "enterGrab", "enterLanded"});
    for (const Facing facing : {Facing::UpTheFace, Facing::DownTheFace})
        for (const Action& action : actions)
            for (const When when : whens) {
                const std::string what = std::string(face.name) + ", " + facingName(facing) + ", " + action.state +
                                         ", its key with the side " + std::to_string(when.after) + " ticks after Up" +
                                         (when.uneven ? ", uneven frames" : "");
                standFacing(face, face.spotX, facing);
                if (HasFatalFailure())
                    return;
                frameTimes(when.uneven ? unevenFrameTimes(3) : std::vector<double>{1.0 / 180.0});
                hold({K::Up});
                StateWatch states(birdState());
                bool tookOff = false, acted = false, landed = false, pressed = false;
                const std::string enters = std::string("enter") + action.state;
                heard.heard.clear();
                const double start = FrameDriver::now();
                for (int tick = 0; tick < when.after + 90 && !acted && !landed;) {
                    if (!pressed && tick >= when.after) {
                        hold({K::Up, side, action.key});
                        pressed = true;
                    }
                    frame();
                    tick = int(std::lround((FrameDriver::now() - start) * 180.0));
                    states.see(birdState(), tick);
                    tookOff = tookOff || inState("activeFlight");
                    // The first of the action and a landing, in the order heard.
                    for (const std::string& event : heard.heard) {
                        if (acted || landed)
                            break;
                        acted = pressed && event == enters;
                        landed = tookOff && event == "enterLanded";
                    }
                    heard.heard.clear();
                }
                frameTimes({});
                hold({});
                frames(30);
                EXPECT_TRUE(tookOff) << what << ": " << states.way;
                EXPECT_TRUE(acted) << what << ": never entered \"" << action.state << "\": " << states.way;
                EXPECT_FALSE(landed) << what << ": landed first: " << states.way;
            }
}

INSTANTIATE_TEST_SUITE_P(Grounds, TakeBackWindow, ::testing::ValuesIn(climbs::takeBackFaces()),
                         [](const ::testing::TestParamInfo<climbs::Slope>& info) { return info.param.name; });

using climbs::FlapsIntoAFace;

// Just off a steep face (Up held a few frames from a stand on it, facing
// up or down it), Space with the side the face rises to flaps: the flap's
// impulse is given, the bird never idles in the air (enters "idleGround"
// off the ground), and it lands and walks on up the face, over the crest,
// as a flap into flat ground walks on, as the states' own events tell. At
// one tick a frame, and facing down the face also under uneven frames.
TEST_P(FlapsIntoAFace, SpaceWithTheSideFlapsThenWalksOnUpTheFace)
{
    using namespace climbs;
    const auto& [face, crestX] = GetParam();
    struct Run {
        Facing facing;
        bool uneven;
    };
    const Run runs[] = {{Facing::UpTheFace, false}, {Facing::DownTheFace, false}, {Facing::DownTheFace, true}};
    // Every entry, also those inside a frame of several ticks.
    YardEars heard;
    heard.listen(bird(), {"enterDoTheFlap", "enterLanded", "enterIdleGround"});
    for (const Run run : runs) {
        const std::string what =
            std::string(face.name) + ", " + facingName(run.facing) + (run.uneven ? ", uneven frames" : "");
        standFacing(face, crestX - up * 1.0f, run.facing);
        if (HasFatalFailure())
            return;
        frameTimes(run.uneven ? unevenFrameTimes(4) : std::vector<double>{1.0 / 180.0});
        hold({K::Up});
        playFor(6.0 / 60.0);
        const float hover = birdAt().y - restingHeight(birdAt().x, face.foot.y + 5.0f);
        hold({K::Space, side});
        StateWatch states(birdState());
        const double start = FrameDriver::now();
        heard.heard.clear();
        int idleInAir = 0;
        heard.onHear = [&idleInAir](const std::string& event, void*) {
            idleInAir += event == "enterIdleGround" &&
                         !bird()->getComponent<KorrinGames::BirdCollision>()->isStandingOnGround();
        };
        auto saw = [&heard](const char* event) { return heard.count(event) > 0; };
        while (FrameDriver::now() - start < 3.0 && !(saw("enterLanded") && (birdAt().x - crestX) * up >= 0.0f)) {
            frame();
            states.see(birdState(), int(std::lround((FrameDriver::now() - start) * 180.0)));
        }
        heard.onHear = nullptr;
        const bool flapped = saw("enterDoTheFlap"), landed = saw("enterLanded");
        frameTimes({});
        hold({});
        EXPECT_GT(hover, 0.1f) << what << ": not off the face when Space came";
        EXPECT_TRUE(flapped) << what << ": no flap: " << states.way;
        EXPECT_EQ(idleInAir, 0) << what << ": idled in the air: " << states.way;
        EXPECT_TRUE(landed) << what << ": never walked: " << states.way;
        EXPECT_GE((birdAt().x - crestX) * up, 0.0f)
            << what << ": never over the crest, at " << text(birdAt()) << ": " << states.way;
        frames(30);
    }
}

INSTANTIATE_TEST_SUITE_P(Grounds, FlapsIntoAFace, ::testing::ValuesIn(climbs::crests()),
                         [](const ::testing::TestParamInfo<climbs::Crest>& info) { return info.param.face.name; });
