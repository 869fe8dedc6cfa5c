#pragma once

#include "componentsystem/ComponentClass.h"
#include "math/Types.h"

namespace KorrinGames {

// A marker for level logic: how strongly water acts on the node (1 = fully)
// and the point, in the node's local coordinates, where it acts. Nothing
// reads it by class; level logic reaches the values by property path.
class InfluencedByWater : public KRN::Component {
    KRN_COMPONENT(InfluencedByWater, KRN::Component, 0)
public:
    struct Def : KRN::Component::Def {
        float influence = 1.0f;
        KRN::V2f localOffset{0.0f, 0.0f};
    };

    static void declareProperties(KRN::ComponentProperties<InfluencedByWater>& p);
    void update(KRN::UpdateStage::Enum) {}

    float influence = 1.0f;
    KRN::V2f localOffset{0.0f, 0.0f};
};

} // namespace KorrinGames
