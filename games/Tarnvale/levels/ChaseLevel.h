#pragma once

#include "Tarnvale/levels/SinglePlayerLevel.h"

namespace KorrinGames {

// A level of kind "Chase": played as a single-player level, but under its
// own kind, which the player's Respawn and fold movement listen for (an
// off-screen death brings the bird back above the chased "flail").
class ChaseLevel : public SinglePlayerLevel {
public:
    explicit ChaseLevel(const std::vector<KRN::FixedSymbol>& environments) : SinglePlayerLevel(environments, "Chase")
    {
    }
};

} // namespace KorrinGames
