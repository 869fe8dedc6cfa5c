// A death with a life left on the ground at the west and at the east edge
// of every themed level (in the east short of the exit): through the
// death's close-up, the revival and the camera's way back camera1's view
// holds the bird every frame.
#include "games/Tarnvale/levels/Walkthrough.h"

#include "games/Tarnvale/levels/LevelGeometry.h"

#include "Tarnvale/SingleplayerSession.h"
#include "Tarnvale/gameplay/Health.h"
#include "graphics/Camera2D.h"

#include <algorithm>
#include <string>

using namespace KRN;
using namespace KRN::Test;

namespace {

const char* const edgeLevels[] = {"meadow", "pond", "forest", "cliffs", "hazards", "wind", "ruins", "ice"};

// The side walls' faces lie a unit inside the frame; the bird's middle
// stands this far inside the frame.
constexpr float besideWall = 2.0f;
// After "playerRevived" the camera takes 2 s back to its play zoom.
constexpr double afterRevival = 2.5;

class DeathAtEdges : public LevelPlay, public ::testing::WithParamInterface<const char*> {
protected:
    // On the ground beside the wall at x: the first place from the frame's
    // middle upwards where the bird fits, sunk down onto what lies below.
    static V2f groundBeside(b2Fixture* circle, float x, const V4f& frame)
    {
        for (float y = frame.y + 0.5f * frame.w; y < frame.y + frame.w; y += 0.5f)
            if (birdFits(circle, V2f(x, y)))
                return sunkFrom(circle, V2f(x, y), frame.y);
        ADD_FAILURE() << "no place for the bird at x " << x;
        return V2f(x, frame.y + 0.5f * frame.w);
    }

    // Kills the bird at `at` with a life left and plays on until the camera
    // is back after the revival; the frames where the view lost the bird.
    std::vector<std::string> dieAt(Node* player, V2f at)
    {
        auto* body = player->getComponent<Box2dBody>();
        auto* health = player->getComponent<KorrinGames::Health>();
        body->setModelPosition(at);
        body->setModelVelocity(V2f(0.0f, 0.0f));
        frames(30);
        KorrinGames::SingleplayerSession::progressData.lives = 2;
        health->setInvincible(false);
        health->kill();
        EXPECT_FALSE(health->alive());
        std::vector<std::string> lost;
        double revivedAt = -1.0;
        Ears revived;
        Singleton<EventManager>::instance()
            ->getEvent(Symbolize("playerRevived"))
            ->connectMethod<Ears, &Ears::heard>(&revived);
        for (int frame = 0; frame < 40 * 60; ++frame) {
            this->frame();
            std::string what;
            if (!birdInsideView(&what))
                lost.push_back("frame " + std::to_string(frame) + ": " + what + " at zoom " +
                               std::to_string(camera()->zoom()));
            if (revived.count && revivedAt < 0.0)
                revivedAt = FrameDriver::now();
            if (revivedAt >= 0.0 && FrameDriver::now() - revivedAt > afterRevival)
                break;
        }
        Singleton<EventManager>::instance()->getEvent(Symbolize("playerRevived"))->disconnect(&revived);
        EXPECT_GE(revivedAt, 0.0) << "revived";
        EXPECT_TRUE(health->alive());
        return lost;
    }

    struct Ears {
        int count = 0;
        void heard(void*) { ++count; }
    };
};

} // namespace

TEST_P(DeathAtEdges, KeepTheBirdInViewThroughTheDeathAndTheRevival)
{
    const char* level = GetParam();
    startInLevel(level);
    ASSERT_EQ(stateName(), levelState(level));
    frames(2);
    Node* player = bird();
    ASSERT_NE(player, nullptr);
    ASSERT_NE(camera(), nullptr);
    // The revival's sequence half a second of game time after the spill.
    const float quick = 0.5f;
    ASSERT_TRUE(player->setPropertyValue("RevivalDirector", "sequenceStart", &quick));
    b2Fixture* circle = birdCircle(player->getComponent<Box2dBody>());
    ASSERT_NE(circle, nullptr);
    const V4f frame = camera()->worldFrame();
    // In the east, short of the exit's beam, which would take the bird on.
    float east = frame.x + frame.z - besideWall;
    V2f exitLow, exitHigh;
    if (worldBox(Node::find(FindSymbol("exit")), &exitLow, &exitHigh))
        east = std::min(east, exitLow.x - besideWall);
    const struct {
        const char* edge;
        float x;
    } edges[] = {{"west", frame.x + besideWall}, {"east", east}};
    for (const auto& edge : edges) {
        const V2f at = groundBeside(circle, edge.x, frame);
        const std::vector<std::string> lost = dieAt(player, at);
        EXPECT_TRUE(lost.empty()) << level << ", " << edge.edge << " edge, dead at " << at.x << ", " << at.y << ": "
                                  << lost.size() << " frames without the bird, the first " << lost.front()
                                  << ", the last " << lost.back();
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, DeathAtEdges, ::testing::ValuesIn(edgeLevels),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });
