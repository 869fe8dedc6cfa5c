/*
 * Rebuilds a test picture on each update from the default camera's position and half extent, so it
 * follows the camera and keeps its proportions at any zoom. Nothing is kept between frames: the
 * hand's angle comes straight from the engine's current time.
 */
#include "Tarnvale/debug/DebugShapes.h"

#include "Korrin/Korrin.h"
#include "graphics/Camera2D.h"
#include "graphics/RenderManager.h"
#include "ui/Primitives.h"

#include <cmath>

namespace KorrinGames {

using namespace KRN;

KRN_REGISTER_COMPONENT(DebugShapes)

void DebugShapes::declareProperties(ComponentProperties<DebugShapes>& p)
{
    p.field("speed", &DebugShapes::m_speed, &Def::speed, "step=0.05 ");
    p.field<PropertyType::Color4f>("backdrop", &DebugShapes::m_backdrop, &Def::backdrop);
}

void DebugShapes::update(UpdateStage::Enum)
{
    const Camera2D* camera = Singleton<RenderManager>::instance()->defaultCam();
    if (!camera)
        return;
    const M23f identity(1.0f);
    const V2f c = camera->position();
    const V2f half = camera->halfExtent();
    Primitives::drawSolidAABB(c - half, c + half, identity, m_backdrop, false, Layer::Back, 0.0f);

    // The view is eight units high. With half.y at 8 a unit is 2, so the circle's centre lies 4
    // left of the middle and the box spans 2 to 6 right of it.
    const float unit = half.y / 4.0f;
    Primitives::drawCircle(c + V2f(-2.0f * unit, 0.0f), unit, V4f(0.95f, 0.55f, 0.15f, 1.0f), true, V2f(0.0f),
                           Layer::Main, 8.0f);
    Primitives::drawSolidAABB(c + V2f(unit, -unit), c + V2f(3.0f * unit, unit), identity, V4f(0.3f, 0.8f, 0.4f, 1.0f),
                              true, Layer::Main, 8.0f);
    const AxisAlignedBox2<float> outer{c - half * 0.95f, c + half * 0.95f};
    const AxisAlignedBox2<float> inner{c - half * 0.9f, c + half * 0.9f};
    Primitives::drawFrame(outer, inner, V4f(0.5f, 0.6f, 0.9f, 1.0f));

    // Turns to radians: at speed 0.25 the hand has gone a quarter turn after one second and is
    // back after four.
    const float turn = 6.2831853f * m_speed * Singleton<Korrin>::instance()->currentTime();
    Primitives::drawCircle(c, 1.5f * unit, V4f(1.0f), false);
    Primitives::drawLine(c, c + 1.5f * unit * V2f(std::cos(turn), std::sin(turn)), V4f(1.0f));
}

} // namespace KorrinGames
