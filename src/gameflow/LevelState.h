#pragma once

#include "base/Symbol.h"
#include "core/SceneDescription.h"
#include "core/stateMachine/State.h"
#include "memory/ObjectPool.h"

#include <vector>

namespace KRN {

// The game-state machine's state for one level: entering it loads the
// level's scene, leaving it unloads the scene. Its name (given by the state
// machine) is the kind, a point and the level name. The game's level classes
// derive from it.
//
// In edit mode a level's label node "editModeStatsLabel" (a bitmap-font
// label) shows the frame rate, the time scale, the package and the level.
class LevelState : public State {
public:
    explicit LevelState(const std::vector<FixedSymbol>& environments);
    // The scene loader stops pointing at a deleted state.
    ~LevelState() override;

    // Loads the scene, finds the statistics label, then sends
    // "onStartLevel<kind>" with this state as payload and logs the level
    // entry, numbered.
    void onEnter() override;
    // Tells the statistics and unloads the scene.
    void onExit() override;
    // The transitions, then the statistics label: shown with its text in
    // edit mode, hidden otherwise.
    void update() override;
    // Level states carry no enter event of their own.
    void setEnterEvent(const char*) override {}
    // The application quits while this state is current.
    virtual void onQuit() {}

    // The environments whose scene files the level reads, in order.
    const std::vector<FixedSymbol>& environments() const { return m_environments; }
    // Read by the next scene load.
    void setEnvironments(const std::vector<FixedSymbol>& environments) { m_environments = environments; }
    // The level's name in its scene-file names.
    FixedSymbol levelName() const { return m_levelName; }
    void setLevelName(FixedSymbol name) { m_levelName = name; }
    FixedSymbol kind() const { return m_kind; }
    void setKind(FixedSymbol kind) { m_kind = kind; }
    int index() const { return m_index; }
    void setIndex(int index) { m_index = index; }
    // Appended to the level name in the names of the level's force-grid files.
    FixedSymbol forceGridSuffix() const { return m_forceGridSuffix; }
    void setForceGridSuffix(FixedSymbol suffix) { m_forceGridSuffix = suffix; }
    // What the force-grid resources of the level are named after.
    Symbol forceGridName() const;
    // The label component found at the last entry; zero without one.
    PoolHandle statsLabel() const { return m_statsLabel; }

private:
    std::vector<FixedSymbol> m_environments;
    FixedSymbol m_levelName;
    FixedSymbol m_kind;
    FixedSymbol m_forceGridSuffix;
    int m_index = -1;
    PoolHandle m_statsLabel;
};

// What the scene manager loads or saves for a level: its names, the active
// package's folders, whether the package is a user's and may be edited, and
// whether a save user is set. For null the global and project files alone.
SceneDescription describeScene(const LevelState* level);

// The game-state machine's first state, "splashScreen": entering it loads the
// start level.
class StartupState : public State {
public:
    // The name is fixed: state names outlive the level's interned names.
    StartupState() : State(FixedSymbolize("splashScreen").c_str()) {}
    void onEnter() override;
    void onExit() override {}
    void setEnterEvent(const char*) override {}
};

} // namespace KRN
