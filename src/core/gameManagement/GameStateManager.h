#pragma once

#include "core/Singleton.h"
#include "core/Symbol.h"
#include "core/gameManagement/LevelCollection.h"
#include "core/stateMachine/StateMachine.h"

#include <map>
#include <vector>

namespace KRN {

class KorrinGame;
class LevelState;
class State;

// The state machine of game flow: the start state "splashScreen" and one
// level state per level of the active package, named by the kind, a point
// and the level name ("Level.meadow"). Every level change is one synchronous
// load: the old level state leaves (its scene unloads), the new one enters
// (its scene loads), then the level starts.
//
// Built so far: the level states of the active package's level folder, the
// start state, loading a level by state name or by kind and name with the
// fall-back to the package's start level, the level start (init stage 4,
// "levelStarts") and the quit hook. Level sets, hints, scores, debug keys,
// gamepad pause, deferred loads and save games come with game flow.
class GameStateManager {
public:
    GameStateManager() = default;
    GameStateManager(const GameStateManager&) = delete;
    GameStateManager& operator=(const GameStateManager&) = delete;
    ~GameStateManager();

    // The entry point hands the game object over before start-up; the game
    // builds the level states.
    void setGame(KorrinGame* game) { m_game = game; }
    KorrinGame* game() const { return m_game; }

    // Connects to the input signals (so far: OnQuit) and resets its bookkeeping.
    void init();
    // Leaves the current state, reads the active package's level folder and
    // rebuilds the start state and one state per level.
    void loadGameStates();
    // The start state, entered once at the end of start-up; null before
    // loadGameStates.
    State* defaultState() const { return m_startState; }
    // Leaves the current state and enters the given one; nothing for null.
    void changeState(State* state);
    // Registers a level's state made by the game object (nothing when a
    // state of that name exists or the game makes none).
    void registerLevel(FixedSymbol name, FixedSymbol kind, FixedSymbol environmentGroup);
    void registerLevel(const char* name, LevelState* state);

    // The last edited level in edit mode, else the saved last level, else the
    // active package's start level.
    void loadStartLevel();
    // By kind and name; a pair no state bears falls back to the package's
    // start level.
    void loadLevel(FixedSymbol kind, FixedSymbol name);
    // Ignored while a load runs or for a name no state bears.
    void loadLevel(FixedSymbol stateName);

    // Updates the current state.
    void update();
    // The current state's quit hook and the packages' quit bookkeeping.
    void onQuit();
    // Disconnects from the input signals and leaves the current state.
    void shutdown();

    LevelState* level(FixedSymbol stateName) const;
    State* currentState() const { return m_machine.currentState(); }
    Symbol currentStateName() const { return m_machine.currentStateName(); }
    // The current level state's kind; empty outside a level.
    FixedSymbol currentLevelKind() const;
    const std::vector<FixedSymbol>& levelNames() const { return m_levelNames; }
    std::vector<FixedSymbol> getEnvironmentGroup(const char* group) const;
    const LevelCollection& levels() const { return m_levels; }

private:
    void doLoadLevel();

    KorrinGame* m_game = nullptr;
    StateMachine m_machine;
    State* m_startState = nullptr;
    LevelCollection m_levels;
    std::vector<FixedSymbol> m_levelNames;
    std::map<FixedSymbol, std::vector<FixedSymbol>> m_levelsByKind;
    FixedSymbol m_pendingLevel;
    unsigned m_currentLevelIndex = 0;
    bool m_firstLoad = true;
};

} // namespace KRN
