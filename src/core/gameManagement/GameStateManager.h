#pragma once

#include "core/Singleton.h"

namespace KRN {

class KorrinGame;
class State;

// The state machine of game flow: the start state "splashScreen" and one
// state per level. Not built yet beyond its place in start-up, the frame and
// shut-down: states, the level catalogue and level loading come with the
// state machines and game flow. Until then it holds no start state, so
// start-up loads no level and the frame has no state to update.
class GameStateManager {
public:
    ~GameStateManager();

    // The entry point hands the game object over before start-up; the game
    // builds the level states.
    void setGame(KorrinGame* game) { m_game = game; }
    KorrinGame* game() const { return m_game; }

    // Connects to the input signals (so far: OnQuit) and resets its bookkeeping.
    void init();
    // Rebuilds the start state and one state per level of the active package.
    void loadGameStates();
    // The start state, entered once at the end of start-up; null while none exists.
    State* defaultState() const { return m_defaultState; }
    // Leaves the current state and enters the given one; nothing for null.
    void changeState(State* state);
    // Updates the current state.
    void update();
    // The current state's quit hook, a final progress save and the packages'
    // quit bookkeeping.
    void onQuit();
    // Disconnects from the input signals and leaves the current state.
    void shutdown();

private:
    KorrinGame* m_game = nullptr;
    State* m_defaultState = nullptr;
};

} // namespace KRN
