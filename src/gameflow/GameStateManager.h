#pragma once

#include "base/Singleton.h"
#include "base/Symbol.h"
#include "core/stateMachine/StateMachine.h"
#include "gameflow/LevelCollection.h"
#include "platform/window/InputCodes.h"

#include <map>
#include <vector>

namespace KRN {

class KorrinGame;
class LevelState;
class State;

// The state machine of game flow: the start state "splashScreen" (the
// default, entered once at the end of start-up, which loads the start level)
// and one level state per level of the active package, named by the kind, a
// point and the level name ("Level.meadow").
//
// Every level change is one synchronous load (doLoadLevel): the old level
// state leaves (its scene unloads), the new one enters (its scene loads),
// then the level starts: "ChangeLevel", init stage 4, "levelStarts" and,
// outside edit mode, "levelStartsSynced"; statistics, input, renderer and
// save games are told. One load runs at a time: a request made while one
// runs (from a level's own enter code, say) is dropped.
//
// It also turns the debug hot keys, the gamepad's pause button and an
// unplugged gamepad into game-flow actions, hands out one hint per load and
// reaches the scoreboards by level.
class GameStateManager : public StateMachine {
public:
    GameStateManager() = default;
    GameStateManager(const GameStateManager&) = delete;
    GameStateManager& operator=(const GameStateManager&) = delete;
    ~GameStateManager() override;

    // The entry point hands the game object over before start-up; the game
    // builds the level states.
    void setGame(KorrinGame* game) { m_game = game; }
    KorrinGame* game() const { return m_game; }

    // Connects to the key, gamepad and quit signals, resets the bookkeeping
    // and reads the hints and then the kinds.
    void init();
    // Leaves the current state, reads the active package's levels and
    // rebuilds the start state (the default, not entered) and one state per
    // level of every set.
    void loadGameStates();
    // Disconnects from the input signals, forgets the levels and leaves the
    // current state.
    void shutdown();
    // The current state's quit hook, a final save when a save user is set,
    // and the packages' bookkeeping.
    void onQuit();
    // Saves and ends the main loop after this frame.
    void saveAndExitGame();

    // Registers a level's state made by the game object (nothing when a
    // state of that name exists or the game makes none).
    void registerLevel(FixedSymbol name, FixedSymbol kind, FixedSymbol environmentGroup);
    void registerLevel(const char* name, LevelState* state);

    // ---- Loading (all requests end in the synchronous doLoadLevel)

    // Ignored while a load runs, for the empty name or a name no state bears.
    // Asked from inside an action's update, the load runs at the end of the
    // frame (through the task manager), after the action manager's pass.
    void loadLevel(FixedSymbol stateName);
    // A pair no state bears falls back to the active package's start level;
    // when that has no state either, the log says so and nothing loads.
    void loadLevel(FixedSymbol kind, FixedSymbol name);
    // The level at index modulo the number of levels; without levels the log
    // says so and nothing loads.
    void loadLevel(unsigned index);
    // Reloads the current level (as loadLevel of its index).
    void resetLevel();
    // The last edited level in edit mode, else the saved last level; empty
    // parts from the active package's start level.
    void loadStartLevel();
    // The checkpoint's level, else the start level.
    void loadSavedLevel();
    // The level after the current one (or after name) among the levels of
    // its kind, wrapping; a name not among them loads nothing.
    void loadNextLevel();
    void loadNextLevel(FixedSymbol kind, FixedSymbol name);
    // A level of the current kind (or of kind) drawn with rand(); with
    // allowSame false, another than the current one when there is another.
    // A kind without levels loads nothing (logged).
    void loadRandomLevel(bool allowSame);
    void loadRandomLevel(FixedSymbol kind, bool allowSame);
    // A new game: keys up, the save user back, the active package's progress
    // erased, the start level.
    void restartGame();
    // Runs doLoadLevel from the task manager at the end of the frame; the
    // caller has set the pending level.
    void setLoadLevelTask();
    // The handler form for "switchLevel" (with "levelSwitch"/"switchOnEvent").
    void setLoadLevelTask(void* payload);
    void setPendingLevel(FixedSymbol stateName) { m_pendingLevel = stateName; }
    FixedSymbol pendingLevel() const { return m_pendingLevel; }
    // "levelSwitch"/"fadeoutDuration" (0 when absent) and "switchOnEvent" (false).
    float levelSwitchDuration() const;
    bool levelSwitchOnEvent() const;

    // ---- Queries

