#pragma once

#include "componentsystem/ComponentClass.h"

namespace KorrinGames {

// Turns its node about the node's origin at a constant speed in radians per
// second of game time, once per tick: a pause (time scale 0) stops it. The
// turn is live only; the node's saved rotation stays what the level says.
class Spinner : public KRN::Component {
    KRN_COMPONENT(Spinner, KRN::Component, KRN::UpdateStage::TickLogic)
public:
    struct Def : KRN::Component::Def {
        float speed = 1.0f;
    };

    static void declareProperties(KRN::ComponentProperties<Spinner>& p);
    void update(KRN::UpdateStage::Enum stage);

    float speed = 1.0f;
};

} // namespace KorrinGames
