#pragma once

#include "Tarnvale/levels/GameLevel.h"

namespace KorrinGames {

// A game level of kind "Experiment" without the loading overlay.
class ExperimentalLevel : public GameLevel {
public:
    explicit ExperimentalLevel(const std::vector<KRN::FixedSymbol>& environments)
        : GameLevel(environments, "Experiment")
    {
    }
    void onEnter() override;
};

// A plain level state of kind "BrightnessConfiguration"; no level kind selects it.
class BrightnessConfigurationLevel : public KRN::LevelState {
public:
    explicit BrightnessConfigurationLevel(const std::vector<KRN::FixedSymbol>& environments);
};

} // namespace KorrinGames