    LevelState* level(FixedSymbol stateName) const;
    // The name of the state registered for a level of a descriptor's kind:
    // the game's class may bear another kind ("Hunt" levels are
    // "GameLevel.<name>"). "<kind>.<level>" when no state was registered
    // under another name.
    FixedSymbol registeredName(FixedSymbol kind, const char* level) const;
    // The entry of the level names at index (the caller keeps it in range).
    FixedSymbol levelName(unsigned index) const { return m_levelNames[index]; }
    const std::vector<FixedSymbol>& levelNames() const { return m_levelNames; }
    // Per kind, the plain level names in registration order.
    const std::map<FixedSymbol, std::vector<FixedSymbol>>& levelsByKind() const { return m_levelsByKind; }
    // The kind of the current / previous level state; empty without one.
    FixedSymbol currentLevelKind() const;
    FixedSymbol lastLevelKind() const;
    unsigned currentLevelIndex() const { return m_currentLevelIndex; }

    // ---- The catalogue

    std::vector<FixedSymbol> getEnvironmentGroup(const char* group) const;
    std::vector<FixedSymbol> getSetNames() const { return m_levels.getSets(); }
    LevelCollection::LevelSet& getSet(const char* name);
    void addLevelToSet(const char* level, const char* kind, const char* environmentGroup, const char* set);
    void copyIntoCustomSet(const char* set);
    void removeFromCustomSet(const char* level, const char* kind);
    LevelCollection::LevelSet& createSet(const char* name, const char* second);
    FixedSymbol getKindDisplayName(const char* kind) const;
    FixedSymbol getKindDescription(const char* kind) const;
    FixedSymbol getKindAltDescription(const char* kind) const;
    LevelCollection& levels() { return m_levels; }
    const LevelCollection& levels() const { return m_levels; }

    // ---- Level sets as a play order

    void activateSet(const char* name);
    FixedSymbol activeSet() const { return m_activeSet; }
    unsigned activeSetIndex() const { return m_activeSetIndex; }
    unsigned currentSetLevel() const { return m_currentSetLevel; }
    unsigned numLevelsInSet();
    // Past the set's end: the start level.
    void loadLevelFromSet(unsigned index);
    void loadFirstLevelFromSet() { loadLevelFromSet(0); }
    void loadNextLevelFromSet() { loadLevelFromSet(m_currentSetLevel + 1); }
    // Appends to "RANDOM" an entry of "Multiplayer" not in it yet; nothing
    // when every one is.
    void addRandomLevelToCustomSet();
    void randomizeCustomSet();

    // ---- Hints and scores

    // One hint per level load.
    FixedSymbol getRandomHint(FixedSymbol kind);
    // Scoreboards keyed "<state name>.<index>" (the current state's name
    // when stateName is null).
    int getBestLocalScore(const char* stateName, unsigned index);
    int getRank(const char* stateName, unsigned index);
    int submitScore(unsigned score, const char* stateName, unsigned index);

    // ---- Editor, keys and gamepads

    // In edit mode: remembers the level as "editor"/"customStartKind" and
    // "customStartLevel", then writes its scene files. False when the save
    // was refused or a file could not be written (the editor was told).
    bool saveCurrentLevel();
    void handleKeyEvents(Key::Code key, bool alt, bool control, bool shift);
    void onGamepadButtonPressed(unsigned pad, Joy::Button button);
    void onGamepadButtonReleasedWithDuration(unsigned pad, Joy::Button button);
    void pause(unsigned pad);
    void onGamepadUnplugged(void* payload);
    // The game's credits level switches it on; every accepted load off.
    void setGamepadPauseEnabled(bool enabled) { m_gamepadPauseEnabled = enabled; }
    bool gamepadPauseEnabled() const { return m_gamepadPauseEnabled; }
    int pausingGamepad() const { return m_pausingGamepad; }

private:
    void doLoadLevel();
    void loadAt(unsigned index, const char* what);

    KorrinGame* m_game = nullptr;
    LevelCollection m_levels;
    std::vector<FixedSymbol> m_levelNames;
    std::map<FixedSymbol, std::vector<FixedSymbol>> m_levelsByKind;
    // "<descriptor kind>.<level>" to the name its state bears, where they differ.
    std::map<FixedSymbol, FixedSymbol> m_registeredNames;
    unsigned m_currentLevelIndex = 0;
    unsigned m_activeSetIndex = 0;
    unsigned m_currentSetLevel = 0;
    FixedSymbol m_activeSet;
    FixedSymbol m_currentHint;
    FixedSymbol m_pendingLevel;
    int m_pausingGamepad = -1;
    bool m_firstLoad = true;
    bool m_newHintNeeded = true;
    bool m_gamepadPauseEnabled = true;
};

} // namespace KRN
