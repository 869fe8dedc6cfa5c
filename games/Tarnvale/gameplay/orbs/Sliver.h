#pragma once

#include "componentsystem/ComponentClass.h"

namespace KorrinGames {

// A sliver, the persistent collectible the player gathers and throws back
// out as a hint. So far it knows only whether it lies in the level or was
// thrown out: the flag is cleared when the level starts and set when a
// dispenser recreates the sliver ("dispensed" on its node).
class Sliver : public KRN::Component {
    KRN_COMPONENT(Sliver, KRN::Component, 0)
public:
    void init(void* data, KRN::InitStage::Enum stage) override;

    bool wasDispensed() const { return m_wasDispensed; }
    void onDispensed(void*) { m_wasDispensed = true; }

private:
    bool m_wasDispensed = false;
};

} // namespace KorrinGames
