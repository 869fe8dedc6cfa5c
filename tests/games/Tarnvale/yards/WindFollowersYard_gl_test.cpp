// The wind yard's followers ("yard_windYard", environment "windFollowers"):
// leaves that land where the wind blows in camera1's view, fade in and out
// in each flight, are drawn where they are, and go inactive at their next
// jump once their manager is out of view.
#include "games/Tarnvale/yards/YardLevel.h"

#include "Tarnvale/wind/ForceGridWindMovement.h"
#include "Tarnvale/wind/WindFollowerManager.h"

#include <map>

using namespace KRN;
using namespace KRN::Test;

namespace {

class WindFollowersYard : public YardLevel {
protected:
    void SetUp() override
    {
        YardLevel::SetUp();
        loadYard("windYard");
        Node* node = nodeNamed("windLeaves");
        leaves = node ? node->getComponent<KorrinGames::WindFollowerManager>() : nullptr;
    }
    // Frames of the loop without drawing; the managers run in the draw stage.
    static void frames(int n) { FrameDriver::frames(n); }
    std::vector<ForceGridWindMovement*> followers() const
    {
        std::vector<ForceGridWindMovement*> out;
        for (PoolHandle h : leaves->followers())
            if (Node* n = NodeManager::getNode(h))
                out.push_back(n->getComponent<ForceGridWindMovement>());
        return out;
    }

    KorrinGames::WindFollowerManager* leaves = nullptr;
};

struct LeafFlight {
    float before = 0.0f; // elapsed time at the previous frame
    float firstAlpha = -1.0f;
    float peak = 0.0f;
    float lastAlpha = 0.0f;
};

} // namespace

TEST_F(WindFollowersYard, LeavesLandInViewWhereTheWindBlowsAndFadeInAndOutInEachFlight)
{
    ASSERT_NE(leaves, nullptr);
    ASSERT_EQ(followers().size(), 8u);
    Camera2D* camera = Singleton<RenderManager>::instance()->getCamera("camera1");
    ForceGrid* grid = nodeNamed("forceGrid")->getComponent<ForceGrid>();
    ASSERT_TRUE(camera && grid);
    std::map<ForceGridWindMovement*, LeafFlight> flights;
    int jumps = 0, wholeFlights = 0;
    for (int frame = 0; frame < 600; ++frame) {
        const AxisAlignedBox2<float> view = camera->bounds();
        frames(1);
        for (ForceGridWindMovement* m : followers()) {
            ASSERT_NE(m, nullptr);
            LeafFlight& f = flights[m];
            const bool jumped = !m->needsPosition() && m->elapsedTime() < f.before;
            f.before = m->elapsedTime();
            if (!jumped) {
                if (f.firstAlpha < 0.0f)
                    f.firstAlpha = m->lastAlpha();
                f.peak = std::max(f.peak, m->lastAlpha());
                f.lastAlpha = m->lastAlpha();
                continue;
            }
            ++jumps;
            const V2f q = m->owner()->position();
            // The view of the frame's search; the camera may follow the bird a little.
            EXPECT_TRUE(q.x >= view.min.x - 1.0f && q.x <= view.max.x + 1.0f && q.y >= view.min.y - 1.0f &&
                        q.y <= view.max.y + 1.0f)
                << q.x << " " << q.y;
            const float force = glm::length(grid->getForceAt(q, ForceType::combinedForce));
            EXPECT_GE(force, m->requiredForce().x);
            EXPECT_LE(force, m->requiredForce().y);
            if (f.firstAlpha >= 0.0f) {
                // A flight watched from its start: up from 0 and back down.
                ++wholeFlights;
                EXPECT_LT(f.firstAlpha, 0.1f);
                EXPECT_GT(f.peak, 0.9f);
                EXPECT_LT(f.lastAlpha, 0.1f);
            }
            f = LeafFlight{m->elapsedTime(), m->lastAlpha(), m->lastAlpha(), m->lastAlpha()};
        }
    }
    EXPECT_GT(jumps, 16) << "two or more flights a leaf in 10 s";
    EXPECT_GT(wholeFlights, 8);
}

TEST_F(WindFollowersYard, AMidFlightLeafIsDrawnAndLeavesGoInactiveAtTheirNextJumpOutOfView)
{
    ASSERT_NE(leaves, nullptr);
    frames(200);
    ForceGridWindMovement* leaf = nullptr;
    for (int f = 0; f < 120 && !leaf; ++f) {
        for (ForceGridWindMovement* m : followers())
            if (m->lastAlpha() > 0.95f && m->elapsedTime() > 0.6f && m->elapsedTime() < m->currentJumpTime() - 0.6f)
                leaf = m;
        if (!leaf)
            frames(1);
    }
    ASSERT_NE(leaf, nullptr) << "a leaf in full view mid-flight";
    RenderManager* manager = Singleton<RenderManager>::instance();
    holdCamera1(manager, leaf->owner()->worldPosition(), V2f(2.0f, 2.0f));
    FrameDriver::frame(true);
    std::vector<unsigned char> rgba(64 * 64 * 4);
    glReadPixels(0, 0, 64, 64, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    int orange = 0;
    for (size_t i = 0; i < rgba.size(); i += 4)
        orange += rgba[i] > 170 && rgba[i + 1] > 90 && rgba[i + 1] < 160 && rgba[i + 2] < 80;
    EXPECT_GT(orange, 40) << "leaf pixels at the follower";

    // Away from the view (the manager moved off, as a camera going away):
    // each leaf flies on and goes inactive at its next jump.
    leaves->owner()->setPosition(V2f(600.0f, 300.0f));
    frames(1);
    EXPECT_FALSE(leaves->inView());
    for (ForceGridWindMovement* m : followers()) {
        EXPECT_TRUE(m->active());
        EXPECT_TRUE(m->deactivationPending());
    }
    frames(300);
    for (ForceGridWindMovement* m : followers())
        EXPECT_FALSE(m->active()) << "after its next jump";
}
