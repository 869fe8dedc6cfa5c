// What the player's bird stands on, by keys through the game's frames: off
// the workshop ramp's upper end it lands on the lift below, rising or
// sinking, and walks on along it, and from the rising lift it steps over
// onto the ramp, never leaving the ground on the way, whatever the probe's
// ray meets first; the lift coming down on a bird that pushes up into it
// with a side key guides it out along its underside, as a still ceiling
// does; off a still ledge its pace is the ledge's, not that of a body
// passing below; and a loose body it passes through (the pond bank's fish)
// is no ground to walk on.
#include "games/Tarnvale/levels/Grounds.h"

#include "Tarnvale/bird/BirdCollision.h"
#include "components/box2d/Box2dUtils.h"

#include <box2d/b2_body.h>
#include <box2d/b2_contact.h>
#include <box2d/b2_fixture.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

using namespace KRN;
using namespace KRN::Test;

// Named: the unity build joins this file's unnamed namespace with others'.
namespace footing {

using K = sf::Keyboard;

// One tick a frame: every state the machine passes through is seen.
constexpr double oneTick = 1.0 / 180.0;

class Footing : public GroundPlay {
protected:
    static Box2dBody* bodyOf(const char* node)
    {
        Node* found = Node::find(Symbolize(node));
        return found ? found->getComponent<Box2dBody>() : nullptr;
    }
    static Box2dBody* birdBody() { return bird()->getComponent<Box2dBody>(); }
    // Moved there between the cases, at rest; let go until it stands on
    // the ground there.
    bool placedAt(V2f at)
    {
        hold({});
        Box2dBody* body = birdBody();
        body->setPosition(at);
        body->setVelocity(V2f(0.0f, 0.0f));
        body->setAngularVelocity(0.0f);
        for (int f = 0; f < 600; ++f) {
            frame();
            if (inState("landed") && standing()) {
                frames(10);
                return true;
            }
        }
        return false;
    }
    // The top of a body's first fixture.
    static float topOf(const Box2dBody* body)
    {
        return Box2dUtils::physicsToWorld(body->body()->GetFixtureList()->GetAABB(0).upperBound).y;
    }
    // Frames until the body's middle passes height y going `way` (1: up).
    bool passes(const Box2dBody* body, float y, float way, int limit = 20 * 60)
    {
        for (int f = 0; f < limit; ++f) {
            const float before = body->position().y;
            frame();
            const float after = body->position().y;
            if ((before - y) * (after - y) <= 0.0f && (after - before) * way > 0.0f)
                return true;
        }
        return false;
    }
    static bool touches(const Box2dBody* other)
    {
        for (b2ContactEdge* e = birdBody()->body()->GetContactList(); e; e = e->next)
            if (e->other == other->body() && e->contact->IsTouching())
                return true;
        return false;
    }
    static bool standing()
    {
        return bird()->getComponent<KorrinGames::BirdCollision>()->isStandingOnGround();
    }
    // The workshop started with the bird on its ramp's upper part; its lift.
    const Box2dBody* atTheRamp()
    {
        startAt("workshop", "master", {11.0f, -3.5f});
        if (HasFatalFailure())
            return nullptr;
        const Box2dBody* lift = bodyOf("lift");
        EXPECT_NE(lift, nullptr);
        return lift;
    }
    // The keys held, frames played while `going` (asked before each) says
    // so, for at most `seconds` of game time, every state watched; then
    // let go.
    StateWatch walk(const std::vector<K::Key>& keys, double seconds, const std::function<bool()>& going)
    {
        hold(keys);
        StateWatch watch;
        watch.see(birdState());
        for (const double start = FrameDriver::now(); FrameDriver::now() - start < seconds && going();) {
            frame();
            watch.see(birdState());
        }
        hold({});
        return watch;
    }
};

} // namespace footing

using footing::Footing;

