/*
 * Enters a level through the game level's own entry, then switches off the loading overlay if the
 * engine still runs, and gives a plain level state its kind.
 */
#include "Tarnvale/levels/ExperimentalLevel.h"

#include "Korrin/Korrin.h"
#include "core/Node.h"

namespace KorrinGames {

void ExperimentalLevel::onEnter()
{
    GameLevel::onEnter();
    if (!KRN::Korrin::running())
        return;
    if (KRN::Node* overlay = KRN::Node::find(KRN::Symbolize("loadingScreen")))
        overlay->setActive(false);
}

BrightnessConfigurationLevel::BrightnessConfigurationLevel(const std::vector<KRN::FixedSymbol>& environments)
    : KRN::LevelState(environments)
{
    setKind(KRN::FixedSymbolize("BrightnessConfiguration"));
}

} // namespace KorrinGames
