// The track yard ("yard_trackYard"): kites race the loop round the mills,
// passing its corners in order.
#include "games/Tarnvale/yards/YardLevel.h"

#include "Tarnvale/gameplay/FollowTrack.h"
#include "Tarnvale/gameplay/RaceTrack.h"

#include <glm/geometric.hpp>

using namespace KRN;
using namespace KRN::Test;

TEST_F(YardLevel, TrackYardKitesPassTheLoopsCornersInOrder)
{
    loadYard("trackYard");
    auto* track = nodeNamed("millLoop")->getComponent<KorrinGames::RaceTrack>();
    ASSERT_NE(track, nullptr);
    const int n = track->size();
    ASSERT_EQ(n, 8);
    std::vector<Box2dBody*> kites;
    for (const char* name : {"trackKite0", "trackKite1", "trackKite2"}) {
        Node* node = nodeNamed(name);
        ASSERT_NE(node, nullptr) << name;
        ASSERT_NE(node->getComponent<KorrinGames::FollowTrack>(), nullptr);
        kites.push_back(node->getComponent<Box2dBody>());
    }
    // Each kite comes within 2.5 of the corner after the one it last passed,
    // in the loop's order; the red one, fastest, passes all eight.
    std::vector<int> next(kites.size(), -1), passed(kites.size(), 0);
    for (size_t k = 0; k < kites.size(); ++k)
        next[k] = (track->position(kites[k]->position(), {}, true).index + 1) % n;
    for (int f = 0; f < 600; ++f) {
        FrameDriver::frame();
        for (size_t k = 0; k < kites.size(); ++k) {
            const V2f corner = track->worldPosition({next[k], 0.0f});
            if (passed[k] < n && glm::length(kites[k]->position() - corner) < 2.5f) {
                ++passed[k];
                next[k] = (next[k] + 1) % n;
            }
        }
        if (passed[0] >= n)
            break;
    }
    EXPECT_EQ(passed[0], n) << "the fastest kite goes round within 10 s";
    for (size_t k = 1; k < kites.size(); ++k)
        EXPECT_GE(passed[k], n * 3 / 4) << "kite " << k << " on its way round, next corner " << next[k];
}
