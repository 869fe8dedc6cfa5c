#pragma once

#include "Tarnvale/menu/MenuState.h"

namespace KorrinGames {

class QuitMenu : public FirstOptionMenu {
public:
    QuitMenu() : FirstOptionMenu("quitMenu") {}

protected:
    void onSelected(void*) override;
};

} // namespace KorrinGames
