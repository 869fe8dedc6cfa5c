/*
 * Option 0 goes back; any other index, -1 without a list included, does nothing.
 */
#include "Tarnvale/menu/StatsPanel.h"

namespace KorrinGames {

void StatsPanel::onSelected(void*)
{
    if (highlightedIndex() == 0)
        back();
}

} // namespace KorrinGames
