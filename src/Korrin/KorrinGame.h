#pragma once

#include "core/Symbol.h"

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
    virtual LevelState* createLevelState(FixedSymbol kind, FixedSymbol level, FixedSymbol name) = 0;
    virtual void microUpdateDraw(float) {}
    // Start-up found no start state to enter (there is no level catalogue
    // yet): what the game shows without a level is set up here.
    virtual void startWithoutLevel() {}
};

} // namespace KRN
