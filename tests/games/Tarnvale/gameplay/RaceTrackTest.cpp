// The race track's places along its loop and the follower that runs it,
// over the square (0, 0), (10, 0), (10, 10), (0, 10) with real bodies,
// gravity off.
#include "games/Tarnvale/environment/EnvironmentFixture.h"

#include "Tarnvale/gameplay/FollowTrack.h"
#include "Tarnvale/gameplay/RaceTrack.h"

#include <string>
#include <vector>

namespace KorrinGames::Test {

namespace {

class RaceTrackTest : public EnvironmentTest {
protected:
    void SetUp() override
    {
        EnvironmentTest::SetUp();
        // With gravity off and followers that collide with nothing, any velocity a test reads
        // comes from the follower alone.
        KRN::Box2dManager::setGravity(KRN::V2f(0.0f, 0.0f));
    }
    // Segment i runs from point i to the next one, and segment 3 closes the loop from (0, 10) to
    // (0, 0). The second argument goes into the node's own tag, for its position and rotation.
    static RaceTrack* square(const std::string& attributes = "", const std::string& node = "")
    {
        return load("<node name=\"loop\" " + node + R"(><Path points="0 0, 10 0, 10 10, 0 10"/><RaceTrack )" +
                    attributes + "/></node>")
            ->getComponent<RaceTrack>();
    }
    // A follower of mass 2 (a 1 x 2 box of density 1) at p.
    static FollowTrack* follower(KRN::V2f p, const std::string& attributes = "", bool body = true)
    {
        const std::string at = std::to_string(p.x) + " " + std::to_string(p.y);
        return load("<node name=\"kite\" position=\"" + at + "\">" +
                    (body ? std::string(R"(<Box2dBody/><Path points="-0.5 -1, 0.5 -1, 0.5 1, -0.5 1"/>)"
                                        R"(<Box2dFixture density="1" collisionCategory="dynamic" collisionMask="none"/>)")
                          : std::string()) +
                    R"(<FollowTrack pathNodeName="loop" )" + attributes + "/></node>")
            ->getComponent<FollowTrack>();
    }
    // The components update before the physics step, so what the follower applies acts in the same
    // tick and shows in the velocity read right after it.
    static void tick()
    {
        KRN::ComponentManager::updateComponents(KRN::UpdateStage::TickLogic);
        step();
        postPhysics();
    }
    static int noticesWith(const char* text)
    {
        int count = 0;
        // Adds up each entry's count instead of counting entries, so a notice repeated under one
        // entry still counts every time.
        for (const auto& n : notifications())
            count += (n.text.find(text) != std::string::npos) ? n.count : 0;
        return count;
    }
};

void expectPlace(RaceTrack::Position actual, int index, float t)
{
    EXPECT_EQ(actual.index, index);
    EXPECT_NEAR(actual.t, t, 1e-5f);
}

} // namespace

TEST_F(RaceTrackTest, RegistersTheirValuesInOrder)
{
    EXPECT_EQ(classPropertyNames("RaceTrack"),
              (std::vector<std::string>{"searchDistance", "startIndex", "maxZoomDistance"}));
    EXPECT_EQ(classPropertyNames("FollowTrack"),
              (std::vector<std::string>{"pathNodeName", "speed", "directionalStrength", "clockwise", "orient",
                                        "rotationSpeed", "rotationInertia", "lastSpeed"}));
    // "lastSpeed" is missing from the Def: it is a value of the run and not a stored setting.
    EXPECT_EQ(classPropertyNames("FollowTrack::Def"),
              (std::vector<std::string>{"pathNodeName", "speed", "directionalStrength", "clockwise", "orient",
                                        "rotationSpeed", "rotationInertia"}));
    const RaceTrack::Def track;
    EXPECT_EQ(track.searchDistance, 5);
    EXPECT_EQ(track.startIndex, 0);
    EXPECT_EQ(track.maxZoomDistance, 100.0f);
    const FollowTrack::Def follower;
    EXPECT_EQ(follower.speed, 10.0f);
    EXPECT_EQ(follower.directionalStrength, 0.1f);
    EXPECT_TRUE(follower.clockwise);
    EXPECT_TRUE(follower.orient);
    EXPECT_EQ(follower.rotationSpeed, 150.0f);
    EXPECT_EQ(follower.rotationInertia, 0.8f);
}

TEST_F(RaceTrackTest, FindsTheNearestPlaceAroundTheHint)
{
    struct Case {
        const char* what;
        KRN::V2f point;
        int searchDistance;
        bool wholeTrack;
        int index;
        float t;
    };
    // t is the distance along the segment over its length and is not limited to 0 to 1: x = 12 on
    // the first side gives 12 / 10 = 1.2. The last two cases share a point: with distance 0 only
    // segment 0, the hint's own, is looked at, while the whole-track search ignores the distance
    // and finds segment 1.
    const Case cases[] = {
        {"below the first side", {5.0f, -1.0f}, 5, false, 0, 0.5f},
        {"right of the second", {12.0f, 5.0f}, 5, false, 1, 0.5f},
        {"left of the closing side", {-2.0f, 5.0f}, 5, false, 3, 0.5f},
        {"the corner: the first of equally near", {10.0f, 0.0f}, 5, false, 0, 1.0f},
        {"beyond the first side's end", {12.0f, -2.0f}, 5, false, 0, 1.2f},
        {"only the hint's own segment", {12.0f, 5.0f}, 0, false, 0, 1.2f},
        {"the whole track", {12.0f, 5.0f}, 0, true, 1, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RaceTrack* track = square("searchDistance=\"" + std::to_string(c.searchDistance) + "\"");
        expectPlace(track->position(c.point, {}, c.wholeTrack), c.index, c.t);
        // The component system is taken down and started again, so each case searches a track of
        // its own and its pointer is used only above this.
        KRN::Test::releaseComponents();
        KRN::Test::startComponents(512);
    }
    RaceTrack* track = square();
    // The way back takes a t above 1 as well and runs on past the corner: 0 + 1.2 * 10 = 12.
    const KRN::V2f beyond = track->worldPosition({0, 1.2f});
    EXPECT_NEAR(beyond.x, 12.0f, 1e-5f);
    EXPECT_NEAR(beyond.y, 0.0f, 1e-5f);
    EXPECT_EQ(track->size(), 4);
}

TEST_F(RaceTrackTest, SearchesOnlyTheWindowAroundTheHintOnALongLoop)
{
    std::string points;
    // Twenty points on a circle of radius 10, pi / 10 or 18 degrees apart, so the closing segment
    // is as long as the others.
    for (int i = 0; i < 20; ++i)
        points += (i ? ", " : "") + std::to_string(10.0f * std::cos(0.31415927f * float(i))) + " " +
                  std::to_string(10.0f * std::sin(0.31415927f * float(i)));
    RaceTrack* track = load("<node name=\"ring\"><Path points=\"" + points + "\"/><RaceTrack/></node>")
                           ->getComponent<RaceTrack>();
    // Just outside the middle of segment 10.
    const KRN::V2f by = 1.1f * (track->path()->points[10] + track->path()->points[11]) * 0.5f;
    const int index = track->position(by, {}, false).index;
    // The hint is segment 0 and the default distance 5, so the window wraps around the end of the
    // list: 15 to 19 and 0 to 5. Segment 10 lies opposite and stays out of reach, so the answer is
    // merely the best within the window.
    EXPECT_TRUE((index >= 15 && index <= 19) || (index >= 0 && index <= 5)) << index;
    EXPECT_EQ(track->position(by, {}, true).index, 10);
}

TEST_F(RaceTrackTest, WorldPlacesFollowThePathNode)
{
    RaceTrack* track = square(R"(startIndex="2")", R"(position="100 0" rotation="1.5707963")");
    // A quarter turn maps (x, y) to (-y, x): the local place (5, 0) becomes (0, 5), then (100, 5).
    // The start, point 2 at (10, 10), becomes (-10, 10), then (90, 10).
    const KRN::V2f place = track->worldPosition({0, 0.5f});
    EXPECT_NEAR(place.x, 100.0f, 1e-4f);
    EXPECT_NEAR(place.y, 5.0f, 1e-4f);
    const KRN::V2f start = track->startPoint();
    EXPECT_NEAR(start.x, 90.0f, 1e-4f);
    EXPECT_NEAR(start.y, 10.0f, 1e-4f);
}

// Mass 2 at (5, -1) at rest: the hold (0, 0.1), the cruise 10 towards
// (10, 0) and a tenth of the way to the cruising velocity at once.
TEST_F(RaceTrackTest, TheFollowerIsHeldCruisesAndSteersItsVelocity)
{
    square();
    FollowTrack* kite = follower({5.0f, -1.0f}, R"(speed="10" directionalStrength="0.1")");
    KRN::Box2dBody* body = bodyOf(kite->owner());
    ASSERT_NEAR(body->mass(), 2.0f, 1e-5f);
    tick();
    // The direction (5, 1) / sqrt(26) times 10 gives the cruising velocity (9.806, 1.961), a tenth
    // of which is (0.9806, 0.1961). The rest, about (0.0545, 0.0115), is cruise plus hold, (9.806,
    // 2.061), over a step of 1/180 s. The mass of 2 does not appear in it, so both act as
    // accelerations.
    EXPECT_NEAR(body->velocity().x, 1.0351f, 1e-4f);
    EXPECT_NEAR(body->velocity().y, 0.2076f, 1e-4f);
    EXPECT_EQ(kite->lastSpeed(), KRN::V2f(0.0f, 10.0f));
    // Starts at a value the follower does not give, so a read that leaves it untouched fails the
    // comparison.
    KRN::V2f read{-1.0f, -1.0f};
    EXPECT_TRUE(kite->owner()->getPropertyValue("FollowTrack", "lastSpeed", &read));
    EXPECT_EQ(read, KRN::V2f(0.0f, 10.0f));
}

// On the corner it sits on its place; looking at segment 0 alone, a point
// before (0, 0) has t below 0.
TEST_F(RaceTrackTest, NoForceAtACornerOrBeforeTheSegmentsStart)
{
    square(R"(searchDistance="0")");
    // On segment 0 these places have t = 1, -0.1 and 0. The last projects exactly onto the start,
    // so a t of 0 moves nothing either.
    for (KRN::V2f at : {KRN::V2f(10.0f, 0.0f), KRN::V2f(-1.0f, -1.0f), KRN::V2f(0.0f, -1.0f)}) {
        SCOPED_TRACE(std::to_string(at.x) + " " + std::to_string(at.y));
        FollowTrack* kite = follower(at);
        tick();
        EXPECT_EQ(bodyOf(kite->owner())->velocity(), KRN::V2f(0.0f, 0.0f));
        KRN::NodeManager::destroy(kite->owner(), false);
    }
}

TEST_F(RaceTrackTest, TheFollowerRunsTheLoopWhateverItsStoredSettings)
{
    for (const char* stored : {"", R"(clockwise="false" orient="false" rotationSpeed="10" rotationInertia="0.1")"}) {
        SCOPED_TRACE(stored);
        square();
        FollowTrack* kite = follower({5.0f, -1.0f}, stored);
        // The first index is read before any tick; after that an entry is added only when the
        // segment changes.
        std::vector<int> segments{kite->current().index};
        // The limit of 1440 ticks makes a follower that gets stuck fail with a short list instead
        // of looping forever.
        for (int i = 0; i < 180 * 8 && segments.size() < 5; ++i) {
            tick();
            if (kite->current().index != segments.back())
                segments.push_back(kite->current().index);
        }
        // Both sets of stored values must give this same order, so "clockwise" false does not turn
        // the run around.
        EXPECT_EQ(segments, (std::vector<int>{0, 1, 2, 3, 0}));
        KRN::Test::releaseComponents();
        KRN::Test::startComponents(512);
    }
}

TEST_F(RaceTrackTest, AnEmptyPathOrAMissingBodyMovesNothing)
{
    RaceTrack* track = square("", R"(position="3 4")");
    // The points are emptied on the loaded track itself. Places then fall back to index 0 and t 0,
    // and world positions to the node's own (3, 4), even for index 2, which no longer exists.
    track->path()->points.clear();
    expectPlace(track->position({5.0f, 5.0f}, {}, true), 0, 0.0f);
    EXPECT_EQ(track->worldPosition({2, 0.5f}), KRN::V2f(3.0f, 4.0f));
    EXPECT_EQ(track->startPoint(), KRN::V2f(3.0f, 4.0f));
    FollowTrack* kite = follower({5.0f, -1.0f});
    tick();
    EXPECT_EQ(bodyOf(kite->owner())->velocity(), KRN::V2f(0.0f, 0.0f));

    // Starts afresh with a whole track, so that the missing body is the only thing that can hold
    // the next follower back.
    KRN::Test::releaseComponents();
    KRN::Test::startComponents(512);
    square();
    follower({5.0f, -1.0f}, "", false);
    tick();
    EXPECT_EQ(noticesWith("no Box2dBody"), 1);
    // A removed track counts as missing.
    FollowTrack* other = follower({5.0f, -1.0f});
    // The track goes after the follower has loaded but before its first tick, so the follower must
    // cope with a path node that vanished meanwhile.
    KRN::NodeManager::destroy(KRN::NodeManager::getNode(KRN::Symbolize("loop")), false);
    tick();
    EXPECT_EQ(bodyOf(other->owner())->velocity(), KRN::V2f(0.0f, 0.0f));
}

} // namespace KorrinGames::Test
