/*
 * Declares the game's overrides of the engine's start, shutdown and level creation, the last
 * giving back a newly allocated state.
 */
#pragma once

#include "gameflow/KorrinGame.h"

namespace KorrinGames {

class DefaultGame : public KRN::KorrinGame {
public:
    void shutdown() override;
    void preInit() override;
    void init() override;
    void initStructs() override;
    KRN::LevelState* createLevelState(KRN::FixedSymbol name, KRN::FixedSymbol kind,
                                      KRN::FixedSymbol environmentGroup) override;
};

} // namespace KorrinGames
