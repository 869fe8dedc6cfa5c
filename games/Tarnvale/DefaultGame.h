#pragma once

#include "Korrin/KorrinGame.h"

namespace KorrinGames {

class DefaultGame : public KRN::KorrinGame {
public:
    void shutdown() override;
    void preInit() override;
    void init() override;
    void initStructs() override;
    void startWithoutLevel() override;
    KRN::LevelState* createLevelState(KRN::FixedSymbol kind, KRN::FixedSymbol level, KRN::FixedSymbol name) override;
};

} // namespace KorrinGames
