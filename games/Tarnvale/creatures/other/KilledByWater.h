#pragma once

#include "componentsystem/ComponentClass.h"

namespace KorrinGames {

// Kills a creature that enters water: on "waterEntered" its node gets a
// suffocation damage as large as its remaining health in whole points, so a
// fractional remainder survives. Its own switch is not consulted.
class KilledByWater : public KRN::Component {
    KRN_COMPONENT(KilledByWater, KRN::Component, 0)
public:
    void init(void* data, KRN::InitStage::Enum stage) override;
    void onWaterEntered(void*);

private:
    bool m_reportedHealth = false;
};

} // namespace KorrinGames
