#include "Tarnvale/debug/DebugOutline.h"

#include "core/Node.h"
#include "graphics/Layer.h"
#include "ui/Primitives.h"

namespace KorrinGames {

using namespace KRN;

void DebugOutline::declareProperties(ComponentProperties<DebugOutline>& p)
{
    p.field("size", &DebugOutline::size, &Def::size, "min=0 ");
    p.field<PropertyType::Color4f>("color", &DebugOutline::color, &Def::color);
    p.field("filled", &DebugOutline::filled, &Def::filled);
    p.field("round", &DebugOutline::round, &Def::round);
}

void DebugOutline::update(UpdateStage::Enum)
{
    Node* node = owner();
    if (!node)
        return;
    const V2f half = size * 0.5f;
    if (round) {
        const M23f& m = node->transformation();
        Primitives::drawCircle(V2f(0.0f), half.x, m, color, filled, V2f(0.0f), Layer::Front, 8.0f);
        const float spoke[4] = {0.0f, 0.0f, half.x, 0.0f};
        const V4f dark(color.r * 0.4f, color.g * 0.4f, color.b * 0.4f, color.a);
        Primitives::drawPath(spoke, 2, m, dark, false, false, V2f(0.0f), Layer::Front, 8.5f);
        return;
    }
    if (filled)
        Primitives::drawSolidAABB(-half, half, node->transformation(), color, false, Layer::Front, 8.0f);
    else
        Primitives::drawAABB(-half, half, node->transformation(), color);
}

KRN_REGISTER_COMPONENT(DebugOutline)

} // namespace KorrinGames
