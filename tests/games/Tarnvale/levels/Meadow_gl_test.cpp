// The meadow level's own pieces: the shard pedestal and its lamps, kept in
// the player's progress.
#include "games/Tarnvale/DemoSupport.h"

using namespace KRN;
using namespace KRN::Test;

namespace {

// The game's states with the shipped package, started in the meadow.
GameStateManager* startInTheMeadow(KorrinGames::DefaultGame& game)
{
    GameStateManager* gameStates = Singleton<GameStateManager>::instance();
    gameStates->setGame(&game);
    gameStates->init();
    std::srand(1);
    if (Package* master = Singleton<PackageManager>::instance()->activePackage()) {
        master->startKind = FixedSymbolize("Singleplayer");
        master->startLevel = FixedSymbolize("meadow");
    }
    gameStates->loadGameStates();
    gameStates->changeState(gameStates->defaultState());
    EXPECT_STREQ(gameStates->currentStateName().c_str(), "Singleplayer.meadow");
    return gameStates;
}

class Meadow : public KRN::Test::DemoEngineCase {};

} // namespace

TEST_F(Meadow, ShardsBroughtToThePedestalStayThereAfterQuitAndRestart)
{
    std::filesystem::remove_all(std::string(System::syncPath().c_str()) + "master");

    SavegameManager* saves = Singleton<SavegameManager>::instance();
    saves->setUser(FixedSymbolize(System::username().c_str()));
    UniqueObjectManager* registry = Singleton<UniqueObjectManager>::instance();
    registry->reset();
    Singleton<PackageManager>::instance()->loadAll();
    Singleton<PackageManager>::instance()->activateMaster(false);
    auto pedestal = [] { return NodeManager::getNode(Symbolize("pedestal")); };
    // "1" for a lit lamp, "0" for a dark one, in display order.
    auto lamps = [&] {
        std::string lit;
        auto* display = pedestal()->getComponent<ShowUniqueObjectContainerRenderersOnEvent>();
        for (RenderBase2D* r : display->lightupRenderers())
            lit += r->blendColor().a == 1.0f ? "1" : r->blendColor().a == 0.0f ? "0" : "?";
        return lit;
    };
    // The meadow's three and the grab yard's two (by the post and for the brazier).
    auto shardsInTheLevel = [] {
        std::vector<Component*> objects;
        ComponentManager::getComponents(objects, UniqueObject::_info.type);
        int n = 0;
        for (Component* c : objects)
            n += static_cast<UniqueObject*>(c)->templateName() == FindFixedSymbol("shard");
        return n;
    };

    GameStateManager* gameStates = startInTheMeadow(game);
    ASSERT_NE(pedestal(), nullptr);
    auto* container = pedestal()->getComponent<UniqueObjectContainer>();
    ASSERT_NE(container, nullptr);
    EXPECT_EQ(container->capacity(), 5u);
    EXPECT_EQ(shardsInTheLevel(), 5);
    EXPECT_EQ(lamps(), "00000");
    // The checkpoint is taken as the level starts.
    EXPECT_EQ(registry->checkpoint().level, FixedSymbolize("Singleplayer.meadow"));
    EXPECT_EQ(registry->checkpoint().path, FixedSymbolize("checkpoint"));

    // Two shards carried onto the pedestal, into its trigger's sensor: the
    // next tick's batch hands them to the container, whose removal tasks
    // take them from the floor at the end of the frame.
    for (const char* name : {"shard1", "shard2"}) {
        Node* shard = NodeManager::getNode(Symbolize(name));
        ASSERT_NE(shard, nullptr) << name;
        auto* body = shard->getComponent<Box2dBody>();
        body->setPosition(V2f(-17.0f, -10.9f));
        body->setVelocity(V2f(0.0f, 0.0f));
    }
    EXPECT_EQ(container->numStoredObjects(), 0u);
    physicsTick();
    EXPECT_EQ(pedestal()->getComponent<Trigger>()->numNodesInside(), 2u);
    Singleton<TaskManager>::instance()->update();
    EXPECT_EQ(container->numStoredObjects(), 2u);
    EXPECT_EQ(shardsInTheLevel(), 3);
    EXPECT_EQ(lamps(), "11000");
    gameStates->onQuit();
    gameStates->shutdown();
    Singleton<GameStateManager>::destroyInstance();

    // A new run reads the player's records again.
    registry->reset();
    ASSERT_TRUE(saves->loadProgress());
    gameStates = startInTheMeadow(game);
    ASSERT_NE(pedestal(), nullptr);
    EXPECT_EQ(pedestal()->getComponent<UniqueObjectContainer>()->numStoredObjects(), 2u);
    EXPECT_EQ(shardsInTheLevel(), 3);
    EXPECT_EQ(lamps(), "11000");

    gameStates->shutdown();
    registry->reset();
    Singleton<SavegameManager>::destroyInstance();
}

