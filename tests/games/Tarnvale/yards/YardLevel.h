#pragma once

// A case of one yard: the engine on the test window, the yards' package and
// the yard's own level ("yard_<yard>": the yard on the ground about the
// origin, its world frame and path grid around it). The random source is
// seeded as the level loads, so a case's draws depend on its yard alone.
#include "games/Tarnvale/DemoSupport.h"
#include "games/Tarnvale/YardEars.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace KRN::Test {

class YardLevel : public ::testing::Test {
public:
    // The shipped package that holds the yard levels, beside the game's.
    static constexpr const char* yardPackage = "yards";
    // The player's progress in the yards' package.
    static std::string yardProgressFolder() { return std::string(System::syncPath().c_str()) + yardPackage; }

protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(GLTestContext::ensure(&error)) << error;
        manager = startDemoEngine(game);
    }
    // Whatever the case's outcome, its held keys are let go and its level
    // unloads before the engine stops.
    void TearDown() override
    {
        for (Key::Code key : heldKeys)
            InputManager::setKeyDown(key, false);
        heldKeys.clear();
        if (gameStates)
            gameStates->shutdown();
        gameStates = nullptr;
        if (manager)
            stopEngine(manager);
    }

    // The player's bird put at `at`, at rest; null, with a failure, when the
    // level has none.
    static Node* placeBird(V2f at)
    {
        Node* bird = nodeNamed("thePlayer");
        EXPECT_NE(bird, nullptr);
        if (!bird)
            return nullptr;
        auto* body = bird->getComponent<Box2dBody>();
        body->setModelPosition(at);
        body->setModelVelocity(V2f(0.0f, 0.0f));
        return bird;
    }
    // A key held down through the input (as the player's hand holds it)
    // or let go.
    void holdKey(Key::Code key, bool down)
    {
        InputManager::setKeyDown(key, down);
        if (down)
            heldKeys.push_back(key);
    }
    // The key the level's input has the first player grab with (layouts
    // differ between levels and options).
    static Key::Code grabKey() { return Singleton<MappingManager>::instance()->getMapping("grab", 0).key; }
    // Puts the player just above a fish, holds the grab key and plays frames
    // of the game's loop (at most 60) until the fish's Grabable counts the
    // player among its grabbers. The key stays held.
    bool seizeWithTheClaws(Node* player, Node* fish)
    {
        auto* grabable = fish->getComponent<KorrinGames::Grabable>();
        player->getComponent<Box2dBody>()->setModelPosition(fish->worldPosition() + V2f(0.0f, 1.2f));
        player->getComponent<Box2dBody>()->setVelocity(V2f(0.0f, 0.0f));
        EXPECT_NE(grabKey(), Key::NONE) << "the player has a grab key";
        holdKey(grabKey(), true);
        for (int f = 0; f < 60 && !grabable->isGrabbedBy(player); ++f)
            FrameDriver::frame();
        return grabable->isGrabbedBy(player);
    }

    GameStateManager* loadYard(const std::string& yard, unsigned seed = 1, const char* kind = "Singleplayer")
    {
        return loadLevel(("yard_" + yard).c_str(), seed, kind);
    }
    // The game's states started in that level (of that kind): a yard level
    // in the shipped package of the yards, any other in the game's own.
    GameStateManager* loadLevel(const char* level, unsigned seed = 1, const char* kind = "Singleplayer")
    {
        gameStates = Singleton<GameStateManager>::instance();
        gameStates->setGame(&game);
        gameStates->init();
        PackageManager* packages = Singleton<PackageManager>::instance();
        packages->loadAll();
        if (std::string(level).rfind("yard_", 0) == 0) {
            Package* yards = packages->package(FixedSymbolize(yardPackage));
            EXPECT_NE(yards, nullptr) << "no package " << yardPackage;
            if (yards)
                packages->activate(yards, false);
        } else {
            packages->activateMaster(false);
        }
        if (Package* active = packages->activePackage()) {
            active->startKind = FixedSymbolize(kind);
            active->startLevel = FixedSymbolize(level);
        }
        gameStates->loadGameStates();
        std::srand(seed);
        gameStates->changeState(gameStates->defaultState());
        EXPECT_EQ(std::string(gameStates->currentStateName().c_str()), std::string(kind) + "." + level);
        hideTheHud();
        return gameStates;
    }
    // Another level of the same game, seeded again as it loads.
    void switchTo(const char* level, unsigned seed = 1)
    {
        std::srand(seed);
        gameStates->loadLevel(FixedSymbolize("Singleplayer"), FixedSymbolize(level));
        hideTheHud();
    }
    void switchToYard(const std::string& yard, unsigned seed = 1) { switchTo(("yard_" + yard).c_str(), seed); }

    KorrinGames::DefaultGame game;
    RenderManager* manager = nullptr;
    GameStateManager* gameStates = nullptr;
    std::vector<Key::Code> heldKeys;
};

} // namespace KRN::Test
