#pragma once

#include "Tarnvale/menu/MenuState.h"

namespace KorrinGames {

// The quit panel: 0 saves and quits, 1 goes to the title (the progress
// saved first, so that PLAY goes on here), any other goes back. On the title
// itself the way to the title is disabled.
class QuitMenu : public FirstOptionMenu {
public:
    static constexpr int TitleOption = 1;

    QuitMenu() : FirstOptionMenu("quitMenu") {}
    void onEnter() override;

protected:
    void onSelected(void*) override;
};

} // namespace KorrinGames
