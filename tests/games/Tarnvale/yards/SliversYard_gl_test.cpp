// The slivers yard's cases, each on its yard level ("yard_sliversYard"): the
// bird collects the sliver by the altar, throws it out with "dispense" and
// gets it back, or throws it into the altar.
#include "games/Tarnvale/yards/YardLevel.h"

#include "Tarnvale/GameUtils.h"
#include "Tarnvale/gameplay/orbs/Sliver.h"
#include "Tarnvale/gameplay/orbs/SliverContainer.h"
#include "components/rendering/BitmapFontLabel.h"
#include "core/EditMode.h"
#include "gameflow/SavegameManager.h"

#include <cmath>
#include <cstdlib>

using namespace KRN;
using namespace KRN::Test;

namespace {

class SliversYard : public YardLevel {
protected:
    void SetUp() override
    {
        YardLevel::SetUp();
        // Play mode: collected and stored slivers go, as in the game.
        EditMode::setQuery(+[] { return false; });
        Singleton<UniqueObjectManager>::instance()->reset();
    }
    void TearDown() override
    {
        if (Singleton<UniqueObjectManager>::exists())
            Singleton<UniqueObjectManager>::instance()->reset();
        YardLevel::TearDown();
        // Back to the save user's answer, which the later cases rely on.
        EditMode::setQuery(+[] { return the<SavegameManager>()->user().empty(); });
    }
    static unsigned consumed() { return Singleton<UniqueObjectManager>::instance()->numConsumedObjects("sliver"); }
    // The bird collects the sliver lying by the altar.
    void collectTheSliver()
    {
        Node* sliver = nodeNamed("sliverByAltar");
        EXPECT_NE(sliver, nullptr);
        if (!sliver)
            return;
        const PoolHandle h = sliver->handle;
        placeBird(sliver->position() + V2f(1.5f, 0.0f));
        for (int frame = 0; frame < 60 && NodeManager::isValid(h); ++frame)
            FrameDriver::frame();
        EXPECT_FALSE(NodeManager::isValid(h)) << "collected";
        EXPECT_EQ(consumed(), 1u);
    }
    static void pressDispense(Node* bird) { the<EventManager>()->getEvent(bird, "dispensePressed")->emit(nullptr); }
};

} // namespace

// Thrown out, the sliver appears at the bird, leaves within 5 degrees of the
// hint (towards the altar, the yard's goal) and comes back to be collected
// again.
TEST_F(SliversYard, ADispensedSliverFollowsTheHintAndComesBack)
{
    loadYard("sliversYard");
    collectTheSliver();
    // Far enough east that the throw towards the altar ends short of it.
    Node* bird = placeBird(V2f(22.0f, 8.0f));
    ASSERT_NE(bird, nullptr);
    FrameDriver::frame();
    const V2f hint = KorrinGames::GameUtils::nextProgressDirection();
    Node* altar = nodeNamed("sliversYard");
    ASSERT_NE(altar, nullptr);
    EXPECT_LT(glm::distance(hint, glm::normalize(altar->position() - bird->worldPosition())), 0.01f);

    std::srand(5);
    pressDispense(bird);
    Node* sliver = nodeNamed("sliverByAltar");
    ASSERT_NE(sliver, nullptr);
    EXPECT_EQ(consumed(), 0u);
    EXPECT_LT(glm::distance(sliver->worldPosition(), bird->worldPosition()), 0.5f) << "at the bird";
    const V2f start = sliver->getComponent<Box2dBody>()->position();
    FrameDriver::frames(6);
    const V2f way = sliver->getComponent<Box2dBody>()->position() - start;
    ASSERT_GT(glm::length(way), 1.0f);
    const float off = std::abs(std::atan2(way.x * hint.y - way.y * hint.x, glm::dot(way, hint))) / 0.017453292f;
    EXPECT_LT(off, 5.0f + 1.0f) << way.x << " " << way.y;
    EXPECT_TRUE(sliver->getComponent<KorrinGames::Sliver>()->wasDispensed());

    const PoolHandle h = sliver->handle;
    for (int frame = 0; frame < 300 && NodeManager::isValid(h); ++frame)
        FrameDriver::frame();
    EXPECT_FALSE(NodeManager::isValid(h)) << "back at the bird";
    EXPECT_EQ(consumed(), 1u);
}

// Thrown towards the altar (the only goal), it is pulled in and stored, and
// the count above the altar reads 1/10.
TEST_F(SliversYard, ASliverThrownAtTheAltarIsStoredAndCounted)
{
    loadYard("sliversYard");
    collectTheSliver();
    Node* altar = nodeNamed("sliversYard");
    ASSERT_NE(altar, nullptr);
    Node* bird = placeBird(altar->position() + V2f(7.0f, 0.0f));
    ASSERT_NE(bird, nullptr);
    pressDispense(bird);
    Node* sliver = nodeNamed("sliverByAltar");
    ASSERT_NE(sliver, nullptr);
    const PoolHandle h = sliver->handle;
    for (int frame = 0; frame < 240 && NodeManager::isValid(h); ++frame)
        FrameDriver::frame();
    EXPECT_FALSE(NodeManager::isValid(h)) << "stored";
    EXPECT_EQ(altar->getComponent<KorrinGames::SliverContainer>()->numStoredObjects(), 1u);
    EXPECT_EQ(consumed(), 0u);
    FrameDriver::frame();
    Node* label = nodeNamed("sliversYard.sliverCount");
    ASSERT_NE(label, nullptr);
    ASSERT_NE(label->getComponent<BitmapFontLabel>(), nullptr);
    EXPECT_EQ(label->getComponent<BitmapFontLabel>()->text(), "1/10");
}

// A save while a thrown sliver flies takes it back: no sliver node, and the
// consumed list one longer.
TEST_F(SliversYard, ASaveWhileASliverFliesTakesItBack)
{
    loadYard("sliversYard");
    collectTheSliver();
    Node* bird = placeBird(V2f(-10.0f, 2.0f));
    ASSERT_NE(bird, nullptr);
    pressDispense(bird);
    FrameDriver::frames(3);
    ASSERT_NE(nodeNamed("sliverByAltar"), nullptr);
    const unsigned before = consumed();
    the<EventManager>()->getEvent(Symbolize("userDataSaved"))->emit(nullptr);
    EXPECT_EQ(nodeNamed("sliverByAltar"), nullptr);
    EXPECT_EQ(consumed(), before + 1);
    FrameDriver::frame();
}
