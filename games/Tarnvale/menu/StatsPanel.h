/*
 * The panel "statsPanel"; FirstOptionMenu handles entry, exit and the pointer.
 */
#pragma once

#include "Tarnvale/menu/MenuState.h"

namespace KorrinGames {

class StatsPanel : public FirstOptionMenu {
public:
    StatsPanel() : FirstOptionMenu("statsPanel") {}

protected:
    void onSelected(void*) override;
};

} // namespace KorrinGames
