// The canopy yard ("yard_canopyYard"): a crate that falls onto the soft
// crown fast sinks in and is pushed back out over its top; one set down
// slowly rests on it. Each leaves with its own angular damping.
#include "games/Tarnvale/yards/YardLevel.h"

#include "Tarnvale/environment/CanopyPusher.h"
#include "core/NodeTemplate.h"
#include "core/TemplateManager.h"

using namespace KRN;
using namespace KRN::Test;

namespace {

class CanopyYard : public YardLevel {
protected:
    void SetUp() override
    {
        YardLevel::SetUp();
        loadYard("canopyYard");
        Node* tree = nodeNamed("canopyTree");
        pusher = tree ? tree->getComponent<KorrinGames::CanopyPusher>() : nullptr;
    }
    // A crate centred at (18, y), its own angular damping 0.5, moving at v.
    Box2dBody* crate(float y, V2f v)
    {
        NodeTemplate* crateTemplate = the<TemplateManager>()->getNodeTemplate("Crate");
        Node* node = crateTemplate ? crateTemplate->createObject("canopyCrate", FixedSymbol()) : nullptr;
        Box2dBody* body = node ? node->getComponent<Box2dBody>() : nullptr;
        if (!body)
            return nullptr;
        body->setModelPosition(V2f(18.0f, y));
        body->setSavedAngularDamping(0.5f);
        body->resetAngularDamping();
        body->setVelocity(v);
        return body;
    }
    // Lifted away, out of the crown's area: its stay ends.
    void leave(Box2dBody* body)
    {
        body->setModelPosition(V2f(8.0f, -10.0f));
        body->setVelocity(V2f(0.0f, 0.0f));
        frames(10);
    }
    // Frames of the game's loop, not drawn.
    static void frames(int n) { FrameDriver::frames(n); }

    KorrinGames::CanopyPusher* pusher = nullptr;
    static constexpr float Top = -1.5f;    // the crown's flat top
    static constexpr float Bottom = -7.0f; // its lowest point
};

} // namespace

TEST_F(CanopyYard, ACrateFallingFastSinksInAndComesBackOutOverTheTop)
{
    ASSERT_NE(pusher, nullptr);
    Box2dBody* body = crate(0.0f, V2f(0.0f, -10.0f));
    ASSERT_NE(body, nullptr);
    float lowest = 1e9f, highestAfter = -1e9f;
    bool fast = false, raised = false;
    for (int f = 0; f < 360; ++f) {
        frames(1);
        const float y = body->position().y;
        if (const KorrinGames::CanopyPusher::PushData* entry = pusher->entry(body)) {
            fast = fast || !entry->slow;
            raised = raised || body->angularDamping() == 10.5f;
        }
        if (y < lowest) {
            lowest = y;
            highestAfter = y;
        }
        highestAfter = std::max(highestAfter, y);
        if (lowest - 1.0f < Top - 1.0f && highestAfter - 1.0f > Top - 0.2f)
            break;
    }
    EXPECT_TRUE(fast);
    EXPECT_TRUE(raised) << "damping 0.5 + 10 inside";
    EXPECT_LT(lowest - 1.0f, Top - 1.0f) << "its bottom a unit or more into the crown";
    EXPECT_GT(lowest - 1.0f, Bottom) << "never out of its bottom";
    EXPECT_GT(highestAfter - 1.0f, Top - 0.2f) << "back out over the top, from " << lowest;
    leave(body);
    EXPECT_EQ(pusher->entry(body), nullptr);
    EXPECT_FLOAT_EQ(body->angularDamping(), 0.5f);
}

TEST_F(CanopyYard, ACrateSetDownSlowlyRestsOnTheCrown)
{
    ASSERT_NE(pusher, nullptr);
    Box2dBody* body = crate(Top + 1.05f, V2f(0.0f, -1.0f));
    ASSERT_NE(body, nullptr);
    frames(120);
    const KorrinGames::CanopyPusher::PushData* entry = pusher->entry(body);
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry->slow);
    EXPECT_NEAR(body->position().y, Top + 1.0f, 0.1f) << "on the top";
    EXPECT_LT(body->velocityLength(), 0.1f);
    EXPECT_FLOAT_EQ(body->angularDamping(), 10.5f);
    leave(body);
    EXPECT_EQ(pusher->entry(body), nullptr);
    EXPECT_FLOAT_EQ(body->angularDamping(), 0.5f);
}
