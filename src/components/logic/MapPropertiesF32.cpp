#include "components/logic/MapPropertiesF32.h"

namespace KRN {

void MapPropertiesF32::declareProperties(ComponentProperties<MapPropertiesF32>& p)
{
    p.field("from", &MapPropertiesF32::from, &Def::from);
    p.field("to", &MapPropertiesF32::to, &Def::to);
    p.field("clamp", &MapPropertiesF32::clamp, &Def::clamp);
}

float MapPropertiesF32::getSourceValue() const { return map(LinkPropertiesF32::getSourceValue(), from, to, clamp); }

float MapPropertiesF32::map(float source, V2f from, V2f to, bool clamp)
{
    float t = 1.0f; // a degenerate input range, not clamped
    if (!(from.x == from.y)) {
        t = (source - from.x) / (from.y - from.x);
        // Written so that a NaN fraction fails both tests and stays NaN.
        if (clamp) {
            t = t < 0.0f ? 0.0f : t;
            t = t > 1.0f ? 1.0f : t;
        }
    }
    return (to.y - to.x) * t + to.x;
}

KRN_REGISTER_COMPONENT(MapPropertiesF32)

} // namespace KRN
