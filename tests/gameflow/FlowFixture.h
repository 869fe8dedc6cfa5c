#pragma once

#include "gameflow/LevelFixture.h"

#include "gameflow/KorrinGame.h"
#include "gameflow/GameStateManager.h"
#include "gameflow/SavegameManager.h"

#include <functional>
#include <string>
#include <vector>

namespace KRN::Test {

// Makes plain level states, as the game does, or what `make` makes.
struct FlowGame : KorrinGame {
    std::function<LevelState*(FixedSymbol name, FixedSymbol kind, const std::vector<FixedSymbol>& environments)> make;
    void shutdown() override {}
    void preInit() override {}
    void init() override {}
    void initStructs() override {}
    LevelState* createLevelState(FixedSymbol name, FixedSymbol kind, FixedSymbol group) override;
};

// Game flow over the level fixture's package, with a per-user folder of the
// test's own (packages, sync folders, "packages.xml", "Options.xml"), the
// game-state manager started and the package's levels written by
// writeLevel. The save user starts empty (edit mode).
class FlowTest : public LevelTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // A level of the package: its descriptor (the environments separated by
    // commas) and its objects file; the level joins the package's list.
    void writeLevel(const std::string& name, const std::string& kind, const std::string& objects,
                    const std::string& envs = "");
    // A file below the per-user folder.
    std::string userPath(const std::string& relative) const;
    // The version file of the project; the cached version texts are read again.
    void writeVersion(const std::string& version, const std::string& compatible);
    // The save user becomes the login name (play mode).
    void play();
    // The package's sync folder.
    std::string syncFolder() const;

    FlowGame m_game;
    GameStateManager* m_gameStates = nullptr;
    SavegameManager* m_saves = nullptr;
    std::string m_user;
    std::string m_savedDataHome;
};

} // namespace KRN::Test
