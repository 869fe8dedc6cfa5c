#pragma once

#include "base/Symbol.h"

namespace KRN {

class LevelState;

// The game object: how a game plugs into the engine's start-up and shut-down.
class KorrinGame {
public:
    virtual ~KorrinGame() = default;
    virtual void shutdown() = 0;
    // Sets the project's short name and full title (System::setProjectName).
    virtual void preInit() = 0;
    // The game's interned names.
    virtual void init() = 0;
    // The game's enums.
    virtual void initStructs() = 0;
    // The state object of a level of that name and kind, whose environments
    // are the catalogue's group; owned by the game-state machine. Null when
    // the game has no state for it.
    virtual LevelState* createLevelState(FixedSymbol name, FixedSymbol kind, FixedSymbol environmentGroup) = 0;
    virtual void microUpdateDraw(float) {}
};

} // namespace KRN
