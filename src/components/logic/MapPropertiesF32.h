#pragma once

#include "components/logic/LinkProperties.h"

namespace KRN {

// A float link that maps the number on its way: the source's place on the
// range "from" (x maps to 0, y to 1), clamped to [0, 1] with "clamp", is put
// on the range "to". A falling range turns the map around; a range whose
// ends are equal gives the fraction 1. A NaN source stays NaN.
class MapPropertiesF32 : public LinkPropertiesF32 {
    KRN_COMPONENT(MapPropertiesF32, LinkPropertiesF32, UpdateStage::FrameLogic)
public:
    struct Def : LinkPropertiesF32::Def {
        V2f from{0.0f, 1.0f};
        V2f to{0.0f, 1.0f};
        bool clamp = true;
    };

    static void declareProperties(ComponentProperties<MapPropertiesF32>& p);
    float getSourceValue() const override;

    // The map alone.
    static float map(float source, V2f from, V2f to, bool clamp);

    V2f from{0.0f, 1.0f};
    V2f to{0.0f, 1.0f};
    bool clamp = true;
};

} // namespace KRN
