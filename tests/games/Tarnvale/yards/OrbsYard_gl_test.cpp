// The orbsYard's cases, each on its yard level ("yard_orbsYard").
#include "games/Tarnvale/yards/YardLevel.h"

#include "Tarnvale/gameplay/Dispensible.h"
#include "core/NodeTemplate.h"
#include "core/TemplateManager.h"

using namespace KRN;
using namespace KRN::Test;

namespace {

class OrbsYard : public YardLevel {
protected:
    static float healthOf(Node* bird)
    {
        float health = -1.0f;
        bird->getPropertyValue("Health", "health", &health);
        return health;
    }
    // The colour at the middle of a 4 x 4 view of the point.
    static std::array<int, 3> colourAt(V2f point)
    {
        drawFrameOn(V2f(4.0f, 4.0f), point);
        return {channel(32, 32, 0), channel(32, 32, 1), channel(32, 32, 2)};
    }
};

} // namespace

// A health orb put inside the bird's pick-up radius while the bird is at 50
// of 100 flies to it and heals it by 10, and its sprite is gone from where
// it lay.
TEST_F(OrbsYard, AHealthOrbInThePickUpRadiusFliesToTheHurtBirdAndHealsIt)
{
    loadYard("orbsYard");
    Node* bird = placeBird(V2f(8.0f, -5.0f));
    ASSERT_NE(bird, nullptr);
    const float half = 50.0f;
    ASSERT_TRUE(bird->setPropertyValue("Health", "health", &half));

    NodeTemplate* orbTemplate = the<TemplateManager>()->getNodeTemplate("healthOrb");
    ASSERT_NE(orbTemplate, nullptr);
    Node* orb = orbTemplate->createObject("testOrb", FixedSymbol());
    ASSERT_NE(orb, nullptr);
    const V2f lay(10.0f, -5.0f);
    orb->getComponent<Box2dBody>()->setModelPosition(lay);
    const PoolHandle orbHandle = orb->handle;
    FrameDriver::frame();
    ASSERT_TRUE(NodeManager::isValid(orbHandle));
    const std::array<int, 3> before = colourAt(lay);
    EXPECT_NEAR(before[0], 255, 6) << "the orb's red";
    EXPECT_NEAR(before[1], 64, 6);

    // It flies at the bird and is collected; the bird sinks a little meanwhile.
    auto* dispensible = static_cast<KorrinGames::Dispensible*>(
        orb->getComponentByType(KorrinGames::Dispensible::_info.type, true));
    ASSERT_NE(dispensible, nullptr);
    EXPECT_EQ(dispensible->attractor(), bird);
    float closest = 2.0f;
    int frames = 0;
    for (; frames < 60 && NodeManager::isValid(orbHandle); ++frames) {
        closest = std::min(closest, glm::length(orb->getComponent<Box2dBody>()->position() -
                                                bird->getComponent<Box2dBody>()->position()));
        FrameDriver::frame();
    }
    EXPECT_FALSE(NodeManager::isValid(orbHandle)) << "collected";
    EXPECT_LT(closest, 1.0f) << "it came to the bird";
    EXPECT_LT(frames, 40);
    EXPECT_FLOAT_EQ(healthOf(bird), 60.0f);
    const std::array<int, 3> after = colourAt(lay);
    EXPECT_FALSE(std::abs(after[0] - 255) < 12 && std::abs(after[1] - 64) < 12 && std::abs(after[2] - 77) < 12)
        << after[0] << " " << after[1] << " " << after[2];
}

// A knowledge orb the bird took is recorded with the player's progress and
// is not there when the yard loads again; the other one still is.
TEST_F(OrbsYard, ACollectedKnowledgeOrbIsAbsentAfterTheYardReloads)
{
    std::filesystem::remove_all(yardProgressFolder());
    SavegameManager* saves = Singleton<SavegameManager>::instance();
    saves->setUser(FixedSymbolize(System::username().c_str()));
    UniqueObjectManager* registry = Singleton<UniqueObjectManager>::instance();
    registry->reset();

    loadYard("orbsYard");
    Node* west = nodeNamed("knowledgeWest");
    ASSERT_NE(west, nullptr);
    ASSERT_NE(nodeNamed("knowledgeEast"), nullptr);
    const PoolHandle westHandle = west->handle;
    Node* bird = placeBird(west->position() + V2f(-2.0f, 1.0f));
    ASSERT_NE(bird, nullptr);
    int heard = 0;
    struct Ear {
        int* count;
        void hear(void*) { ++*count; }
    } ear{&heard};
    the<EventManager>()->getEvent(bird, "knowledgeCollected")->connectMethod<Ear, &Ear::hear>(&ear);
    for (int frame = 0; frame < 60 && NodeManager::isValid(westHandle); ++frame)
        FrameDriver::frame();
    the<EventManager>()->getEvent(bird, "knowledgeCollected")->disconnect(&ear);
    ASSERT_FALSE(NodeManager::isValid(westHandle)) << "collected";
    EXPECT_EQ(heard, 1);
    EXPECT_EQ(registry->numConsumedObjects("knowledgeOrb"), 1u);
    ASSERT_TRUE(saves->saveProgress(nullptr));

    switchToYard("orbsYard");
    EXPECT_EQ(nodeNamed("knowledgeWest"), nullptr);
    EXPECT_NE(nodeNamed("knowledgeEast"), nullptr);
    EXPECT_EQ(registry->numConsumedObjects("knowledgeOrb"), 1u);

    gameStates->shutdown();
    gameStates = nullptr;
    registry->reset();
    Singleton<SavegameManager>::destroyInstance();
    std::filesystem::remove_all(yardProgressFolder());
}
