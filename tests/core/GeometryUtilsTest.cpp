#include "core/GeometryUtils.h"

#include "common/ComponentSupport.h"
#include "core/Node.h"
#include "core/NodeManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace KRN;

namespace {
void expectNear(V2f got, V2f want, float tolerance = 1e-4f)
{
    EXPECT_NEAR(got.x, want.x, tolerance);
    EXPECT_NEAR(got.y, want.y, tolerance);
}
} // namespace

TEST(PredictIntersection, TargetAtRestIsItsPosition)
{
    expectNear(GeometryUtils::predictIntersection(V2f(1, 1), V2f(3, 0), V2f(10, 4), V2f(0, 0), 2.0f), V2f(10, 4));
    // Neither moves: nothing to solve.
    expectNear(GeometryUtils::predictIntersection(V2f(1, 1), V2f(0, 0), V2f(10, 4), V2f(0, 0), 2.0f), V2f(10, 4));
}

TEST(PredictIntersection, FasterChaserMeetsCrossingTarget)
{
    // |P| = 12.5 = 5 * 2.5 s, the target's position after 2.5 s.
    expectNear(GeometryUtils::predictIntersection(V2f(0, 0), V2f(0, 5), V2f(10, 0), V2f(0, 3), 2.0f), V2f(10, 7.5f));
    // The range factor keeps the point within 1 x 10 of the origin, on the same line.
    expectNear(GeometryUtils::predictIntersection(V2f(0, 0), V2f(0, 5), V2f(10, 0), V2f(0, 3), 1.0f), V2f(8, 6));
}

TEST(PredictIntersection, UnreachableTargetIsItsPosition)
{
    // Faster target running away.
    expectNear(GeometryUtils::predictIntersection(V2f(0, 0), V2f(2, 0), V2f(10, 0), V2f(5, 0), 3.0f), V2f(10, 0));
    // Faster target passing by too far off.
    expectNear(GeometryUtils::predictIntersection(V2f(0, 0), V2f(1, 0), V2f(10, 10), V2f(-5, 0), 3.0f), V2f(10, 10));
}

TEST(PredictIntersection, EqualSpeedsAimAtTheTarget)
{
    // Equal speeds have no quadratic root to take, whichever way the target moves.
    const V2f velocities[] = {V2f(-3, 4), V2f(3, 4), V2f(0, 5)};
    for (V2f v : velocities)
        expectNear(GeometryUtils::predictIntersection(V2f(0, 0), V2f(5, 0), V2f(10, 0), v, 5.0f), V2f(10, 0));
    // The approach's pursuer vector (30, 30) against a target of the same speed.
    expectNear(GeometryUtils::predictIntersection(V2f(0, 0), V2f(30, 30), V2f(10, 0), V2f(-30, 30), 3.0f), V2f(10, 0));
}

TEST(PredictIntersection, NearlyEqualSpeedsKeepTheirAnswer)
{
    // Speeds differ only by float rounding; the answer must stay close to the
    // equal-speed one rather than collapse to the target's position.
    V2f dir = glm::normalize(V2f(-3, 4));
    V2f target = dir * 5.0f;
    V2f chaser = glm::normalize(V2f(1, 0.3f)) * 5.0f;
    V2f p = GeometryUtils::predictIntersection(V2f(0, 0), chaser, V2f(10, 0), target, 5.0f);
    float t = 100.0f / (2.0f * 10.0f * 3.0f);
    expectNear(p, V2f(10, 0) + target * t, 1e-3f);
}

// Wherever a point other than the target's position comes back unclamped, the
// chaser and the target arrive there at the same time.
TEST(PredictIntersection, ChaserAndTargetArriveTogether)
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> coord(-20.0f, 20.0f);
    int checked = 0;
    for (int i = 0; i < 2000; ++i) {
        V2f s(coord(rng), coord(rng)), w(coord(rng), coord(rng)), t(coord(rng), coord(rng)),
            v(coord(rng), coord(rng));
        if (i % 3 == 0)
            w = glm::normalize(w) * glm::length(v); // equal speeds
        V2f p = GeometryUtils::predictIntersection(s, w, t, v, 1000.0f);
        if (glm::length(p - t) < 1e-3f)
            continue;
        float time = glm::length(p - t) / glm::length(v);
        ASSERT_GT(glm::dot(p - t, v), 0.0f) << i; // ahead of the target, not behind
        ASSERT_NEAR(glm::length(p - s), glm::length(w) * time, 1e-3f * (1.0f + glm::length(p - s))) << i;
        ++checked;
    }
    EXPECT_GT(checked, 500);
}

namespace {

class ClosestNode : public ::testing::Test {
protected:
    void SetUp() override { KRN::Test::startComponents(16); }
    void TearDown() override { KRN::Test::releaseComponents(); }
    static Node* at(const char* name, V2f position, Node* parent = nullptr)
    {
        Node* n = NodeManager::create(name, FixedSymbolize("level"));
        n->setPosition(position);
        if (parent)
            parent->addChild(n->handle);
        return n;
    }
};

} // namespace

TEST_F(ClosestNode, NearestByWorldPositionAndTheFirstOfEquals)
{
    Node* me = at("me", V2f(1, 1));
    Node* far = at("far", V2f(4, 5)); // 5 away
    Node* parent = at("parent", V2f(10, 1));
    Node* near = at("near", V2f(-7, 0), parent); // at (3, 1): 2 away, though its own position is far
    Node* below = at("below", V2f(1, -1));        // 2 away
    EXPECT_EQ(GeometryUtils::getClosestNode(me, {far, near, below}), near);
    EXPECT_EQ(GeometryUtils::getClosestNode(me, {far, below, near}), below);
    EXPECT_EQ(GeometryUtils::getClosestNode(me, {far, parent}), far);
    EXPECT_EQ(GeometryUtils::getClosestNode(me, {}), nullptr);
    EXPECT_EQ(GeometryUtils::getClosestNode(nullptr, {far}), nullptr);
}
