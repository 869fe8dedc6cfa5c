#pragma once

#include "Tarnvale/levels/DuskraceLevel.h"

namespace KorrinGames {

// The credits: a bird of a random slot plays, and "roundOver" returns to
// the title, the package's start level.
class CreditsLevel : public DuskraceLevel {
public:
    explicit CreditsLevel(const std::vector<KRN::FixedSymbol>& environments);

    void onEnter() override;
    // "cameraDrc" shows what "camera1" shows, at once.
    virtual void updateZoom();

private:
    void onRoundOver(void*);
};

} // namespace KorrinGames