// The lift's deck spans x 6 to 9, 1.4 to 2.5 units below the ramp's upper
// end (x 9.66) when the bird walks off it, the lift rising or sinking: the
// bird lands on it and walks on along it without leaving "landed". Keys
// pressed in the fall act as on the ground: Space does nothing (a walking
// bird flaps only in the air), E folds and Q grabs, once each, and the
// state does not flicker. Watched at one tick a frame, once under uneven
// frames and at steady frames of 1/20 s.
TEST_F(Footing, OffTheRampsEndOntoTheLiftAtItsHeights)
{
    using namespace footing;
    const Box2dBody* lift = atTheRamp();
    if (!lift)
        return;
    struct Case {
        float liftAt; // the lift's middle when Left is pressed
        float way;    // the lift going up (1) or down
        std::vector<K::Key> extra = {}; // pressed in the fall
        const char* enters = nullptr;   // the state that key enters; none: it walks on
        bool uneven = false;            // frames as a loaded machine gives them, not one tick each
        double frameTime = oneTick;     // steady frames of this time, unless uneven
    };
    const Case cases[] = {
        {-8.5f, 1.0f}, {-8.0f, 1.0f}, {-7.5f, 1.0f}, {-4.5f, -1.0f}, {-4.0f, -1.0f},
        {-8.0f, 1.0f, {}, nullptr, true}, {-8.0f, 1.0f, {K::Space}}, {-8.0f, 1.0f, {K::E}, "springLocked"},
        {-8.0f, 1.0f, {K::Q}, "grab"},
        // Steady frames of 1/20 s, nine ticks each: the drop is seen only
        // at frames, the deck sinking meanwhile.
        {-4.5f, -1.0f, {}, nullptr, false, 1.0 / 20.0}, {-4.0f, -1.0f, {}, nullptr, false, 1.0 / 20.0},
        {-8.0f, 1.0f, {}, nullptr, false, 1.0 / 20.0},
    };
    for (const Case& c : cases) {
        const std::string what = "the lift at " + std::to_string(c.liftAt) + (c.way > 0.0f ? " rising" : " sinking") +
                                 (c.extra.empty() ? "" : ", a key in the fall") + (c.uneven ? ", uneven frames" : "") +
                                 (c.frameTime != oneTick ? ", frames of " + std::to_string(c.frameTime) + " s" : "");
        ASSERT_TRUE(placedAt({11.0f, -3.2f})) << what << ": " << birdState() << " at " << text(birdAt());
        ASSERT_TRUE(passes(lift, c.liftAt, c.way)) << what;
        frameTimes(c.uneven ? unevenFrameTimes(2) : std::vector<double>{c.frameTime});
        float drop = -1.0f;
        bool pressed = false;
        StateWatch watch = walk({K::Left}, 3.0, [&] {
            if (drop < 0.0f && !standing() && birdAt().x < 9.7f)
                drop = birdAt().y - birdRadius - topOf(lift);
            if (!c.extra.empty() && !pressed && drop >= 0.0f && birdAt().x < 9.3f) {
                std::vector<K::Key> keys{K::Left};
                keys.insert(keys.end(), c.extra.begin(), c.extra.end());
                hold(keys);
                pressed = true;
            }
            return birdAt().x > 6.8f;
        });
        frameTimes({});
        ASSERT_GE(drop, 1.2f) << what << ": the deck's drop at the ramp's end";
        ASSERT_LE(drop, 2.7f) << what << ": the deck's drop at the ramp's end";
        if (!c.enters) {
            EXPECT_EQ(watch.changes, 0) << what << ", " << drop << " below: " << watch.way;
            EXPECT_LE(birdAt().x, 6.8f) << what << ": walked to " << text(birdAt());
            EXPECT_TRUE(touches(lift)) << what << ": at " << text(birdAt()) << ", not on the deck";
        } else {
            EXPECT_LE(watch.mostEntries(), 1) << what << ": " << watch.way;
            EXPECT_EQ(watch.entries[c.enters], 1) << what << ": " << watch.way;
        }
    }
}

