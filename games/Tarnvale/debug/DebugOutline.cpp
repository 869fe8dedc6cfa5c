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
}

void DebugOutline::update(UpdateStage::Enum)
{
    Node* node = owner();
    if (!node)
        return;
    const V2f half = size * 0.5f;
    if (filled)
        Primitives::drawSolidAABB(-half, half, node->transformation(), color, false, Layer::Front, 8.0f);
    else
        Primitives::drawAABB(-half, half, node->transformation(), color);
}

KRN_REGISTER_COMPONENT(DebugOutline)

} // namespace KorrinGames
