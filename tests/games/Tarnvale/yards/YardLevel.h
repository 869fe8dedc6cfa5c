#pragma once

// A case of one yard: the engine on the test window, the shipped package and
// the yard's own level ("yard_<yard>": the yard on the ground about the
// origin, its world frame and path grid around it). The random source is
// seeded as the level loads, so a case's draws depend on its yard alone.
#include "games/Tarnvale/DemoSupport.h"

#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

namespace KRN::Test {

// The node events a case listens to, heard in order with their payloads.
struct YardEars {
    struct Ear {
        YardEars* ears;
        std::string name;
        void hear(void* payload)
        {
            ears->names.push_back(name);
            ears->payloads.push_back(payload);
        }
    };
    void listen(Node* node, const char* name)
    {
        ears.push_back({this, name});
        the<EventManager>()->getEvent(node, name)->connectMethod<Ear, &Ear::hear>(&ears.back());
    }
    std::vector<std::string> names;
    std::vector<void*> payloads;
    std::deque<Ear> ears;
};

class YardLevel : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(GLTestContext::ensure(&error)) << error;
        manager = startDemoEngine(game);
    }
    // Whatever the case's outcome, its level unloads before the engine stops.
    void TearDown() override
    {
        if (gameStates)
            gameStates->shutdown();
        gameStates = nullptr;
        if (manager)
            stopEngine(manager);
    }

    GameStateManager* loadYard(const std::string& yard, unsigned seed = 1)
    {
        return loadLevel(("yard_" + yard).c_str(), seed);
    }
    // The game's states with the shipped package, started in that level.
    GameStateManager* loadLevel(const char* level, unsigned seed = 1)
    {
        gameStates = Singleton<GameStateManager>::instance();
        gameStates->setGame(&game);
        gameStates->init();
        PackageManager* packages = Singleton<PackageManager>::instance();
        packages->loadAll();
        packages->activateMaster(false);
        if (Package* master = packages->activePackage()) {
            master->startKind = FixedSymbolize("Singleplayer");
            master->startLevel = FixedSymbolize(level);
        }
        gameStates->loadGameStates();
        std::srand(seed);
        gameStates->changeState(gameStates->defaultState());
        EXPECT_EQ(std::string(gameStates->currentStateName().c_str()), std::string("Singleplayer.") + level);
        return gameStates;
    }
    // Another level of the same game, seeded again as it loads.
    void switchTo(const char* level, unsigned seed = 1)
    {
        std::srand(seed);
        gameStates->loadLevel(FixedSymbolize("Singleplayer"), FixedSymbolize(level));
    }
    void switchToYard(const std::string& yard, unsigned seed = 1) { switchTo(("yard_" + yard).c_str(), seed); }

    KorrinGames::DefaultGame game;
    RenderManager* manager = nullptr;
    GameStateManager* gameStates = nullptr;
};

} // namespace KRN::Test