// On the rising lift, Right walks the bird into the ramp's end; as the deck
// comes level with the ramp's top it steps over and walks on down the
// ramp, without leaving "landed". From the sinking lift, below the ramp's
// end, Right walks it off the deck's end onto the ground under the ramp,
// and it walks on there. Watched at one tick a frame, and once under
// uneven frames.
TEST_F(Footing, FromTheLiftOntoFixedGround)
{
    using namespace footing;
    const Box2dBody* lift = atTheRamp();
    if (!lift)
        return;
    struct Case {
        float liftAt; // the lift's middle when Right is pressed
        float way;
        float toX;    // walked until there
        float ground; // the height the walk ends on, about
        bool uneven = false;
    };
    // The ramp's top at x 11.5 holds the bird's middle at about -3.9; the
    // ground under the ramp at x 11 at about -11.
    const Case cases[] = {
        {-5.5f, 1.0f, 11.5f, -3.9f},  {-4.6f, 1.0f, 11.5f, -3.9f}, {-4.2f, 1.0f, 11.5f, -3.9f},
        {-9.2f, -1.0f, 11.0f, -11.0f}, {-4.6f, 1.0f, 11.5f, -3.9f, true},
    };
    for (const Case& c : cases) {
        const std::string what = "Right from the lift at " + std::to_string(c.liftAt) +
                                 (c.way > 0.0f ? " rising" : " sinking") + (c.uneven ? ", uneven frames" : "");
        ASSERT_TRUE(passes(lift, -9.8f, -1.0f)) << what;
        ASSERT_TRUE(placedAt({8.4f, lift->position().y + 0.85f})) << what << ": " << birdState();
        ASSERT_TRUE(touches(lift)) << what << ": standing at " << text(birdAt());
        ASSERT_TRUE(passes(lift, c.liftAt, c.way)) << what;
        frameTimes(c.uneven ? unevenFrameTimes(6) : std::vector<double>{oneTick});
        const StateWatch watch = walk({K::Right}, 5.0, [&] { return birdAt().x < c.toX; });
        frameTimes({});
        EXPECT_EQ(watch.changes, 0) << what << ": " << watch.way;
        EXPECT_GE(birdAt().x, c.toX) << what << ": walked to " << text(birdAt());
        EXPECT_NEAR(birdAt().y, c.ground, 0.5f) << what << ": walked to " << text(birdAt());
        EXPECT_LE(birdAt().y - restingHeight(birdAt().x, birdAt().y + 1.0f), onTheGround)
            << what << ": at " << text(birdAt());
    }
}

// The lift coming down on a bird that pushes up into its underside with
// Up and Left: it flies out along the underside, past the deck's west end,
// within half a second of the first touch, as along a still ceiling,
// rather than being held there and carried down. The keys together, either
// first by 3 frames, and together under uneven frames.
TEST_F(Footing, TheLiftsUndersideGuidesABirdPushingUpIntoIt)
{
    using namespace footing;
    startAt("workshop", "master", {24.0f, -12.0f});
    if (HasFatalFailure())
        return;
    const Box2dBody* lift = bodyOf("lift");
    ASSERT_NE(lift, nullptr);
    struct Press {
        int upLeads; // frames Up leads Left; negative: Left leads
        bool uneven;
    };
    const Press presses[] = {{0, false}, {3, false}, {-3, false}, {0, true}};
    for (const Press& press : presses) {
        const std::string what = "Up " + std::to_string(press.upLeads) + " frames before Left" +
                                 (press.uneven ? ", uneven frames" : "");
        // Under the deck's east half, 1.5 below its underside, as it sinks.
        ASSERT_TRUE(passes(lift, -5.0f, -1.0f)) << what;
        Box2dBody* body = birdBody();
        body->setPosition(V2f(8.3f, -6.8f));
        body->setVelocity(V2f(0.0f, 0.0f));
        if (press.uneven)
            frameTimes(unevenFrameTimes(3));
        const std::vector<K::Key> both{K::Up, K::Left};
        hold(press.upLeads > 0 ? std::vector<K::Key>{K::Up} : press.upLeads < 0 ? std::vector<K::Key>{K::Left} : both);
        this->frames(std::abs(press.upLeads));
        hold(both);
        double touched = -1.0, held = 0.0;
        float touchedAt = 0.0f;
        for (int f = 0; f < 3 * 60 && birdAt().x > 5.0f; ++f) {
            frame();
            if (touches(lift)) {
                if (touched < 0.0) {
                    touched = FrameDriver::now();
                    touchedAt = birdAt().y;
                }
                held = FrameDriver::now() - touched;
            }
        }
        hold({});
        frameTimes({});
        ASSERT_GE(touched, 0.0) << what << ": never met the lift, at " << text(birdAt());
        EXPECT_LE(birdAt().x, 5.0f) << what << ": at " << text(birdAt()) << ", under the lift at "
                                    << lift->position().y;
        EXPECT_LE(held, 0.5) << what << ": under the lift for " << held << " s, carried from " << touchedAt << " to "
                             << birdAt().y;
        this->frames(60);
    }
}

