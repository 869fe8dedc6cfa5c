#pragma once

#include "componentsystem/ComponentClass.h"
#include "math/Types.h"

namespace KorrinGames {

// A debug picture drawn every frame through the default camera with the
// immediate debug primitives: a backdrop over the camera's view, a filled
// circle, an outlined box, a frame inside the view's edge and a hand that
// turns with game time (so a running frame loop shows).
class DebugShapes : public KRN::Component {
    KRN_COMPONENT(DebugShapes, KRN::Component, KRN::UpdateStage::FrameDraw)
public:
    struct Def : KRN::Component::Def {
        float speed = 0.25f; // turns of the hand per second of game time
        KRN::Color4f backdrop{0.08f, 0.1f, 0.16f, 1.0f};
    };

    static void declareProperties(KRN::ComponentProperties<DebugShapes>& p);
    void update(KRN::UpdateStage::Enum stage);

private:
    float m_speed = 0.25f;
    KRN::Color4f m_backdrop{0.08f, 0.1f, 0.16f, 1.0f};
};

} // namespace KorrinGames
