#pragma once

#include "componentsystem/ComponentClass.h"
#include "math/Types.h"

namespace KorrinGames {

// A stopgap for the demo's small creatures until their species' movements
// land: moves the body at `speed` (world units per second at full tilt) the
// way the node's pilot (any PilotBase) says.
class StandInCreatureMover : public KRN::Component {
    KRN_COMPONENT(StandInCreatureMover, KRN::Component, KRN::UpdateStage::TickControl)
public:
    struct Def : KRN::Component::Def {
        float speed = 8.0f; // world units per second at full tilt
    };
    static void declareProperties(KRN::ComponentProperties<StandInCreatureMover>& p);

    void update(KRN::UpdateStage::Enum stage);

private:
    float m_speed = 8.0f;
};

} // namespace KorrinGames