// Walked off the slopes yard's shelf (its top at y -5, its east end at x
// -18) while the yard's platform passes below it, 1.5 lower, west or east
// at 2.5 units a second: in the air its way is the ledge's, at least its
// walking pace and no more than its walkSpeed, not the platform's pace
// added, until it lands on the platform and rides it. Even and uneven
// frames.
TEST_F(Footing, OffALedgeItKeepsTheLedgesPaceOverABodyPassingBelow)
{
    using namespace footing;
    startAt("yard_slopesYard", "yards", {-20.0f, -3.0f});
    if (HasFatalFailure())
        return;
    Box2dBody* platform = bodyOf("slopesYard.platform");
    ASSERT_NE(platform, nullptr);
    const auto* probe = bird()->getComponent<KorrinGames::BirdCollision>();
    constexpr float walkSpeed = 4.0f; // the player's
    for (const float pace : {-2.5f, 2.5f}) {
        for (const bool uneven : {false, true}) {
            const std::string what = std::string("the platform going ") + (pace < 0.0f ? "west" : "east") +
                                     (uneven ? ", uneven frames" : "");
            platform->setVelocity(V2f(0.0f, 0.0f));
            platform->setPosition(V2f(pace < 0.0f ? -12.0f : -24.0f, -6.5f));
            ASSERT_TRUE(placedAt({-20.0f, -4.0f})) << what << ": " << birdState() << " at " << text(birdAt());
            platform->setVelocity(V2f(pace, 0.0f));
            if (uneven)
                frameTimes(unevenFrameTimes(4));
            hold({K::Right});
            float slowest = 1.0e9f, fastest = -1.0e9f;
            int over = 0;
            bool rode = false;
            for (int f = 0; f < 3 * 60 && !rode; ++f) {
                frame();
                ASSERT_TRUE(inState("landed")) << what << ": " << birdState() << " at " << text(birdAt());
                KorrinGames::BirdCollision::Footing below;
                if (!standing() && probe->groundBelow(&below) && below.body == platform->body()) {
                    ++over;
                    slowest = std::min(slowest, birdVelocity().x);
                    fastest = std::max(fastest, birdVelocity().x);
                }
                rode = touches(platform);
            }
            hold({});
            frameTimes({});
            EXPECT_TRUE(rode) << what << ": never landed on it, at " << text(birdAt());
            ASSERT_GT(over, 3) << what << ": never over it in the air";
            EXPECT_GE(slowest, 0.9f * flatWalk) << what;
            EXPECT_LE(fastest, 1.05f * walkSpeed) << what;
        }
    }
    platform->setVelocity(V2f(0.0f, 0.0f));
}

// At the pond level's start the fish "fishOnBank" lies on the bank: its
// grab handle is solid but meets only a grabber's reach. Walked Left down
// the bank from where the bird lands, with the fish still there, the bird
// walks ("landed") all the way to the water's edge (x -69.5). Even and
// uneven frames.
TEST_F(Footing, ThePondBankIsWalkedDownWithItsFishStillOnIt)
{
    using namespace footing;
    for (const bool uneven : {false, true}) {
        const std::string what = uneven ? "uneven frames" : "even frames";
        startAt("pond", "master", {-65.5f, -10.0f});
        if (HasFatalFailure())
            return;
        Node* fish = Node::find(Symbolize("fishOnBank"));
        ASSERT_NE(fish, nullptr);
        ASSERT_TRUE(landWithin(120)) << what << ": " << birdState() << " at " << text(birdAt());
        ASSERT_GT(fish->worldPosition().x, -67.0f) << what << ": the fish has left the bank";
        if (uneven)
            frameTimes(unevenFrameTimes(5));
        const StateWatch watch = walk({K::Left}, 4.0, [] { return birdAt().x > -69.3f; });
        frameTimes({});
        EXPECT_LE(birdAt().x, -69.3f) << what << ": walked to " << text(birdAt());
        EXPECT_EQ(watch.changes, 0) << what << ": " << watch.way << ", at " << text(birdAt());
    }
}
