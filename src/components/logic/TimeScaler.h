#pragma once

#include "componentsystem/ComponentClass.h"

namespace KRN {

// While active, asks every frame for game time to run at "factor" times the
// time scale. The smallest request of a frame applies to the next frame's
// time step, so a scaler acts from the frame after its first update and
// stops one frame after its last.
class TimeScaler : public Component {
    KRN_COMPONENT(TimeScaler, Component, UpdateStage::FrameLogic)
public:
    struct Def : Component::Def {
        float factor = 1.0f;
    };

    static void declareProperties(ComponentProperties<TimeScaler>& p);

    void update(UpdateStage::Enum stage);

    float factor() const { return m_factor; }

private:
    float m_factor = 1.0f;
};

} // namespace KRN
